// Every choice the video plugin makes where it hands work to FFmpeg's
// libraries. The options are the table below; the choices that are not
// options are these, made in the code of this file:
// - Logging: av_log is quiet. A failure's reason is the library's error
//   code, turned into text in the decoder's error() and printed by the
//   player as one line naming the file.
// - Opening: the movie is opened as "file:" and its path, so that no part
//   of a name is taken for a protocol. The format context's io_open lets
//   that one open through and refuses every other (a playlist's entries, a
//   reference to another file): a movie is one file.
// - Probing: the library probes every container it knows, then refuses
//   one not in VIDEO_CONTAINERS before reading its header. When it does,
//   the file is probed again only to say what it is.
// - Hardware decoding: no hw_device_ctx and the default get_format, so
//   software decoding only (the same pictures on every machine, no driver
//   in the way of a damaged file).
// - Interrupt callback: none. Only a regular file reaches the plugin (the
//   player checks), and every read is bounded by the sizes below.
// - Streams: av_find_best_stream's choice of picture and sound; a decoder
//   not in VIDEO_CODECS is refused by name.
#include "VideoRules.h"
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avstring.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}
#include <algorithm>
#include <cstring>
#include <vector>

namespace pf
{

// MP4 and QuickTime, Matroska and WebM: what movies are shipped in. NUT
// and YUV4MPEG2: raw pictures and sound, written by tools without an
// encoder (the tests' clips).
char const* const VIDEO_CONTAINERS = "mov,matroska,nut,yuv4mpegpipe";

// H.264, VP8 and VP9 pictures and raw ones; AAC, MP3, Vorbis and Opus
// sound and 16-bit PCM of either byte order. Each is the library's own decoder (the first it
// picks for the codec).
char const* const VIDEO_CODECS = "h264,vp8,vp9,rawvideo,aac,mp3float,vorbis,opus,pcm_s16le,pcm_s16be";

namespace
{

using How = VideoRule::How;

/** The number a row's value spells (a check that a row and its constant agree). */
constexpr long spelled(char const* value)
{
	long n = 0;
	for (; *value; ++value)
		n = n * 10 + (*value - '0');
	return n;
}

constexpr char MAX_PIXELS[] = "16777216";
static_assert(spelled(MAX_PIXELS) == MAX_VIDEO_PIXELS);
constexpr char SOUND_RATE[] = "44100";
constexpr char MAX_STREAMS[] = "16";
static_assert(spelled(SOUND_RATE) == VIDEO_SOUND_RATE);

VideoRule const RULES[] = {
	// The demuxing context.
	{"format", "protocol_whitelist", How::SET, "file", "a movie is a file: no network, no pipe, no other protocol; nested opens are refused apart (io_open)"},
	{"format", "protocol_blacklist", How::LEFT, nullptr, "the white list already names the one protocol"},
	{"format", "format_whitelist", How::FROM, "VIDEO_CONTAINERS", "probing can never settle on a playlist, a list of files, an image sequence or a device"},
	{"format", "codec_whitelist", How::FROM, "VIDEO_CODECS", "the stream probe opens no other decoder"},
	{"format", "max_streams", How::SET, MAX_STREAMS, "a picture, its sound and a few more (languages); each stream costs a decoder while probing"},
	{"format", "probesize", How::SET, "5000000", "bytes read to find the streams (the library's figure, fixed here): enough for an interleaved movie, bounded for any file"},
	{"format", "analyzeduration", How::SET, "5000000", "microseconds of the movie read to find the streams (the library's figure), bounded by probesize as well"},
	{"format", "fpsprobesize", How::SET, "20", "pictures read to find the picture rate (the library's own figure when unset), bounded by probesize as well"},
	{"format", "formatprobesize", How::LEFT, nullptr, "1 MiB read to tell the container: bounded"},
	{"format", "max_probe_packets", How::LEFT, nullptr, "2500 packets buffered while probing a codec, bounded by probesize as well"},
	{"format", "indexmem", How::LEFT, nullptr, "1 MiB of seeking index per stream, at most max_streams of them; nothing seeks"},
	{"format", "skip_initial_bytes", How::LEFT, nullptr, "0: a movie starts at its first byte"},
	{"format", "fflags", How::SET, "+discardcorrupt", "a packet the container marks as damaged never reaches the decoder (the library's autobsf stays)"},
	{"format", "avioflags", How::LEFT, nullptr, "buffered reading"},
	{"format", "err_detect f_err_detect", How::LEFT, nullptr, "crccheck: checksums the container holds are checked; stricter modes would stop at damage the decoder can skip"},
	{"format", "strict f_strict", How::LEFT, nullptr, "normal: the container's rules as the library reads them"},
	{"format", "seek2any", How::LEFT, nullptr, "nothing seeks"},
	{"format", "cryptokey", How::LEFT, nullptr, "encrypted movies are not played"},
	{"format", "rtbufsize", How::LEFT, nullptr, "for capture devices, which are not opened"},
	{"format", "max_delay", How::LEFT, nullptr, "for MPEG program and transport streams, which are not opened"},
	{"format", "max_ts_probe", How::LEFT, nullptr, "for MPEG program and transport streams, which are not opened"},
	{"format", "use_wallclock_as_timestamps", How::LEFT, nullptr, "the movie's own times, never the reading's"},
	{"format", "correct_ts_overflow", How::LEFT, nullptr, "on: a time stamp that wraps is corrected"},
	{"format", "skip_estimate_duration_from_pts", How::LEFT, nullptr, "the length is not used; the estimate reads no more than probing did"},
	{"format", "fdebug dump_separator", How::LEFT, nullptr, "for logging, which is off"},

	// The file protocol.
	{"file", "follow", How::SET, "0", "never wait for the file to grow: at its end the movie ends"},
	{"file", "seekable", How::LEFT, nullptr, "as the file is (a regular file seeks)"},

	// The MP4 and QuickTime demuxer.
	{"mov", "enable_drefs", How::SET, "0", "a reference to another file is never followed"},
	{"mov", "use_absolute_path", How::SET, "0", "nor one by an absolute path"},
	{"mov", "decryption_key activation_bytes audible_key audible_iv audible_fixed_key", How::LEFT, nullptr, "encrypted movies are not played"},
	{"mov", "ignore_editlist advanced_editlist", How::LEFT, nullptr, "edit lists applied as the library does by default"},
	{"mov", "seek_streams_individually use_mfra_for use_tfdt", How::LEFT, nullptr, "for seeking and fragment times: the defaults"},
	{"mov", "ignore_chapters export_all export_xmp", How::LEFT, nullptr, "chapters and metadata are not used"},
	{"mov", "max_stts_delta", How::LEFT, nullptr, "the library's guard against a time step that wraps"},

	// The decoding context.
	{"codec", "codec_whitelist", How::FROM, "VIDEO_CODECS", "a decoder of a codec the game does not play is never opened"},
	{"codec", "threads", How::SET, "1", "decoding runs on the calling thread: no threads per video, no frames held by threads (memory as one picture), the same result every run; a large picture decodes slower"},
	{"codec", "thread_type", How::LEFT, nullptr, "no effect with one thread"},
	{"codec", "max_pixels", How::SET, MAX_PIXELS, "the decoder refuses a larger picture before it allocates one (4096 x 4096, every 4K format fits; its RGBA copy 64 MiB)"},
	{"codec", "max_samples", How::SET, "1048576", "samples of one sound frame (24 s at 44.1 kHz): more than any container groups, so memory per frame is bounded"},
	{"codec", "lowres", How::LEFT, nullptr, "0: full size (sizes are bounded by max_pixels)"},
	{"codec", "skip_frame skip_idct skip_loop_filter", How::LEFT, nullptr, "default: every picture decoded in full quality"},
	{"codec", "skip_top skip_bottom", How::LEFT, nullptr, "0: whole pictures"},
	{"codec", "err_detect", How::LEFT, nullptr, "none: damage is skipped where the decoder can, rather than stopping the movie at a small fault"},
	{"codec", "ec", How::LEFT, nullptr, "guess_mvs and deblock: damaged areas are hidden with their neighbours"},
	{"codec", "discard_damaged_percentage", How::LEFT, nullptr, "95: a picture mostly damaged is dropped"},
	{"codec", "strict", How::LEFT, nullptr, "normal: the codec's rules as the library reads them"},
	{"codec", "bug idct", How::LEFT, nullptr, "automatic: the library's own detection"},
	{"codec", "flags flags2", How::LEFT, nullptr, "none: exact decoding, colour, no low-delay or fast shortcuts, no damaged pictures shown before the first whole one"},
	{"codec", "export_side_data", How::LEFT, nullptr, "nothing beside the pictures is used"},
	{"codec", "hwaccel_flags extra_hw_frames", How::LEFT, nullptr, "no hardware decoding is set up"},
	{"codec", "apply_cropping", How::LEFT, nullptr, "on: pictures cropped as the stream says"},
	{"codec", "skip_alpha", How::LEFT, nullptr, "off: a picture's alpha is converted with it"},
	{"codec", "ar ac ch_layout channel_layout request_channel_layout request_sample_fmt", How::LEFT, nullptr, "the sound as the stream has it; the resampler makes it stereo"},
	{"codec", "ticks_per_frame color_primaries color_trc colorspace color_range chroma_sample_location field_order", How::LEFT, nullptr, "from the stream (avcodec_parameters_to_context)"},
	{"codec", "sub_charenc sub_charenc_mode sub_text_format", How::LEFT, nullptr, "subtitles are not decoded"},
	{"codec", "debug dump_separator", How::LEFT, nullptr, "for logging, which is off"},

	// The decoders' own options.
	{"h264", "enable_er", How::LEFT, nullptr, "on with one thread (unsafe only with slice threads, which are not used): damaged areas concealed as ec says"},
	{"h264", "is_avc nal_length_size", How::LEFT, nullptr, "found by the decoder in the stream"},
	{"h264", "x264_build", How::LEFT, nullptr, "found by the decoder in the stream"},
	{"rawvideo", "top", How::LEFT, nullptr, "field order as the stream says"},
	{"aac", "dual_mono_mode", How::LEFT, nullptr, "both channels of a dual-mono stream"},
	{"aac", "channel_order", How::LEFT, nullptr, "the library's order; the resampler maps by layout"},
	{"opus", "apply_phase_inv", How::LEFT, nullptr, "on: the stream decoded as encoded (the mix is stereo)"},

	// The picture converter: the decoder's picture to RGBA of the same size.
	{"scale", "sws_flags", How::SET, "bilinear", "no scaling happens; bilinear chroma upsampling, the library's default"},
	{"scale", "srcw srch src_format", How::FROM, "the picture", "the decoded picture as it is"},
	{"scale", "dstw dsth dst_format", How::FROM, "the picture", "the same size, RGBA"},
	{"scale", "src_range", How::FROM, "the picture's colour range", "a full-range picture is not stretched as a limited one"},
	{"scale", "dst_range", How::SET, "1", "RGBA is full range"},
	{"scale", "threads", How::SET, "1", "the conversion runs on the calling thread"},
	{"scale", "param0 param1", How::LEFT, nullptr, "for bicubic, gauss and lanczos, not used"},
	{"scale", "src_v_chr_pos src_h_chr_pos dst_v_chr_pos dst_h_chr_pos", How::LEFT, nullptr, "chroma siting as the pixel format has it"},
	{"scale", "sws_dither", How::LEFT, nullptr, "automatic: dithering only when bits are lost (not to RGBA)"},
	{"scale", "gamma", How::LEFT, nullptr, "no scaling, so no gamma-correct scaling"},
	{"scale", "alphablend", How::LEFT, nullptr, "none: alpha is kept, not blended away"},

	// The sound converter: the decoder's sound to what the game's output plays.
	{"resample", "in_chlayout ichl", How::FROM, "the decoder", "the sound as decoded; a count of channels without a layout is taken as the usual layout for that count"},
	{"resample", "in_sample_rate isr", How::FROM, "the decoder", "the sound as decoded"},
	{"resample", "in_sample_fmt isf", How::FROM, "the decoder", "the sound as decoded"},
	{"resample", "out_chlayout", How::SET, "stereo", "the output plays 16-bit stereo; mono is spread to both sides, more channels mixed down"},
	{"resample", "out_sample_rate", How::SET, SOUND_RATE, "the output's rate"},
	{"resample", "out_sample_fmt", How::SET, "s16", "16-bit interleaved, as the output is fed"},
	{"resample", "ochl osr osf", How::LEFT, nullptr, "short names of the three above, set by their long names"},
	{"resample", "ich in_channel_count och out_channel_count icl in_channel_layout ocl out_channel_layout", How::LEFT, nullptr, "deprecated forms of the layouts, which are set"},
	{"resample", "uch used_channel_count", How::LEFT, nullptr, "every channel of the input is used"},
	{"resample", "tsf internal_sample_fmt", How::LEFT, nullptr, "the library picks its working format"},
	{"resample", "clev center_mix_level slev surround_mix_level lfe_mix_level", How::LEFT, nullptr, "the usual mix-down: centre and surround at -3 dB, low-frequency channel left out"},
	{"resample", "rmvol rematrix_volume rematrix_maxval", How::LEFT, nullptr, "full volume, the mix normalised so 16-bit output does not clip"},
	{"resample", "matrix_encoding", How::LEFT, nullptr, "no surround encoding in the stereo"},
	{"resample", "flags swr_flags", How::LEFT, nullptr, "resampling only when the rates differ"},
	{"resample", "dither_scale dither_method output_sample_bits", How::LEFT, nullptr, "no dither: the output is 16-bit, as most sound is"},
	{"resample", "resampler filter_size phase_shift linear_interp exact_rational cutoff resample_cutoff precision cheby filter_type kaiser_beta", How::LEFT, nullptr, "the library's own resampler at its default quality"},
	{"resample", "min_comp min_hard_comp comp_duration max_soft_comp async first_pts", How::LEFT, nullptr, "no time-stamp compensation: the sound is queued as decoded"},
};

/** Adds the SET rows of owner to options. */
void addSet(AVDictionary** options, std::string const& owner)
{
	for (VideoRule const& rule : RULES)
		if (rule.how == How::SET && owner == rule.owner)
			av_dict_set(options, rule.names, rule.value, 0);
}

/** Adds the SET rows of each owner of a comma-separated list to options. */
void addSetOfEach(AVDictionary** options, std::string const& owners)
{
	for (size_t start = 0; start < owners.size();)
	{
		size_t const end = std::min(owners.find(',', start), owners.size());
		addSet(options, owners.substr(start, end - start));
		start = end + 1;
	}
}

/** The options of the demuxing context, the file protocol and the allowed demuxers, together (the caller frees them). */
AVDictionary* formatOptions()
{
	AVDictionary* options = nullptr;
	addSet(&options, "format");
	addSet(&options, "file");
	addSetOfEach(&options, VIDEO_CONTAINERS);
	av_dict_set(&options, "format_whitelist", VIDEO_CONTAINERS, 0);
	av_dict_set(&options, "codec_whitelist", VIDEO_CODECS, 0);
	return options;
}

/** The options of the decoding context and the allowed decoders, together (the caller frees them). */
AVDictionary* codecOptions()
{
	AVDictionary* options = nullptr;
	addSet(&options, "codec");
	addSetOfEach(&options, VIDEO_CODECS);
	av_dict_set(&options, "codec_whitelist", VIDEO_CODECS, 0);
	return options;
}

/** Applies the SET rows of owner to a converter. */
int applyOptions(void* converter, char const* owner)
{
	for (VideoRule const& rule : RULES)
	{
		if (rule.how != How::SET || std::strcmp(rule.owner, owner) != 0)
			continue;
		int const result = av_opt_set(converter, rule.names, rule.value, 0);
		if (result < 0)
			return result;
	}
	return 0;
}

/** The io_open of a movie being opened: the movie itself, once. */
struct OpenOnce
{
	int (*open)(AVFormatContext*, AVIOContext**, char const*, int, AVDictionary**);
	std::string url;
	bool done = false;
};

int openOnce(AVFormatContext* format, AVIOContext** pb, char const* url, int flags, AVDictionary** options)
{
	OpenOnce* const once = static_cast<OpenOnce*>(format->opaque);
	if (!once || once->done || once->url != url)
		return AVERROR(EPERM);
	once->done = true;
	return once->open(format, pb, url, flags, options);
}

/** What the file at url is, when it is not a container of VIDEO_CONTAINERS, or "". */
std::string whatItIs(std::string const& url)
{
	AVDictionary* options = nullptr;
	av_dict_set(&options, "protocol_whitelist", "file", 0);
	av_dict_set(&options, "follow", "0", 0);
	AVIOContext* pb = nullptr;
	int result = avio_open2(&pb, url.c_str(), AVIO_FLAG_READ, nullptr, &options);
	av_dict_free(&options);
	if (result < 0)
		return "";
	AVInputFormat const* found = nullptr;
	result = av_probe_input_buffer2(pb, &found, url.c_str(), nullptr, 0, 0);
	avio_closep(&pb);
	// Below the extension's score, the name alone chose the container.
	if (result < AVPROBE_SCORE_EXTENSION || !found)
		return "it is not a movie: its bytes match no container";
	if (av_match_list(found->name, VIDEO_CONTAINERS, ',') > 0)
		return "";
	return std::string("it is ") + found->name + ", not a movie the game plays (" + VIDEO_CONTAINERS + ")";
}

std::string errorText(int code)
{
	char text[AV_ERROR_MAX_STRING_SIZE] = {};
	av_strerror(code, text, sizeof(text));
	return text;
}

} // namespace

std::span<VideoRule const> videoRules()
{
	return RULES;
}

void closeVideoStream(VideoStream& stream)
{
	avcodec_free_context(&stream.codec);
	avformat_close_input(&stream.format);
	stream.index = -1;
}

bool openVideoStream(std::string const& path, bool picture, VideoStream& stream, std::string& error)
{
	closeVideoStream(stream);
	av_log_set_level(AV_LOG_QUIET);
	std::string const url = "file:" + path;
	stream.format = avformat_alloc_context();
	if (!stream.format)
	{
		error = "cannot be opened: out of memory";
		return false;
	}
	OpenOnce once;
	once.open = stream.format->io_open;
	once.url = url;
	stream.format->opaque = &once;
	stream.format->io_open = openOnce;
	AVDictionary* options = formatOptions();
	int result = avformat_open_input(&stream.format, url.c_str(), nullptr, &options);
	av_dict_free(&options);
	if (result < 0)
	{
		// avformat_open_input freed the context.
		// A container refused, or none found: say what the file is.
		std::string const what = result == AVERROR(EINVAL) || result == AVERROR_INVALIDDATA ? whatItIs(url) : "";
		if (!what.empty())
			error = what;
		else if (result == AVERROR(ENOMEM))
			error = "cannot be opened: more than " + std::string(MAX_STREAMS) + " streams, or out of memory";
		else
			error = "cannot be opened (" + errorText(result) + ")";
		return false;
	}
	// From here on every open is refused: a movie is one file.
	stream.format->opaque = nullptr;

	std::vector<AVDictionary*> probing(stream.format->nb_streams, nullptr);
	for (AVDictionary*& each : probing)
		each = codecOptions();
	result = avformat_find_stream_info(stream.format, probing.data());
	for (AVDictionary*& each : probing)
		av_dict_free(&each);
	if (result < 0)
	{
		error = "has no readable streams (" + errorText(result) + ")";
		closeVideoStream(stream);
		return false;
	}

	AVCodec const* decoder = nullptr;
	AVMediaType const type = picture ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO;
	stream.index = av_find_best_stream(stream.format, type, -1, -1, &decoder, 0);
	if (stream.index == AVERROR_STREAM_NOT_FOUND)
	{
		// Nothing wrong: the movie has none.
		error.clear();
		closeVideoStream(stream);
		return false;
	}
	if (stream.index < 0 || !decoder)
	{
		error = std::string("its ") + (picture ? "picture" : "sound") + " has no decoder";
		closeVideoStream(stream);
		return false;
	}
	AVCodecParameters const* parameters = stream.format->streams[stream.index]->codecpar;
	if (av_match_list(decoder->name, VIDEO_CODECS, ',') <= 0)
	{
		error = std::string("its ") + (picture ? "picture" : "sound") + " is " + decoder->name + ", which the game does not decode (" + VIDEO_CODECS + ")";
		closeVideoStream(stream);
		return false;
	}
	if (picture && (parameters->width > MAX_VIDEO_SIDE || parameters->height > MAX_VIDEO_SIDE ||
		static_cast<int64_t>(parameters->width) * parameters->height > MAX_VIDEO_PIXELS))
	{
		error = "has a picture of " + std::to_string(parameters->width) + "x" + std::to_string(parameters->height) +
			", larger than the game plays (" + std::to_string(MAX_VIDEO_SIDE) + " a side, " + std::to_string(MAX_VIDEO_PIXELS) + " pixels)";
		closeVideoStream(stream);
		return false;
	}
	stream.codec = avcodec_alloc_context3(decoder);
	if (!stream.codec)
	{
		error = "cannot be decoded: out of memory";
		closeVideoStream(stream);
		return false;
	}
	result = avcodec_parameters_to_context(stream.codec, parameters);
	if (result >= 0)
	{
		options = codecOptions();
		result = avcodec_open2(stream.codec, decoder, &options);
		av_dict_free(&options);
	}
	if (result < 0)
	{
		error = "cannot be decoded (" + errorText(result) + ")";
		closeVideoStream(stream);
		return false;
	}
	return true;
}

SwsContext* videoScaler(SwsContext* cached, AVFrame const* frame)
{
	int const range = frame->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
	if (cached)
	{
		int64_t w = 0, h = 0, format = -1, full = -1;
		av_opt_get_int(cached, "srcw", 0, &w);
		av_opt_get_int(cached, "srch", 0, &h);
		av_opt_get_int(cached, "src_format", 0, &format);
		av_opt_get_int(cached, "src_range", 0, &full);
		if (w == frame->width && h == frame->height && format == frame->format && full == range)
			return cached;
		sws_freeContext(cached);
	}
	SwsContext* scale = sws_alloc_context();
	if (!scale)
		return nullptr;
	if (applyOptions(scale, "scale") < 0 || av_opt_set_int(scale, "srcw", frame->width, 0) < 0 ||
		av_opt_set_int(scale, "srch", frame->height, 0) < 0 || av_opt_set_int(scale, "src_format", frame->format, 0) < 0 ||
		av_opt_set_int(scale, "src_range", range, 0) < 0 || av_opt_set_int(scale, "dstw", frame->width, 0) < 0 ||
		av_opt_set_int(scale, "dsth", frame->height, 0) < 0 || av_opt_set_int(scale, "dst_format", AV_PIX_FMT_RGBA, 0) < 0 ||
		sws_init_context(scale, nullptr, nullptr) < 0)
	{
		sws_freeContext(scale);
		return nullptr;
	}
	// The picture's own matrix (BT.601 when it names none the converter knows).
	int const* const coefficients = sws_getCoefficients(frame->colorspace);
	sws_setColorspaceDetails(scale, coefficients, range, sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
	return scale;
}

int videoResampler(SwrContext** resample, AVCodecContext const* codec)
{
	swr_free(resample);
	*resample = swr_alloc();
	if (!*resample)
		return AVERROR(ENOMEM);
	// A stream that gives only its count of channels has the usual layout for that count.
	AVChannelLayout layout = {};
	int result = 0;
	if (codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
		av_channel_layout_default(&layout, codec->ch_layout.nb_channels);
	else
		result = av_channel_layout_copy(&layout, &codec->ch_layout);
	if (result >= 0)
		result = applyOptions(*resample, "resample");
	if (result >= 0)
		result = av_opt_set_chlayout(*resample, "in_chlayout", &layout, 0);
	if (result >= 0)
		result = av_opt_set_int(*resample, "in_sample_rate", codec->sample_rate, 0);
	if (result >= 0)
		result = av_opt_set_sample_fmt(*resample, "in_sample_fmt", codec->sample_fmt, 0);
	if (result >= 0)
		result = swr_init(*resample);
	av_channel_layout_uninit(&layout);
	if (result < 0)
		swr_free(resample);
	return result;
}

} // pf
