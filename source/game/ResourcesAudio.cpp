// The audio half of the resource manager: the output and input devices and
// the clips stored by name.

#include "Resources.h"
#include <audio/AudioClipCursor.h>
#include <audio/AudioReader.h>
#include <audio/CompositeAudioClip.h>
#include <audio/Resampler.h>
#include <io/FileFormat.h>
#include <io/std/BundleInputStream.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <algorithm>
#include <climits>
#include <functional>
#include <vector>

namespace game
{

namespace
{

// Every audio precondition error goes through here as a lang::Exception carrying the message.
[[noreturn]] void fail(char const* message)
{
	lang::throwError(lang::Exception(lang::Format(message)));
}

/**
 * The whole PCM data that read(buffer, offset, bytes) gives, holding only
 * the bytes read; size is the data's size when known, else -1.
 */
std::vector<char> decodeAll(int size, std::function<int(char*, int, int)> const& read)
{
	// The known-size branch reads once into a buffer of that size and trims to what was read; a
	// size of 0 gives an empty vector without calling read.
	std::vector<char> data;
	if (size >= 0)
	{
		// The reader bounds a known size by the bytes its file holds.
		data.resize(static_cast<size_t>(size));
		int const n = data.empty() ? 0 : read(data.data(), 0, size);
		data.resize(static_cast<size_t>(n > 0 ? n : 0));
		return data;
	}
	int const BLOCK = 4096;
	size_t got = 0;
	for (;;)
	{
		// This keeps got + BLOCK within INT_MAX, since read takes got as an int offset.
		if (got > static_cast<size_t>(INT_MAX - BLOCK))
			fail("Audio clip too large to decode into memory");
		if (data.size() < got + BLOCK)
			data.resize(std::max(2 * data.size(), got + BLOCK));
		int const n = read(data.data() + got, static_cast<int>(got), BLOCK);
		got += static_cast<size_t>(n > 0 ? n : 0);
		// A short read marks the end of the data, and a negative result counts as 0 bytes.
		if (n < BLOCK)
			break;
	}
	data.resize(got);
	data.shrink_to_fit();
	return data;
}

} // namespace

audio::AudioOutput* Resources::createAudioOutput(audio::AudioConfiguration const& config)
{
	audio::checkDeviceConfiguration(config, "AudioOutput");
	// The configuration is checked first, so a refusal throws while the present output is kept.
	// The old output is then dropped before the new one is built.
	m_audioOutput = nullptr;
	m_audioOutput = new audio::AudioOutput(config);
	return m_audioOutput;
}

audio::AudioInput* Resources::createAudioInput(audio::AudioConfiguration const& config)
{
	audio::checkDeviceConfiguration(config, "AudioInput");
	m_audioInput = nullptr;
	m_audioInput = new audio::AudioInput(config);
	return m_audioInput;
}

audio::AudioClip* Resources::storeClip(std::string const& name, lang::Ptr<audio::AudioClip> const& clip)
{
	auto const it = m_audioClips.find(name);
	if (it != m_audioClips.end())
	{
		// The mixer must not reach the old clip once the map lets it go.
		m_audioOutput->stopClip(it->second);
		it->second = clip;
	}
	else
	{
		m_audioClips.emplace(name, clip);
	}
	return clip;
}

audio::AudioClip* Resources::createAudio(std::string const& file, std::string const& name, bool streamed)
{
	if (!m_audioOutput)
		fail("Trying to create audio but no audio output has been created");
	// The shown name goes with the stream, so reader errors name the source file.
	lang::Ptr<io::InputStream> in = new io::BundleInputStream(filePath(file), shownName(file));
	io::FileFormat const format = io::guessFileFormat(file);
	int const rate = m_audioOutput->config().sampleRate;
	std::vector<char> data;
	audio::AudioConfiguration config{};
	if (streamed)
	{
		lang::Ptr<audio::AudioClip> clip = new audio::AudioClip(m_audioOutput, in, format);
		// At the output's rate the clip keeps streaming from the file and is stored as it is.
		if (clip->sampleRate() == rate)
			return storeClip(name, clip);
		// Decoded whole below, as it needs converting.
		lang::Ptr<audio::AudioClipCursor> cursor = new audio::AudioClipCursor;
		// bytePos is set before each read, so decodeAll's offset decides where the cursor reads
		// from.
		data = decodeAll(clip->dataSize(), [&](char* buffer, int offset, int bytes) {
			cursor->bytePos = offset;
			return clip->getData(buffer, bytes, cursor);
		});
		config = audio::AudioConfiguration{clip->channels(), clip->bitsPerSample(), clip->sampleRate()};
	}
	else
	{
		lang::Ptr<audio::AudioReader> reader = new audio::AudioReader(in, format);
		data = decodeAll(reader->dataSize(), [&](char* buffer, int offset, int bytes) { return reader->readData(buffer, offset, bytes); });
		config = audio::AudioConfiguration{reader->channels(), reader->bitsPerSample(), reader->sampleRate()};
	}
	// The mixer takes a clip sample for sample at the output's rate: one at
	// another rate is converted here, whole, so that it plays at its own
	// pitch and length.
	if (config.sampleRate != rate)
	{
		// For example, a 22050 Hz file under a 44100 Hz output is converted to 44100, and its
		// configuration then says so.
		data = audio::Resampler::convert(data, config, rate, in->toString());
		config.sampleRate = rate;
	}
	// The clip is built from the decoded, possibly converted, bytes in memory.
	lang::Ptr<audio::AudioClip> clip = new audio::AudioClip(m_audioOutput, data.data(), static_cast<int>(data.size()), config);
	return storeClip(name, clip);
}

audio::AudioClip* Resources::createCompositeAudio(std::string const& name, std::vector<lang::Ptr<audio::AudioClip>> const& clips)
{
	if (!m_audioOutput)
		fail("Trying to create audio but no audio output has been created");
	lang::Ptr<audio::AudioClip> clip = new audio::CompositeAudioClip(m_audioOutput, clips);
	return storeClip(name, clip);
}

audio::AudioClip* Resources::getAudioClip(std::string const& name) const
{
	auto const it = m_audioClips.find(name);
	return it == m_audioClips.end() ? nullptr : it->second.ptr();
}

int Resources::playAudio(std::string const& name, float volume, bool loop, int track) const
{
	if (!m_audioOutput)
		fail("Trying to play audio clip but no audio output has been created");
	audio::AudioClip* clip = getAudioClip(name);
	// An unknown name gives -1 without calling the mixer, but a missing output still throws before
	// that.
	return clip ? m_audioOutput->playClip(clip, volume, loop, track) : -1;
}

void Resources::stopAudio(std::string const& name) const
{
	if (!m_audioOutput)
		fail("Trying to stop audio clip but no audio output has been created");
	if (audio::AudioClip* clip = getAudioClip(name))
		m_audioOutput->stopClip(clip);
}

void Resources::stopAllAudio() const
{
	if (!m_audioOutput)
		fail("Trying to stop all audio clips but no audio output has been created");
	m_audioOutput->stopClips();
}

bool Resources::isAudioPlaying(std::string const& name) const
{
	audio::AudioClip* clip = getAudioClip(name);
	// Unlike playAudio, this answers false when there is no output instead of throwing.
	return m_audioOutput && clip && m_audioOutput->isClipPlaying(clip);
}

bool Resources::isAudioPlaying(int id) const
{
	return m_audioOutput && m_audioOutput->isClipPlaying(id);
}

float Resources::getMasterVolume() const
{
	return m_audioOutput ? m_audioOutput->getMasterVolume() : 0.f;
}

void Resources::setMasterVolume(float volume)
{
	if (m_audioOutput)
		m_audioOutput->setMasterVolume(volume);
}

bool Resources::startAudioOutput()
{
	if (!m_audioOutput)
		fail("Trying to start audio output but no audio output has been created");
	return m_audioOutput->startOutput();
}

void Resources::stopAudioOutput()
{
	if (m_audioOutput)
		m_audioOutput->stopOutput();
}

bool Resources::startAudioInput()
{
	if (!m_audioInput)
		fail("Trying to start audio input but no audio input has been created");
	return m_audioInput->startInput();
}

void Resources::stopAudioInput()
{
	if (m_audioInput)
		m_audioInput->stopInput();
}

} // game
