#include "AudioTestSupport.h"
#include "LibraryDecode.h"
#include <audio/AudioReader.h>
#include <audio/Mp3Rules.h>
#include <gtest/gtest.h>
#include <io/ThrownMessage.h>
#include <support/LargestAllocation.h>
#include <fstream>
#include <mpg123.h>
#include <regex>
#include <set>
#include <sstream>

using namespace audiotest;
using audio::AudioReader;
using audio::Mp3Rule;

namespace
{

/** The enumerators of enum name in a C header's text, in order. */
std::vector<std::string> enumerators(std::string const& header, std::string const& name)
{
	size_t const at = header.find("enum " + name + "\n");
	size_t const open = header.find('{', at);
	size_t const close = header.find('}', open);
	if (at == std::string::npos || open == std::string::npos || close == std::string::npos)
		return {};
	std::string const body = std::regex_replace(header.substr(open + 1, close - open - 1),
		std::regex(R"(/\*[^*]*\*+([^/*][^*]*\*+)*/|//[^\n]*)"), " ");
	std::vector<std::string> names;
	std::regex const item(R"(\b(MPG123_\w+)\s*(=[^,]*)?(,|$))");
	for (auto i = std::sregex_iterator(body.begin(), body.end(), item); i != std::sregex_iterator(); ++i)
		names.push_back((*i)[1]);
	return names;
}

/** The names in a that b lacks. */
std::vector<std::string> lacking(std::vector<std::string> const& a, std::set<std::string> const& b)
{
	std::vector<std::string> out;
	for (std::string const& n : a)
	{
		if (!b.count(n))
			out.push_back(n);
	}
	return out;
}

int const CALLS = 4000;

/**
 * Reads file to its end through the engine's reader in blocks of 4 KiB;
 * returns the PCM. A read that does not end in CALLS calls fails the test.
 */
Bytes decoded(Bytes const& file)
{
	AudioReader r(stream(file), io::FILEFORMAT_MP3);
	Bytes out;
	Bytes buf(4096);
	int calls = 0;
	for (; calls < CALLS; ++calls)
	{
		int n = r.readData(buf.data(), static_cast<int>(out.size()), 4096);
		if (n <= 0)
			break;
		out.insert(out.end(), buf.begin(), buf.begin() + n);
	}
	EXPECT_LT(calls, CALLS);
	return out;
}

Bytes cat(Bytes a, Bytes const& b)
{
	a.insert(a.end(), b.begin(), b.end());
	return a;
}

int const FRAMES = 22050; // samples of the 44.1 kHz stereo sound: half a second

Bytes const& stereo44()
{
	static Bytes const file = soundgen::mp3(soundgen::sine(2, 16, 44100, FRAMES, 440.0, 0.5), 2, 44100, 128, true);
	return file;
}

Bytes const& mono22()
{
	static Bytes const file = soundgen::mp3(soundgen::sine(1, 16, 22050, 11025, 300.0, 0.5), 1, 22050, 32);
	return file;
}

/** Where the info frame's tag ("Info") starts in stereo44(). */
size_t infoTag()
{
	Bytes const& f = stereo44();
	for (size_t i = 0; i + 4 < 200; ++i)
	{
		if (memcmp(&f[i], "Info", 4) == 0)
			return i;
	}
	return 0;
}

/** stereo44() whose info frame claims frames (big-endian at 8 bytes into the tag). */
Bytes claimingFrames(unsigned frames)
{
	Bytes f = stereo44();
	size_t const at = infoTag() + 8;
	for (int k = 0; k < 4; ++k)
		f[at + static_cast<size_t>(k)] = static_cast<unsigned char>(frames >> (24 - 8 * k));
	return f;
}

/** The encoder's delay and padding (12 bits each, 141 bytes into the tag) in stereo44(). */
void delayAndPadding(int& delay, int& padding)
{
	unsigned char const* p = &stereo44()[infoTag() + 141];
	delay = p[0] << 4 | p[1] >> 4;
	padding = (p[1] & 0xF) << 8 | p[2];
}

/** An ID3v2.4 tag header claiming size bytes (28 bits, seven a byte). */
Bytes id3Header(unsigned size)
{
	return {'I', 'D', '3', 4, 0, 0, static_cast<unsigned char>(size >> 21 & 0x7F), static_cast<unsigned char>(size >> 14 & 0x7F),
		static_cast<unsigned char>(size >> 7 & 0x7F), static_cast<unsigned char>(size & 0x7F)};
}

/** Bytes of noise from seed, the same on every run. */
Bytes noise(size_t n, uint32_t seed)
{
	Bytes out(n);
	for (unsigned char& c : out)
	{
		seed = seed * 1664525u + 1013904223u;
		c = static_cast<unsigned char>(seed >> 24);
	}
	return out;
}

/** stereo44() with junk before its tenth frame (128 kbps at 44.1 kHz: 417 bytes a frame, 418 with the padding bit). */
Bytes junkInTheMiddle(Bytes const& junk)
{
	Bytes const& f = stereo44();
	size_t at = 0;
	for (int i = 0; i < 10; ++i)
		at += 417 + (f[at + 2] >> 1 & 1);
	Bytes first(f.begin(), f.begin() + static_cast<long>(at));
	return cat(cat(first, junk), Bytes(f.begin() + static_cast<long>(at), f.end()));
}

/** 64 KiB of noise with a valid-looking frame header (44.1 kHz, 128 kbps) every few hundred bytes, at uneven steps. */
Bytes noiseWithHeaders()
{
	Bytes f = noise(65536, 11);
	for (size_t i = 0, step = 0; i + 4 < f.size(); i += 300 + (step++ * 37) % 200)
	{
		f[i] = 0xFF;
		f[i + 1] = 0xFB;
		f[i + 2] = 0x90;
		f[i + 3] = 0x64;
	}
	return f;
}

struct HostileCase
{
	char const* label;
	Bytes file;
	/** The reader's message; empty: the file reads to its end, decoding to between least and most bytes. */
	std::string error;
	size_t least;
	size_t most;
};

std::vector<HostileCase> hostileCases()
{
	size_t const whole = FRAMES * 4;
	size_t const frame = 1152 * 4;
	int delay = 0;
	int padding = 0;
	delayAndPadding(delay, padding);
	Bytes mostDelay = stereo44();
	std::fill_n(mostDelay.begin() + static_cast<long>(infoTag() + 141), 3, 0xFF);
	size_t const cut = static_cast<size_t>((4095 - delay) + (4095 - padding)) * 4;
	Bytes tag = id3Header(20);
	for (char c : std::string("TIT2\0\0\0\5\0\0\3abcd", 15))
		tag.push_back(static_cast<unsigned char>(c));
	tag.resize(30, 0);
	std::string const header = "Failed to read MP3 header while reading ByteArrayInputStream";
	std::string const changed = "MP3 format changed while reading ByteArrayInputStream";
	return {
		{"the info frame read, not played: the encoder's delay and padding cut", stereo44(), "", whole, whole},
		{"an info frame claiming 2^31 frames: nothing cut at the end", claimingFrames(0x7FFFFFFF), "", whole, whole + frame},
		{"an info frame claiming 2 frames: the sound is not cut short", claimingFrames(2), "", whole, whole},
		{"an info frame claiming the most delay and padding: no more than those cut", mostDelay, "", whole - cut, whole - cut},
		{"an ID3v2 tag before the sound, skipped", cat(tag, stereo44()), "", whole, whole},
		{"an ID3v2 tag header claiming 256 MiB, alone", id3Header(0x0FFFFFFF), header, 0, 0},
		{"an ID3v2 tag claiming a few bytes more than the file", cat(id3Header(static_cast<unsigned>(stereo44().size()) + 10), stereo44()),
			header, 0, 0},
		{"a 44.1 kHz stereo stream that turns into a 22.05 kHz mono one", cat(stereo44(), mono22()), changed, 0, 0},
		{"a 22.05 kHz mono stream that turns into a 44.1 kHz stereo one", cat(mono22(), stereo44()), changed, 0, 0},
		{"half a KiB of zeros between frames: the next frame found", junkInTheMiddle(Bytes(500, 0)), "", whole, whole},
		{"2 KiB of zeros between frames: beyond the search", junkInTheMiddle(Bytes(2000, 0)), "Failed to decode MP3 while reading ByteArrayInputStream", 0, 0},
		{"2 KiB of noise between frames", junkInTheMiddle(noise(2000, 3)), "Failed to decode MP3 while reading ByteArrayInputStream", 0, 0},
		// The noise's false headers are of other formats than the one it first takes.
		{"noise with a valid-looking header now and then", noiseWithHeaders(), changed, 0, 0},
	};
}

} // namespace

TEST(Mp3Rules, EveryParameterAndFlagOfTheLibraryHasOneRow)
{
	std::ifstream in(MPG123_HEADER);
	std::stringstream text;
	text << in.rdbuf();
	std::vector<std::string> const parameters = enumerators(text.str(), "mpg123_parms");
	std::vector<std::string> const flags = enumerators(text.str(), "mpg123_param_flags");
	ASSERT_GT(parameters.size(), 10u) << MPG123_HEADER;
	ASSERT_GT(flags.size(), 10u) << MPG123_HEADER;

	unsigned count = 0;
	Mp3Rule const* rules = audio::mp3Rules(count);
	std::set<std::string> parameterRows, flagRows;
	for (unsigned i = 0; i < count; ++i)
	{
		std::set<std::string>& rows = rules[i].kind == Mp3Rule::FLAG ? flagRows : parameterRows;
		EXPECT_TRUE(rows.insert(rules[i].name).second) << "two rows for " << rules[i].name;
		EXPECT_NE(std::string(), rules[i].why) << rules[i].name;
	}
	EXPECT_EQ(std::vector<std::string>(), lacking(parameters, parameterRows)) << "parameters without a row";
	EXPECT_EQ(std::vector<std::string>(), lacking(flags, flagRows)) << "flags without a row";
	std::set<std::string> const inHeader[2] = {{parameters.begin(), parameters.end()}, {flags.begin(), flags.end()}};
	EXPECT_EQ(std::vector<std::string>(), lacking({parameterRows.begin(), parameterRows.end()}, inHeader[0]))
		<< "rows for parameters the header lacks";
	EXPECT_EQ(std::vector<std::string>(), lacking({flagRows.begin(), flagRows.end()}, inHeader[1])) << "rows for flags the header lacks";
}

TEST(Mp3Rules, TheLibraryTakesEveryRequiredRuleAndKeepsTheFlags)
{
	mpg123_init();
	int error = 0;
	mpg123_handle* h = mpg123_new(nullptr, &error);
	ASSERT_NE(nullptr, h);
	EXPECT_EQ(nullptr, audio::applyMp3Rules(h));

	unsigned count = 0;
	Mp3Rule const* rules = audio::mp3Rules(count);
	long chosen = 0;
	for (unsigned i = 0; i < count; ++i)
	{
		if (rules[i].kind == Mp3Rule::FLAG && rules[i].value)
			chosen |= rules[i].id;
	}
	long flags = 0;
	double unused = 0;
	EXPECT_EQ(MPG123_OK, mpg123_getparam2(h, MPG123_FLAGS, &flags, &unused));
	EXPECT_EQ(chosen, flags);
	mpg123_delete(h);
	mpg123_exit();
}

TEST(Mp3Decoder, HostileFilesReadTheirLengthOrFailNamingTheFile)
{
	ASSERT_GT(infoTag(), 0u);
	for (HostileCase const& c : hostileCases())
	{
		SCOPED_TRACE(c.label);
		test::LargestAllocation largest;
		size_t bytes = 0;
		EXPECT_EQ(c.error.empty() ? "no exception" : c.error, ioMessage([&] { bytes = decoded(c.file).size(); }));
		EXPECT_GE(bytes, c.least);
		EXPECT_LE(bytes, c.most);
		// Nothing the size of a claim: the largest block is the reader's own few KiB, the decoder's tables.
		EXPECT_LT(largest.bytes(), 256u * 1024);
	}
}

TEST(Mp3Decoder, AReplayGainInTheFileLeavesItsLevel)
{
	// The info frame's radio gain (16 bits, 135 bytes into the tag): set by the artist, +10 dB.
	Bytes loud = stereo44();
	loud[infoTag() + 135] = 0x24;
	loud[infoTag() + 136] = 0x64;
	Bytes const plain = decoded(stereo44());
	ASSERT_EQ(FRAMES * 4u, plain.size());
	ASSERT_NE(plain, libraryDecode(loud, MPG123_RVA_MIX)) << "the library does not see the gain";
	EXPECT_EQ(plain, decoded(loud));
}
