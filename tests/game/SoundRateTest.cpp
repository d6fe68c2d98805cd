// Sounds of every layout the reader takes, loaded by the resource manager
// and played on a 44.1 kHz stereo output that follows the sound clock: each
// plays at its own pitch and length, measured from the mixed wave file.

#include "ResourceFixtures.h"
#include <audio/AudioOutput.h>
#include <audio/SoundClock.h>
#include <game/Resources.h>
#include <support/OutputCapture.h>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <gtest/gtest.h>

namespace
{

struct Played
{
	double milliseconds = 0;
	double hertz = 0;
	std::string lines;
};

/** The left channel of a 16-bit stereo wave file, after its 44-byte header. */
std::vector<int> leftChannel(std::string const& path)
{
	std::ifstream in(path, std::ios::binary);
	std::string const wave((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	std::vector<int> left;
	for (size_t at = 44; at + 3 < wave.size(); at += 4)
		left.push_back(int16_t(uint16_t(uint8_t(wave[at]) | (uint8_t(wave[at + 1]) << 8))));
	return left;
}

/**
 * Loads the bundle file snd/clip.wav (streamed or decoded), plays it once
 * at full volume from the clock's start and runs the clock for half a
 * second; measures the sound's length (first to last sample that is not
 * silence) and its pitch (upward zero crossings over that length).
 */
Played play(gametest::Bundle& bundle, bool streamed)
{
	Played played;
	std::string const wavePath = bundle.path("mix.wav");
	test::captureStdout();
	audio::SoundClock::start(wavePath);
	{
		lang::Ptr<game::Resources> res = new game::Resources(bundle.context);
		res->setPath("data");
		res->createAudioOutput(audio::AudioConfiguration{2, 16, 44100});
		res->startAudioOutput();
		res->createAudio("snd/clip.wav", "clip", streamed);
		res->playAudio("clip", 1.f, false, 0);
		for (int tick = 0; tick < 30; ++tick)
			audio::SoundClock::advance(1, 60);
	}
	audio::SoundClock::stop();
	std::istringstream captured(test::capturedStdout());
	for (std::string line; std::getline(captured, line);)
	{
		if (line.rfind("Created Throwable", 0) != 0)
			played.lines += line + "\n";
	}
	std::vector<int> const left = leftChannel(wavePath);
	size_t first = left.size();
	size_t last = 0;
	for (size_t i = 0; i < left.size(); ++i)
	{
		if (std::abs(left[i]) > 64)
		{
			first = std::min(first, i);
			last = i;
		}
	}
	if (first >= left.size())
		return played;
	// Whole periods between the first and the last upward zero crossing.
	std::vector<size_t> crossings;
	for (size_t i = first + 1; i <= last; ++i)
	{
		if (left[i - 1] < 0 && left[i] >= 0)
			crossings.push_back(i);
	}
	played.milliseconds = double(last - first + 1) * 1000.0 / 44100.0;
	if (crossings.size() > 1)
		played.hertz = double(crossings.size() - 1) * 44100.0 / double(crossings.back() - crossings.front());
	return played;
}

TEST(SoundRate, EveryLayoutPlaysAtItsOwnPitchAndLength)
{
	struct Case
	{
		int bits, rate, channels;
		/** Bytes the file holds of its data (-1: all). */
		int held;
		double milliseconds;
		char const* line;
	};
	std::vector<Case> cases;
	for (int bits : {8, 16})
		for (int rate : {11025, 22050, 44100, 48000})
			for (int channels : {1, 2})
				cases.push_back({bits, rate, channels, -1, 350.0, ""});
	// Its header says 30,870 bytes (350 ms); the file holds 2,000 (23 ms).
	cases.push_back({16, 44100, 1, 2000, 1000.0 * 1000 / 44100,
		"{file}: the data chunk says 30870 bytes (350 ms), the file holds 2000 bytes (23 ms): playing what is there\n"});
	// A cut inside a frame, at another rate: the whole frames play, converted.
	cases.push_back({16, 22050, 2, 2001, 1000.0 * 500 / 22050,
		"{file}: the data chunk says 30868 bytes (350 ms), the file holds 2000 bytes (23 ms): playing what is there\n"});

	for (Case const& c : cases)
	{
		for (bool streamed : {false, true})
		{
			SCOPED_TRACE(testing::Message() << c.bits << " bits, " << c.rate << " Hz, " << c.channels << " channels, held " << c.held
											<< (streamed ? ", streamed" : ", decoded"));
			gametest::Bundle bundle;
			int const frames = int(std::lround(0.35 * c.rate));
			soundgen::Bytes const file = soundgen::wav(soundgen::sine(c.channels, c.bits, c.rate, frames, 440.0, 0.5), c.channels, c.bits, c.rate);
			std::string bytes(file.begin(), file.end());
			if (c.held >= 0)
				bytes.resize(44 + size_t(c.held));
			bundle.write("data/snd/clip.wav", bytes);
			Played const p = play(bundle, streamed);
			EXPECT_NEAR(c.milliseconds, p.milliseconds, 1.5);
			EXPECT_NEAR(440.0, p.hertz, 1.0);
			std::string line = c.line;
			if (size_t const at = line.find("{file}"); at != std::string::npos)
				line.replace(at, 6, "snd/clip.wav");
			EXPECT_EQ(line, p.lines);
		}
	}
}

} // namespace
