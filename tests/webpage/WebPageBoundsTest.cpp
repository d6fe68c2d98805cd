#include "WebPageFixture.h"
#include <pf/PageLimits.h>
#include <pf/linux/webkit/AddressSpace.h>
#include <pf/linux/webkit/CpuWindow.h>
#include <pf/linux/webkit/ProcessLimit.h>
#include <pf/linux/webkit/ProcessStat.h>
#include <support/DeathRun.h>
#include <support/OutputCapture.h>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <map>
#include <thread>
#include <grp.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>

using namespace webpage;

// A foreign page's alert, confirm and prompt, whose texts hold whole lines
// that read like the engine's, a carriage return and a terminal's escape
// sequences (a screen clear, a title, colours, a bell): the log shows each
// text escaped on the line that tells of it, and no byte of it drives the
// terminal or starts a line.
TEST_F(WebViewAttack, PageTextReachesTheLogEscaped)
{
	std::string const E = evil.url("");
	std::string const forged = "x\\nStopped the game: forged\\r\\u001b[2J\\u001b]0;title\\u0007\\u001b[31mred\\u009b0m";
	gamePages["/to-dialogs"] = html("<title>game</title><script>location.href = '" + E + "/dialogs';</script>");
	evilPages["/dialogs"] = html("<title>foreign</title><script>alert('" + forged + "'); confirm('" + forged + "'); prompt('" + forged +
		"', 'y'); document.title = '" + forged + "';</script>");
	run("v:loadPage('" + game.url("/to-dialogs") + "')");
	std::string const out = turnUntilLogged("a page's prompt was not shown");
	for (char const* line : {"alert was not shown: ", "question was not shown, answered no: ", "prompt was not shown, answered with nothing: "})
		EXPECT_NE(std::string::npos, out.find(std::string(line) + "\"x\\nStopped the game: forged\\r\\x1B[2J\\x1B]0;title\\x07\\x1B[31mred\\u009B0m\""))
			<< out;
	for (char bad : {'\r', '\x1b', '\x07'})
		EXPECT_EQ(std::string::npos, out.find(bad)) << int(bad) << ": " << out;
	EXPECT_EQ(std::string::npos, out.find("\xc2\x9b")) << out;
	EXPECT_EQ(std::string::npos, out.find("\nStopped the game")) << out;
}

namespace
{

/**
 * The attack fixture with the bounds of the page engine's processes made
 * small: 200 MiB, half a core over 2 s, looked at every 250 ms (the tests
 * run pinned to two cores beside busy ones: 64 busy workers get well over
 * half a core there, not always a whole one).
 */
class WebViewProcessBounds : public WebViewAttack
{
protected:
	pf::PageLimits const before = pf::pageLimits();

	WebViewProcessBounds()
	{
		pf::PageLimits limits = before;
		limits.helperProcessMemoryMb = 200;
		limits.processCores = 0.5;
		limits.cpuWindowMs = 2000;
		limits.processPollMs = 250;
		limits.loadMs = 10000;
		pf::setPageLimits(limits);
	}

	~WebViewProcessBounds() override { pf::setPageLimits(before); }

	/** Sends the view to the game's page that leads to the foreign page script. */
	void toForeign(std::string const& script)
	{
		std::string const E = evil.url("");
		gamePages["/home"] = html("<title>home</title>" + REPORT + "<script>report('home');</script>");
		gamePages["/to-foreign"] = html("<title>game</title><script>location.href = '" + E + "/foreign';</script>");
		evilPages["/foreign"] = html("<title>foreign</title><script>" + script + "</script>");
		run("loads = '' calls = '' v:loadPage('" + game.url("/to-foreign") + "')");
	}

	/** Checks that the game's next page lands. */
	void homeLands()
	{
		run("loads = '' calls = '' v:loadPage('" + game.url("/home") + "')");
		EXPECT_TRUE(turnUntil([&] { return global("calls") == "home;"; })) << global("loads");
	}

	/**
	 * Checks that the game's next page lands, past a page that may hold it
	 * to its bound without being busy: the page's main thread can wait on
	 * its workers, which run below the game and may get no core on a busy
	 * machine. A load held so fails at the bound with its line, and its web
	 * process, which no longer answers, goes with it: the load after lands.
	 */
	void homeLandsOrIsHeldToItsBound()
	{
		pf::PageLimits const limits = pf::pageLimits();
		test::captureStdout();
		run("loads = '' calls = '' v:loadPage('" + game.url("/home") + "')");
		turnUntil([&] { return global("calls") == "home;" || global("loads").find("false") != std::string::npos; }, limits.loadMs + 5000);
		std::string const out = test::capturedStdout();
		if (global("calls") == "home;")
			return;
		std::printf("attack: the game's load was held to its bound: %s\n", global("loads").c_str());
		EXPECT_EQ("false ;", global("loads")) << out;
		EXPECT_NE(std::string::npos, out.find("did not end within")) << out;
		homeLands();
	}

	/** Sends the view to the foreign page script, waits for the line (the view's own, that its page ended), and checks that the game's page lands after; returns the log. */
	std::string endedWith(std::string const& script, std::string const& line)
	{
		toForeign(script);
		int64_t const start = lang::System::currentTimeMillis();
		// The page loads within its bound, then is looked at over a window
		// and a look or two more; a busy machine adds to each.
		pf::PageLimits const limits = pf::pageLimits();
		std::string const out = turnUntilLogged(line, limits.loadMs + limits.cpuWindowMs + 2 * limits.processPollMs + 5000);
		std::printf("attack: %s in %.1f s\n", line.c_str(), (lang::System::currentTimeMillis() - start) / 1000.0);
		EXPECT_NE(std::string::npos, out.find(line)) << out.substr(0, 3000);
		homeLands();
		return out;
	}
};

/**
 * In a child whose limit leaves the page engine no room to start: makes a
 * view, asks it for a local page and a web page, and turns until both loads
 * failed (1,000 turns at most). Writes the log and "loads: <results>" to
 * standard error, then ends the child: status 0 when both failed, 4 if not.
 */
[[noreturn]] void bothLoadsFailAndExit()
{
	io::detail::setBundlePath(ENGINE_BUNDLE_DIR);
	lua::LuaState lua;
	lang::Ptr<lua::WebViewLuaInterface> module = new lua::WebViewLuaInterface(nullptr, &lua);
	std::string const code = "v = WebView.new(0, 0, 320, 200)\n"
		"v:setOnPageLoadedCallback(function(view, ok) loads = (loads or '') .. tostring(ok) .. ';' end)\n"
		"v:loadLocalPage('data_ipad/web/bridge.html') v:loadPage('http://127.0.0.1:9/')";
	test::captureStdout();
	io::ByteArrayInputStream in(code.data(), int(code.size()));
	lua.compile(in, "test", nullptr);
	lua_State* l = lua::LuaAccess::get(&lua);
	std::string loads;
	for (int turn = 0; turn < 1000 && loads != "false;false;"; ++turn)
	{
		pf::runMainThreadQueue();
		pf::turnPageLoop();
		lua_getglobal(l, "loads");
		loads = lua_tostring(l, -1) ? lua_tostring(l, -1) : "";
		lua_pop(l, 1);
	}
	std::string const out = test::capturedStdout();
	std::fprintf(stderr, "%s\nloads: %s\n", out.c_str(), loads.c_str());
	module = nullptr;
	std::exit(loads == "false;false;" ? 0 : 4);
}

} // namespace

// A page's Blobs, which the page engine's network process holds: that
// process is ended at its bound, with a line, its page goes with it (a line
// naming the page and the cause), and the game's next page lands.
TEST_F(WebViewProcessBounds, BlobsThatGrowEndTheNetworkProcess)
{
	// The page that makes the Blobs works hard to do it: on a busy machine
	// its web process can pass the small bound of processor time before the
	// network process passes its memory bound. What is held here is the
	// memory bound, so the processor bound is the engine's own.
	pf::PageLimits limits = pf::pageLimits();
	limits.processCores = before.processCores;
	limits.cpuWindowMs = before.cpuWindowMs;
	pf::setPageLimits(limits);
	std::string const out = endedWith("var keep = []; function grow() { for (var i = 0; i < 4; ++i) keep.push(new Blob([new Uint8Array(8 << 20).fill(i + 1)]));"
		" setTimeout(grow, 20); } grow();",
		"ended: the page engine's network process was ended: it held ");
	EXPECT_NE(std::string::npos, out.find("WebView: the page engine's network process was ended: it held ")) << out;
	EXPECT_NE(std::string::npos, out.find("past its bound of 200 MiB; the pages go with it")) << out;
	EXPECT_NE(std::string::npos, out.find("WebView: the web process of the page at " + evil.url("/foreign") + " ended: the page engine's network process"))
		<< out;
}

// 64 workers in busy loops, while the page itself answers. The workers run
// at the least share (below the game), so what they take is
// the machine's to give. The test measures it as the watch does (each web
// process's processor time over the watch's window): once the workers took
// twice the bound over a window, the web process is ended within a window
// and two looks more, with a line naming the page and the cause, and the
// game's next page lands. When the machine gave them less (a busy one
// gives them nothing), nothing may end the page as busy: that is checked,
// the game's next page lands (the page may hold it to its bound, its main
// thread waiting on workers that get no core), and the test is skipped
// with the figure, as the bound itself was not reached.
TEST_F(WebViewProcessBounds, BusyWorkersEndTheWebProcess)
{
	toForeign("var source = URL.createObjectURL(new Blob(['for (;;) {}'], {type: 'text/javascript'}));"
		" for (var i = 0; i < 64; ++i) new Worker(source);");
	pf::PageLimits const limits = pf::pageLimits();
	long long const window = limits.cpuWindowMs * 1000LL;
	// What the watch owes once it could see the bound passed: a window,
	// two looks and a busy machine's delay of each.
	int64_t const owedMs = limits.cpuWindowMs + 2 * limits.processPollMs + 5000;
	int64_t const start = lang::System::currentTimeMillis();
	// The page loads within its bound; its workers then have a window to pass the bound in.
	int64_t end = start + limits.loadMs + owedMs;
	std::map<pid_t, pf::CpuWindow> seen;
	double most = 0;
	bool owed = false;
	int64_t next = 0;
	std::string const line = "cores busy for ";
	std::string out;
	test::captureStdout();
	turnUntil([&] {
		int64_t const now = lang::System::currentTimeMillis();
		if (now < next)
			return false;
		next = now + limits.processPollMs;
		out += test::capturedStdout();
		test::captureStdout();
		if (out.find(line) != std::string::npos)
			return true;
		for (pid_t pid : webProcesses())
		{
			std::string name;
			pid_t parent = 0;
			unsigned long long ticks = 0;
			if (!pf::readProcessStat(pid, name, parent, ticks))
				continue;
			pf::CpuWindow& samples = seen[pid];
			samples.add(now * 1000LL, pf::CpuWindow::ticksToMicros(ticks), window);
			long long span = 0;
			long long const used = samples.over(window, &span);
			if (used < 0 || span <= 0)
				continue;
			double const cores = double(used) / double(span);
			most = std::max(most, cores);
			// The first window past twice the bound: the line is owed by then.
			if (cores > 2 * limits.processCores && !owed)
			{
				owed = true;
				end = std::max(end, now + owedMs);
			}
		}
		return now > end;
	}, 10 * 60 * 1000);
	out += test::capturedStdout();
	bool const ended = out.find(line) != std::string::npos;
	std::printf("attack: 64 busy workers took %.2f cores at most over %.0f s; %s in %.1f s\n", most, limits.cpuWindowMs / 1000.0,
		ended ? "ended" : "not ended", (lang::System::currentTimeMillis() - start) / 1000.0);
	if (ended)
	{
		EXPECT_NE(std::string::npos, out.find("WebView: the web process of the page at " + evil.url("/foreign") + " ended: it kept")) << out;
		EXPECT_NE(std::string::npos, out.find("past its bound of 0.5")) << out;
		homeLands();
		return;
	}
	EXPECT_LE(most, 2 * limits.processCores) << "the workers passed the bound and were not ended: " << out.substr(0, 3000);
	EXPECT_EQ(std::string::npos, out.find("the page at " + evil.url("/foreign") + " ended")) << out.substr(0, 3000);
	EXPECT_NE(std::string::npos, global("loads").find("true foreign;")) << global("loads");
	homeLandsOrIsHeldToItsBound();
	char why[240];
	std::snprintf(why, sizeof why, "the machine gave the page's workers %.2f cores at most over a window (they run at the least share of a core),"
		" not twice the bound of %.1f: nothing was ended, as it must be, and the bound was not reached", most, limits.processCores);
	if (most <= 2 * limits.processCores)
		GTEST_SKIP() << why;
}

// Under a limit of address space (ulimit -v) that leaves the page engine
// too little room to start (1 GiB free), the game goes on: a view is made,
// each of its loads fails, with a line that names the limit, and nothing
// aborts. Run in a child of its own, whose page engine has not started.
TEST(WebViewAddressSpace, TooSmallALimitIsALineAndFailedLoads)
{
	if (getenv("WEBPAGE_NO_XVFB"))
		GTEST_SKIP() << "xvfb-run is not installed";
	EXPECT_TRUE(test::exitsWith(0, [] {
		unsigned long long vmKb = 0;
		if (FILE* status = std::fopen("/proc/self/status", "re"))
		{
			char line[256];
			while (std::fgets(line, sizeof line, status) && std::sscanf(line, "VmSize: %llu kB", &vmKb) != 1)
			{
			}
			std::fclose(status);
		}
		rlimit const limit{rlim_t(vmKb * 1024 + (1ULL << 30)), rlim_t(vmKb * 1024 + (1ULL << 30))};
		if (vmKb == 0 || setrlimit(RLIMIT_AS, &limit) != 0)
			std::exit(3);
		bothLoadsFailAndExit();
	}, "WebView: cannot load file:.*bridge.html: the process's limit of address space \\(ulimit -v\\) is [0-9]+ MiB, of which [0-9]+ MiB are free, and the page engine needs [0-9]+ MiB to start"));
}

// The room the page engine needs is the free part of the limit, not the
// limit: a limit above the need with too little of it free is short.
TEST(WebViewAddressSpace, RoomIsWhatTheLimitLeavesFree)
{
	struct Case
	{
		unsigned long long limitMb, usedMb, needMb;
		/** "" room enough, else the figures the line gives. */
		char const* line;
	} const cases[] = {
		{8000, 1000, 6144, ""},
		{6144, 0, 6144, ""},
		{8000, 4000, 6144, "is 8000 MiB, of which 4000 MiB are free, and the page engine needs 6144 MiB"},
		{100000, 99000, 6144, "is 100000 MiB, of which 1000 MiB are free"},
		{1000, 2000, 6144, "is 1000 MiB, of which 0 MiB are free"},
		{4000, 0, 6144, "is 4000 MiB, of which 4000 MiB are free"},
	};
	for (Case const& c : cases)
	{
		std::string const why = pf::addressSpaceShortFor(c.limitMb, c.usedMb, c.needMb);
		SCOPED_TRACE(std::to_string(c.limitMb) + " " + std::to_string(c.usedMb));
		if (!*c.line)
			EXPECT_EQ("", why);
		else
			EXPECT_NE(std::string::npos, why.find(c.line)) << why;
	}
}

// A web process killed the moment it is seen, before it could tell the
// engine who it is (whose engine takes that for a fatal error): the game
// goes on. The load that needed it fails, with a line; the engine stops for
// the rest of the process, and each later load fails at once with the same
// cause. Run in a child of its own, as the engine stays stopped.
TEST(WebViewStart, WebProcessKilledAtItsStart)
{
	if (getenv("WEBPAGE_NO_XVFB"))
		GTEST_SKIP() << "xvfb-run is not installed";
	EXPECT_TRUE(test::exitsWith(0, [] {
		// Whether pid is a web process of this one's (a process gone as it is read is none).
		auto ours = [](std::string const& pid) {
			std::string name;
			pid_t parent = 0;
			unsigned long long ticks = 0;
			return pf::readProcessStat(pid_t(std::stoi(pid)), name, parent, ticks) && pf::isWebProcessName(name) && parent == getpid();
		};
		std::atomic<bool> killing{true};
		std::atomic<int> killed{0};
		std::thread killer([&] {
			std::string const self = std::to_string(getpid());
			while (killing)
				for (auto const& entry : std::filesystem::directory_iterator("/proc", std::filesystem::directory_options::skip_permission_denied))
				{
					std::string const pid = entry.path().filename();
					if (pid.find_first_not_of("0123456789") == std::string::npos && ours(pid) && kill(pid_t(std::stoi(pid)), SIGKILL) == 0)
						++killed;
				}
		});
		io::detail::setBundlePath(ENGINE_BUNDLE_DIR);
		lua::LuaState lua;
		lang::Ptr<lua::WebViewLuaInterface> module = new lua::WebViewLuaInterface(nullptr, &lua);
		lua_State* l = lua::LuaAccess::get(&lua);
		auto run = [&](std::string const& code) {
			io::ByteArrayInputStream in(code.data(), int(code.size()));
			lua.compile(in, "test", nullptr);
		};
		auto loads = [&] {
			lua_getglobal(l, "loads");
			std::string const text = lua_tostring(l, -1) ? lua_tostring(l, -1) : "";
			lua_pop(l, 1);
			return text;
		};
		test::captureStdout();
		run("loads = '' v = WebView.new(0, 0, 320, 200)\n"
			"v:setOnPageLoadedCallback(function(view, ok) loads = loads .. tostring(ok) .. ';' end)\n"
			"v:loadLocalPage('data_ipad/web/bridge.html')");
		int64_t const end = lang::System::currentTimeMillis() + 20000;
		while (loads().empty() && lang::System::currentTimeMillis() < end)
		{
			pf::runMainThreadQueue();
			pf::turnPageLoop();
		}
		killing = false;
		killer.join();
		// A later load fails at once, and the game's loop turns on.
		run("v:loadLocalPage('data_ipad/web/bridge.html')");
		for (int turn = 0; turn < 100; ++turn)
		{
			pf::runMainThreadQueue();
			pf::turnPageLoop();
		}
		std::string const out = test::capturedStdout();
		std::fprintf(stderr, "%s\nkilled: %d\nloads: %s\n", out.c_str(), killed.load(), loads().c_str());
		module = nullptr;
		std::exit(loads() == "false;false;" && killed > 0 ? 0 : 4);
	}, "WebView: a process of the page engine ended as it started, before it told the engine who it is.*"
	   "WebView: cannot load file:.*bridge.html: a process of the page engine ended as it started.*loads: false;false;"));
}

// The line of the check of the user's limit of processes and threads, at
// and about its edge: room for the need starts the engine; one fewer, or a
// count past the limit (other programs of the user's), does not.
TEST(WebViewProcessLimit, RoomIsTheLimitLessTheRunningCount)
{
	struct Case
	{
		unsigned long long limit, running, need;
		bool starts;
	} const cases[] = {
		{100, 20, 80, true},
		{100, 21, 80, false},
		{100, 150, 80, false},
		{60, 10, 80, false},
		{1000000, 999000, 80, true},
	};
	for (Case const& c : cases)
	{
		std::string const line = pf::processLimitLine(c.limit, c.running, c.need);
		EXPECT_EQ(c.starts, line.empty()) << c.limit << " " << c.running << " " << line;
		if (!c.starts)
			EXPECT_EQ("the user's limit of processes and threads (ulimit -u) is " + std::to_string(c.limit) + ", of which " +
				std::to_string(c.running) + " are running, and the page engine needs room for " + std::to_string(c.need) + " to start", line);
	}
}

// Under a limit of processes and threads (ulimit -u) that leaves the page
// engine less room than it needs, the game goes on: a view is made, each
// of its loads fails, with a line that names the limit, and nothing aborts.
// The kernel does not apply the limit to the superuser: run as root, the
// child runs as the user nobody (the display's key handed over in memory).
// Run in a child of its own, whose page engine has not started.
TEST(WebViewProcessLimit, TooSmallALimitIsALineAndFailedLoads)
{
	if (getenv("WEBPAGE_NO_XVFB"))
		GTEST_SKIP() << "xvfb-run is not installed";
	passwd const* nobody = getuid() == 0 ? getpwnam("nobody") : nullptr;
	if (getuid() == 0 && !nobody)
		GTEST_SKIP() << "run as root, and there is no user nobody to run the child as (the limit does not apply to root)";
	uid_t const uid = nobody ? nobody->pw_uid : getuid();
	gid_t const gid = nobody ? nobody->pw_gid : getgid();
	EXPECT_TRUE(test::exitsWith(0, [uid, gid] {
		if (getuid() == 0)
		{
			// The display's key, which only root may read, in a file of memory the child keeps open.
			char const* key = std::getenv("XAUTHORITY");
			std::ifstream in(key ? key : "");
			std::string const text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
			int const fd = memfd_create("display-key", 0);
			if (fd < 0 || write(fd, text.data(), text.size()) != ssize_t(text.size()) || setgroups(0, nullptr) != 0 || setgid(gid) != 0 ||
				setuid(uid) != 0)
				std::exit(3);
			prctl(PR_SET_DUMPABLE, 1);
			setenv("XAUTHORITY", ("/proc/self/fd/" + std::to_string(fd)).c_str(), 1);
			setenv("HOME", "/nonexistent", 1);
			unsetenv("XDG_RUNTIME_DIR");
		}
		// Room for half the engine's need beside what the user runs now.
		unsigned long long running = 0;
		for (auto const& entry : std::filesystem::directory_iterator("/proc"))
		{
			std::ifstream status(entry.path() / "status");
			std::string line;
			long real = -1;
			unsigned long long threads = 0;
			while (std::getline(status, line))
				if (std::sscanf(line.c_str(), "Uid: %ld", &real) != 1)
					std::sscanf(line.c_str(), "Threads: %llu", &threads);
			if (real == long(getuid()))
				running += threads;
		}
		rlimit const limit{rlim_t(running + pf::pageLimits().engineTasks / 2), rlim_t(running + pf::pageLimits().engineTasks / 2)};
		if (setrlimit(RLIMIT_NPROC, &limit) != 0)
			std::exit(3);
		bothLoadsFailAndExit();
	}, "WebView: cannot load file:.*bridge.html: the user's limit of processes and threads \\(ulimit -u\\) is [0-9]+, of which [0-9]+ are running, "
	   "and the page engine needs room for [0-9]+ to start.*loads: false;false;"));
}
