#pragma once

#include <cstddef>
#include <span>
#include <string>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct SwrContext;
struct SwsContext;

namespace pf
{

/**
 * One option FFmpeg's libraries offer the video plugin and what the
 * plugin does with it, with the reason.
 */
struct VideoRule
{
	enum How
	{
		LEFT, ///< the library's default stands
		SET,  ///< value, applied as it is
		FROM, ///< taken from the movie or the caller each time (value says from what)
	};

	/**
	 * Whose option: "format" (the demuxing context), "codec" (the
	 * decoding context), "scale" (swscale), "resample" (swresample),
	 * "file" (the file protocol), or a demuxer or decoder of
	 * VIDEO_CONTAINERS and VIDEO_CODECS by its name (its own options).
	 */
	char const* owner;
	/** The option's names as the library lists them, space separated (a row may cover several). */
	char const* names;
	How how;
	/** SET: the value (one name per row then); FROM: where it comes from; LEFT: nullptr. */
	char const* value;
	/** Why. */
	char const* reason;
};

/**
 * Every option in scope, one row each or grouped: every option of the
 * demuxing and decoding contexts, of the file protocol and of the
 * allowed demuxers' and decoders' own classes that applies when reading
 * (AV_OPT_FLAG_DECODING_PARAM), and every option of the two converters
 * (they are not flagged for reading or writing). The choices that are not
 * options (logging, nested opens, hardware decoding) are in
 * VideoRules.cpp beside the code that makes them.
 */
std::span<VideoRule const> videoRules();

/** The demuxers a movie may be read with (FFmpeg's names, comma separated). */
extern char const* const VIDEO_CONTAINERS;

/** The decoders a movie's picture and sound may be decoded with (FFmpeg's names, comma separated). */
extern char const* const VIDEO_CODECS;

/** The largest picture decoded: its longer side, and its pixels. */
int const MAX_VIDEO_SIDE = 8192;
int const MAX_VIDEO_PIXELS = 4096 * 4096;

/** A movie opened under the rules, with the decoder of one of its streams. */
struct VideoStream
{
	AVFormatContext* format = nullptr;
	AVCodecContext* codec = nullptr;
	int index = -1;
};

/**
 * Opens the movie at path (a file name, never a URL; nothing else is
 * opened) and the decoder of its best picture stream (picture) or sound
 * stream (!picture), with the options of videoRules().
 * @return False with stream closed and what is wrong in error (the file
 * not named), or error empty when the movie has no stream of the kind.
 */
bool openVideoStream(std::string const& path, bool picture, VideoStream& stream, std::string& error);

/** Frees what openVideoStream made; stream is empty after. */
void closeVideoStream(VideoStream& stream);

/**
 * The converter of frame to RGBA of the same size, with the scale rules
 * and the frame's own colour range and matrix; reuses cached when it fits.
 * @return The converter, or nullptr (cached then freed) when it cannot be made.
 */
SwsContext* videoScaler(SwsContext* cached, AVFrame const* frame);

/** The sound's rate after resampling, in samples per second. */
int const VIDEO_SOUND_RATE = 44100;

/**
 * A resampler from codec's sound to 16-bit interleaved stereo at
 * VIDEO_SOUND_RATE, with the resample rules.
 * @return 0, or the library's error code (resample then null).
 */
int videoResampler(SwrContext** resample, AVCodecContext const* codec);

} // pf

extern "C"
{
/**
 * The plugin's engVideoRules, which hands out its table (the rows, their
 * count, VIDEO_CONTAINERS and VIDEO_CODECS) for holding against what the
 * libraries list.
 */
typedef void (*EngVideoRules)(pf::VideoRule const** rules, std::size_t* count, char const** containers, char const** codecs);
}
