#include "ImageFixtures.h"
#include <gtest/gtest.h>
#include <lang/Exception.h>
#include <support/AllocationPeak.h>
#include <support/LargestAllocation.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

// Headers that declare far more pixels than the file can give must be
// refused before the decoder allocates for them.

using namespace imgtest;
using img::ImageReader;

namespace
{

/** Message of the exception opening data throws, or "" when the header is accepted. */
std::string openError(Bytes const& data, io::FileFormat fmt, std::string const& name)
{
	try
	{
		openImage(data, fmt, name);
	}
	catch (lang::Exception const& e)
	{
		return messageOf(e);
	}
	return "";
}

/** Signature, an IHDR of 8-bit RGBA pixels, one IDAT holding idat, IEND; valid checksums. */
Bytes pngWithHeader(uint32_t width, uint32_t height, Bytes const& idat)
{
	Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
	Bytes ihdr;
	putBE32(ihdr, width);
	putBE32(ihdr, height);
	ihdr.insert(ihdr.end(), {8, PNG_COLOR_TYPE_RGB_ALPHA, 0, 0, 0});
	pngChunk(file, "IHDR", ihdr);
	pngChunk(file, "IDAT", idat);
	pngChunk(file, "IEND", Bytes());
	return file;
}

/** The file with the frame header's height and width replaced. */
Bytes withJpegSize(Bytes file, unsigned width, unsigned height)
{
	for (size_t i = 0; i + 8 < file.size(); ++i)
	{
		// The frame headers of sequential and progressive files, Huffman and arithmetic-coded.
		if (file[i] == 0xFF && (file[i + 1] == 0xC0 || file[i + 1] == 0xC2 || file[i + 1] == 0xC9 || file[i + 1] == 0xCA))
		{
			file[i + 5] = static_cast<unsigned char>(height >> 8);
			file[i + 6] = static_cast<unsigned char>(height);
			file[i + 7] = static_cast<unsigned char>(width >> 8);
			file[i + 8] = static_cast<unsigned char>(width);
			return file;
		}
	}
	throw std::runtime_error("no frame header");
}

/** The file grown to size bytes by comment segments before its end-of-image marker (read past as the last scan ends). */
Bytes paddedJpeg(Bytes file, size_t size)
{
	Bytes const end(file.end() - 2, file.end());
	file.resize(file.size() - 2);
	while (file.size() + 2 < size)
	{
		size_t const length = std::min<size_t>(65535, std::max<size_t>(size - file.size() - 2, 4));
		file.insert(file.end(), {0xFF, 0xFE, static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length)});
		file.insert(file.end(), length - 2, 'c');
	}
	file.insert(file.end(), end.begin(), end.end());
	return file;
}

} // namespace

TEST(OversizedImage, PngHeaderBeyondTheFileIsRefusedBeforeDecoding)
{
	// 2.1 GB of pixels declared by 57 bytes.
	Bytes const huge = pngWithHeader(1000000, 536, Bytes());
	EXPECT_EQ(huge.size(), 57u);
	EXPECT_EQ(openError(huge, io::FILEFORMAT_PNG, "huge.png"),
		"Image size (1000000x536) in huge.png exceeds the reader's limit of 256 MiB decoded");
	// 64 MiB is under the limit, but an empty IDAT cannot give it.
	EXPECT_EQ(openError(pngWithHeader(4096, 4096, Bytes()), io::FILEFORMAT_PNG, "empty.png"),
		"Image size (4096x4096) in empty.png needs more data than the file holds");
	EXPECT_EQ(openError(pngWithHeader(8192, 8193, Bytes(100000, 0)), io::FILEFORMAT_PNG, "big.png"),
		"Image size (8192x8193) in big.png exceeds the reader's limit of 256 MiB decoded");
}

TEST(OversizedImage, PngAtTheBestDeflateRatioStillReads)
{
	// Zero rows compress close to deflate's limit; the check must not refuse them.
	int const w = 1024;
	int const h = 1024;
	std::vector<Bytes> rows(h, Bytes(static_cast<size_t>(w) * 4, 0));
	Bytes const file = encodePng({w, h, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false}, rows, 9);
	EXPECT_LT(file.size() * 900, static_cast<size_t>(w) * h * 4);
	lang::Ptr<ImageReader> r = openImage(file, io::FILEFORMAT_PNG, "zero.png");
	EXPECT_EQ(readRGBA(*r), Bytes(static_cast<size_t>(w) * h * 4, 0));
}

TEST(OversizedImage, JpegFrameSizeBeyondTheFileIsRefusedBeforeDecoding)
{
	for (bool progressive : {true, false})
	{
		SCOPED_TRACE(progressive ? "progressive" : "sequential");
		Bytes const file = makeJpeg(gradientRGB(16, 16), 16, 16, 3, progressive);
		ASSERT_LT(file.size(), 1000u);
		// 23000 x 23000 would buffer 1.5 GB of coefficients in a progressive decode.
		EXPECT_EQ(openError(withJpegSize(file, 23000, 23000), io::FILEFORMAT_JPG, "huge.jpg"),
			"Image size (23000x23000) in huge.jpg exceeds the reader's limit of 256 MiB decoded");
		EXPECT_EQ(openError(withJpegSize(file, 4000, 4000), io::FILEFORMAT_JPG, "thin.jpg"),
			"Image size (4000x4000) in thin.jpg needs more data than the file holds");
		// A size the scan data can describe passes the check and fails later, in the decoder.
		std::string const small = openError(withJpegSize(file, 64, 64), io::FILEFORMAT_JPG, "small.jpg");
		EXPECT_EQ(small.find("Image size"), std::string::npos) << small;
	}
}

// A chunk that claims 2 GiB in a 71-byte file, of each kind the library
// reads into memory (texts, profiles, suggested palettes, Exif, chunks it
// does not know), is read past: the file is refused as cut short, without
// allocating for the claim.
TEST(OversizedImage, AncillaryChunkClaimingGigabytesIsReadPast)
{
	char const* const kinds[] = {"tEXt", "zTXt", "iTXt", "iCCP", "sPLT", "eXIf", "prVt", "hIST", "pCAL", "sCAL"};
	Bytes ihdr;
	putBE32(ihdr, 1);
	putBE32(ihdr, 1);
	ihdr.insert(ihdr.end(), {8, PNG_COLOR_TYPE_GRAY, 0, 0, 0});
	for (char const* kind : kinds)
	{
		SCOPED_TRACE(kind);
		Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
		pngChunk(file, "IHDR", ihdr);
		putBE32(file, 0x7FFFFFFFu);
		file.insert(file.end(), kind, kind + 4);
		Bytes const start = textBytes("key");
		file.insert(file.end(), start.begin(), start.end());
		file.resize(71, 0);
		test::LargestAllocation largest;
		auto const began = std::chrono::steady_clock::now();
		std::string const message = openError(file, io::FILEFORMAT_PNG, "claim.png");
		EXPECT_NE(message.find("claim.png"), std::string::npos) << message;
		EXPECT_LT(largest.bytes(), size_t(1) << 20);
		EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(2));
	}
	// The same kinds, well formed and small, do not keep a picture from reading.
	Bytes const withChunks = makePngWithAncillaryChunks({7, 5, PNG_COLOR_TYPE_RGB, 8, false, false});
	lang::Ptr<ImageReader> r = openImage(withChunks, io::FILEFORMAT_PNG, "chunks.png");
	EXPECT_EQ(readRGBA(*r), readRGBA(*openImage(makePng({7, 5, PNG_COLOR_TYPE_RGB, 8, false, false}), io::FILEFORMAT_PNG)));
}

// JPEGs that claim more than they hold, as a fuzzer found them: nothing is
// allocated for the claim while the header is read; what the header cannot
// settle (the scans) is bounded as the pixels are read, within the reader's
// stated budget (a decoded image of at most 256 MiB, and at most 256 MiB of
// the decoder's own). Arithmetic coding, which has no floor of bytes a
// block, is refused at once.
TEST(OversizedImage, JpegClaimsAreRefusedWithoutAllocatingForThem)
{
	Bytes const picture = gradientRGB(64, 64);
	JpegCoding arithmeticProgressive;
	arithmeticProgressive.progressive = true;
	arithmeticProgressive.arithmetic = true;
	JpegCoding arithmeticSequential;
	arithmeticSequential.arithmetic = true;
	JpegCoding manyScans;
	manyScans.scanPerCoefficient = true;
	manyScans.fullColor = true;
	JpegCoding progressive;
	progressive.progressive = true;
	Bytes const manyScansFile = makeJpeg(picture, 64, 64, 3, manyScans);
	struct Case
	{
		char const* name;
		Bytes file;
		/** The line of the refusal. */
		char const* message;
		/** True when the header is refused, false when the pixels are. */
		bool atHeader;
	} const cases[] = {
		{"progressive, arithmetic-coded, 9400 x 9400", withJpegSize(makeJpeg(picture, 64, 64, 3, arithmeticProgressive), 9400, 9400),
			"Arithmetic-coded JPG (a.jpg) is not supported", true},
		{"sequential, arithmetic-coded, 9400 x 9400", withJpegSize(makeJpeg(picture, 64, 64, 3, arithmeticSequential), 9400, 9400),
			"Arithmetic-coded JPG (a.jpg) is not supported", true},
		{"progressive, 190 scans, 9400 x 9400 in 12 KB", paddedJpeg(withJpegSize(manyScansFile, 9400, 9400), 12000),
			"Image size (9400x9400) in a.jpg needs more data than the file holds", true},
		{"the same grown past its floor of bytes (530 KB)", paddedJpeg(withJpegSize(manyScansFile, 9400, 9400), 530000),
			"Image size (9400x9400) in a.jpg needs 506 MiB to decode its scans, over the reader's limit of 256 MiB", true},
		{"progressive, 4000 x 4000 in 260 KB", paddedJpeg(withJpegSize(makeJpeg(picture, 64, 64, 3, progressive), 4000, 4000), 260000),
			"Failed to decode JPG a.jpg: Corrupt JPEG data: premature end of data segment", false},
		{"progressive, 190 scans at its own size", manyScansFile, "Failed to decode JPG a.jpg: more than 64 scans", false},
	};
	for (Case const& c : cases)
	{
		SCOPED_TRACE(c.name);
		std::clock_t const cpuStart = std::clock();
		std::string message;
		size_t headerPeak = 0;
		size_t pixelsPeak = 0;
		lang::Ptr<ImageReader> r;
		{
			test::AllocationPeak peak;
			try
			{
				r = openImage(c.file, io::FILEFORMAT_JPG, "a.jpg");
			}
			catch (lang::Exception const& e)
			{
				message = messageOf(e);
			}
			headerPeak = peak.bytes();
		}
		EXPECT_EQ(c.atHeader, !r);
		if (r)
		{
			Bytes pixels(static_cast<size_t>(r->surfaceWidth()) * r->surfaceHeight() * 3);
			test::AllocationPeak peak;
			try
			{
				r->readSurface(pixels.data(), r->surfaceWidth() * 3, r->surfaceWidth(), r->surfaceHeight(), r->format());
			}
			catch (lang::Exception const& e)
			{
				message = messageOf(e);
			}
			pixelsPeak = peak.bytes();
		}
		long long const cpu = static_cast<long long>(std::clock() - cpuStart) * 1000 / CLOCKS_PER_SEC;
		EXPECT_EQ(c.message, message);
		EXPECT_LT(headerPeak, size_t(1) << 20);
		EXPECT_LT(pixelsPeak, size_t(256) << 20);
		EXPECT_LT(cpu, 2000);
		std::printf("%s (%zu bytes): header %zu KiB, pixels %zu KiB at most, %lld ms of CPU time\n", c.name, c.file.size(),
			headerPeak >> 10, pixelsPeak >> 10, cpu);
	}
}

// A stream that cannot tell the bytes it has left (a pipe, a network
// stream) gets the same checks of a header's claims as a file: the reader
// holds what the stream gives, never what the header claims.
TEST(OversizedImage, StreamThatCannotTellItsSizeGetsTheSameChecks)
{
	auto patched = [](Bytes file, size_t at, std::initializer_list<unsigned char> bytes) {
		std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(at));
		return file;
	};
	BmpSpec bmp;
	bmp.width = 2;
	bmp.height = 2;
	bmp.pixels = Bytes(12, 7);
	TgaSpec tga;
	tga.width = 2;
	tga.height = 2;
	tga.data = Bytes(12, 7);
	struct Case
	{
		char const* name;
		io::FileFormat format;
		Bytes file;
	} const cases[] = {
		// 256 MiB of RGBA pixels in 57 bytes.
		{"PNG 8192 x 8191", io::FILEFORMAT_PNG, pngWithHeader(8192, 8191, Bytes())},
		{"JPEG 4000 x 4000", io::FILEFORMAT_JPG, withJpegSize(makeJpeg(gradientRGB(16, 16), 16, 16), 4000, 4000)},
		{"PVR 8192 x 8192 RGBA", io::FILEFORMAT_PVR, makePvrLegacy(8192, 8192, 0, 0x12, 32, 1, Bytes(64, 1))},
		// Width and height of the info header, then of the TGA header, made 8192 x 8192.
		{"BMP 8192 x 8192", io::FILEFORMAT_BMP, patched(makeBmp(bmp), 18, {0, 0x20, 0, 0, 0, 0x20, 0, 0})},
		{"TGA 8192 x 8192", io::FILEFORMAT_TGA, patched(makeTga(tga), 12, {0, 0x20, 0, 0x20})},
	};
	for (Case const& c : cases)
	{
		SCOPED_TRACE(c.name);
		std::string told;
		std::string hidden;
		size_t peakBytes = 0;
		for (bool tellsSize : {true, false})
		{
			lang::Ptr<MemStream> in = new MemStream(c.file, "claim.img");
			if (!tellsSize)
				in->hideSize();
			test::AllocationPeak peak;
			try
			{
				ImageReader r(in, c.format);
				ADD_FAILURE() << "accepted";
			}
			catch (lang::Exception const& e)
			{
				(tellsSize ? told : hidden) = messageOf(e);
			}
			if (!tellsSize)
				peakBytes = peak.bytes();
		}
		EXPECT_NE(told.find("claim.img"), std::string::npos) << told;
		EXPECT_EQ(told, hidden);
		EXPECT_LT(peakBytes, size_t(1) << 20);
	}
}
