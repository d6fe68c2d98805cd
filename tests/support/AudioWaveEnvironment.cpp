/*
 * Points the audio library's wave writer at a file in the environment's temporary folder, through
 * a generated configuration and two environment variables, and reads back the file it leaves:
 * readWave walks the RIFF chunks, taking channels and rate from the format chunk and samples from
 * the data chunk.
 */
#include "AudioWaveEnvironment.h"
#include <cstdlib>
#include <cstring>

void AudioWaveEnvironment::SetUp()
{
	std::string const conf = "[general]\n"
							 "drivers = wave\n"
							 "frequency = " + std::to_string(m_rate) + "\n"
							 "channels = stereo\n"
							 "sample-type = int16\n"
							 "dither = false\n"
							 "output-limiter = false\n"
							 "[wave]\n"
							 "file = " + wavePath() + "\n";
	m_folder.write("alsoft.conf", conf);
	// The variable beats the file's driver list, so an inherited "null" is replaced.
	setenv("ALSOFT_DRIVERS", "wave", 1);
	setenv("ALSOFT_CONF", (m_folder / "alsoft.conf").c_str(), 1);
}

std::vector<int16_t> AudioWaveEnvironment::samples() const
{
	return readWave(m_folder.read("out.wav")).samples;
}

WaveFile readWave(std::string const& bytes)
{
	WaveFile wave;
	// RIFF header, then chunks up to "data".
	size_t pos = 12;
	while (pos + 8 <= bytes.size())
	{
		uint32_t size = 0;
		memcpy(&size, bytes.data() + pos + 4, 4);
		if (bytes.compare(pos, 4, "fmt ") == 0 && pos + 16 <= bytes.size())
		{
			uint16_t channels = 0;
			uint32_t rate = 0;
			memcpy(&channels, bytes.data() + pos + 10, 2);
			memcpy(&rate, bytes.data() + pos + 12, 4);
			wave.channels = channels;
			wave.rate = static_cast<int>(rate);
		}
		if (bytes.compare(pos, 4, "data") == 0)
		{
			size_t const begin = pos + 8;
			// The count comes from the bytes left to the end, not from the chunk's size field; an
			// odd last byte is dropped.
			wave.samples.resize((bytes.size() - begin) / 2);
			if (!wave.samples.empty())
				memcpy(wave.samples.data(), bytes.data() + begin, wave.samples.size() * 2);
			break;
		}
		// An odd-sized chunk carries one pad byte: size 17 moves pos on by 8 + 17 + 1 = 26.
		pos += 8 + size + (size & 1);
	}
	return wave;
}
