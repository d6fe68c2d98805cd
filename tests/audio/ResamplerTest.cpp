// Whole clips converted to another rate: lengths, layouts and faults.
#include "AudioTestSupport.h"
#include <audio/Resampler.h>
#include <lang/Throwable.h>
#include <gtest/gtest.h>

using namespace audiotest;

namespace
{

std::vector<char> chars(soundgen::Bytes const& bytes)
{
	return std::vector<char>(bytes.begin(), bytes.end());
}

TEST(Resampler, TheClipKeepsItsLengthAndLayout)
{
	struct Case
	{
		int channels, bits, from, to;
		int frames;
		/** Bytes added after the whole frames (a partial frame). */
		int extra;
		// Expected output in bytes: frames scaled by to/from, times channels times bits/8. For
		// example, 2205 mono 16-bit frames at 22050 Hz become 4410 frames, or 8820 bytes, at 44100
		// Hz, and 4800 8-bit frames at 48000 Hz become 4410 bytes.
		size_t bytes;
	} const cases[] = {
		{1, 16, 22050, 44100, 2205, 0, 4410 * 2},
		{2, 16, 11025, 44100, 1000, 3, 4000 * 4},
		{1, 8, 48000, 44100, 4800, 0, 4410},
		{2, 8, 44100, 44100, 100, 1, 100 * 2},  // the same rate: as it is, less the partial frame
		{1, 16, 22050, 44100, 0, 0, 0},          // nothing
		{2, 16, 22050, 44100, 0, 3, 0},          // less than a frame
	};
	for (Case const& c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.channels << " channels, " << c.bits << " bits, " << c.from << " to " << c.to);
		std::vector<char> data = chars(soundgen::sine(c.channels, c.bits, c.from, c.frames, 440.0, 0.5));
		// The zeros make a partial frame after the sine. The expected sizes drop it: 3 bytes after
		// 1000 stereo 16-bit frames still give 4000 frames of 4 bytes.
		data.resize(data.size() + size_t(c.extra), 0);
		std::vector<char> const out = audio::Resampler::convert(data, audio::AudioConfiguration{c.channels, c.bits, c.from}, c.to, "clip.wav");
		EXPECT_EQ(c.bytes, out.size());
	}
}

TEST(Resampler, AFaultNamesTheClip)
{
	// Each case breaks one input. Three channels or 24 bits fail on the layout; a rate on either
	// side outside 1000 to 384000 Hz, even 999 or the largest int, fails on the rate.
	struct Case
	{
		audio::AudioConfiguration from;
		int rate;
		char const* message;
	} const cases[] = {
		{{3, 16, 22050}, 44100, "Cannot convert clip.wav from 22050 Hz to 44100 Hz: unsupported sample layout"},
		{{1, 24, 22050}, 44100, "Cannot convert clip.wav from 22050 Hz to 44100 Hz: unsupported sample layout"},
		{{1, 16, 0}, 44100, "Cannot convert clip.wav from 0 Hz to 44100 Hz: a rate is 1000 to 384000 Hz"},
		{{1, 16, 22050}, -1, "Cannot convert clip.wav from 22050 Hz to -1 Hz: a rate is 1000 to 384000 Hz"},
		{{1, 16, 999}, 44100, "Cannot convert clip.wav from 999 Hz to 44100 Hz: a rate is 1000 to 384000 Hz"},
		{{1, 16, 2147483647}, 44100, "Cannot convert clip.wav from 2147483647 Hz to 44100 Hz: a rate is 1000 to 384000 Hz"},
	};
	for (Case const& c : cases)
	{
		// Kept as the message when convert returns, so a case that throws nothing fails on the
		// compared string.
		std::string got = "no exception";
		try
		{
			audio::Resampler::convert(std::vector<char>(400), c.from, c.rate, "clip.wav");
		}
		catch (lang::Throwable const& e)
		{
			got = e.getMessage().format();
		}
		EXPECT_EQ(c.message, got);
	}
}

} // namespace
