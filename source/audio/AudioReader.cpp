/*
 * Parses a sound stream's header (RIFF/WAVE, MP3 through Mp3Decoder, or raw PCM laid out by a
 * configuration) into format fields, then hands out sample bytes by offset. reset clears every
 * field, picks a header reader by format, and on any exception clears again and rethrows, so a
 * failed reader keeps no stream. For WAV, the chunk walk stops at "data" and records that chunk's
 * offset and size; readPcm seeks to that offset plus the requested one on each call, so reads may
 * come in any order. For MP3, the decoder does the reading, and m_dataSize is -1.
 */
#include "AudioReader.h"
#include "Mp3Decoder.h"
#include "Resampler.h"
#include <io/IOException.h>
#include <lang/Debug.h>
#include <lang/Exception.h>
#include <algorithm>
#include <cstring>
#include <string>

namespace audio
{

namespace
{

// Largest "fmt " chunk body read; the PCM fields take the first 16 bytes.
unsigned const MAX_FMT_SIZE = 128;

/** What a sound file may be, told with each refusal of one. */
std::string soundsThatPlay()
{
	// Appended to each refusal so the message tells what would have played.
	return "a sound is a .wav of 8- or 16-bit PCM samples, mono or stereo, at " + std::to_string(Resampler::MIN_RATE) + " to " +
		std::to_string(Resampler::MAX_RATE) + " Hz, or an .mp3";
}

/** Throws "{name}: {what}: {soundsThatPlay}". */
[[noreturn]] void refuse(std::string const& name, std::string const& what)
{
	lang::throwError(io::IOException(lang::Format("{0}: {1}: {2}", name, what, soundsThatPlay())));
}

/** Whether the first bytes of a file are those of an MP3 (a tag, or a frame's sync bits). */
bool startsAsMp3(unsigned char const* bytes, long long size)
{
	// Accepts an "ID3" tag at the start, or a 0xFF byte followed by one with its top three bits
	// set (the frame sync); the size tests keep a short head from being read past its end.
	return (size >= 3 && std::memcmp(bytes, "ID3", 3) == 0) || (size >= 2 && bytes[0] == 0xFF && (bytes[1] & 0xE0) == 0xE0);
}

/** What the samples of a WAV format code the reader does not play are. */
std::string wavSamplesName(unsigned code)
{
	// Only the name text is used; a code missing from the table gets the generic wording below.
	static struct
	{
		unsigned code;
		char const* name;
	} const names[] = {
		{0x2, "ADPCM samples"},
		{0x3, "floating-point samples"},
		{0x6, "A-law samples"},
		{0x7, "mu-law samples"},
		{0x11, "IMA ADPCM samples"},
		{0x55, "MP3 samples"},
		{0xFFFE, "samples in the extensible layout"},
	};
	for (auto const& n : names)
	{
		if (n.code == code)
			return n.name;
	}
	return "samples of a format the reader does not know";
}

} // namespace

AudioReader::AudioReader(lang::Ptr<io::InputStream> stream, io::FileFormat format)
{
	clear();
	// Only WAV and MP3 are accepted here; the default configuration passed on is not read for
	// either.
	if (format != io::FILEFORMAT_WAV && format != io::FILEFORMAT_MP3)
		lang::throwError(io::IOException(lang::Format("Unsupported audio file format while reading {0}", stream->toString())));
	reset(stream, format, AudioConfiguration{});
}

AudioReader::AudioReader(lang::Ptr<io::InputStream> stream, AudioConfiguration const& config)
{
	clear();
	// FILEFORMAT_UNKNOWN routes reset to readRawHeader, which takes the layout from config.
	reset(stream, io::FILEFORMAT_UNKNOWN, config);
}

AudioReader::~AudioReader() {}

void AudioReader::clear()
{
	m_stream = nullptr;
	m_format = io::FILEFORMAT_UNKNOWN;
	m_audioFormat = 0;
	m_channels = 0;
	m_sampleRate = 0;
	m_byteRate = 0;
	m_blockAlign = 0;
	m_bitsPerSample = 0;
	m_dataSize = 0;
	m_dataOffset = 0;
	m_mp3.reset();
}

void AudioReader::reset(lang::Ptr<io::InputStream> stream, io::FileFormat format, AudioConfiguration const& config)
{
	// Clearing first keeps nothing from a previous stream or decoder.
	clear();
	m_stream = stream;
	m_format = format;
	try
	{
		if (format == io::FILEFORMAT_WAV)
			readWavHeader();
		else if (format == io::FILEFORMAT_MP3)
			readMp3Header();
		else if (format == io::FILEFORMAT_UNKNOWN || format == io::FILEFORMAT_RAW)
			readRawHeader(config);
		else
			lang::throwError(io::IOException(lang::Format("Unsupported audio file format while reading {0}", stream->toString())));
	}
	catch (...)
	{
		// On failure, the fields and the stream are dropped before the exception goes on, so
		// readData then returns 0.
		clear();
		throw;
	}
}

void AudioReader::readRawHeader(AudioConfiguration const& config)
{
	// The sample rate is taken unchecked. For 16-bit stereo at 44100 Hz, blockAlign is 16 * 2 / 8
	// = 4 and byteRate is 176400.
	if (config.channels != 1 && config.channels != 2)
		lang::throwError(lang::Exception(lang::Format("Unsupported count of channels while reading {0}", m_stream->toString())));
	if (config.bitsPerSample != 8 && config.bitsPerSample != 16)
		lang::throwError(lang::Exception(lang::Format("Unsupported bits per sample while reading {0}", m_stream->toString())));
	m_audioFormat = 1;
	m_channels = config.channels;
	m_bitsPerSample = config.bitsPerSample;
	m_sampleRate = config.sampleRate;
	m_blockAlign = m_bitsPerSample * m_channels / 8;
	m_byteRate = m_sampleRate * m_blockAlign;
	// All remaining bytes are data, starting at stream position 0, since readPcm seeks from the
	// beginning.
	m_dataSize = std::max(0, m_stream->available());
	m_dataOffset = 0;
}

void AudioReader::readWavHeader()
{
	std::string const name = m_stream->toString();
	long long const total = m_stream->available();
	unsigned char riff[12] = {};
	int const head = static_cast<int>(std::min(total, 12LL));
	if (head > 0)
		readFully(m_stream, riff, head);
	// A head shorter than 12 bytes is read in full and then refused, with a hint when it looks
	// like an MP3.
	if (head < 12 || memcmp(riff, "RIFF", 4) != 0 || memcmp(riff + 8, "WAVE", 4) != 0)
		refuse(name, startsAsMp3(riff, head) ? "Only RIFF/WAVE sounds are currently supported (this is an MP3: name it .mp3)"
		                                     : "Only RIFF/WAVE sounds are currently supported");

	// Sizes are unsigned 32-bit values; positions are kept in 64 bits so that
	// no declared size can wrap them.
	long long pos = 12;
	bool haveFmt = false;
	// Chunks are read while a whole 8-byte chunk header remains.
	while (total - pos >= 8)
	{
		unsigned char chunk[8];
		readFully(m_stream, chunk, 8);
		pos += 8;
		unsigned const size = getUInt32LE(chunk, 4);
		if (memcmp(chunk, "fmt ", 4) == 0)
		{
			if (size < 16 || size > MAX_FMT_SIZE)
				lang::throwError(io::IOException(lang::Format("Bad fmt chunk size {0} while reading {1}", static_cast<int>(size), name)));
			unsigned char fmt[MAX_FMT_SIZE + 1];
			// Size is 16 to 128, so the body with its pad byte is at most 128 bytes and fits in
			// fmt.
			int const body = static_cast<int>(size + (size & 1));
			if (total - pos < body)
				lang::throwError(io::IOException(lang::Format("Failed to read {0} bytes from {1}", body, name)));
			readFully(m_stream, fmt, body);
			pos += body;
			m_audioFormat = static_cast<int>(getUInt16LE(fmt, 0));
			if (m_audioFormat != 1)
				refuse(name, lang::Format("WAV was not PCM! RIFF AudioEncoding TwoCC value: 0x{0,x} ({1})", m_audioFormat,
				                          wavSamplesName(static_cast<unsigned>(m_audioFormat))).format());
			m_channels = static_cast<int>(getUInt16LE(fmt, 2));
			// Values above INT_MAX are capped so that the cast to int cannot go negative.
			m_sampleRate = static_cast<int>(std::min(getUInt32LE(fmt, 4), 0x7FFFFFFFu));
			m_byteRate = static_cast<int>(std::min(getUInt32LE(fmt, 8), 0x7FFFFFFFu));
			m_blockAlign = static_cast<int>(getUInt16LE(fmt, 12));
			m_bitsPerSample = static_cast<int>(getUInt16LE(fmt, 14));
			if (m_channels != 1 && m_channels != 2)
				refuse(name, "it has " + std::to_string(m_channels) + " channels");
			if (m_bitsPerSample != 8 && m_bitsPerSample != 16)
				refuse(name, "its samples are " + std::to_string(m_bitsPerSample) + "-bit");
			haveFmt = true;
		}
		else if (memcmp(chunk, "data", 4) == 0)
		{
			if (!haveFmt)
				lang::throwError(io::IOException(lang::Format("Missing fmt chunk before data chunk in wav file {0}", name)));
			// The data starts right after this chunk header; chunks after "data" are never read.
			m_dataOffset = static_cast<int>(pos);
			m_dataSize = static_cast<int>(std::min<long long>(size, total - pos));
			if (size > total - pos)
				reportShortData(name, size);
			return;
		}
		else
		{
			// Chunks of odd size are followed by a pad byte.
			long long const skip = static_cast<long long>(size) + (size & 1);
			// A chunk reaching past the end stops the walk; skip may move fewer bytes than asked,
			// hence the loop, and a return of 0 or less throws.
			if (skip > total - pos)
				break;
			int left = static_cast<int>(skip);
			while (left > 0)
			{
				int n = m_stream->skip(left);
				if (n <= 0)
					lang::throwError(io::IOException(lang::Format("Failed to read {0} bytes from {1}", left, name)));
				left -= n;
			}
			pos += skip;
		}
	}
	// No data chunk: the header keeps what it read, with no data.
	m_dataSize = 0;
}

void AudioReader::reportShortData(std::string const& name, unsigned declared)
{
	// What is there plays, to its last whole frame.
	int const frame = m_channels * m_bitsPerSample / 8;
	m_dataSize -= m_dataSize % frame;
	long long const perSecond = static_cast<long long>(m_sampleRate) * frame;
	auto length = [&](long long bytes) {
		std::string s = std::to_string(bytes) + " bytes";
		if (perSecond > 0)
			s += " (" + std::to_string((bytes * 1000 + perSecond / 2) / perSecond) + " ms)";
		return s;
	};
	lang::Debug::printf("%s: the data chunk says %s, the file holds %s: playing what is there\n", name.c_str(), length(declared).c_str(),
		length(m_dataSize).c_str());
}

void AudioReader::readMp3Header()
{
	m_mp3 = std::make_unique<Mp3Decoder>(m_stream);
	m_channels = m_mp3->channels();
	m_sampleRate = m_mp3->sampleRate();
	m_bitsPerSample = m_mp3->bitsPerSample();
	// -1 marks an unknown length; readPcm is never reached while m_mp3 is set.
	m_dataSize = -1;
}

int AudioReader::readData(void* buffer, int offset, int bytes)
{
	if (!m_stream || bytes <= 0 || offset < 0)
		return 0;
	if (m_mp3)
		return m_mp3->read(buffer, offset, bytes);
	return readPcm(buffer, offset, bytes);
}

int AudioReader::readPcm(void* buffer, int offset, int bytes)
{
	if (offset >= m_dataSize)
		return 0;
	// With m_dataSize 1000, offset 900 and 256 bytes asked, 100 are read.
	int const want = std::min(bytes, m_dataSize - offset);
	if (!m_stream->seek(m_dataOffset + offset, io::InputStream::SEEK_BEGIN))
		lang::throwError(io::IOException(lang::Format("Failed to seek to {0} in {1}", m_dataOffset + offset, m_stream->toString())));
	char* out = static_cast<char*>(buffer);
	int got = 0;
	while (got < want)
	{
		int n = m_stream->read(out + got, want - got);
		// A short read returns what arrived instead of throwing, unlike readFully.
		if (n <= 0)
			break;
		got += n;
	}
	return got;
}

void AudioReader::readFully(lang::Ptr<io::InputStream> stream, void* buffer, int bytes)
{
	char* out = static_cast<char*>(buffer);
	int got = 0;
	while (got < bytes)
	{
		int n = stream->read(out + got, bytes - got);
		if (n <= 0)
			lang::throwError(io::IOException(lang::Format("Failed to read {0} bytes from {1}", bytes, stream->toString())));
		got += n;
	}
}

unsigned AudioReader::getUInt16LE(void const* data, int offset)
{
	unsigned char const* p = static_cast<unsigned char const*>(data) + offset;
	// Little-endian: bytes 0x10, 0x27 give 0x2710, which is 10000.
	return p[0] | (p[1] << 8);
}

unsigned AudioReader::getUInt32LE(void const* data, int offset)
{
	unsigned char const* p = static_cast<unsigned char const*>(data) + offset;
	// p[3] is made unsigned before the 24-bit shift, so the top bit is not shifted into a signed
	// int.
	return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<unsigned>(p[3]) << 24);
}

} // audio
