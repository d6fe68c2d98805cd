/*
 * Tests the engine's audio reader on WAV headers, raw memory clips and MP3 streams. A table of
 * built WAV files pairs each file with either the message it must throw or the channels, bit depth
 * and data size its header must give; readable cases also compare their data with the source PCM.
 * MP3 reads at any offset, in any order, must equal one whole decode by the decoder library alone.
 * Clip instances sharing one streamed clip must each read their own position.
 */
#include "AudioTestSupport.h"
#include "LibraryDecode.h"
#include <audio/AudioClipInstance.h>
#include <audio/AudioReader.h>
#include <gtest/gtest.h>
#include <io/ThrownMessage.h>

using namespace audiotest;
using audio::AudioReader;
using soundgen::chunk;
using soundgen::fmtBody;
using soundgen::riff;

namespace
{

// Clamps both the start and the end to b's size: slice of 100 bytes at 96 for 10 gives 4 bytes,
// and an offset past the end gives none.
Bytes slice(Bytes const& b, size_t offset, size_t n)
{
	offset = std::min(offset, b.size());
	return Bytes(b.begin() + static_cast<long>(offset), b.begin() + static_cast<long>(std::min(b.size(), offset + n)));
}

struct WavCase
{
	char const* label;
	Bytes file;
	std::string error; // empty: the header reads
	int channels;
	int bits;
	// The data size the header reports; cases with no data chunk, or none reached, expect 0.
	int dataSize;
};

// 25 frames of 2 channels at 2 bytes each.
Bytes const pcm16 = soundgen::ramp(2, 16, 25, 1000, 7); // 100 bytes

std::vector<WavCase> wavCases()
{
	Bytes const fmt = chunk("fmt ", fmtBody(1, 2, 22050, 16));
	Bytes const data = chunk("data", pcm16);
	Bytes beyond = data;
	// The table still expects 100 for this case, so the reported size never exceeds the bytes the
	// file holds.
	beyond[4] = 0xF0; // declares far more data than the file holds
	// A bare fmt body, cut to 14 bytes below to make a fmt chunk too short.
	Bytes noPcm = fmtBody(1, 2, 22050, 16);
	// Closes each rejection of an unplayable format, so those messages share one ending.
	std::string const PLAYS = ": a sound is a .wav of 8- or 16-bit PCM samples, mono or stereo, at 1000 to 384000 Hz, or an .mp3";
	// Starts like an MP3 with a tag, and mp3Frames like bare frames: the WAV path must reject both
	// while naming them as MP3.
	Bytes const mp3Named = {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFB};
	Bytes const mp3Frames = {0xFF, 0xFB, 0x90, 0x64, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
	return {
		{"plain 16-bit stereo", riff({fmt, data}), "", 2, 16, 100},
		{"8-bit mono", riff({chunk("fmt ", fmtBody(1, 1, 8000, 8)), chunk("data", soundgen::ramp(1, 8, 30, 0, 3))}), "", 1, 8, 30},
		{"odd LIST chunk between fmt and data", riff({fmt, chunk("LIST", Bytes(7, 'x')), data}), "", 2, 16, 100},
		{"fmt of 18 bytes", riff({chunk("fmt ", fmtBody(1, 2, 22050, 16, 2)), data}), "", 2, 16, 100},
		{"fmt of odd size 17 with its pad byte", riff({chunk("fmt ", fmtBody(1, 2, 22050, 16, 1)), data}), "", 2, 16, 100},
		{"data beyond the end of the file", riff({fmt, beyond}), "", 2, 16, 100},
		{"no data chunk", riff({fmt}), "", 2, 16, 0},
		{"chunk skipping past the end", riff({fmt, chunk("LIST", Bytes(3, 'x'))}) , "", 2, 16, 0},
		{"data before fmt", riff({data, fmt}), "Missing fmt chunk before data chunk in wav file ByteArrayInputStream", 0, 0, 0},
		{"floating point", riff({chunk("fmt ", fmtBody(3, 2, 22050, 32)), data}),
			"ByteArrayInputStream: WAV was not PCM! RIFF AudioEncoding TwoCC value: 0x3 (floating-point samples)" + PLAYS, 0, 0, 0},
		{"extensible layout", riff({chunk("fmt ", fmtBody(0xFFFE, 2, 22050, 16, 24)), data}),
			"ByteArrayInputStream: WAV was not PCM! RIFF AudioEncoding TwoCC value: 0xfffe (samples in the extensible layout)" + PLAYS, 0, 0, 0},
		{"format 9", riff({chunk("fmt ", fmtBody(9, 2, 22050, 16)), data}),
			"ByteArrayInputStream: WAV was not PCM! RIFF AudioEncoding TwoCC value: 0x9 (samples of a format the reader does not know)" + PLAYS, 0, 0, 0},
		{"fmt of 14 bytes", riff({chunk("fmt ", Bytes(noPcm.begin(), noPcm.begin() + 14)), data}), "Bad fmt chunk size 14 while reading ByteArrayInputStream", 0, 0, 0},
		{"fmt of 130 bytes", riff({chunk("fmt ", fmtBody(1, 2, 22050, 16, 114)), data}), "Bad fmt chunk size 130 while reading ByteArrayInputStream", 0, 0, 0},
		{"three channels", riff({chunk("fmt ", fmtBody(1, 3, 22050, 16)), data}), "ByteArrayInputStream: it has 3 channels" + PLAYS, 0, 0, 0},
		{"24 bits", riff({chunk("fmt ", fmtBody(1, 2, 22050, 24)), data}), "ByteArrayInputStream: its samples are 24-bit" + PLAYS, 0, 0, 0},
		{"not RIFF", Bytes(40, 'R'), "ByteArrayInputStream: Only RIFF/WAVE sounds are currently supported" + PLAYS, 0, 0, 0},
		{"empty", Bytes(), "ByteArrayInputStream: Only RIFF/WAVE sounds are currently supported" + PLAYS, 0, 0, 0},
		{"cut in its first 12 bytes", Bytes{'R', 'I', 'F', 'F', 1}, "ByteArrayInputStream: Only RIFF/WAVE sounds are currently supported" + PLAYS, 0, 0, 0},
		{"MP3 with a tag", mp3Named, "ByteArrayInputStream: Only RIFF/WAVE sounds are currently supported (this is an MP3: name it .mp3)" + PLAYS, 0, 0, 0},
		{"MP3 of bare frames", mp3Frames, "ByteArrayInputStream: Only RIFF/WAVE sounds are currently supported (this is an MP3: name it .mp3)" + PLAYS, 0, 0, 0},
		{"truncated fmt", slice(riff({fmt, data}), 0, 30), "Failed to read 16 bytes from ByteArrayInputStream", 0, 0, 0},
	};
}

// Allocates the full request, then shrinks to what readData returns, so a read near the end is
// short and one past the end is empty.
Bytes readAt(AudioReader& reader, int offset, int bytes)
{
	Bytes out(static_cast<size_t>(bytes));
	out.resize(static_cast<size_t>(reader.readData(out.data(), offset, bytes)));
	return out;
}


Bytes const& mp3Stereo()
{
	// Static, so the encode runs once and every MP3 test reads the same file.
	static Bytes const file = soundgen::mp3(soundgen::sine(2, 16, 22050, 6000, 440.0, 0.5), 2, 22050, 64);
	return file;
}

} // namespace

TEST(AudioReaderWav, HeaderTable)
{
	for (WavCase const& c : wavCases())
	{
		SCOPED_TRACE(c.label);
		if (!c.error.empty())
		{
			// Constructing the reader alone checks the header; ioMessage returns what it throws.
			EXPECT_EQ(c.error, ioMessage([&] { AudioReader r(stream(c.file), io::FILEFORMAT_WAV); }));
			continue;
		}
		AudioReader r(stream(c.file), io::FILEFORMAT_WAV);
		EXPECT_EQ(1, r.audioFormat());
		EXPECT_EQ(c.channels, r.channels());
		EXPECT_EQ(c.bits, r.bitsPerSample());
		EXPECT_EQ(c.dataSize, r.dataSize());
		if (c.dataSize > 0)
		{
			// Only the 8-bit case is mono. Asking for 1000 bytes checks that reads stop at the
			// data's end, including when the header claims more.
			EXPECT_EQ(slice(c.channels == 2 ? pcm16 : soundgen::ramp(1, 8, 30, 0, 3), 0, 1000), readAt(r, 0, 1000));
		}
	}
}

TEST(AudioReaderWav, ReadsStopAtTheEndOfTheData)
{
	AudioReader r(stream(soundgen::wav(pcm16, 2, 16, 22050)), io::FILEFORMAT_WAV);
	// 96 plus 10 passes the 100 bytes of data, so only 4 come back.
	EXPECT_EQ(slice(pcm16, 96, 4), readAt(r, 96, 10));
	EXPECT_EQ(slice(pcm16, 40, 10), readAt(r, 40, 10));
	EXPECT_TRUE(readAt(r, 100, 10).empty());
	EXPECT_TRUE(readAt(r, 5000, 10).empty());
}

TEST(AudioReaderRaw, MemoryClipFormat)
{
	lang::Ptr<audio::AudioClip> clip = memoryClip(pcm16, 2, 16, 22050);
	EXPECT_EQ(4, clip->blockAlign());
	// 22050 frames a second times 4 bytes a frame.
	EXPECT_EQ(88200, clip->byteRate());
	EXPECT_EQ(100, clip->dataSize());
	EXPECT_EQ(1, clip->audioFormat());

	EXPECT_EQ("Unsupported count of channels while reading ByteArrayInputStream",
		message([] { memoryClip(pcm16, 0, 16); }));
	EXPECT_EQ("Unsupported audio file format while reading ByteArrayInputStream",
		ioMessage([] { AudioReader r(stream(pcm16), io::FILEFORMAT_PNG); }));
}

TEST(AudioReaderMp3, ReadsEqualTheDecoderAfterSeeks)
{
	Bytes const ref = libraryDecode(mp3Stereo());
	ASSERT_GT(ref.size(), 20000u);
	AudioReader r(stream(mp3Stereo()), io::FILEFORMAT_MP3);
	EXPECT_EQ(2, r.channels());
	EXPECT_EQ(16, r.bitsPerSample());
	EXPECT_EQ(22050, r.sampleRate());
	// An MP3 reports -1 rather than a length read from a header.
	EXPECT_EQ(-1, r.dataSize());

	Bytes sequential;
	// Reads on until the first empty result, so the concatenation must equal the whole reference
	// decode.
	for (int offset = 0;; offset += 1000)
	{
		Bytes b = readAt(r, offset, 1000);
		if (b.empty())
			break;
		sequential.insert(sequential.end(), b.begin(), b.end());
	}
	EXPECT_EQ(ref, sequential);

	// Backwards into the first frames, far back, forwards, and past the end.
	for (int offset : {4, 4000, 20000, 8, 12000, 12004, 0, 5000})
	{
		SCOPED_TRACE(offset);
		// Each offset, even one backwards from the previous read, must give the decoder's bytes;
		// near the end slice shortens the reference as readData shortens the read.
		EXPECT_EQ(slice(ref, static_cast<size_t>(offset), 3000), readAt(r, offset, 3000));
	}
	EXPECT_TRUE(readAt(r, static_cast<int>(ref.size()) + 400, 100).empty());
}

TEST(AudioReaderMp3, TwoInstancesAndALoopOfOneStreamedClip)
{
	Bytes const ref = libraryDecode(mp3Stereo());
	lang::Ptr<audio::AudioClip> clip = streamedClip(mp3Stereo(), io::FILEFORMAT_MP3);
	audio::AudioClipInstance a(clip, 1.f, 0, 0, false);
	audio::AudioClipInstance b(clip, 1.f, 1, 0, true);
	Bytes gotA, gotB;
	Bytes buf(4096);
	// Stops after b has two full passes or after 1000 rounds. The instances take 4096 and 2048
	// bytes a round, so they sit at different points of the same clip.
	for (int i = 0; i < 1000 && gotB.size() < 2 * ref.size(); ++i)
	{
		int n = a.fetchData(buf.data(), 4096);
		gotA.insert(gotA.end(), buf.begin(), buf.begin() + n);
		n = b.fetchData(buf.data(), 2048);
		gotB.insert(gotB.end(), buf.begin(), buf.begin() + n);
	}
	EXPECT_EQ(ref, gotA);
	EXPECT_TRUE(a.ended());
	Bytes twice = ref;
	twice.insert(twice.end(), ref.begin(), ref.end());
	// The looping instance's first two passes are the decode twice, back to back, so a loop
	// restarts at the clip's first byte.
	EXPECT_EQ(twice, slice(gotB, 0, twice.size()));
	EXPECT_FALSE(b.ended());
}

TEST(AudioReaderMp3, StreamsWithoutMp3DataFail)
{
	// Empty, all zeros, a WAV, and the first 100 bytes of a real MP3: none gives a header the
	// reader can use.
	for (Bytes const& data : {Bytes(), Bytes(5000, 0), soundgen::wav(pcm16, 2, 16, 22050), slice(mp3Stereo(), 0, 100)})
		EXPECT_EQ("Failed to read MP3 header while reading ByteArrayInputStream",
			ioMessage([&] { AudioReader r(stream(data), io::FILEFORMAT_MP3); }));
}
