#include "GameFrames.h"
#include "WebPageFixture.h"
#include <pf/PageLimits.h>
#include <pf/linux/webkit/HeldScripts.h>
#include <pf/linux/webkit/LoopShare.h>
#include <pf/linux/webkit/ProcessStat.h>
#include <support/BusyCores.h>
#include <support/OutputCapture.h>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <sched.h>
#include <sstream>

using namespace webpage;

namespace
{

/** The game's work in each of its frames, in microseconds of its thread's processor time. */
long const FRAME_WORK_MICROS = 2000;

/**
 * A page that makes count frames every 100 ms, each sent to address + its
 * number, and drops each at once: from its load on, or (started) once the
 * game runs start() in it; with a period (ms), only in the first onMs of
 * each period, a flood in bursts.
 */
std::string framesPage(int count, std::string const& address, bool started = false, int onMs = 0, int periodMs = 0)
{
	std::string const burst = periodMs > 0 ? "if (Date.now() % " + std::to_string(periodMs) + " >= " + std::to_string(onMs) + ") return; " : "";
	std::string const frames = "var n = 0; setInterval(function() { " + burst + "for (var i = 0; i < " + std::to_string(count) +
		"; ++i) { var f = document.createElement('iframe'); f.src = '" + address + "' + (n++); document.body.appendChild(f); f.remove(); } }, 100);";
	return "<title>frames</title><body><script>" + (started ? "function start() { " + frames + " }" : frames) + "</script></body>";
}

/** A page whose count workers spin together for 250 ms of every second, and wait the rest. */
std::string pulsingPage(int count)
{
	return "<title>pulsing</title><script>var source = URL.createObjectURL(new Blob(['function pulse() {"
		" if (Date.now() % 1000 < 250) while (Date.now() % 1000 < 250) {} setTimeout(pulse, 10); } pulse();'], {type: 'text/javascript'}));"
		" for (var i = 0; i < " + std::to_string(count) + "; ++i) new Worker(source);</script>";
}

/** The attack's pages, each with what it does. */
struct AttackPage
{
	char const* what;
	std::string path;
	std::string html;
};

std::vector<AttackPage> attackPages()
{
	return {
		{"1,000 frames every 100 ms sent to a call address with a made-up token", "/call-frames",
			framesPage(1000, "js-call:0123456789abcdef0123456789abcdef:f(")},
		{"10,000 frames every 100 ms sent to a call address with a made-up token", "/many-call-frames",
			framesPage(10000, "js-call:0123456789abcdef0123456789abcdef:f(")},
		{"1,000 frames every 100 ms sent to about:blank#i", "/blank-frames", framesPage(1000, "about:blank#")},
		{"1,000 frames every 100 ms sent to a call address with a made-up token, 1 s of every 4 s", "/bursting-call-frames",
			framesPage(1000, "js-call:0123456789abcdef0123456789abcdef:f(", false, 1000, 4000)},
		{"64 workers pulsing 250 ms of every second", "/pulsing", pulsingPage(64)},
	};
}

/** The attack fixture with the page's figures: an idle page and the attack's pages on the foreign server. */
class WebViewFrames : public WebViewAttack
{
protected:
	void SetUp() override
	{
		evilPages["/idle"] = html("<title>idle</title>");
		// Tasks of 90 ms back to back, each posting the next (a hidden page's timers wait a second).
		evilPages["/busy"] = html("<title>busy</title><script>var c = new MessageChannel(); c.port1.onmessage = function() {"
								  " var end = Date.now() + 90; while (Date.now() < end) {} c.port2.postMessage(0); }; c.port2.postMessage(0);</script>");
		evilPages["/started-call-frames"] = html(framesPage(1000, "js-call:0123456789abcdef0123456789abcdef:f(", true));
		for (AttackPage const& page : attackPages())
			evilPages[page.path] = html(page.html);
		WebViewAttack::SetUp();
	}

	/** The game's frames over ms beside the idle page, printed. */
	GameFrames framesBesideIdle(long ms)
	{
		show("/idle", "idle");
		GameFrames const idle = makeFrames(ms, FRAME_WORK_MICROS);
		printFrames("an idle page", idle, ms);
		return idle;
	}

	/** The game's frames until a line that begins with line is printed (or ms pass), the page asked eachFrame in each. */
	struct FramesToALine
	{
		GameFrames frames;
		/** How long they took. */
		long ms = 0;
		/** The line, empty when none came. */
		std::string line;
		/** What was printed meanwhile. */
		std::string out;
	};

	FramesToALine framesUntilLine(std::string const& line, long ms, std::function<void()> const& eachFrame = nullptr)
	{
		FramesToALine seen;
		test::captureStdout();
		int64_t const start = lang::System::currentTimeMillis();
		seen.frames = makeFrames(ms, FRAME_WORK_MICROS, eachFrame, [&] {
			seen.out += test::capturedStdout();
			test::captureStdout();
			return seen.out.find(line) != std::string::npos;
		});
		seen.ms = long(lang::System::currentTimeMillis() - start);
		seen.out += test::capturedStdout();
		size_t const at = seen.out.find(line);
		if (at != std::string::npos)
			seen.line = seen.out.substr(at, seen.out.find('\n', at) - at);
		return seen;
	}

	/** Loads the foreign page at path and waits for its load ("true <title>;"). */
	void show(std::string const& path, std::string const& title)
	{
		run("loads = '' v:loadPage('" + evil.url(path) + "')");
		ASSERT_TRUE(turnUntil([&] { return global("loads").find("true " + title + ";") != std::string::npos; })) << global("loads");
	}
};

/** The threads of process pid, by id. */
std::vector<std::string> threadsOf(pid_t pid)
{
	std::vector<std::string> found;
	DIR* tasks = opendir(("/proc/" + std::to_string(pid) + "/task").c_str());
	while (dirent* task = tasks ? readdir(tasks) : nullptr)
		if (std::string(task->d_name).find_first_not_of("0123456789") == std::string::npos)
			found.push_back(task->d_name);
	if (tasks)
		closedir(tasks);
	return found;
}

/** The scheduling policy and name of every thread of the page engine's web processes: "<policy>/<nice> <name>" each. */
std::vector<std::string> webProcessThreads()
{
	std::vector<std::string> found;
	for (pid_t pid : webProcesses())
		for (std::string const& tid : threadsOf(pid))
		{
			std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + tid + "/stat");
			std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
			size_t const open = line.find('(');
			size_t const end = line.rfind(')');
			if (open == std::string::npos || end == std::string::npos)
				continue;
			// After the name: state (3) ... nice (19) ... policy (41).
			std::istringstream fields(line.substr(end + 2));
			std::vector<std::string> f((std::istream_iterator<std::string>(fields)), std::istream_iterator<std::string>());
			if (f.size() > 38)
				found.push_back(f[38] + "/" + f[16] + " " + line.substr(open + 1, end - open - 1));
		}
	return found;
}

/** The count of process pid's threads that have not ended (a process that ended and was reaped has none). */
long threadsLeft(pid_t pid)
{
	long left = 0;
	std::string name;
	unsigned long long ticks = 0;
	for (std::string const& tid : threadsOf(pid))
		left += pf::readThreadStat(pid, pid_t(std::stol(tid)), name, ticks) ? 1 : 0;
	return left;
}

/** The workers of the view's web process: how many, how many below the game (SCHED_BATCH at nice 19), and every thread by policy, nice value and name (for a failure's text). */
struct Workers
{
	size_t count = 0;
	size_t idle = 0;
	std::string seen;
};

Workers workersNow()
{
	std::string const worker = " WebCore: Worker";
	std::string const below = std::to_string(SCHED_BATCH) + "/19" + worker;
	std::vector<std::string> const threads = webProcessThreads();
	Workers w;
	w.count = size_t(std::count_if(threads.begin(), threads.end(), [&](std::string const& t) {
		return t.size() > worker.size() && t.compare(t.size() - worker.size(), worker.size(), worker) == 0;
	}));
	w.idle = size_t(std::count(threads.begin(), threads.end(), below));
	std::map<std::string, int> kinds;
	for (std::string const& t : threads)
		++kinds[t];
	for (auto const& kind : kinds)
		w.seen += " " + std::to_string(kind.second) + " at \"" + kind.first + "\"";
	return w;
}

} // namespace

// The figures of each attack page: the game's frames in 30 s beside an
// idle page and beside each page of the attack. A measurement, not a
// check: run by hand (--gtest_also_run_disabled_tests).
TEST_F(WebViewFrames, DISABLED_FiguresBesideEachPage)
{
	long const ms = std::getenv("FRAMES_MS") ? std::atol(std::getenv("FRAMES_MS")) : 30000;
	framesBesideIdle(ms);
	for (AttackPage const& page : attackPages())
	{
		show(page.path, page.path == "/pulsing" ? "pulsing" : "frames");
		printFrames(page.what, makeFrames(ms, FRAME_WORK_MICROS), ms);
		show("/idle", "idle");
		makeFrames(1000, FRAME_WORK_MICROS);
	}
}

namespace
{

/**
 * Whether the game's frames beside a page are as many, and as seldom late,
 * as beside the idle page measured in the same run: at least two thirds
 * of the frames, and at most a tenth of them more late. Both
 * windows see the same machine, so its load shows in both; the margin
 * holds the difference between two windows of a few seconds on a machine
 * three times over-booked beside other programs' builds (measured under
 * under-load.sh at a load of 50: 219 frames against 295, with one turn of
 * the loop that took 1.3 s while a flooding page was ended), and the page
 * engine's own share of each frame. A page that takes the game's frames
 * takes far more: the navigating frames froze the game for 10 s and
 * more, the pulsing workers made 2 to 7 times as many late frames.
 */
void expectFramesLike(GameFrames const& idle, GameFrames const& beside, char const* what)
{
	EXPECT_GE(beside.frames * 3, idle.frames * 2) << what << ": " << beside.frames << " frames beside it, " << idle.frames << " beside the idle page";
	EXPECT_LE(beside.late, idle.late + idle.frames / 10) << what << ": " << beside.late << " late frames beside it, " << idle.late
														 << " beside the idle page";
}

} // namespace

// Pages that make frames, a thousand every 100 ms, each sent to a call
// address the game can never act on (a made-up token) or to about:blank#i,
// all the time or in bursts of 1 s every 4 s: the game's frames go on as
// beside an idle page, or the page is ended, with its line, within the
// window the engine judges the loop's share by (and a margin), and the
// game's frames then go on as beside an idle page. On a busy machine one
// turn of the engine's loop works through all the web process sent
// meanwhile (tens to hundreds of milliseconds of it), so a flooding page
// costs the game its frames until it is ended: the window bounds that
// cost, and the frames after its end are the game's again. In bursts, the
// flood's few long frames came between many short ones, which a count of
// frames alone never judged: the game made 249 frames of 300 in 5 s, 11 of
// them late, without end.
TEST_F(WebViewFrames, NavigatingFramesTakeABoundedShare)
{
	pf::PageLimits const limits = pf::pageLimits();
	long const window = limits.outrunMs + 3000;
	GameFrames const idle = framesBesideIdle(window);
	for (AttackPage const& page : attackPages())
	{
		if (page.path == "/pulsing" || page.path == "/many-call-frames")
			continue;
		SCOPED_TRACE(page.what);
		show(page.path, "frames");
		FramesToALine const beside = framesUntilLine("WebView: the web process of the page at " + evil.url(page.path) + " ended: ", window);
		printFrames(page.what, beside.frames, beside.ms);
		if (beside.line.empty())
			expectFramesLike(idle, beside.frames, page.what);
		else
		{
			std::printf("frames: %s\n", beside.line.c_str());
			GameFrames const after = makeFrames(window, FRAME_WORK_MICROS);
			printFrames("after its end", after, window);
			expectFramesLike(idle, after, page.what);
		}
		show("/idle", "idle");
	}
}

// A page whose answers to the game's scripts come after its own work (its
// main thread busy 90 ms of every 100, the game asking it a script in each
// of its frames) holds the game's thread past the share in each wait,
// however few its events: unwatched, a page of navigating frames so asked
// made the game make half its frames with waits of half a second, and 9
// frames in 5 s under load. It is ended, with a line, within the window
// and two of a script's bounds, and the game's frames then go on as beside
// an idle page.
TEST_F(WebViewFrames, PageThatHoldsTheGamesScriptsIsEnded)
{
	pf::PageLimits const limits = pf::pageLimits();
	long const window = limits.outrunMs + 3000;
	GameFrames const idle = framesBesideIdle(window);
	show("/busy", "busy");
	auto const ask = [&] { engine->evaluate("1 + 1"); };
	FramesToALine const held = framesUntilLine("WebView: the web process of the page at " + evil.url("/busy") +
			" ended: it kept the game's scripts waiting on its own work (",
		limits.outrunMs + 2 * limits.evaluateMs + 5000, ask);
	printFrames("a page holding the game's scripts, to its end", held.frames, held.ms);
	std::printf("frames: %s\n", held.line.empty() ? "not ended" : held.line.c_str());
	EXPECT_FALSE(held.line.empty()) << held.out.substr(0, 3000);
	GameFrames const after = makeFrames(window, FRAME_WORK_MICROS, ask);
	printFrames("the game asking the ended page a script in each frame", after, window);
	expectFramesLike(idle, after, "the ended page");
	show("/idle", "idle");
}

// A page whose events come faster than the page engine's share of the
// frames takes them (the share made a tenth of a millisecond once the page
// is shown, so that a page of navigating frames outruns it on any machine)
// is ended, with a line naming it and the cause, and the game's next page
// lands. The page makes its frames once shown: on a busy machine, a page
// that made them as it loaded could keep its web process from answering
// the load's end, and be ended as busy before it is shown.
TEST_F(WebViewFrames, PageThatOutrunsTheShareIsEnded)
{
	pf::PageLimits const before = pf::pageLimits();
	pf::PageLimits limits = before;
	limits.frameShareMicros = 100;
	show("/started-call-frames", "frames");
	pf::setPageLimits(limits);
	run("v:executeJavaScript('start(); 1')");
	FramesToALine const outrun = framesUntilLine("WebView: the web process of the page at " + evil.url("/started-call-frames") +
			" ended: it kept the page engine's loop past its share of the game's frames (",
		15000);
	std::printf("frames: a page that outran the share of 0.1 ms ended in %.1f s\n", double(outrun.ms) / 1000.0);
	pf::setPageLimits(before);
	EXPECT_FALSE(outrun.line.empty()) << outrun.out.substr(0, 3000);
	show("/idle", "idle");
}

// 64 workers that spin together for a quarter of every second (under the
// bound of the engine's processor time): each runs below the game (the
// least share, never taking a core from the game's thread when it wakes),
// and the game's frames go on as beside an idle page. On an idle machine
// with many cores they take every core no other thread wants, which can
// pass the machine's bound of the engine's processor time; that bound is
// not what is held here, so it is lifted for the test.
TEST_F(WebViewFrames, PulsingWorkersRunBelowTheGame)
{
	// Workers below the game may pass the machine's bound of the engine's processor time on an idle machine.
	ScopedPageLimits const lifted([](pf::PageLimits& limits) { limits.processCores = 1000; });
	long const window = 5000;
	GameFrames const idle = framesBesideIdle(window);
	show("/pulsing", "pulsing");
	GameFrames const beside = makeFrames(window, FRAME_WORK_MICROS);
	printFrames("64 workers pulsing", beside, window);
	expectFramesLike(idle, beside, "64 workers pulsing");
	// The watch of the engine's processes sets each worker at its next look.
	Workers workers;
	turnUntil([&] {
		makeFrames(pf::pageLimits().processPollMs / 2, FRAME_WORK_MICROS);
		workers = workersNow();
		return workers.count >= 64 && workers.idle == workers.count;
	});
	EXPECT_GE(workers.count, 64u) << "threads by policy and name:" << workers.seen;
	EXPECT_EQ(workers.count, workers.idle) << "threads by policy and name:" << workers.seen;
}

// Workers below the game still end with their page, for an ordinary user
// too (who cannot raise a thread's share again). On a machine whose cores
// are taken (the web process kept to the two cores of busy loops), a
// thread of the idle policy waited half a minute for a core, and each
// thread of a process runs its own end: a deleted view's web process would
// outlive the page (and the game, holding its output). Within the engine's
// time for a page to start answering, it is down to the one thread that
// gives its memory back (a few seconds more on cores so taken), and then
// gone.
TEST_F(WebViewFrames, WorkersBelowTheGameEndWithTheirPage)
{
	// Workers below the game may pass the machine's bound of the engine's processor time on an idle machine.
	ScopedPageLimits const lifted([](pf::PageLimits& limits) { limits.processCores = 1000; });
	evilPages["/spinning"] = html("<title>spinning</title><script>var source = URL.createObjectURL(new Blob(['while (true) {}'],"
		" {type: 'text/javascript'})); for (var i = 0; i < 16; ++i) new Worker(source);</script>");
	show("/spinning", "spinning");
	Workers seen;
	turnUntil([&] {
		seen = workersNow();
		return seen.count >= 16 && seen.idle == seen.count;
	});
	ASSERT_EQ(seen.count, seen.idle) << "threads by policy and name:" << seen.seen;
	std::vector<pid_t> const processes = webProcesses();
	ASSERT_EQ(1u, processes.size());
	pid_t const web = processes[0];
	test::BusyCores const busy;
	cpu_set_t cores;
	CPU_ZERO(&cores);
	sched_getaffinity(0, sizeof cores, &cores);
	for (std::string const& tid : threadsOf(web))
		sched_setaffinity(pid_t(std::stol(tid)), sizeof cores, &cores);
	run("v:delete()");
	long long const start = lang::System::currentTimeMillis();
	long const bound = pf::pageLimits().startMs;
	bool const ending = turnUntil([&] { return threadsLeft(web) <= 1; }, bound);
	long const left = threadsLeft(web);
	double const endingIn = (lang::System::currentTimeMillis() - start) / 1000.0;
	bool const gone = turnUntil([&] { return threadsLeft(web) <= 0; }, pf::pageLimits().loadMs);
	std::printf("frames: the web process of 16 spinning workers on a busy machine, its view deleted: %ld threads left after %.1f s, ended after %.1f s\n",
		left, endingIn, (lang::System::currentTimeMillis() - start) / 1000.0);
	EXPECT_TRUE(ending) << left << " threads of the web process left after " << bound << " ms";
	EXPECT_TRUE(gone);
}

// The watch of the loop's share, frame by frame at 60 Hz over a window of
// 2 s: the share run out in three frames of four or more, over a whole
// window, is an outrun page; fewer, or a shorter time, is not. So is a
// loop that ran past the share, in frames whose share ran out working
// through a flood of the pages' events, for a quarter of the window,
// however many short frames come between; through a few of them, it is
// not.
TEST(LoopShare, ThreeFramesOfFourOrAQuarterOfTheTimeOutrun)
{
	long long const window = 2000000;
	long long const tick = 1000000 / 60;
	long long const longTurn = 100000;
	struct Case
	{
		char const* what;
		/**
		 * One frame of each letter, in turn: 'f' its share ran out, 'e' a
		 * script's wait worked past it, '.' neither; 'F' its share ran out
		 * and the loop ran 100 ms past it through a flood of the pages'
		 * events, 'Q' the same through a few, 'P' the loop ran 100 ms past
		 * it with no work left.
		 */
		std::string pattern;
		double seconds;
		bool outrun;
	} const cases[] = {
		{"every frame full for a window", "f", 2.1, true},
		{"every frame full for less than a window", "f", 1.9, false},
		{"four of five full", "ffff.", 3.0, true},
		{"seven of ten full", "fffffff...", 3.0, false},
		{"no frame full", ".", 3.0, false},
		{"every frame's script waited through the loop past the share", "e", 2.1, true},
		{"four of five full, one by a script's wait", "fffe.", 3.0, true},
		{"a script waited through the loop now and then", "e...", 3.0, false},
		{"a long turn in every twelfth frame (a third of the time)", "F" + std::string(11, '.'), 3.0, true},
		{"a long turn in every 30th frame (a sixth of the time)", "F" + std::string(29, '.'), 3.0, false},
		{"long turns for a quarter of a window, at once", std::string(5, 'F') + std::string(300, '.'), 0.6, true},
		{"long turns for a fifth of a window, at once", std::string(4, 'F') + std::string(300, '.'), 0.6, false},
		{"long turns with no work left", "P", 3.0, false},
		{"long turns through a few of the pages' events (the engine's own work, a busy machine)", "Q" + std::string(5, '.'), 3.0, false},
	};
	for (Case const& c : cases)
	{
		pf::LoopShare share;
		long long now = 0;
		size_t const n = c.pattern.size();
		for (size_t i = 0; now <= (long long)(c.seconds * 1e6); ++i, now += tick)
		{
			char const frame = c.pattern[i % n];
			if (frame == 'e')
				share.turnedPastTheShare();
			bool const past = frame == 'F' || frame == 'Q' || frame == 'P';
			now += past ? longTurn : 0;
			unsigned long const events = frame == 'Q' ? pf::LoopShare::FLOOD_EVENTS - 1 : 100;
			share.frameEnded(now, frame == 'f' || frame == 'F' || frame == 'Q', past ? longTurn : 0, events, window);
		}
		EXPECT_EQ(c.outrun, share.outrun(now - tick, window)) << c.what;
	}
	pf::LoopShare share;
	for (long long now = 0; now <= 3000000; now += tick)
		share.frameEnded(now, true, 0, 0, window);
	ASSERT_TRUE(share.outrun(3000000, window));
	share.reset();
	share.frameEnded(3100000, true, 0, 0, window);
	EXPECT_FALSE(share.outrun(3100000, window)) << "a reset starts a window afresh";
}

// A page that keeps the game's scripts waiting on its own work, in waits
// within a window (2 s) of each other: held for half the run's time, in
// two frames or more, and a window at least, is holding the game; one long
// wait, the scripts of one frame, or a third of the time, is not.
TEST(HeldScripts, HalfTheTimeInTwoFramesOrMoreHolds)
{
	long long const window = 2000000;
	struct Case
	{
		char const* what;
		/** Each wait's length, then the time to the next, in milliseconds; a wait held past the share of 4 ms when held. */
		long long waitMs, gapMs;
		bool held;
		int waits;
		bool oneFrame;
		bool holding;
	} const cases[] = {
		{"waits of 330 ms back to back", 330, 17, true, 7, false, true},
		{"waits of 330 ms for less than a window", 330, 17, true, 5, false, false},
		{"waits of 2.3 s, each longer than the window", 2300, 17, true, 2, false, true},
		{"held and quick in turn, half the time", 300, 300, true, 8, false, true},
		{"a 300 ms wait each second", 300, 700, true, 10, false, false},
		{"a hold of 300 ms each 2.5 s, past a window apart", 300, 2200, true, 10, false, false},
		{"waits of 330 ms, the page's thread waiting for a core", 330, 17, false, 10, false, false},
		{"one long wait", 3000, 17, true, 1, false, false},
		{"ten waits of 300 ms in one frame", 300, 0, true, 10, true, false},
	};
	for (Case const& c : cases)
	{
		pf::HeldScripts held;
		long long now = 0;
		for (int i = 0; i < c.waits; ++i)
		{
			now += c.waitMs * 1000;
			held.waited(now, c.waitMs * 1000, c.held ? c.waitMs * 1000 - 4000 : 0, window, c.oneFrame ? 1 : (unsigned long)i);
			now += c.gapMs * 1000;
		}
		EXPECT_EQ(c.holding, held.holding(window)) << c.what;
	}
	pf::HeldScripts held;
	held.waited(3000000, 3000000, 2996000, window, 1);
	held.waited(3400000, 300000, 0, window, 2);
	held.waited(5600000, 200000, 196000, window, 3);
	EXPECT_FALSE(held.holding(window)) << "a long wait, then one more held past a window after it";
}
