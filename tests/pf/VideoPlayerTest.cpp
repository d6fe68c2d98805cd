#include <support/DamagedCopies.h>
#include <support/DeathRun.h>
#include <support/HostileFiles.h>
#include <support/LoopbackHttpServer.h>
#include <support/OutputCapture.h>
#include <support/PixelReadBack.h>
#include <support/ScopedVariable.h>
#include <support/TempFolder.h>
#include <support/VideoClip.h>
#include <framework/linux/HeadlessGL.h>
#include <gr/gl/GLBackends.h>
#include <gr/gl/GLPlatform.h>
#include <io/detail/detail.h>
#include <pf/VideoPlayer.h>
#include <pf/VideoPlayerObserver.h>
#include <pf/VideoSlot.h>
#include <pf/linux/VideoPlayerImpl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
}

namespace
{

struct Observer : pf::VideoPlayerObserver
{
	int ended = 0;
	void videoPlayEnded() override { ++ended; }
};

/** A 16:9 headless ES 2.0 view of 64 x 36 pixels for the suite. */
class VideoPlayerView : public ::testing::Test
{
protected:
	static constexpr int W = 64;
	static constexpr int H = 36;
	test::TempFolder folder;
	Observer observer;

	static void SetUpTestSuite()
	{
		io::detail::setBundlePath(ENGINE_DATA_DIR);
		s_gl = new framework::HeadlessGL(gr::gl::GL_BACKEND_GLES2, W, H);
		s_ctx = gr::gles2::GL_createContext(W, H, gr::Context::ORIENTATION_0, updateScrFunc);
		s_ctx->setShaderPath("shaders");
	}

	static void TearDownTestSuite()
	{
		s_ctx = nullptr;
		delete s_gl;
		s_gl = nullptr;
		io::detail::setBundlePath("");
	}

	void SetUp() override { s_gl->makeCurrent(); }

	/** A 4:3 clip of frames pictures at 10 per second: red, then green. */
	std::string clip(int frames)
	{
		std::string const path = folder / "clip.y4m";
		test::writeVideoClip(path, 32, 24, frames, 10, [](int i, int& r, int& g, int& b) {
			r = i == 0 ? 255 : 0;
			g = i == 0 ? 0 : 255;
			b = 0;
		});
		return path;
	}

	static test::RGBA px(int x, int y)
	{
		std::vector<unsigned char> const f = test::capturePixels(*s_ctx);
		std::size_t const i = (std::size_t(y) * W + x) * 4;
		return {f[i], f[i + 1], f[i + 2], f[i + 3]};
	}

	static void expectNear(test::RGBA expected, test::RGBA got, char const* where)
	{
		for (int c = 0; c < 3; ++c)
			EXPECT_NEAR(expected[c], got[c], 12) << where << " channel " << c;
	}

	/** The video at path does not play, with one line that names it and says what. */
	void expectRefused(std::string const& path, std::string const& what)
	{
		pf::VideoPlayer player;
		test::captureStdout();
		EXPECT_FALSE(player.playFullscreen(path, &observer));
		std::string const out = test::capturedStdout();
		std::string const head = "Cannot play video " + path + ": ";
		EXPECT_EQ(head, out.substr(0, head.size())) << out;
		EXPECT_NE(std::string::npos, out.find(what)) << out;
		EXPECT_EQ(1, std::count(out.begin(), out.end(), '\n')) << out;
		EXPECT_EQ(nullptr, pf::videoScreen());
		EXPECT_EQ(0, observer.ended);
	}

	static inline framework::HeadlessGL* s_gl = nullptr;
	static inline lang::Ptr<gr::Context> s_ctx;
};

TEST_F(VideoPlayerView, FitsThePictureWithBlackBarsAndEndsOnce)
{
	pf::VideoPlayer player;
	ASSERT_TRUE(player.playFullscreen(clip(3), &observer));
	EXPECT_TRUE(player.isPlaying());
	ASSERT_TRUE(pf::runVideoSlot(0.f, s_ctx));
	// 32x24 in 64x36: a 48x36 picture between two 8-pixel bars.
	expectNear({255, 0, 0, 255}, px(32, 18), "centre");
	expectNear({255, 0, 0, 255}, px(9, 1), "inside the left edge");
	expectNear({0, 0, 0, 255}, px(3, 18), "left bar");
	expectNear({0, 0, 0, 255}, px(60, 18), "right bar");

	pf::runVideoSlot(0.1f, s_ctx);
	expectNear({0, 255, 0, 255}, px(32, 18), "second picture");
	int turns = 0;
	while (pf::videoScreen() && turns < 20)
	{
		pf::runVideoSlot(0.1f, s_ctx);
		++turns;
	}
	EXPECT_FALSE(player.isPlaying());
	EXPECT_EQ(1, observer.ended);
	EXPECT_FALSE(pf::runVideoSlot(0.1f, s_ctx));
	EXPECT_EQ(1, observer.ended);
}

// A full-range picture keeps its darkest and lightest greys: converted as
// a limited-range one they would be stretched to black and white.
TEST_F(VideoPlayerView, FullRangePicturesKeepTheirGreys)
{
	std::string const path = folder / "greys.y4m";
	test::writeVideoClip(path, 32, 24, 2, 10, [](int i, int& r, int& g, int& b) { r = g = b = i == 0 ? 12 : 243; });
	pf::VideoPlayer player;
	ASSERT_TRUE(player.playFullscreen(path, &observer));
	pf::runVideoSlot(0.f, s_ctx);
	expectNear({12, 12, 12, 255}, px(32, 18), "dark grey");
	pf::runVideoSlot(0.1f, s_ctx);
	expectNear({243, 243, 243, 255}, px(32, 18), "light grey");
}

TEST_F(VideoPlayerView, MissingOrDestroyedVideosTellNoObserver)
{
	{
		pf::VideoPlayer player;
		test::captureStdout();
		EXPECT_FALSE(player.playFullscreen(folder / "missing.mp4", &observer));
		std::string const out = test::capturedStdout();
		EXPECT_NE(std::string::npos, out.find("missing.mp4")) << out;
		EXPECT_EQ(nullptr, pf::videoScreen());

		ASSERT_TRUE(player.playFullscreen(clip(3), &observer));
	}
	EXPECT_EQ(nullptr, pf::videoScreen());
	EXPECT_EQ(0, observer.ended);
}

// The decoder opens a video by its name: only a regular file, or a link to
// one, reaches it. Anything else is refused at once with one line naming
// it, and nothing waits on a FIFO.
TEST_F(VideoPlayerView, WhatIsNotAFileIsRefusedWithoutWaiting)
{
	struct Case
	{
		test::Hostile hostile;
		char const* kind;
	} const cases[] = {
		{test::Hostile::Fifo, "a FIFO"},
		{test::Hostile::Folder, "a folder"},
		{test::Hostile::Socket, "a socket"},
		{test::Hostile::DanglingLink, "a link to nothing"},
		{test::Hostile::LinkToFifo, "a link to a FIFO"},
		{test::Hostile::LinkToDevZero, "a link to a character device"},
	};
	std::filesystem::create_directories(folder / "outside");
	for (Case const& c : cases)
	{
		SCOPED_TRACE(test::describe(c.hostile));
		std::string const path = folder / (std::string("intro-") + std::to_string(static_cast<int>(c.hostile)) + ".mp4");
		ASSERT_TRUE(test::makeHostile(c.hostile, path, folder / "outside"));
		pf::VideoPlayer player;
		test::captureStdout();
		EXPECT_FALSE(player.playFullscreen(path, &observer));
		std::string const out = test::capturedStdout();
		EXPECT_EQ("Cannot play video " + path + ": it is " + c.kind + ", not a regular file\n", out);
		EXPECT_EQ(nullptr, pf::videoScreen());
	}
	std::filesystem::create_symlink(clip(3), folder / "linked.y4m");
	pf::VideoPlayer player;
	EXPECT_TRUE(player.playFullscreen(folder / "linked.y4m", &observer)) << "a link to a clip plays";
}

TEST_F(VideoPlayerView, WithoutTheVideoPluginVideosDoNotPlay)
{
	// The plugin is opened once per process: the check runs in a process of its own.
	std::string const path = clip(3);
	EXPECT_TRUE(test::exitsWith(
		0,
		[&] {
			test::ScopedVariable plugins("ENGINE_PLUGIN_DIR", folder.path().c_str());
			pf::VideoPlayer player;
			test::captureStdout();
			bool const played = player.playFullscreen(path, &observer);
			std::string const out = test::capturedStdout();
			std::fprintf(stderr, "%s", out.c_str());
			std::exit(!played && !pf::videoScreen() && observer.ended == 0 ? 0 : 1);
		},
		"Cannot play video .*clip.y4m: the video decoder cannot be loaded: .*libeng_pf_linux_ffmpeg.so"));
}

TEST_F(VideoPlayerView, DamagedClipsFailOrEndEarly)
{
	std::string const path = clip(2);
	std::ifstream in(path, std::ios::binary);
	std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	int played = 0;
	forEachDamagedCopy(bytes, 150, 3, [&](std::vector<unsigned char> const& copy) {
		// Every 37th truncation is enough to cross each part of the file.
		static int n = 0;
		if (copy.size() < bytes.size() && n++ % 37 != 0)
			return;
		std::ofstream(folder / "damaged.y4m", std::ios::binary).write(reinterpret_cast<char const*>(copy.data()), static_cast<std::streamsize>(copy.size()));
		pf::VideoPlayer player;
		Observer seen;
		test::captureStdout();
		if (player.playFullscreen(folder / "damaged.y4m", &seen))
		{
			++played;
			for (int turn = 0; turn < 50 && pf::videoScreen(); ++turn)
				pf::runVideoSlot(0.1f, s_ctx);
			EXPECT_EQ(1, seen.ended);
		}
		test::capturedStdout();
	});
	EXPECT_GT(played, 0);
}

/** How writeClipWithSound lays its movie out. */
struct ClipShape
{
	/** Picture streams (each with the same pictures). */
	int pictures = 1;
	/** The codec the pictures are labelled as (their bytes stay raw). */
	AVCodecID codec = AV_CODEC_ID_RAWVIDEO;
	/** The muxer. */
	char const* container = "nut";
	/** The codec the sound is labelled as (its bytes stay 16-bit). */
	AVCodecID sound = AV_CODEC_ID_PCM_S16LE;
};

/**
 * A movie with a grey 16x12 picture and a 440 Hz tone, frames pictures at
 * 10 per second, raw streams (no encoder needed) laid out as shape says.
 */
void writeClipWithSound(std::string const& path, int frames, ClipShape const& shape = {})
{
	AVFormatContext* out = nullptr;
	ASSERT_GE(avformat_alloc_output_context2(&out, nullptr, shape.container, path.c_str()), 0);
	// QuickTime holds raw pictures packed, not in planes (grey either way).
	bool const packed = std::strcmp(shape.container, "mov") == 0;
	AVPixelFormat const pixels = packed ? AV_PIX_FMT_UYVY422 : AV_PIX_FMT_YUV420P;
	std::vector<AVStream*> videos;
	for (int i = 0; i < shape.pictures; ++i)
	{
		AVStream* video = avformat_new_stream(out, nullptr);
		video->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
		video->codecpar->codec_id = shape.codec;
		video->codecpar->format = pixels;
		video->codecpar->width = 16;
		video->codecpar->height = 12;
		if (shape.codec == AV_CODEC_ID_RAWVIDEO && !packed)
			video->codecpar->codec_tag = avcodec_pix_fmt_to_codec_tag(pixels);
		video->time_base = AVRational{1, 10};
		videos.push_back(video);
	}
	AVStream* sound = avformat_new_stream(out, nullptr);
	sound->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
	sound->codecpar->codec_id = shape.sound;
	sound->codecpar->sample_rate = 22050;
	sound->codecpar->ch_layout = AVChannelLayout AV_CHANNEL_LAYOUT_MONO;
	sound->codecpar->format = AV_SAMPLE_FMT_S16;
	sound->codecpar->block_align = 2;
	sound->time_base = AVRational{1, 22050};
	ASSERT_GE(avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE), 0);
	ASSERT_GE(avformat_write_header(out, nullptr), 0);
	std::vector<uint8_t> picture(static_cast<size_t>(av_image_get_buffer_size(pixels, 16, 12, 1)), 128);
	std::vector<int16_t> tone(2205);
	for (size_t i = 0; i < tone.size(); ++i)
		tone[i] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * static_cast<double>(i) / 22050));
	for (int i = 0; i < frames; ++i)
	{
		AVPacket* packet = av_packet_alloc();
		for (AVStream* video : videos)
		{
			av_new_packet(packet, static_cast<int>(picture.size()));
			memcpy(packet->data, picture.data(), picture.size());
			packet->stream_index = video->index;
			packet->pts = packet->dts = av_rescale_q(i, AVRational{1, 10}, video->time_base);
			packet->flags |= AV_PKT_FLAG_KEY;
			av_interleaved_write_frame(out, packet);
		}
		av_new_packet(packet, static_cast<int>(tone.size() * 2));
		memcpy(packet->data, tone.data(), tone.size() * 2);
		packet->stream_index = sound->index;
		packet->pts = packet->dts = av_rescale_q(i * 2205, AVRational{1, 22050}, sound->time_base);
		packet->flags |= AV_PKT_FLAG_KEY;
		av_interleaved_write_frame(out, packet);
		av_packet_free(&packet);
	}
	av_write_trailer(out);
	avio_closep(&out->pb);
	avformat_free_context(out);
}

TEST_F(VideoPlayerView, SoundPlaysAlongOnItsOwnDevice)
{
	// No sound card here: OpenAL's null output.
	setenv("ALSOFT_DRIVERS", "null", 1);
	std::string const path = folder / "tone.nut";
	writeClipWithSound(path, 30);
	lang::Ptr<pf::VideoPlayerImpl> player = new pf::VideoPlayerImpl();
	ASSERT_TRUE(player->play(path, &observer));
	double const start = player->soundSeconds();
	EXPECT_GT(start, 0.2) << "queued ahead of the picture";
	EXPECT_LT(start, 1.5) << "not all at once";
	for (int turn = 0; turn < 15; ++turn)
		pf::runVideoSlot(0.1f, s_ctx);
	EXPECT_GT(player->soundSeconds(), 1.7);
	while (pf::videoScreen())
		pf::runVideoSlot(0.1f, s_ctx);
	EXPECT_EQ(1, observer.ended);
	expectNear({128, 128, 128, 255}, px(32, 18), "grey picture");
}

/** Whether anything opened the file at path, or a file in the folder at path, since the watch began (inotify). */
class OpenWatch
{
public:
	explicit OpenWatch(std::string const& path) :
		m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
	{
		EXPECT_GE(m_fd, 0) << std::strerror(errno);
		EXPECT_GE(inotify_add_watch(m_fd, path.c_str(), IN_OPEN | IN_ACCESS), 0) << path << ": " << std::strerror(errno);
	}
	~OpenWatch() { ::close(m_fd); }

	bool opened() const
	{
		char events[4096];
		return read(m_fd, events, sizeof(events)) > 0;
	}

private:
	int m_fd;
};

// A movie is the one file the game names, read with a container the game
// plays: whatever its bytes are (a playlist, a list of other files, a
// network session, text), opening it reaches no server and no other file,
// and it is refused with one line naming it and what it is.
TEST_F(VideoPlayerView, MoviesThatNameOtherFilesOrServersAreRefused)
{
	test::LoopbackHttpServer server;
	std::filesystem::create_directories(folder / "outside");
	std::string const outside = folder / "outside/secret.y4m";
	test::writeVideoClip(outside, 16, 16, 2, 10, [](int, int& r, int& g, int& b) { r = g = b = 128; });
	OpenWatch const watch(folder / "outside");
	std::string const port = std::to_string(server.port());
	struct Case
	{
		char const* what;
		std::string bytes;
		char const* says;
		char const* extension = ".mp4";
	} const cases[] = {
		{"a playlist named as one", "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\n" + server.url("/a.ts") + "\n#EXT-X-ENDLIST\n",
			"not a movie", ".m3u8"},
		{"a list of other files named as one", "ffconcat version 1.0\nfile '" + outside + "'\n", "not a movie", ".ffconcat"},
		{"a list of a file beside it", "ffconcat version 1.0\nfile 'outside/secret.y4m'\n", "not a movie"},
		{"a playlist of a file beside it", "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\noutside/secret.y4m\n#EXT-X-ENDLIST\n", "not a movie",
			".m3u8"},
		{"a playlist of the server's segments",
			"#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\n" + server.url("/a.ts") + "\n#EXT-X-ENDLIST\n", "not a movie"},
		{"a playlist of another file",
			"#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\nfile:" + outside + "\n#EXT-X-ENDLIST\n", "not a movie"},
		{"a playlist of playlists", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\n" + server.url("/b.m3u8") + "\n", "not a movie"},
		{"a list of other files", "ffconcat version 1.0\nfile '" + outside + "'\n", "not a movie"},
		{"a streaming manifest",
			"<?xml version=\"1.0\"?>\n<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" type=\"static\" mediaPresentationDuration=\"PT1S\">"
			"<Period><AdaptationSet mimeType=\"video/mp4\"><Representation id=\"1\" bandwidth=\"1\"><BaseURL>" +
				server.url("/v.mp4") + "</BaseURL></Representation></AdaptationSet></Period></MPD>\n",
			"not a movie"},
		{"a network session", "v=0\r\no=- 0 0 IN IP4 127.0.0.1\r\ns=x\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\nm=video " + port + " RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\n",
			"not a movie"},
		{"subtitles", "1\n00:00:01,000 --> 00:00:02,000\nhello\n\n2\n00:00:03,000 --> 00:00:04,000\nagain\n\n", "not a movie"},
		{"a web page", "<html><body><video src=\"" + server.url("/c.mp4") + "\"></video></body></html>\n", "not a movie"},
	};
	int n = 0;
	for (Case const& c : cases)
	{
		SCOPED_TRACE(c.what);
		std::string const path = folder / ("intro-" + std::to_string(n++) + c.extension);
		std::ofstream(path, std::ios::binary) << c.bytes;
		expectRefused(path, c.says);
	}
	EXPECT_TRUE(server.requests().empty()) << server.requests().front().path;
	EXPECT_FALSE(watch.opened()) << "a file outside was opened";
}

// A movie that claims more than the game plays is refused from its header,
// before anything of that size is made, with one line naming it.
TEST_F(VideoPlayerView, MoviesBeyondTheLimitsAreRefusedFromTheirHeader)
{
	struct Case
	{
		char const* what;
		std::function<void(std::string const&)> write;
		char const* says;
	} const cases[] = {
		{"a picture too wide",
			[](std::string const& path) { std::ofstream(path, std::ios::binary) << "YUV4MPEG2 W8194 H16 F10:1 Ip A1:1 C420jpeg\nFRAME\n" << std::string(64, '\x80'); },
			"has a picture of 8194x16, larger than the game plays (8192 a side, 16777216 pixels)"},
		{"a picture of too many pixels",
			[](std::string const& path) { std::ofstream(path, std::ios::binary) << "YUV4MPEG2 W4098 H4096 F10:1 Ip A1:1 C420jpeg\nFRAME\n" << std::string(64, '\x80'); },
			"has a picture of 4098x4096, larger than the game plays"},
		{"seventeen streams", [](std::string const& path) { writeClipWithSound(path, 2, {.pictures = 16}); }, "cannot be opened: more than 16 streams"},
		{"a codec the game does not decode", [](std::string const& path) { writeClipWithSound(path, 2, {.codec = AV_CODEC_ID_MJPEG}); },
			"its picture is mjpeg, which the game does not decode"},
	};
	int n = 0;
	for (Case const& c : cases)
	{
		SCOPED_TRACE(c.what);
		std::string const path = folder / ("big-" + std::to_string(n++) + ".mp4");
		c.write(path);
		expectRefused(path, c.says);
	}
	// Sixteen streams are within the limit and play.
	writeClipWithSound(folder / "sixteen.nut", 2, {.pictures = 15});
	test::ScopedVariable silent("ALSOFT_DRIVERS", "null");
	pf::VideoPlayer player;
	EXPECT_TRUE(player.playFullscreen(folder / "sixteen.nut", &observer));
}

// Each container the game plays, holding raw pictures and sound, plays
// picture and sound.
TEST_F(VideoPlayerView, EachContainerTheGamePlaysPlays)
{
	test::ScopedVariable silent("ALSOFT_DRIVERS", "null");
	for (char const* container : {"mov", "matroska", "nut"})
	{
		SCOPED_TRACE(container);
		std::string const path = folder / (std::string("clip-") + container);
		writeClipWithSound(path, 5, {.container = container});
		lang::Ptr<pf::VideoPlayerImpl> player = new pf::VideoPlayerImpl();
		test::captureStdout();
		EXPECT_TRUE(player->play(path, &observer));
		EXPECT_EQ("", test::capturedStdout());
		EXPECT_GT(player->soundSeconds(), 0.2);
		pf::runVideoSlot(0.f, s_ctx);
		expectNear({128, 128, 128, 255}, px(32, 18), "grey picture");
		player->stop();
	}
}

// A movie whose sound the game does not decode plays its picture, silent,
// with one line that says so.
TEST_F(VideoPlayerView, SoundTheGameDoesNotDecodeIsLeftOutWithOneLine)
{
	test::ScopedVariable silent("ALSOFT_DRIVERS", "null");
	std::string const path = folder / "loud.nut";
	writeClipWithSound(path, 5, {.sound = AV_CODEC_ID_PCM_S24LE});
	lang::Ptr<pf::VideoPlayerImpl> player = new pf::VideoPlayerImpl();
	test::captureStdout();
	EXPECT_TRUE(player->play(path, &observer));
	std::string const out = test::capturedStdout();
	EXPECT_EQ(0u, out.find("Video " + path + " plays without sound: its sound is pcm_s24le, which the game does not decode")) << out;
	EXPECT_EQ(1, std::count(out.begin(), out.end(), '\n')) << out;
	EXPECT_EQ(0, player->soundSeconds());
	pf::runVideoSlot(0.f, s_ctx);
	expectNear({128, 128, 128, 255}, px(32, 18), "grey picture");
}

TEST(VideoPlayerFit, Rectangles)
{
	struct Case
	{
		int w, h, sw, sh;
		int rect[4];
	} const cases[] = {
		{4, 3, 16, 9, {2, 0, 12, 9}},
		{16, 9, 4, 3, {0, 0, 4, 2}},
		{10, 10, 10, 10, {0, 0, 10, 10}},
		{640, 480, 1024, 768, {0, 0, 1024, 768}},
	};
	for (Case const& c : cases)
	{
		int rect[4];
		pf::VideoPlayerImpl::fit(c.w, c.h, c.sw, c.sh, rect);
		EXPECT_EQ(std::vector<int>(c.rect, c.rect + 4), std::vector<int>(rect, rect + 4)) << c.w << "x" << c.h;
	}
}

} // namespace
