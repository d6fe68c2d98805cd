#include "ImageReader.h"
#include "CodecSupport.h"
#include "ImageReaderJpeg.h"
#include <io/IOException.h>
#include <lang/Format.h>
#include <cassert>
#include <csetjmp>
#include <cstdio>
#include <jerror.h>

namespace img
{

using gr::SurfaceFormat;
using detail::rethrowPending;

namespace
{

enum { JPEG_BUFFER_SIZE = 4096 };

/**
 * Memory the decompressor may use for itself (the caller's image apart):
 * the limit of a decoded image. A file of one scan needs a few rows of
 * blocks; a progressive (or multi-scan) file keeps every coefficient of the
 * image, 128 bytes a block, from the first scan to the last, which is
 * checked against this before the decoder starts. The library holds it too
 * (it has no backing store: past the limit it fails).
 */
constexpr long JPEG_MEMORY_LIMIT = static_cast<long>(ImageReader::MAX_DECODED_BYTES);

/**
 * Scans a file may have. Each scan of a progressive file may walk every
 * block of the image, however few bytes it has; real files have about ten
 * (the library's own progression has ten for color).
 */
constexpr int JPEG_MAX_SCANS = 64;

/** Bytes of coefficients a block takes while a multi-scan file is decoded. */
constexpr long long JPEG_BLOCK_BYTES = DCTSIZE2 * sizeof(JCOEF);

/** libjpeg source manager reading from an engine stream. */
struct JpegSource
{
	jpeg_source_mgr pub;
	io::InputStream* in;
	std::exception_ptr* error;
	JOCTET* buffer;
	bool startOfFile;
};

void jpegInitSource(j_decompress_ptr cinfo)
{
	reinterpret_cast<JpegSource*>(cinfo->src)->startOfFile = true;
}

boolean jpegFillInputBuffer(j_decompress_ptr cinfo)
{
	JpegSource* src = reinterpret_cast<JpegSource*>(cinfo->src);
	int n = detail::readSome(src->in, src->buffer, JPEG_BUFFER_SIZE, src->error);
	if (n < 0 || n > JPEG_BUFFER_SIZE)
		ERREXIT(cinfo, JERR_FILE_READ);
	if (n == 0)
	{
		// The stream ended before the end-of-image marker: the file is
		// truncated. Decoding on would fill the missing rows with made-up
		// pixels and report success, so the premature end is an error.
		if (src->startOfFile)
			ERREXIT(cinfo, JERR_INPUT_EMPTY);
		ERREXIT(cinfo, JWRN_JPEG_EOF);
	}
	src->pub.next_input_byte = src->buffer;
	src->pub.bytes_in_buffer = static_cast<size_t>(n);
	src->startOfFile = false;
	return TRUE;
}

void jpegSkipInputData(j_decompress_ptr cinfo, long n)
{
	JpegSource* src = reinterpret_cast<JpegSource*>(cinfo->src);
	if (n <= 0)
		return;
	while (n > static_cast<long>(src->pub.bytes_in_buffer))
	{
		n -= static_cast<long>(src->pub.bytes_in_buffer);
		jpegFillInputBuffer(cinfo);
	}
	src->pub.next_input_byte += n;
	src->pub.bytes_in_buffer -= static_cast<size_t>(n);
}

void jpegTermSource(j_decompress_ptr)
{
}

/** Ends the decode, as an error, at a scan past JPEG_MAX_SCANS (the library calls this as it reads). */
void jpegProgress(j_common_ptr common)
{
	if (!common->is_decompressor || reinterpret_cast<j_decompress_ptr>(common)->input_scan_number <= JPEG_MAX_SCANS)
		return;
	detail::JpegError* err = reinterpret_cast<detail::JpegError*>(common->err);
	std::snprintf(err->message, sizeof(err->message), "more than %d scans", JPEG_MAX_SCANS);
	std::longjmp(err->jump, 1);
}

} // namespace

__attribute__((noinline)) bool ImageReader::jpegStart()
{
	JpegState* s = m_jpeg.get();
	if (setjmp(s->err.jump))
		return false;
	jpeg_create_decompress(&s->cinfo);
	s->cinfo.mem->max_memory_to_use = JPEG_MEMORY_LIMIT;
	JpegSource* src = static_cast<JpegSource*>((*s->cinfo.mem->alloc_small)(reinterpret_cast<j_common_ptr>(&s->cinfo), JPOOL_PERMANENT, sizeof(JpegSource)));
	src->buffer = static_cast<JOCTET*>((*s->cinfo.mem->alloc_small)(reinterpret_cast<j_common_ptr>(&s->cinfo), JPOOL_PERMANENT, JPEG_BUFFER_SIZE));
	src->in = m_in.ptr();
	src->error = &m_streamError;
	src->startOfFile = true;
	src->pub.init_source = jpegInitSource;
	src->pub.fill_input_buffer = jpegFillInputBuffer;
	src->pub.skip_input_data = jpegSkipInputData;
	src->pub.resync_to_restart = jpeg_resync_to_restart;
	src->pub.term_source = jpegTermSource;
	src->pub.bytes_in_buffer = 0;
	src->pub.next_input_byte = nullptr;
	s->cinfo.src = &src->pub;
	// No marker is kept in memory (the library's default, stated here): a
	// comment or application marker is read past whatever length it claims.
	jpeg_save_markers(&s->cinfo, JPEG_COM, 0);
	for (int marker = 0; marker < 16; ++marker)
		jpeg_save_markers(&s->cinfo, JPEG_APP0 + marker, 0);
	s->progress.progress_monitor = jpegProgress;
	s->cinfo.progress = &s->progress;
	jpeg_read_header(&s->cinfo, TRUE);
	// The library's choices for the output, stated: the whole image (scale
	// 1/1) as RGB rows, with its accurate integer transform and smooth
	// upsampling, every scan taken in before the first row (not the
	// buffered-image mode, which would show the scans one by one), no color
	// quantizing. Its output size comes without starting the decoder, which
	// allocates for the claimed size.
	s->cinfo.scale_num = 1;
	s->cinfo.scale_denom = 1;
	s->cinfo.dct_method = JDCT_ISLOW;
	s->cinfo.buffered_image = FALSE;
	s->cinfo.quantize_colors = FALSE;
	s->cinfo.raw_data_out = FALSE;
	jpeg_calc_output_dimensions(&s->cinfo);
	return true;
}

__attribute__((noinline)) bool ImageReader::jpegStartDecompress()
{
	JpegState* s = m_jpeg.get();
	if (setjmp(s->err.jump))
		return false;
	jpeg_start_decompress(&s->cinfo);
	return true;
}

__attribute__((noinline)) bool ImageReader::jpegReadRow(unsigned char* row)
{
	JpegState* s = m_jpeg.get();
	if (setjmp(s->err.jump))
		return false;
	JSAMPROW rows[1] = {row};
	return jpeg_read_scanlines(&s->cinfo, rows, 1) == 1;
}

__attribute__((noinline)) bool ImageReader::jpegFinish()
{
	JpegState* s = m_jpeg.get();
	if (setjmp(s->err.jump))
		return false;
	jpeg_finish_decompress(&s->cinfo);
	return true;
}

void ImageReader::jpegFail()
{
	std::string const message = m_jpeg->err.message;
	jpegRelease();
	rethrowPending(m_streamError);
	lang::throwError(io::IOException(lang::Format("Failed to decode JPG {0}: {1}", m_in->toString(), message)));
}

void ImageReader::jpegRelease()
{
	if (m_jpegActive)
	{
		m_jpegActive = false;
		jpeg_destroy_decompress(&m_jpeg->cinfo);
	}
}

void ImageReader::readHeader_jpg()
{
	m_jpeg.reset(new JpegState());
	m_jpeg->cinfo.err = detail::initJpegError(&m_jpeg->err);
	m_jpegActive = true;
	if (!jpegStart())
		jpegFail();
	// Only the markers up to the first scan are read: nothing is allocated
	// for the claimed size until readSurface starts the decoder, and that
	// only once the size passes the checks below.
	try
	{
		checkJpegHeader();
	}
	catch (...)
	{
		jpegRelease();
		throw;
	}
	jpeg_decompress_struct const& cinfo = m_jpeg->cinfo;
	m_width = static_cast<int>(cinfo.output_width);
	m_height = static_cast<int>(cinfo.output_height);
	m_bitsPerPixel = 8 * cinfo.output_components;
	m_pitch = cinfo.output_components * m_width;
	m_surfaces = 1;
	m_bottomUp = false;
	m_fmt = SurfaceFormat::SURFACE_B8G8R8;
}

void ImageReader::checkJpegHeader() const
{
	jpeg_decompress_struct const& cinfo = m_jpeg->cinfo;
	// Arithmetic coding has no floor of bits a block, so a tiny file could
	// claim any size; no image of the game needs it.
	if (cinfo.arith_code)
		lang::throwError(io::IOException(lang::Format("Arithmetic-coded JPG ({0}) is not supported", m_in->toString())));
	if (cinfo.output_components != 3)
	{
		// The colour space the file declares: grey, or CMYK (plain, or as YCCK).
		char const* const kind = cinfo.jpeg_color_space == JCS_GRAYSCALE ? "Grayscale"
			: cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK ? "CMYK"
			: "Non-RGB";
		lang::throwError(io::IOException(
			lang::Format("{0} JPG ({1}) is not supported: save it as an RGB JPG, or as a PNG", std::string(kind), m_in->toString())));
	}
	long long const width = cinfo.output_width;
	long long const height = cinfo.output_height;
	checkSize(width, height);
	// Each block of every component costs at least one bit of Huffman code
	// (the code of its DC difference, in the one scan of a sequential file
	// and in the first DC scan of a progressive one).
	long long blocks = 0;
	long long coefficientBytes = 0;
	for (int c = 0; c < cinfo.num_components; ++c)
	{
		jpeg_component_info const& comp = cinfo.comp_info[c];
		long long const across = comp.width_in_blocks;
		long long const down = comp.height_in_blocks;
		blocks += across * down;
		// The library's coefficient arrays are padded to whole units of the component's sampling.
		long long const h = comp.h_samp_factor;
		long long const v = comp.v_samp_factor;
		coefficientBytes += (across + h - 1) / h * h * ((down + v - 1) / v * v) * JPEG_BLOCK_BYTES;
	}
	checkDecodedSize(width, height, width * height * 3, (blocks + 7) / 8 - static_cast<long long>(cinfo.src->bytes_in_buffer));
	bool const multiScan = cinfo.progressive_mode || cinfo.comps_in_scan < cinfo.num_components;
	if (multiScan && coefficientBytes > JPEG_MEMORY_LIMIT)
	{
		std::string const size = lang::Format("{0,#}x{1,#}", static_cast<double>(width), static_cast<double>(height)).format();
		lang::throwError(io::IOException(lang::Format("Image size ({1}) in {0} needs {2,#} MiB to decode its scans, over the reader's limit of {3,#} MiB",
			m_in->toString(), size, static_cast<double>((coefficientBytes + (1 << 20) - 1) >> 20), static_cast<double>(JPEG_MEMORY_LIMIT >> 20))));
	}
}

void ImageReader::readSurface_jpg(void* dst, int pitch, int w, int h, SurfaceFormat dstfmt, const void* dstpal, SurfaceFormat dstpalfmt)
{
	assert(m_jpegActive);
	if (!m_jpegActive)
		return;
	// A progressive file is read whole here, into the coefficient arrays.
	if (!jpegStartDecompress())
		jpegFail();
	assert(static_cast<int>(m_jpeg->cinfo.output_width) == m_width && static_cast<int>(m_jpeg->cinfo.output_height) == m_height);
	readScanlines(dst, pitch, w, h, dstfmt, dstpal, dstpalfmt);
	if (!jpegFinish())
		jpegFail();
	jpegRelease();
	++m_surfaceIndex;
}

} // img
