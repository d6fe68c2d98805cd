// The final mix reaches the device as it is, whatever the player's audio
// library configuration asks of what it may colour. The library reads its
// configuration once per process, so each case plays in a child process of
// its own, into the library's wave writer.
#include "AudioTestSupport.h"
#include <audio/AudioOutput.h>
#include <AL/al.h>
#include <gtest/gtest.h>
#include <lang/Thread.h>
#include <support/AudioWaveEnvironment.h>
#include <support/TempFolder.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace audiotest;
using audio::AudioConfiguration;
using audio::AudioOutput;

namespace
{

int const FRAMES = 4000;

/** A ramp of distinct values, so that its place in the device's file is found by its first samples. */
std::vector<int16_t> ramp()
{
	std::vector<int16_t> out;
	for (int i = 0; i < FRAMES; ++i)
		out.push_back(static_cast<int16_t>(i * 7 % 24000 - 12000));
	return out;
}

/**
 * Frames of silence after the ramp: more than the output's ring of buffers
 * holds (six of at most 1/20 s each), so that when the mixer has mixed the
 * clip's end, every buffer holding the ramp has been played by the device.
 */
int silenceAfter(int rate)
{
	return rate * 8 / 20;
}

/**
 * The mix: ramp on the right and silence on the left, or ramp alone for a
 * mono mix; then silenceAfter(rate) frames of silence.
 */
Bytes mixBytes(int channels, int rate)
{
	std::vector<int16_t> samples;
	for (int16_t s : ramp())
	{
		if (channels == 2)
			samples.push_back(0);
		samples.push_back(s);
	}
	samples.resize(samples.size() + static_cast<size_t>(silenceAfter(rate) * channels));
	Bytes out(samples.size() * 2);
	memcpy(out.data(), samples.data(), out.size());
	return out;
}

/**
 * Plays the mix of config in a child process whose library reads conf
 * (its [general] lines, after the wave writer's), and returns the device's
 * file; the child's output goes to log.txt in folder.
 */
WaveFile playInChild(test::TempFolder const& folder, std::string const& conf, AudioConfiguration const& config)
{
	std::string const path = folder / "out.wav";
	folder.write("alsoft.conf", "[general]\ndrivers = wave\nsample-type = int16\n" + conf + "\n[wave]\nfile = " + path + "\n");
	pid_t const child = fork();
	if (child == 0)
	{
		setenv("ALSOFT_DRIVERS", "wave", 1);
		setenv("ALSOFT_CONF", (folder / "alsoft.conf").c_str(), 1);
		int status = freopen((folder / "log.txt").c_str(), "w", stdout) ? 0 : 2;
		try
		{
			lang::Ptr<AudioOutput> out = new AudioOutput(config);
			out->startOutput();
			// Whether the library mixes a channel the device lacks into those it has.
			folder.write("remix.txt", alIsExtensionPresent("AL_SOFT_direct_channels_remix") ? "1" : "0");
			lang::Ptr<audio::AudioClip> const clip = memoryClip(mixBytes(config.channels, config.sampleRate), config.channels, 16,
				config.sampleRate);
			int const id = out->playClip(clip.ptr(), 1.f, false, 0);
			// Mixed to its end, however slowly the machine runs the output's
			// thread; closing the output then ends the device's file.
			// A minute bounds a wait for a clip of under a second.
			auto const bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
			while (out->isClipPlaying(id) && std::chrono::steady_clock::now() < bound)
				lang::Thread::sleep(1);
			if (out->isClipPlaying(id))
				status = 3;
		}
		catch (...)
		{
			status = 1;
		}
		_exit(status);
	}
	int status = -1;
	waitpid(child, &status, 0);
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
		<< "the child failed to play (3: the clip did not end within a minute): status " << status;
	return readWave(folder.read("out.wav"));
}

} // namespace

// The cases the library would colour by default or by the player's choice:
// HRTF on headphones (its default) or forced, a limiter, another resampler,
// a surround device, a mono mix on a stereo device, dithering. Each plays
// a ramp on one channel and silence on the other. The library's dither,
// which no attribute turns off, moves a sample by one step at most. Where
// the player's configuration beats an attribute (HRTF forced, which also
// forces the rate of its data set) the output says so, and the library
// resamples the mix. The mix's channels pass HRTF and the spread over
// surround speakers by only where the library can also mix a channel the
// device lacks into those it has: without that, a mono device would drop
// them, so they take the library's panning there, and are heard. A mono
// device hears the mix always.
TEST(PassthroughOutput, TheMixReachesTheDeviceAsItIs)
{
	enum Exact
	{
		ALWAYS,
		WITH_REMIX,
		HEARD
	};
	struct Case
	{
		char const* what;
		char const* conf;
		AudioConfiguration mix;
		int deviceChannels;
		int deviceRate;
		int tolerance;
		/** Part of the output's log; empty: no attribute was overridden. */
		char const* logged;
		Exact exact;
	};
	Case const cases[] = {
		{"headphones, HRTF left to the library, no rate set", "stereo-mode = headphones\ndither = false", {2, 16, 22050}, 2, 22050, 0, "",
			ALWAYS},
		{"HRTF, limiter, cubic resampler and stabiliser forced", "hrtf = true\nstereo-mode = headphones\noutput-limiter = true\n"
			"resampler = cubic\nfront-stablizer = true\ndither = false", {2, 16, 44100}, 2, 44100, 0,
			"keeps ALC_HRTF_SOFT at 1 where the engine asks 0", WITH_REMIX},
		{"HRTF forced on a mix of another rate", "hrtf = true\ndither = false", {2, 16, 22050}, 2, 44100, 0,
			"keeps ALC_FREQUENCY at 44100 where the engine asks 22050", WITH_REMIX},
		{"a 5.1 device", "channels = surround51\ndither = false", {2, 16, 22050}, 6, 22050, 0, "", WITH_REMIX},
		{"a mono device", "channels = mono\ndither = false", {2, 16, 22050}, 1, 22050, 0, "", HEARD},
		{"a mono mix on a stereo device", "channels = stereo\ndither = false", {1, 16, 22050}, 2, 22050, 0, "", ALWAYS},
		{"the library's own dither", "channels = stereo\nstereo-mode = headphones", {2, 16, 22050}, 2, 22050, 1, "", ALWAYS},
	};
	std::vector<int16_t> const expected = ramp();
	for (Case const& c : cases)
	{
		SCOPED_TRACE(c.what);
		test::TempFolder folder;
		WaveFile const wave = playInChild(folder, c.conf, c.mix);
		ASSERT_EQ(c.deviceChannels, wave.channels);
		EXPECT_EQ(c.deviceRate, wave.rate);
		std::string const log = folder.read("log.txt");
		if (*c.logged)
			EXPECT_NE(std::string::npos, log.find(c.logged)) << log;
		else
			EXPECT_EQ(std::string::npos, log.find("keeps")) << log;
		size_t const frames = wave.samples.size() / static_cast<size_t>(wave.channels);
		bool const exact = c.exact == ALWAYS || (c.exact == WITH_REMIX && folder.read("remix.txt") == "1");
		if (!exact)
		{
			// Panned or mixed down by the library: heard, on the front right or the one channel.
			int loudest = 0;
			int const channel = wave.channels == 1 ? 0 : 1;
			for (size_t i = 0; i < frames; ++i)
				loudest = std::max(loudest, std::abs(int(wave.samples[i * static_cast<size_t>(wave.channels) + static_cast<size_t>(channel)])));
			EXPECT_GT(loudest, 3000) << "the mix is not heard";
			continue;
		}
		// Front right is the second channel of every layout; a mono mix is heard on both front channels.
		std::vector<int> heard = {1};
		if (c.mix.channels == 1)
			heard.push_back(0);
		for (int channel : heard)
		{
			std::vector<int16_t> got;
			for (size_t i = 0; i < frames; ++i)
				got.push_back(wave.samples[i * static_cast<size_t>(wave.channels) + static_cast<size_t>(channel)]);
			auto near = [&c](int16_t a, int16_t b) { return std::abs(a - b) <= c.tolerance; };
			bool const found = std::search(got.begin(), got.end(), expected.begin(), expected.end(), near) != got.end();
			// Resampled, the mix is heard but not sample for sample.
			EXPECT_TRUE(found || c.deviceRate != c.mix.sampleRate) << "channel " << channel << " is not the mix";
			EXPECT_GT(*std::max_element(got.begin(), got.end()), 10000) << "channel " << channel << " is silent";
		}
		for (int channel = 0; channel < wave.channels; ++channel)
		{
			if (std::find(heard.begin(), heard.end(), channel) != heard.end())
				continue;
			int loudest = 0;
			for (size_t i = 0; i < frames; ++i)
				loudest = std::max(loudest, std::abs(int(wave.samples[i * static_cast<size_t>(wave.channels) + static_cast<size_t>(channel)])));
			EXPECT_LE(loudest, c.tolerance) << "channel " << channel << " should be silent";
		}
	}
}
