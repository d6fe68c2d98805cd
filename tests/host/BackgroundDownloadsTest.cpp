/*
 * Exercises the host's background download queue end to end, with each test pointing it at a
 * loopback HTTP server. Downloads are started from script text: plain URL fetches by
 * native_startURLThread, main-menu advertisement jobs by checkMainMenuAd, and installed-game lists
 * by checkInstalledAppsOnline. Each test sets what the server answers, starts downloads, then
 * pumps host frames with framesUntil until the script callbacks have recorded results in Lua
 * tables. The fixture narrows the process-wide HTTP limits in SetUp and puts back the captured
 * ones in TearDown, so tests that change the limits again leave them as they were. The derived
 * fixture puts an xdg-mime script first on PATH so the installed-app check sees known scheme
 * handlers.
 */
#include <support/HostFixture.h>
#include <support/DamagedCopies.h>
#include <support/LoopbackHttpServer.h>
#include <support/OutputCapture.h>
#include <host/BackgroundDownloads.h>
#include <game/Sprite.h>
#include <game/SpriteSheet.h>
#include <img/ImageWriter.h>
#include <io/ThrownMessage.h>
#include <io/ByteArrayOutputStream.h>
#include <net/HttpRequest.h>
#include <sys/stat.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

using test::LoopbackHttpServer;

// The tests stand in the unnamed namespace with their fixtures: the first
// fixture shares its name with the host's ::BackgroundDownloads.
namespace
{

/**
 * A host whose scripts record "nativecallback_urlResponse" calls in the
 * table "responses" ("url=body") and a loopback server to download from;
 * requests stall out after a second.
 */
class BackgroundDownloads : public test::HostFixture
{
protected:
	// The server's responder, queued answers or default decide what each request gets; requests()
	// lists what reached it, in arrival order, and keeps growing for the whole test.
	LoopbackHttpServer server;
	// Initialised at construction, before SetUp replaces the limits, so TearDown restores whatever
	// the process had rather than the fixture's tighter values.
	net::HttpLimits saved = net::HttpRequest::defaultLimits();

	void SetUp() override
	{
		// A 2 s connect limit and a 1 s low-speed limit make held or silent answers fail within
		// seconds; tests that must keep a held answer alive raise lowSpeedSeconds again after
		// SetUp.
		net::HttpLimits limits;
		limits.connectTimeoutMs = 2000;
		limits.lowSpeedSeconds = 1;
		net::HttpRequest::setDefaultLimits(limits);
		// The callback appends "url=body" in the order it is called, so responses() shows both
		// which answers were delivered and their order.
		run("responses = {}\n"
			"function nativecallback_urlResponse(url, body) responses[#responses + 1] = url .. '=' .. body end\n"
			"function update() end\n");
	}

	void TearDown() override
	{
		// The host is destroyed while the test's limits are still in force, and only then are the
		// saved limits put back.
		destroyHost();
		net::HttpRequest::setDefaultLimits(saved);
	}

	// The URL goes inside a single-quoted Lua string, so it must contain no quote; an empty URL
	// becomes native_startURLThread('').
	void start(std::string const& url) { run("native_startURLThread('" + url + "')"); }

	/** The strings of the host-table list name. */
	std::vector<std::string> strings(char const* name)
	{
		// Copies entries 1 through size() in order; an empty table gives an empty vector.
		std::vector<std::string> list;
		lua::LuaTable table = host().getTable(name);
		for (int i = 1; i <= table.size(); ++i)
			list.push_back(table.getString(i));
		return list;
	}

	std::vector<std::string> responses() { return strings("responses"); }

	/**
	 * Waits until the advertisement jobs queued so far are done and their
	 * result reached the frame: queues one more for "/ad-after" (answered
	 * "{}" by the test's responder, which shows nothing) behind them.
	 */
	void finishAdJobs()
	{
		// Counts marker requests already seen, because the helper can run several times in one
		// test and the server's request list is never cleared.
		auto const afters = [&] {
			size_t n = 0;
			for (auto const& r : server.requests())
				n += r.path == "/ad-after";
			return n;
		};
		size_t const before = afters();
		run("checkMainMenuAd('" + server.url("/ad-after") + "')");
		// A new /ad-after request shows the job queue has reached the marker, so the earlier jobs
		// are finished; the update that follows hands their results to the scripts.
		ASSERT_TRUE(framesUntil([&] { return afters() > before; }));
		host().update(0.f);
	}

	/** Runs frames until done() holds; false after ten seconds. */
	template <class F>
	bool framesUntil(F done)
	{
		// Wall-clock deadline; each pass runs one frame with zero elapsed time, so only finished
		// downloads move things on, not game time.
		auto const end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
		while (!done())
		{
			if (std::chrono::steady_clock::now() > end)
				return false;
			host().update(0.f);
			// Lets the download and server threads run between frames instead of the loop spinning
			// on the host alone.
			std::this_thread::yield();
		}
		return true;
	}

	/** Runs frames until n responses arrived. */
	bool responsesArrive(size_t n)
	{
		// Uses >= so the wait also ends when more answers than expected landed in the same frame.
		return framesUntil([&] { return responses().size() >= n; });
	}
};

std::string png(int width, int height)
{
	// Every channel byte is 0x80; png(6, 4) writes 6 * 4 * 4 = 96 bytes of pixels before encoding.
	std::vector<unsigned char> pixels(static_cast<size_t>(width * height * 4), 0x80);
	io::ByteArrayOutputStream out;
	img::ImageWriter::write(out, io::FILEFORMAT_PNG, pixels.data(), width, height, gr::SurfaceFormat::SURFACE_A8R8G8B8);
	// The encoded file is returned as a byte string, ready to be served as a response body.
	return std::string(out.data().begin(), out.data().end());
}

// Two requests in one frame return at once; the second download waits for
// the first, and both answers are delivered.
TEST_F(BackgroundDownloads, TwoCallsInAFrameReturnAtOnceAndBothArrive)
{
	// Only /first is held back, so the second download cannot finish before the first is released.
	server.setResponder([](LoopbackHttpServer::Request const& request) {
		if (request.path == "/first")
			return LoopbackHttpServer::held(LoopbackHttpServer::respond(200, "one"));
		return LoopbackHttpServer::respond(200, "two");
	});
	std::string first = server.url("/first");
	std::string second = server.url("/second");
	start(first);
	start(second);
	// The third start names a URL that is already waiting, so it must add no request and no
	// delivery.
	start(second); // already waiting: not queued again
	// One request at the server shows the second download is waiting behind the held first instead
	// of running beside it.
	ASSERT_TRUE(server.waitForRequests(1));
	host().update(0.f);
	// A frame while /first is held delivers nothing; the starts returned at once even though no
	// answer exists yet.
	EXPECT_EQ(std::vector<std::string>{}, responses());
	server.release();
	ASSERT_TRUE(responsesArrive(2));
	// An extra frame after both arrive lets any third delivery from the duplicate start show up
	// before the list is compared.
	host().update(0.f);
	EXPECT_EQ((std::vector<std::string>{first + "=one", second + "=two"}), responses());
	auto const asked = server.requests();
	// Exactly two requests, in start order, prove the duplicate was dropped and the downloads ran
	// one after the other.
	ASSERT_EQ(2u, asked.size());
	EXPECT_EQ("/first", asked[0].path);
	EXPECT_EQ("/second", asked[1].path);
}

// A URL asked for again while its first download runs: the server answers
// the first request only once the second could have been answered (had it
// been sent beside the first), and the answer to the later request is the
// one the scripts are left with.
TEST_F(BackgroundDownloads, TheLaterOfTwoAnswersForAURLIsTheOneDelivered)
{
	// The held first answer is not cut by the fixture's one-second stall.
	net::HttpLimits patient = net::HttpRequest::defaultLimits();
	// Sixty seconds keeps the first request alive while the test waits up to 3 s for a possible
	// second one.
	patient.lowSpeedSeconds = 60;
	net::HttpRequest::setDefaultLimits(patient);
	std::mutex mutex;
	int arrived = 0;
	server.setResponder([&](LoopbackHttpServer::Request const&) {
		// The counter is guarded because the responder runs on the server's side, away from the
		// test thread.
		std::lock_guard<std::mutex> lock(mutex);
		// Whichever request arrives first is held with "older"; every later one is answered
		// "newer" at once.
		if (++arrived == 1)
			return LoopbackHttpServer::held(LoopbackHttpServer::respond(200, "older"));
		return LoopbackHttpServer::respond(200, "newer");
	});
	std::string const url = server.url("/scores");
	start(url);
	ASSERT_TRUE(server.waitForRequests(1));
	start(url);
	// A second request sent beside the first reaches the server within the
	// fixture's connect time-out (2 s); one worker sends it only after the
	// first is answered.
	bool const overtaken = server.waitForRequests(2, std::chrono::milliseconds(3000));
	server.release();
	ASSERT_TRUE(server.waitForRequests(2));
	// For example, when overtaken, "newer" was delivered first and "older" last, so the wait below
	// looks for url=older; otherwise it looks for url=newer.
	std::string const sentLast = url + (overtaken ? "=older" : "=newer");
	ASSERT_TRUE(framesUntil([&] {
		auto const r = responses();
		return !r.empty() && r.back() == sentLast;
	}));
	host().update(0.f);
	// The final check wants "newer" last in either case, and the failure message says when the
	// second request overtook the first.
	EXPECT_EQ(url + "=newer", responses().back()) << (overtaken ? "the second request overtook the first" : "");
}

TEST_F(BackgroundDownloads, FailuresDeliverNothing)
{
	std::string refused;
	{
		// A server built and destroyed inside this block leaves a URL whose port no longer
		// listens, so connecting to it is refused.
		LoopbackHttpServer closed;
		refused = closed.url("/");
	}
	server.setResponder([](LoopbackHttpServer::Request const& request) {
		if (request.path == "/error")
			return LoopbackHttpServer::respond(500, "oops");
		if (request.path == "/missing")
			return LoopbackHttpServer::respond(404, "gone");
		return LoopbackHttpServer::respond(200, "fine");
	});
	// Two HTTP errors, a refused port, a file URL, an empty string and an unknown scheme each
	// start a download that must deliver nothing.
	for (std::string const& url : {server.url("/error"), server.url("/missing"), refused, std::string("file:///etc/hostname"),
			 std::string(""), std::string("gopher://127.0.0.1/")})
		start(url);
	// Started last, /good acts as the marker: the failing downloads ahead of it have ended by the
	// time it arrives.
	start(server.url("/good"));
	ASSERT_TRUE(responsesArrive(1));
	host().update(0.f);
	// After one more frame, only the good answer is in the list.
	EXPECT_EQ(std::vector<std::string>{server.url("/good") + "=fine"}, responses());
}

TEST_F(BackgroundDownloads, AdvertisementBecomesASprite)
{
	std::string const image = png(6, 4);
	server.setResponder([&](LoopbackHttpServer::Request const& request) {
		if (request.path == "/ad.png")
			return LoopbackHttpServer::respond(200, image, {{"Content-Type", "image/png"}});
		// The description names the image URL, the shop link and the image type that the
		// advertisement job reads.
		return LoopbackHttpServer::respond(200, "{\"timestamp\": \"2026-12-10\", \"media\": {\"itemCount\": 1, \"item0\": {"
			"\"image\": \"" + server.url("/ad.png") + "\", \"link\": \"" + server.url("/shop") + "\", \"type\": \"image/png\"}}}");
	});
	run("checkMainMenuAd('" + server.url("/ad.json") + "')");
	// Waits until the global is any boolean at all; the next line then checks that it is true.
	ASSERT_TRUE(framesUntil([&] { return host().isBoolean("mainMenuAdReadyToBeShown"); }));
	EXPECT_TRUE(host().getBoolean("mainMenuAdReadyToBeShown"));
	EXPECT_EQ(server.url("/shop"), host().getString("mainMenuAdUrl"));
	EXPECT_EQ("2026-12-10", host().getString("mainMenuAdTimeStamp"));
	game::SpriteSheet* sheet = resources->getSpriteSheet("MAIN_MENU_AD_SHEET");
	ASSERT_NE(nullptr, sheet);
	game::Sprite* sprite = sheet->getSprite("MAIN_MENU_AD_IMAGE");
	ASSERT_NE(nullptr, sprite);
	EXPECT_EQ(6, sprite->getWidth());
	EXPECT_EQ(4, sprite->getHeight());
	// The pivot is the image's centre: 6 / 2 = 3 and 4 / 2 = 2.
	EXPECT_EQ(3, sprite->getPivotX());
	EXPECT_EQ(2, sprite->getPivotY());
	EXPECT_EQ(sprite, resources->getSprite("MAIN_MENU_AD_IMAGE"));
	// A single texture blit shows the downloaded pixels were uploaded once.
	EXPECT_EQ(1, context->count("Texture.blt"));
}

TEST_F(BackgroundDownloads, AdvertisementsThatAreNotShown)
{
	struct Case
	{
		char const* name;
		std::string json;
		std::string image;
	};
	// A shared item fragment with an image and a link; each case adds to it or leaves parts out.
	std::string const ad = "\"image\": \"" + server.url("/ad.img") + "\", \"link\": \"" + server.url("/shop") + "\"";
	std::string const good = png(4, 4);
	Case const cases[] = {
		{"no items", "{\"timestamp\": \"t\", \"media\": {\"itemCount\": 0}}", good},
		{"no timestamp", "{\"media\": {\"itemCount\": 1, \"item0\": {" + ad + "}}}", good},
		{"no link", "{\"timestamp\": \"t\", \"media\": {\"itemCount\": 1, \"item0\": {\"image\": \"x\"}}}", good},
		{"not JSON", "{\"timestamp\": ", good},
		{"jpeg read as PNG", "{\"timestamp\": \"t\", \"media\": {\"itemCount\": 1, \"item0\": {" + ad + ", \"type\": \"image/jpeg\"}}}",
			"\xFF\xD8\xFF\xE0 not a png"},
		{"damaged PNG", "{\"timestamp\": \"t\", \"media\": {\"itemCount\": 1, \"item0\": {" + ad + "}}}", good.substr(0, good.size() / 2)},
	};
	for (Case const& c : cases)
	{
		SCOPED_TRACE(c.name);
		// The host lives across all cases, so the globals and the response list are reset for each
		// one.
		run("mainMenuAdUrl = nil; mainMenuAdReadyToBeShown = nil; responses = {}");
		// The responder captures c by reference and is replaced each pass; any other path,
		// including the /ad-after marker, gets "{}".
		server.setResponder([&](LoopbackHttpServer::Request const& request) {
			if (request.path == "/ad.img")
				return LoopbackHttpServer::respond(200, c.image);
			return LoopbackHttpServer::respond(200, request.path == "/ad.json" ? c.json : "{}");
		});
		run("checkMainMenuAd('" + server.url("/ad.json") + "')");
		finishAdJobs();
		EXPECT_FALSE(host().isBoolean("mainMenuAdReadyToBeShown"));
		// The link and time stamp come only with a shown advertisement.
		EXPECT_FALSE(host().isString("mainMenuAdUrl"));
	}
	// No case, in any order, may have created the advertisement sheet.
	EXPECT_EQ(nullptr, resources->getSpriteSheet("MAIN_MENU_AD_SHEET"));
}

TEST_F(BackgroundDownloads, DamagedAdvertisementDescriptions)
{
	std::string const image = png(2, 2);
	std::string const json = "{\"timestamp\": \"t\", \"media\": {\"itemCount\": 1, \"item0\": {\"image\": \"" +
		server.url("/i") + "\", \"link\": \"l\", \"type\": \"image/png\"}}}";
	// Guards served, which the test thread rewrites for each copy while the server reads it.
	std::mutex mutex;
	std::string served;
	server.setResponder([&](LoopbackHttpServer::Request const& request) {
		std::lock_guard<std::mutex> lock(mutex);
		return LoopbackHttpServer::respond(200, request.path == "/i" ? image : request.path == "/ad" ? served : "{}");
	});
	size_t count = 0;
	int shown = 0;
	// Each damaged copy of the valid description is served in turn under /ad and run through a
	// full advertisement job.
	forEachDamagedCopy(std::vector<unsigned char>(json.begin(), json.end()), 60, 120u, [&](std::vector<unsigned char> const& copy) {
		{
			std::lock_guard<std::mutex> lock(mutex);
			served.assign(copy.begin(), copy.end());
		}
		run("mainMenuAdReadyToBeShown = nil");
		run("checkMainMenuAd('" + server.url("/ad") + "')");
		finishAdJobs();
		++count;
		// isBoolean gives a bool, which counts 1 toward shown when the copy still produced an
		// advertisement.
		shown += host().isBoolean("mainMenuAdReadyToBeShown");
	});
	EXPECT_GT(shown, 0);
	// At least one copy must still be shown and at least one refused.
	EXPECT_LT(shown, static_cast<int>(count));
}

TEST_F(BackgroundDownloads, HostDestroyedDuringAStallReturnsPromptly)
{
	net::HttpLimits patient = net::HttpRequest::defaultLimits();
	patient.lowSpeedSeconds = 60;
	net::HttpRequest::setDefaultLimits(patient);
	// With no responder, every request gets the default answer, which never replies.
	server.setDefault(LoopbackHttpServer::never());
	start(server.url("/stall"));
	start(server.url("/stall2"));
	start(server.url("/queued"));
	run("checkInstalledAppsOnline('" + server.url("/stall-list") + "')");
	// URL downloads run one at a time, so the two requests expected are the first URL and the game
	// list; /stall2 and /queued wait.
	ASSERT_TRUE(server.waitForRequests(2));
	auto const before = std::chrono::steady_clock::now();
	destroyHost();
	// Destroying must not wait out the 60 s low-speed limit of the stalled requests: five seconds
	// at most.
	EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
	// The downloads still queued at destruction are never sent.
	EXPECT_EQ(2u, server.requests().size());
}

// A game list that stalls holds no URL or advertisement download; a URL
// that stalls holds the downloads behind it only until its limits end it.
TEST_F(BackgroundDownloads, OneStalledDownloadHoldsNoOtherPastItsLimits)
{
	net::HttpLimits patient = net::HttpRequest::defaultLimits();
	patient.lowSpeedSeconds = 60;
	net::HttpRequest::setDefaultLimits(patient);
	server.setResponder([](LoopbackHttpServer::Request const& request) {
		// rfind(prefix, 0) == 0 matches paths that begin with "/stall", so /stall-list and
		// /stall-url both get no reply.
		if (request.path.rfind("/stall", 0) == 0)
			return LoopbackHttpServer::never();
		return LoopbackHttpServer::respond(200, "fine");
	});
	run("checkInstalledAppsOnline('" + server.url("/stall-list") + "')");
	ASSERT_TRUE(server.waitForRequests(1));
	start(server.url("/next"));
	ASSERT_TRUE(responsesArrive(1));
	// The game list is still stalled, yet /next was downloaded and delivered.
	EXPECT_EQ(std::vector<std::string>{server.url("/next") + "=fine"}, responses());

	patient.lowSpeedSeconds = 1;
	// Back to a one-second low-speed limit so the stalled URL below fails quickly and frees the
	// queue.
	net::HttpRequest::setDefaultLimits(patient);
	test::captureStdout();
	start(server.url("/stall-url"));
	start(server.url("/after"));
	// The second delivery can only be /after, which was queued behind /stall-url, so the stall
	// must have ended.
	ASSERT_TRUE(responsesArrive(2));
	std::string const out = test::capturedStdout();
	EXPECT_EQ(server.url("/after") + "=fine", responses()[1]);
	// The failed download is reported on standard output with its URL.
	EXPECT_NE(std::string::npos, out.find("Download of [" + server.url("/stall-url") + "] failed: ")) << out;
}

// Each failure of a hostile server ends within the limits, is told on the
// output and delivers nothing.
TEST_F(BackgroundDownloads, HostileAnswersEndInTimeAndReplaceNothing)
{
	net::HttpLimits limits = net::HttpRequest::defaultLimits();
	limits.totalTimeoutMs = 2000;
	// Limits that every answer below must hit: 2 s in all and 1000 bytes of body.
	limits.maxBodyBytes = 1000;
	net::HttpRequest::setDefaultLimits(limits);
	std::string const url = server.url("/data");

	using namespace std::chrono_literals;
	std::string const head = "HTTP/1.1 200 OK\r\nContent-Length: 900\r\n\r\n";
	LoopbackHttpServer::Answer const answers[] = {
		LoopbackHttpServer::never(),
		LoopbackHttpServer::stream(head, "x", 1000ms),
		LoopbackHttpServer::stream(head, std::string(100, 'x'), 300ms),
		LoopbackHttpServer::stream("HTTP/1.1 200 OK\r\n\r\n", std::string(4096, 'x'), 0ms),
		LoopbackHttpServer::raw("HTTP/1.1 200 OK\r\nContent-Length: 10000000000\r\n\r\n"),
		LoopbackHttpServer::respond(500, "broken"),
		LoopbackHttpServer::raw("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nhalf"),
	};
	// Each hostile answer is followed by a download the server holds: it is
	// sent only once the hostile one has ended.
	for (LoopbackHttpServer::Answer const& answer : answers)
	{
		size_t const asked = server.requests().size();
		size_t const delivered = responses().size();
		test::captureStdout();
		auto const begin = std::chrono::steady_clock::now();
		// The good follow-up answer is held until release below, so it cannot be delivered during
		// the checks.
		server.hold();
		server.enqueue(answer);
		start(url);
		ASSERT_TRUE(server.waitForRequests(asked + 1));
		server.enqueue(LoopbackHttpServer::held(LoopbackHttpServer::respond(200, "good")));
		start(url);
		// URL downloads run one at a time, so the second request reaching the server signals that
		// the hostile download has ended.
		bool const ended = server.waitForRequests(asked + 2, std::chrono::seconds(5));
		// 3.5 s leaves a margin above the 2 s total limit for each hostile answer to end.
		EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(3500));
		host().update(0.f);
		EXPECT_EQ(delivered, responses().size()) << "a failed download delivers nothing";
		std::string const out = test::capturedStdout();
		EXPECT_NE(std::string::npos, out.find("Download of [" + url + "] failed: ")) << out;
		server.release();
		ASSERT_TRUE(ended);
		// Releasing the held answer delivers "good", so the next pass starts from one more
		// delivery.
		ASSERT_TRUE(responsesArrive(delivered + 1));
	}
}

// A newer advertisement whose image fails leaves the shown one whole: its
// image, its link and its time.
TEST_F(BackgroundDownloads, AdvertisementStaysWholeUntilANewOneIsComplete)
{
	std::string const image = png(6, 4);
	// Builds a one-item description from a time stamp, an image path on the server and a link.
	auto const description = [&](char const* time, char const* imagePath, char const* link) {
		return "{\"timestamp\": \"" + std::string(time) + "\", \"media\": {\"itemCount\": 1, \"item0\": {\"image\": \"" +
			server.url(imagePath) + "\", \"link\": \"" + link + "\", \"type\": \"image/png\"}}}";
	};
	server.setResponder([&](LoopbackHttpServer::Request const& request) {
		if (request.path == "/old.png")
			return LoopbackHttpServer::respond(200, image);
		if (request.path == "/damaged.png")
			return LoopbackHttpServer::respond(200, image.substr(0, image.size() / 2));
		if (request.path == "/missing.png")
			return LoopbackHttpServer::respond(404, "gone");
		if (request.path == "/old.json")
			return LoopbackHttpServer::respond(200, description("t1", "/old.png", "old-link"));
		if (request.path == "/damaged.json")
			return LoopbackHttpServer::respond(200, description("t2", "/damaged.png", "new-link"));
		if (request.path == "/missing.json")
			return LoopbackHttpServer::respond(200, description("t3", "/missing.png", "new-link"));
		return LoopbackHttpServer::respond(200, "{}");
	});
	run("checkMainMenuAd('" + server.url("/old.json") + "')");
	// Shows the first advertisement, complete with image, link and time, before trying the broken
	// ones.
	finishAdJobs();
	game::SpriteSheet* const shown = resources->getSpriteSheet("MAIN_MENU_AD_SHEET");
	ASSERT_NE(nullptr, shown);
	// The first description points to a truncated PNG, the second to a 404 image; neither may
	// replace anything.
	for (char const* path : {"/damaged.json", "/missing.json"})
	{
		SCOPED_TRACE(path);
		run("checkMainMenuAd('" + server.url(path) + "')");
		finishAdJobs();
		EXPECT_EQ("old-link", host().getString("mainMenuAdUrl"));
		EXPECT_EQ("t1", host().getString("mainMenuAdTimeStamp"));
		// The same sheet object stays in place, so the shown image was never swapped or removed.
		EXPECT_EQ(shown, resources->getSpriteSheet("MAIN_MENU_AD_SHEET"));
	}
}

/** The downloads fixture with an xdg-mime stand-in first on PATH that knows the schemes "gamea" and "gamec". */
class BackgroundDownloadsGameLists : public BackgroundDownloads
{
protected:
	// Folder for the xdg-mime script; it is put first on PATH during SetUp.
	test::TempFolder bin;
	// Captured at construction so TearDown can put PATH back exactly.
	std::string m_path = getenv("PATH");

	void SetUp() override
	{
		BackgroundDownloads::SetUp();
		// The script prints a desktop file only when its third argument is the handler query for
		// gamea or gamec, and always exits 0.
		bin.write("xdg-mime", "#!/bin/sh\ncase \"$3\" in x-scheme-handler/gamea|x-scheme-handler/gamec) echo game.desktop;; esac\nexit 0\n");
		// The script must be executable to be found and run through PATH.
		chmod((bin / "xdg-mime").c_str(), 0755);
		setenv("PATH", (bin.path() + ":" + m_path).c_str(), 1);
		// Both callbacks append the list with an "online:" or "offline:" prefix, so installed()
		// shows which path delivered it, in order.
		run("installed = {}\n"
			"function setInstalledApps(list) installed[#installed + 1] = 'online:' .. list end\n"
			"function setInstalledAppsOffline(list) installed[#installed + 1] = 'offline:' .. list end\n");
	}

	void TearDown() override
	{
		BackgroundDownloads::TearDown();
		// The base TearDown destroys the host first; PATH is restored afterwards.
		setenv("PATH", m_path.c_str(), 1);
	}

	std::vector<std::string> installed() { return strings("installed"); }
};

// gameb has no handler in the xdg-mime script, so the installed names are "Alpha, Gamma".
std::string const THREE_GAMES = "{\"ttl\": 60, \"gameCount\": 3, \"game_0\": {\"name\": \"Alpha\", \"scheme\": \"gamea\"}, "
	"\"game_1\": {\"name\": \"Beta\", \"scheme\": \"gameb\"}, \"game_2\": {\"name\": \"Gamma\", \"scheme\": \"gamec\"}}";

TEST_F(BackgroundDownloadsGameLists, InstalledNamesOrMalformed)
{
	struct Case
	{
		std::string json;
		char const* result; ///< null: "Malformed response"
	};
	// A count of zero, a negative count or no count gives an empty list; a missing scheme, a
	// non-string name, a non-table entry, a huge count or broken JSON is refused.
	Case const cases[] = {
		{THREE_GAMES, "Alpha, Gamma"},
		{"{\"gameCount\": 0}", ""},
		{"{\"gameCount\": -5, \"game_0\": {\"name\": \"Alpha\", \"scheme\": \"gamea\"}}", ""},
		{"{}", ""},
		{"{\"gameCount\": 1, \"game_0\": {\"name\": \"Alpha\"}}", nullptr},
		{"{\"gameCount\": 1, \"game_0\": {\"name\": 5, \"scheme\": \"gamea\"}}", nullptr},
		{"{\"gameCount\": 1, \"game_0\": \"Alpha\"}", nullptr},
		{"{\"gameCount\": 2147483647, \"game_0\": {\"name\": \"Alpha\", \"scheme\": \"gamea\"}}", nullptr},
		{"{\"gameCount\": 1,", nullptr},
		{"", nullptr},
	};
	for (Case const& c : cases)
	{
		SCOPED_TRACE(c.json);
		// message returns the text of a thrown lang::Exception, or "no exception" when none is
		// thrown, so one comparison covers both outcomes.
		std::string text = message<lang::Exception>([&] { EXPECT_EQ(c.result ? c.result : "", host().downloads().determineInstalledApps(c.json)); });
		EXPECT_EQ(c.result ? "no exception" : "Malformed response", text);
	}

	int results = 0;
	// Every damaged copy must either give a result or throw exactly "Malformed response", and at
	// least one must give a result.
	forEachDamagedCopy(std::vector<unsigned char>(THREE_GAMES.begin(), THREE_GAMES.end()), 200, 7u, [&](std::vector<unsigned char> const& copy) {
		try
		{
			host().downloads().determineInstalledApps(std::string(copy.begin(), copy.end()));
			++results;
		}
		catch (lang::Exception const& e)
		{
			EXPECT_EQ("Malformed response", e.getMessage().format());
		}
	});
	EXPECT_GT(results, 0);
}

TEST_F(BackgroundDownloadsGameLists, OnlineListReachesTheFrameOfflineAtOnce)
{
	server.setResponder([](LoopbackHttpServer::Request const& request) {
		return LoopbackHttpServer::respond(200, request.path == "/games" ? THREE_GAMES : "{\"gameCount\": 1, \"game_0\": {}}");
	});
	run("checkInstalledAppsOffline('{\"gameCount\": 1, \"game_0\": {\"name\": \"Gamma\", \"scheme\": \"gamec\"}}')");
	// The offline check runs inside the script call: its list is recorded before any frame.
	EXPECT_EQ(std::vector<std::string>{"offline:Gamma"}, installed());
	// Broken JSON raises straight into the script as "Malformed response".
	EXPECT_EQ("Malformed response", error("checkInstalledAppsOffline('[')"));

	run("checkInstalledAppsOnline('" + server.url("/bad") + "')");
	run("checkInstalledAppsOnline('" + server.url("/games") + "')");
	// The /bad list has an entry without name or scheme and records nothing, so the second entry
	// can only come from /games.
	ASSERT_TRUE(framesUntil([&] { return installed().size() == 2; }));
	EXPECT_EQ("online:Alpha, Gamma", installed()[1]);
	// Both lists were fetched, once each.
	EXPECT_EQ(2u, server.requests().size());
}

} // namespace
