#include "WebPageFixture.h"
#include <pf/PageLimits.h>
#include <pf/WebViewImpl.h>
#include <pf/linux/webkit/PageLoad.h>
#include <support/BusyCores.h>
#include <support/OutputCapture.h>

using namespace webpage;

namespace
{

/** How many times text is in out. */
size_t count(std::string const& out, std::string const& text)
{
	size_t n = 0;
	for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1))
		++n;
	return n;
}

/** Turns the page loop until done or ms have passed. */
bool turnFor(long ms, std::function<bool()> const& done)
{
	int64_t const end = lang::System::currentTimeMillis() + ms;
	while (!done() && lang::System::currentTimeMillis() < end)
	{
		pf::runMainThreadQueue();
		pf::turnPageLoop();
	}
	return done();
}

} // namespace

// On a busy machine the web process of a fresh view is slow to start: its
// first page, local or from the loopback, still lands, and no process is
// ended for being slow. Each load is told within the engine's bounds: the
// load's own, then the scripts its end runs in the page (the bridge's, then
// the title), each within the bound of a script; on a quiet machine in a
// second or so. Both loads fit the CTest bound of the attack tables (300 s,
// tests/webpage/CMakeLists.txt).
TEST_F(WebViewAttack, FirstPageLandsOnABusyMachine)
{
	pf::PageLimits const limits = pf::pageLimits();
	long const told = limits.loadMs + long(pf::WebViewImpl::bridgeScripts("").size() + 1) * limits.evaluateMs + 5000;
	files.write("root/first.html", "<title>first</title>");
	gamePages["/first"] = html("<title>first</title>");
	test::BusyCores busy;
	for (std::string const& load : {std::string("loadLocalPage('first.html')"), "loadPage('" + game.url("/first") + "')"})
	{
		SCOPED_TRACE(load);
		test::captureStdout();
		int64_t const start = lang::System::currentTimeMillis();
		run("fresh = '' w = WebView.new(0, 0, 320, 200) w:setOnPageLoadedCallback(function(view, ok, title) fresh = fresh .. tostring(ok) .. ' ' .. title .. ';' end)"
			" w:" + load);
		bool const landed = turnFor(told, [&] { return global("fresh") != ""; });
		std::string const out = test::capturedStdout();
		std::printf("load: the first page of a fresh view on a busy machine, %s: %s in %.1f s\n", load.c_str(), global("fresh").c_str(),
			(lang::System::currentTimeMillis() - start) / 1000.0);
		EXPECT_TRUE(landed);
		EXPECT_EQ("true first;", global("fresh"));
		EXPECT_EQ(std::string::npos, out.find("stopped answering")) << out;
		run("w = nil collectgarbage()");
	}
}

// A busy page is still ended on a busy machine, before the bound of the
// game's load that waits on it (it is looked at from startMs, over
// busyWindowMs: some 5 s on a quiet machine, later when the watch's own
// turns wait for a core), and the game's next load lands: a busy loop in a
// foreign page, in its leaving handler, in a frame, and under a script the
// game runs.
TEST_F(WebViewAttack, BusyPagesEndOnABusyMachine)
{
	std::string const G = game.url("");
	std::string const E = evil.url("");
	gamePages["/home"] = html("<title>home</title>" + REPORT + "<script>report('home');</script>");
	std::string const loop = "window.addEventListener('load', function() { setTimeout(function() { while (true) {} }, 100); });";
	gamePages["/to-busy"] = html("<title>game</title><script>location.href = '" + E + "/busy';</script>");
	evilPages["/busy"] = html("<title>foreign</title><script>" + loop + "</script>");
	gamePages["/to-busy-leaving"] = html("<title>game</title><script>location.href = '" + E + "/busy-leaving';</script>");
	evilPages["/busy-leaving"] = html("<title>foreign</title><script>window.addEventListener('beforeunload', function() { while (true) {} });</script>");
	// The frame spins once the game's page told it, after its own load
	// ended (and was told): a frame that spun at a time of its own could
	// stop the page's load on a busy machine.
	gamePages["/busy-frame"] = html("<title>foreign</title><iframe src=\"" + E + "/busy-in-frame\"></iframe>"
		"<script>window.addEventListener('load', function() { frames[0].postMessage('spin', '*'); });</script>");
	evilPages["/busy-in-frame"] = html("<script>window.addEventListener('message', function() { setTimeout(function() { while (true) {} }, 100); });</script>");
	struct Case
	{
		char const* what;
		char const* before;
		/** A script the game runs in the busy page first ("" none). */
		char const* script;
	} const cases[] = {
		{"a foreign page in a busy loop", "/to-busy", ""},
		{"a foreign page in a busy loop when left", "/to-busy-leaving", ""},
		{"a frame of another origin in a busy loop", "/busy-frame", ""},
		{"a foreign page in a busy loop, asked a script", "/to-busy", "1 + 1"},
	};
	pf::PageLimits const limits = pf::pageLimits();
	test::BusyCores busy;
	for (Case const& c : cases)
	{
		SCOPED_TRACE(c.what);
		run(std::string("loads = '' calls = '' v:loadPage('") + G + c.before + "')");
		ASSERT_TRUE(turnFor(limits.loadMs, [&] { return global("loads").find("true foreign;") != std::string::npos; })) << global("loads");
		int64_t const settle = lang::System::currentTimeMillis() + 300;
		turnFor(1000, [&] { return lang::System::currentTimeMillis() > settle; });
		test::captureStdout();
		int64_t const start = lang::System::currentTimeMillis();
		if (*c.script)
		{
			run(std::string("got = v:executeJavaScript('") + c.script + "')");
			EXPECT_EQ("", global("got"));
			EXPECT_LT(lang::System::currentTimeMillis() - start, limits.evaluateMs + 1000);
		}
		run("loads = '' calls = '' v:loadPage('" + G + "/home')");
		// Looked for well past the bound, so that an end that comes late
		// fails the bound's check on its own and one that never comes fails
		// told.
		std::string out;
		int64_t const bound = (*c.script ? limits.evaluateMs : 0) + limits.loadMs;
		bool const told = turnFor(bound + 5000, [&] {
			out += test::capturedStdout();
			test::captureStdout();
			return out.find("stopped answering") != std::string::npos;
		});
		int64_t const endedIn = lang::System::currentTimeMillis() - start;
		bool const landed = turnFor(limits.loadMs, [&] { return global("calls") == "home;"; });
		out += test::capturedStdout();
		std::printf("load: %s on a busy machine: ended in %.1f s, %s | %s\n", c.what, endedIn / 1000.0, global("loads").c_str(), global("calls").c_str());
		EXPECT_TRUE(told) << out;
		EXPECT_LT(endedIn, bound) << out;
		EXPECT_TRUE(landed) << global("loads") << out;
		EXPECT_EQ("true home;", global("loads"));
		EXPECT_NE(std::string::npos, out.find("it kept its web process busy")) << out;
	}
}

// A page that sends itself to a new address every few milliseconds makes
// its lines once per load of the game's, not once per navigation: each
// line of its first 16 addresses, then a count. Its navigations are waited
// for (more than 20), up to the load's bound: a busy machine makes fewer
// of them in a given time.
TEST_F(WebViewAttack, SelfNavigatingPageIsCounted)
{
	std::string const E = evil.url("");
	gamePages["/to-restless"] = html("<title>game</title><script>location.href = '" + E + "/restless';</script>");
	evilPages["/restless"] = html("<title>foreign</title><script>setTimeout(function() { location.href = '/restless?' + Math.random(); }, 5);</script>");
	gamePages["/home"] = html("<title>home</title>");
	test::captureStdout();
	run("loads = '' v:loadPage('" + game.url("/to-restless") + "')");
	turnFor(pf::pageLimits().loadMs, [&] { return count(global("loads"), "true foreign;") > 20; });
	size_t const navigations = count(global("loads"), "true foreign;");
	run("loads = '' v:loadPage('" + game.url("/home") + "')");
	EXPECT_TRUE(turnFor(pf::pageLimits().loadMs, [&] { return global("loads").find("true home;") != std::string::npos; })) << global("loads");
	std::string const out = test::capturedStdout();
	std::printf("load: a page that navigates itself %zu times: %zu lines\n", navigations, count(out, "\n"));
	EXPECT_GT(navigations, 20u) << "the page navigated itself";
	EXPECT_LE(count(out, "is not a page the game sent the view to"), 16u) << out;
	EXPECT_NE(std::string::npos, out.find("other lines of that page were not logged")) << out;
	EXPECT_LE(count(out, "\n"), 24u) << out;
}

// The load's table, event by event: what each sequence leaves, what it
// tells, and that an event of another load (the leaving page's, an earlier
// send's, the bound of an earlier load) moves nothing.
TEST(PageLoad, EachEventMovesByTheTable)
{
	using L = pf::PageLoad;
	struct Case
	{
		char const* events;
		L::State ends;
		/** The events that told the listener (loaded or failed), one letter each. */
		char const* told;
	} const cases[] = {
		// a ask, d decide, s start, r refuse, c commit, f finish, x fail, b bound of the load asked last, B bound of the one before,
		// e end for a busy page, q end quietly, p the process ended (S sent again, T told, N nothing), R the refusal's failure
		// posted at the refusal, z the page engine stopped, C the certificate of the view's load refused.
		{"adscf", L::LOADED, "f"},
		{"asx", L::SENT, ""},
		{"adxscxf", L::FAILED, "x"},
		{"adsep", L::SENT, "S"},
		{"adsepdsep", L::FAILED, "ST"},
		{"adscfp", L::FAILED, "fT"},
		{"adsxp", L::FAILED, "xN"},
		{"aabB", L::FAILED, "b"},
		{"aBdscf", L::LOADED, "f"},
		{"adsbqp", L::FAILED, "bN"},
		{"adscfsf", L::LOADED, "ff"},
		{"adscsf", L::LOADED, "f"},
		{"adrx", L::FAILED, "x"},
		{"adsrsx", L::FAILED, "x"},
		{"adscep", L::SENT, "S"},
		{"adscfep", L::FAILED, "fT"},
		{"asc", L::SENT, ""},
		// The bound of a load sent again is the load's: it still fails there.
		{"adsepb", L::FAILED, "Sb"},
		{"adsepdsb", L::FAILED, "Sb"},
		{"adsepdscb", L::FAILED, "Sb"},
		// A failure is told once, whoever reports it, and never after the load was told as loaded.
		{"adsxx", L::FAILED, "x"},
		{"adsxbxp", L::FAILED, "xN"},
		{"adrRx", L::FAILED, "R"},
		{"adrxR", L::FAILED, "x"},
		{"adrcR", L::COMMITTED, ""},
		{"adscfx", L::LOADED, "f"},
		{"adscfb", L::LOADED, "f"},
		{"adsCx", L::FAILED, "x"},
		{"adsCxb", L::FAILED, "x"},
		// A refused load is not sent again: when its process ends before the
		// refusal's turn, the end tells its failure, once.
		{"adrep", L::FAILED, "T"},
		{"adreRp", L::FAILED, "T"},
		{"adrepR", L::FAILED, "T"},
		{"adsrep", L::FAILED, "T"},
		// A process being ended whose end never comes: the load still fails at its bound, once; one told already stays told.
		{"adseb", L::FAILED, "b"},
		{"adsebp", L::FAILED, "bN"},
		{"aseb", L::FAILED, "b"},
		{"adscfeb", L::ENDING, "f"},
		{"adsxeb", L::ENDING, "x"},
		// The engine stopped: the load waiting fails, told once.
		{"asz", L::FAILED, "z"},
		{"adscz", L::FAILED, "z"},
		{"adscfz", L::LOADED, "f"},
		{"adsez", L::FAILED, "z"},
		{"adscfez", L::FAILED, "fz"},
		{"adsbqz", L::FAILED, "b"},
		{"adsxz", L::FAILED, "x"},
	};
	for (Case const& c : cases)
	{
		SCOPED_TRACE(c.events);
		L load;
		L::Ticket before;
		L::Ticket last;
		std::string told;
		for (char const* e = c.events; *e; ++e)
			switch (*e)
			{
			case 'a':
				before = last;
				load.ask(L::Request{L::Request::URL, "http://127.0.0.1/", ""});
				load.sentTo("http://127.0.0.1/");
				last = load.ticket();
				break;
			case 'd': load.decide(); break;
			case 's': load.start("http://127.0.0.1/"); break;
			case 'r': load.refuse(); break;
			case 'C': load.refuseCertificate(); break;
			case 'c': load.commit(); break;
			case 'f': told += load.finish() ? "f" : ""; break;
			case 'x': told += load.fail() ? "x" : ""; break;
			case 'b': told += load.bound(last) ? "b" : ""; break;
			case 'B': told += load.bound(before) ? "B" : ""; break;
			case 'R': told += load.refusalFails(last) && load.fail() ? "R" : ""; break;
			case 'z': told += load.stop() ? "z" : ""; break;
			case 'e': load.end(L::BUSY); break;
			case 'q': load.end(L::QUIETLY); break;
			case 'p':
			{
				L::AfterEnd const after = load.processEnded();
				told += after == L::SEND_AGAIN ? "S" : after == L::TELL_FAILURE ? "T" : "N";
				break;
			}
			}
		EXPECT_STREQ(L::name(c.ends), L::name(load.state()));
		EXPECT_EQ(c.told, told);
	}
}

// A refused certificate is the load's one line: the failure the engine
// reports after it (as a certificate error, or as a cancel) writes none and
// is told as a failure; the next load of the view gets its own line again.
TEST(PageLoad, ARefusedCertificateIsTheLoadsOneLine)
{
	using L = pf::PageLoad;
	L load;
	load.ask(L::Request{L::Request::URL, "https://127.0.0.1/", ""});
	load.sentTo("https://127.0.0.1/");
	load.decide();
	load.start("https://127.0.0.1/");
	EXPECT_TRUE(load.failureNeedsALine());
	EXPECT_FALSE(load.failureIsARefusal());
	load.refuseCertificate();
	EXPECT_FALSE(load.failureNeedsALine());
	EXPECT_TRUE(load.failureIsARefusal());
	EXPECT_TRUE(load.fail());
	// The game's page, shown, navigates to a page whose certificate fails.
	load.ask(L::Request{L::Request::URL, "http://127.0.0.1/", ""});
	load.sentTo("http://127.0.0.1/");
	load.decide();
	load.start("http://127.0.0.1/");
	load.commit();
	load.start("https://127.0.0.1/other");
	EXPECT_TRUE(load.failureNeedsALine());
	load.refuseCertificate();
	EXPECT_FALSE(load.failureNeedsALine());
	EXPECT_FALSE(load.failureIsARefusal()) << "the page's own navigation is no refusal of the game's load";
	load.start("https://127.0.0.1/again");
	EXPECT_TRUE(load.failureNeedsALine());
}
