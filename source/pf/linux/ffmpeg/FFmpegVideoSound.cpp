/*
 * Plays a movie's sound through an OpenAL device and context of its own. open() takes the sound
 * stream from openVideoStream, sets up a resampler to 16-bit stereo at RATE and then opens the
 * device. pump(clock) decodes frames and queues each as a new buffer until the decoded sound is
 * AHEAD seconds past the clock or the sound ends. Every AL call runs inside a Current, which
 * restores the thread's previous context afterwards, so the engine's own context is left as it
 * was. release() frees only the FFmpeg side; close() also frees the AL side and resets the sample
 * count.
 */
#include "FFmpegVideoSound.h"
#include "FFmpegVideoDecoder.h"
#include "VideoRules.h"
#include <lang/Debug.h>
#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <vector>
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

namespace pf
{

namespace
{

int const RATE = VIDEO_SOUND_RATE;
/** How far ahead of the picture's clock the sound is queued. */
double const AHEAD = 0.25;

/** Makes context current on this thread for the scope (the engine's own output keeps its own). */
class Current
{
public:
	// The previous context is restored when the scope ends, including on an early return.
	explicit Current(ALCcontext* context) : m_previous(alcGetThreadContext()) { alcSetThreadContext(context); }
	~Current() { alcSetThreadContext(m_previous); }

private:
	ALCcontext* m_previous;
};

} // namespace

FFmpegVideoSound::FFmpegVideoSound() :
	m_format(nullptr),
	m_codec(nullptr),
	m_frame(nullptr),
	m_packet(nullptr),
	m_resample(nullptr),
	m_stream(-1),
	m_ended(true),
	m_drained(false),
	m_samples(0),
	m_device(nullptr),
	m_context(nullptr),
	m_source(0)
{
}

FFmpegVideoSound::~FFmpegVideoSound()
{
	close();
}

void FFmpegVideoSound::release()
{
	swr_free(&m_resample);
	av_packet_free(&m_packet);
	av_frame_free(&m_frame);
	avcodec_free_context(&m_codec);
	avformat_close_input(&m_format);
	// Setting m_ended makes pump() do nothing until the next successful open().
	m_ended = true;
}

void FFmpegVideoSound::close()
{
	release();
	if (m_context)
	{
		{
			Current current(m_context);
			alSourceStop(m_source);
			// Detaching the queue frees its buffers for deletion.
			ALint queued = 0;
			alGetSourcei(m_source, AL_BUFFERS_QUEUED, &queued);
			std::vector<ALuint> buffers(static_cast<size_t>(queued));
			if (queued > 0)
				alSourceUnqueueBuffers(m_source, queued, buffers.data());
			alDeleteBuffers(queued, buffers.data());
			alDeleteSources(1, &m_source);
		}
		// Destroyed only after the Current scope has ended, so it is no longer this thread's
		// context.
		alcDestroyContext(m_context);
		m_context = nullptr;
	}
	if (m_device)
	{
		alcCloseDevice(m_device);
		m_device = nullptr;
	}
	m_samples = 0;
}

double FFmpegVideoSound::decodedSeconds() const
{
	return static_cast<double>(m_samples) / RATE;
}

bool FFmpegVideoSound::open(std::string const& path)
{
	close();
	VideoStream stream;
	std::string why;
	if (!openVideoStream(path, false, stream, why))
	{
		// An empty reason means the movie has no sound, which plays silent without a line.
		if (!why.empty())
			lang::Debug::printf("Video %s plays without sound: %s\n", path.c_str(), why.c_str());
		return false;
	}
	m_format = stream.format;
	m_codec = stream.codec;
	m_stream = stream.index;
	if (videoResampler(&m_resample, m_codec) < 0 || !(m_frame = av_frame_alloc()) || !(m_packet = av_packet_alloc()))
	{
		release();
		return false;
	}
	if (!openDevice())
	{
		lang::Debug::printf("Video %s plays without sound: no sound output\n", path.c_str());
		// close() rather than release(), because openDevice() may have left a device or context
		// open.
		close();
		return false;
	}
	m_ended = false;
	m_drained = false;
	return true;
}

bool FFmpegVideoSound::openDevice()
{
	m_device = alcOpenDevice(nullptr);
	if (!m_device)
		return false;
	m_context = alcCreateContext(m_device, nullptr);
	if (!m_context)
		return false;
	Current current(m_context);
	alGenSources(1, &m_source);
	// Success only when no AL error is pending after the source is made.
	return alGetError() == AL_NO_ERROR;
}

void FFmpegVideoSound::queue(int16_t const* samples, int frames)
{
	Current current(m_context);
	ALint processed = 0;
	alGetSourcei(m_source, AL_BUFFERS_PROCESSED, &processed);
	// Buffers that have finished playing are freed on each call, so only those still waiting stay
	// allocated.
	while (processed-- > 0)
	{
		ALuint done = 0;
		alSourceUnqueueBuffers(m_source, 1, &done);
		alDeleteBuffers(1, &done);
	}
	ALuint buffer = 0;
	alGenBuffers(1, &buffer);
	// Four bytes per frame: two channels of two bytes each.
	alBufferData(buffer, AL_FORMAT_STEREO16, samples, frames * 4, RATE);
	alSourceQueueBuffers(m_source, 1, &buffer);
	ALint state = 0;
	alGetSourcei(m_source, AL_SOURCE_STATE, &state);
	// Starts the source the first time, and again after it stopped because its queue ran dry.
	if (state != AL_PLAYING)
		alSourcePlay(m_source);
}

bool FFmpegVideoSound::decodeSome()
{
	for (;;)
	{
		int result = avcodec_receive_frame(m_codec, m_frame);
		if (result == 0)
		{
			// room bounds the output, counting samples the resampler still holds; out takes two
			// int16 per frame.
			int const room = swr_get_out_samples(m_resample, m_frame->nb_samples);
			// A frame that yields no room is skipped, and the decoder is asked for the next one.
			if (room <= 0)
				continue;
			std::vector<int16_t> out(static_cast<size_t>(room) * 2);
			uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(out.data())};
			int const got = swr_convert(m_resample, planes, room, const_cast<uint8_t const**>(m_frame->extended_data), m_frame->nb_samples);
			if (got > 0)
			{
				queue(out.data(), got);
				m_samples += got;
			}
			return true;
		}
		// The end, a decode error or EAGAIN after draining all end the sound.
		if (result != AVERROR(EAGAIN) || m_drained)
			return false;
		// The decoder wants the next packet of the sound stream.
		if (FFmpegVideoDecoder::feed(m_format, m_codec, m_packet, m_stream, m_drained) < 0)
			return false;
	}
}

void FFmpegVideoSound::pump(double clock)
{
	// Example: at clock 1.0 with 44100 samples decoded (1.0 s), decoding goes on until at least
	// 55125 samples (1.25 s).
	while (!m_ended && decodedSeconds() < clock + AHEAD)
	{
		if (!decodeSome())
			m_ended = true;
	}
}

} // pf
