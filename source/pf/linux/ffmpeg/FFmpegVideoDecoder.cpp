/*
 * Decodes a movie's pictures with FFmpeg. open() takes the format and codec contexts from
 * openVideoStream, checks the coded size and reads the stream's time base. next() gets a frame
 * through receive(), which pulls packets in with feed() whenever the decoder wants input, then
 * converts the frame to RGBA with a cached scaler. The static feed() is shared with the sound
 * decoder. close() runs first in open() and in the destructor, so one object can open file after
 * file.
 */
#include "FFmpegVideoDecoder.h"
#include "VideoRules.h"
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace pf
{

FFmpegVideoDecoder::FFmpegVideoDecoder() :
	m_format(nullptr),
	m_codec(nullptr),
	m_frame(nullptr),
	m_packet(nullptr),
	m_scale(nullptr),
	m_stream(-1),
	m_width(0),
	m_height(0),
	m_timeBase(0),
	m_time(0),
	m_draining(false)
{
}

FFmpegVideoDecoder::~FFmpegVideoDecoder()
{
	close();
}

void FFmpegVideoDecoder::close()
{
	sws_freeContext(m_scale);
	m_scale = nullptr;
	av_packet_free(&m_packet);
	av_frame_free(&m_frame);
	avcodec_free_context(&m_codec);
	avformat_close_input(&m_format);
}

bool FFmpegVideoDecoder::fail(std::string const& what, int code)
{
	m_error = what;
	if (code < 0)
	{
		char text[AV_ERROR_MAX_STRING_SIZE] = {};
		av_strerror(code, text, sizeof(text));
		m_error += std::string(" (") + text + ")";
	}
	return false;
}

bool FFmpegVideoDecoder::open(std::string const& path)
{
	close();
	m_error.clear();
	VideoStream stream;
	if (!openVideoStream(path, true, stream, m_error))
		return false;
	m_format = stream.format;
	m_codec = stream.codec;
	m_stream = stream.index;
	if (m_codec->width <= 0 || m_codec->height <= 0 || m_codec->width > MAX_VIDEO_SIDE || m_codec->height > MAX_VIDEO_SIDE)
		return fail("has a picture of an unusable size", 0);
	// The time base is read once; with 1/25, a timestamp of 50 gives 2.0 s.
	m_timeBase = av_q2d(m_format->streams[m_stream]->time_base);
	m_frame = av_frame_alloc();
	m_packet = av_packet_alloc();
	if (!m_frame || !m_packet)
		return fail("cannot be decoded: out of memory", 0);
	m_draining = false;
	m_time = 0;
	return true;
}

bool FFmpegVideoDecoder::receive()
{
	if (!m_codec)
		return false;
	for (;;)
	{
		int result = avcodec_receive_frame(m_codec, m_frame);
		if (result == 0)
		{
			int64_t pts = m_frame->best_effort_timestamp;
			// A frame without a timestamp keeps the time of the frame before.
			if (pts != AV_NOPTS_VALUE)
				m_time = static_cast<double>(pts) * m_timeBase;
			return true;
		}
		if (result == AVERROR_EOF)
			return false;
		// EAGAIN only means the decoder needs input; any other code is damage.
		if (result != AVERROR(EAGAIN))
			return fail("stopped at damaged data", result);
		// Once the end has been sent, more input cannot come, so an EAGAIN here would otherwise
		// loop forever.
		if (m_draining)
			return false;
		// The decoder wants more: the next packet of the picture stream.
		result = feed(m_format, m_codec, m_packet, m_stream, m_draining);
		if (result < 0)
			return fail("stopped at damaged data", result);
	}
}

int FFmpegVideoDecoder::feed(AVFormatContext* format, AVCodecContext* codec, AVPacket* packet, int stream, bool& ended)
{
	for (;;)
	{
		if (av_read_frame(format, packet) < 0)
		{
			ended = true;
			// A null packet starts draining, so frames still held come out before AVERROR_EOF.
			avcodec_send_packet(codec, nullptr);
			return 0;
		}
		if (packet->stream_index != stream)
		{
			// Packets of other streams, such as the sound, are dropped here.
			av_packet_unref(packet);
			continue;
		}
		int const result = avcodec_send_packet(codec, packet);
		av_packet_unref(packet);
		// A damaged packet is skipped; the decoder goes on with the next.
		if (result == AVERROR(EAGAIN) || result == AVERROR_INVALIDDATA)
			return 0;
		return result;
	}
}

bool FFmpegVideoDecoder::decodeOnly()
{
	return receive();
}

bool FFmpegVideoDecoder::next()
{
	if (!receive())
		return false;
	int const w = m_frame->width;
	int const h = m_frame->height;
	// Every frame's size is checked again, not just the stream's, against the same bounds before
	// anything is allocated.
	if (w <= 0 || h <= 0 || w > MAX_VIDEO_SIDE || h > MAX_VIDEO_SIDE || static_cast<int64_t>(w) * h > MAX_VIDEO_PIXELS ||
		m_frame->format < 0)
		return fail("stopped at a picture of an unusable size", 0);
	m_scale = videoScaler(m_scale, m_frame);
	if (!m_scale)
		return fail("stopped at a picture that cannot be converted", 0);
	m_width = w;
	m_height = h;
	// Multiplied as size_t so that a large picture does not overflow int.
	m_rgba.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
	uint8_t* planes[4] = {m_rgba.data(), nullptr, nullptr, nullptr};
	int strides[4] = {w * 4, 0, 0, 0};
	sws_scale(m_scale, m_frame->data, m_frame->linesize, 0, h, planes, strides);
	return true;
}

} // pf
