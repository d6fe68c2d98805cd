#include "WebPageFixture.h"
#include <pf/PageLimits.h>
#include <pf/linux/webkit/PageRules.h>
#include <pf/linux/webkit/ProcessStat.h>
#include <csignal>
#include <dirent.h>
#include <map>
#include <set>
#include <support/OutputCapture.h>

using namespace webpage;

namespace
{

/**
 * The limits of the test: a load may take 20 s (the program's are longer),
 * then put back: a busy page is ended past startMs and busyWindowMs (5 s),
 * and the load sent again starts a web process, which takes seconds on a
 * busy machine.
 */
struct ShortLimits : ScopedPageLimits
{
	ShortLimits() : ScopedPageLimits([](pf::PageLimits& limits) { limits.loadMs = 20000; }) {}
};

/** The visible windows of the test (the view's, a dialog's, a menu's). */
int visibleWindows()
{
	int n = 0;
	GList* windows = gtk_window_list_toplevels();
	for (GList* w = windows; w; w = w->next)
		if (gtk_widget_get_visible(GTK_WIDGET(w->data)))
			++n;
	g_list_free(windows);
	return n;
}

/** How many times text is in out. */
size_t count(std::string const& out, std::string const& text)
{
	size_t n = 0;
	for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1))
		++n;
	return n;
}

} // namespace

// A foreign page the view was sent to cannot keep the game's next load from
// landing: not by asking to be kept, a busy loop, dialogs or a server that
// never answers. The load lands within its bound, the scripts hear it, no
// dialog shows, and the line says what the page tried.
TEST_F(WebViewAttack, NoPageHoldsTheView)
{
	ShortLimits limits;
	std::string const G = game.url("");
	std::string const E = evil.url("");
	gamePages["/home"] = html("<title>home</title>" + REPORT + "<script>report('home');</script>");
	auto foreign = [&](std::string const& name, std::string const& script) {
		gamePages["/to-" + name] = html("<title>game</title><script>location.href = '" + E + "/" + name + "';</script>");
		evilPages["/" + name] = html("<title>foreign</title><script>" + script + "</script>");
	};
	foreign("beforeunload", "window.addEventListener('beforeunload', function(e) { e.preventDefault(); e.returnValue = 'Stay'; return 'Stay'; });");
	foreign("busy", "window.addEventListener('load', function() { setTimeout(function() { while (true) {} }, 100); });");
	foreign("alert", "alert('over the game');");
	foreign("confirm", "var answer = String(confirm('Leave the game?'));");
	foreign("prompt", "var answer = String(prompt('Your password?', 'guess'));");
	foreign("alerts", "for (var i = 0; i < 300; ++i) alert('again ' + i);");
	foreign("busy-leaving", "window.addEventListener('beforeunload', function() { while (true) {} });");
	foreign("restless", "setInterval(function() { location.href = '/restless?' + Math.random(); }, 5);");
	// The frame spins once the game's page told it, after its own load
	// ended (and was told): a frame that spun at a time of its own could
	// stop the page's load on a busy machine.
	gamePages["/busy-frame"] = html("<title>foreign</title><iframe src=\"" + E + "/busy-in-frame\"></iframe>"
		"<script>window.addEventListener('load', function() { frames[0].postMessage('spin', '*'); });</script>");
	evilPages["/busy-in-frame"] = html("<script>window.addEventListener('message', function() { setTimeout(function() { while (true) {} }, 100); });</script>");
	gamePages["/alert-frame"] = html("<title>foreign</title><iframe src=\"" + E + "/alert-in-frame\"></iframe>");
	evilPages["/alert-in-frame"] = html("<script>alert('from a frame'); confirm('from a frame?');</script>");
	evilPages["/never"] = test::LoopbackHttpServer::never();
	gamePages["/never-image"] = html("<title>game</title><img src=\"" + E + "/never\">");
	evilPages["/login"] = test::LoopbackHttpServer::respond(401, "<title>login</title>",
		{{"WWW-Authenticate", "Basic realm=\"the game\""}, {"Content-Type", "text/html"}});

	struct Case
	{
		char const* what;
		/** The game's load before its own, "" for none. */
		char const* before;
		/** The page's answer (window.answer) before the game's load, "" for none. */
		char const* answer;
		/** The game's script run in the page before its load ("" for none): it returns at once. */
		char const* script;
		/** The game's load that must land, and how. */
		char const* load;
		char const* lands;
		/** A line the log must show. */
		char const* line;
	} const cases[] = {
		{"a foreign page that asks to be kept", "/to-beforeunload", "", "", "/home", "true home;", "WebView: a page asked to be kept when left: it was left"},
		{"a foreign page in a busy loop", "/to-busy", "", "", "/home", "true home;", "stopped answering: its web process was ended, and the load of"},
		{"a foreign page in a busy loop, asked a script", "/to-busy", "", "1 + 1", "/home", "true home;", "ended: it stopped answering"},
		{"a foreign page's alert", "/to-alert", "", "", "/home", "true home;", "WebView: a page's alert was not shown: \"over the game\""},
		{"a foreign page's confirm", "/to-confirm", "false", "", "/home", "true home;", "answered no: \"Leave the game?\""},
		{"a foreign page's prompt", "/to-prompt", "null", "", "/home", "true home;", "answered with nothing: \"Your password?\""},
		{"a foreign page's 300 alerts", "/to-alerts", "", "", "/home", "true home;", "other lines of that page were not logged"},
		{"a foreign page in a busy loop when left", "/to-busy-leaving", "", "", "/home", "true home;", "stopped answering: its web process was ended, and the load of"},
		{"a foreign page that sends itself elsewhere every 5 ms", "/to-restless", "", "", "/home", "true home;", ""},
		{"a frame of another origin in a busy loop on the game's page", "/busy-frame", "", "", "/home", "true home;", "stopped answering"},
		{"a frame's alert and confirm on the game's page", "/alert-frame", "", "", "/home", "true home;", "answered no: \"from a frame?\""},
		{"the game's load of a server that never answers", "", "", "", "@never", "false ", "did not end within 20 s: stopped"},
		{"the game's page whose image never comes", "", "", "", "/never-image", "false ", "did not end within 20 s: stopped"},
		{"a server that asks for a login", "", "", "", "@login", "true login;", "asked for a login: refused"},
		{"the game's load of an address that is not one", "", "", "", "!not an address", "false ", ""},
		{"the game's load of an address the engine writes otherwise", "", "", "", "!HOME", "true home;", ""},
	};
	for (Case const& c : cases)
	{
		SCOPED_TRACE(c.what);
		test::captureStdout();
		run("loads = '' calls = ''");
		if (*c.before)
		{
			run(std::string("v:loadPage('") + G + c.before + "')");
			EXPECT_TRUE(turnUntil([&] { return global("loads").find("true foreign;") != std::string::npos; })) << global("loads");
		}
		if (*c.answer)
		{
			EXPECT_EQ(c.answer, engine->evaluate("answer"));
		}
		// The page's scripts run a moment before the game's turn.
		int64_t const settle = lang::System::currentTimeMillis() + 300;
		turnUntil([&] { return lang::System::currentTimeMillis() > settle; });
		if (*c.script)
		{
			int64_t asked = lang::System::currentTimeMillis();
			run(std::string("got = v:executeJavaScript('") + c.script + "')");
			EXPECT_EQ("", global("got"));
			int64_t const answered = lang::System::currentTimeMillis() - asked;
			EXPECT_LT(answered, pf::pageLimits().evaluateMs + 1000);
			// The page was ended: the next script answers at once.
			asked = lang::System::currentTimeMillis();
			run(std::string("got = v:executeJavaScript('") + c.script + "')");
			EXPECT_LT(lang::System::currentTimeMillis() - asked, 1000);
		}
		int64_t const start = lang::System::currentTimeMillis();
		std::string load = c.load[0] == '@' ? E + "/" + (c.load + 1) : c.load[0] == '!' ? std::string(c.load + 1) : G + c.load;
		if (load == "HOME")
		{
			// Upper case, the default port written out: the engine's own form is another.
			load = "HTTP://127.0.0.1:" + std::to_string(game.port()) + "/home";
		}
		run("loads = '' calls = '' v:loadPage('" + load + "')");
		bool const landed = turnUntil([&] { return global("loads").find(c.lands) != std::string::npos; }, pf::pageLimits().loadMs + 5000);
		int64_t const took = lang::System::currentTimeMillis() - start;
		std::string const out = test::capturedStdout();
		std::printf("attack: %s: %.200s | %s in %.1f s\n", c.what, global("loads").c_str(), global("calls").c_str(), took / 1000.0);
		EXPECT_TRUE(landed) << global("loads").substr(0, 400) << out.substr(0, 2000);
		EXPECT_LT(took, pf::pageLimits().loadMs + 1000) << "within the bound";
		EXPECT_EQ(0, visibleWindows()) << "no dialog";
		EXPECT_NE(std::string::npos, out.find(c.line)) << out.substr(0, 2000);
		EXPECT_LE(count(out, "WebView: a page's alert was not shown"), 16u) << out;
		if (std::string(c.lands) == "true home;")
		{
			EXPECT_EQ("true home;", global("loads").substr(0, 400)) << "the scripts hear the load once";
			EXPECT_TRUE(turnUntil([&] { return global("calls") == "home;"; })) << "the game's page has its bridge: " << global("calls");
		}
	}
	// After the bounds, the game's own page still lands.
	run("loads = '' calls = '' v:loadPage('" + G + "/home')");
	EXPECT_TRUE(turnUntil([&] { return global("calls") == "home;"; })) << global("loads");
}

// A web process that ends (killed by a signal) is heard by the scripts as a
// failed load, with a line, whether its page had loaded or a load of the
// game's waited on it; the game's next load starts a new one and lands.
TEST_F(WebViewAttack, KilledWebProcessIsReplaced)
{
	ShortLimits limits;
	std::string const E = evil.url("");
	gamePages["/home"] = html("<title>home</title>" + REPORT + "<script>report('home');</script>");
	evilPages["/never"] = test::LoopbackHttpServer::never();
	gamePages["/waiting"] = html("<title>game</title><img src=\"" + E + "/never\">");
	for (char const* page : {"/home", "/waiting"})
	{
		SCOPED_TRACE(page);
		run(std::string("loads = '' calls = '' v:loadPage('") + game.url(page) + "')");
		if (page == std::string("/home"))
			ASSERT_TRUE(turnUntil([&] { return global("calls") == "home;"; }));
		else
		{
			int64_t const settle = lang::System::currentTimeMillis() + 500;
			turnUntil([&] { return lang::System::currentTimeMillis() > settle; });
		}
		std::vector<pid_t> const processes = webProcesses();
		ASSERT_FALSE(processes.empty());
		test::captureStdout();
		int64_t const start = lang::System::currentTimeMillis();
		for (pid_t pid : processes)
			kill(pid, SIGKILL);
		bool const heard = turnUntil([&] { return global("loads").find("false ") != std::string::npos; });
		int64_t const took = lang::System::currentTimeMillis() - start;
		std::string const out = test::capturedStdout();
		std::printf("attack: the web process killed on %s: %s in %.1f s\n", page, global("loads").c_str(), took / 1000.0);
		EXPECT_TRUE(heard) << global("loads");
		// Heard when the process ended, not at the load's bound (on a machine
		// whose every core is four times over-booked, 3.5-4.3 s).
		EXPECT_LT(took, pf::pageLimits().loadMs / 2) << "heard when the process ended, not at the load's bound";
		EXPECT_NE(std::string::npos, out.find("ended: it crashed")) << out;
		run("loads = '' calls = '' v:loadPage('" + game.url("/home") + "')");
		EXPECT_TRUE(turnUntil([&] { return global("calls") == "home;"; })) << global("loads");
		EXPECT_EQ("true home;", global("loads"));
	}
}

// A web process that does not answer and uses no CPU (stopped by SIGSTOP:
// as a process that waits for a core or the disk) is slow, not busy: the
// game's load that waits on it is waited for to its bound and fails there,
// with its line, and the process is not ended as busy. A busy one is ended
// at once (WebViewAttack.BusyPagesEndOnABusyMachine).
TEST_F(WebViewAttack, StoppedWebProcessIsWaitedForToTheLoadBound)
{
	ShortLimits limits;
	std::string const E = evil.url("");
	gamePages["/to-foreign"] = html("<title>game</title><script>location.href = '" + E + "/foreign';</script>");
	evilPages["/foreign"] = html("<title>foreign</title><script>window.addEventListener('beforeunload', function() {});</script>");
	gamePages["/home"] = html("<title>home</title>" + REPORT + "<script>report('home');</script>");
	run("loads = '' v:loadPage('" + game.url("/to-foreign") + "')");
	ASSERT_TRUE(turnUntil([&] { return global("loads").find("true foreign;") != std::string::npos; })) << global("loads");
	std::vector<pid_t> const processes = webProcesses();
	ASSERT_FALSE(processes.empty());
	for (pid_t pid : processes)
		kill(pid, SIGSTOP);
	test::captureStdout();
	int64_t const start = lang::System::currentTimeMillis();
	run("loads = '' calls = '' v:loadPage('" + game.url("/home") + "')");
	pf::PageLimits const bounds = pf::pageLimits();
	// The load ends at its bound; a process taken as busy would have been
	// ended at startMs, and the load sent again.
	int64_t const end = start + bounds.loadMs + 5000;
	turnUntil([&] { return global("loads") != "" || lang::System::currentTimeMillis() > end; }, bounds.loadMs + 5000);
	int64_t const took = lang::System::currentTimeMillis() - start;
	for (pid_t pid : processes)
		kill(pid, SIGCONT);
	std::string const out = test::capturedStdout();
	std::printf("attack: a stopped web process: %s in %.1f s\n", global("loads").c_str(), took / 1000.0);
	EXPECT_EQ("false ;", global("loads")) << out;
	EXPECT_GE(took, bounds.loadMs - 100) << out;
	EXPECT_NE(std::string::npos, out.find("did not end within")) << out;
	EXPECT_EQ(std::string::npos, out.find("stopped answering")) << out;
	run("loads = '' calls = '' v:loadPage('" + game.url("/home") + "')");
	EXPECT_TRUE(turnUntil([&] { return global("calls") == "home;"; })) << global("loads");
}

// A page that does not answer a script of the game's and uses no CPU
// (stopped by SIGSTOP) is slow, not busy, and goes on: the game waits for
// it once, to the script's bound. Until it answers, the game's next
// scripts answer "" at once, with a line (the page runs them in turn: it
// would hold each); they are sent all the same and run when the page goes
// on, 64 at most, the rest not run, with a line.
TEST_F(WebViewAttack, StoppedPageHoldsTheGameForOneScript)
{
	ScopedPageLimits const scoped([](pf::PageLimits& l) { l.evaluateMs = 1000; });
	pf::PageLimits const limits = pf::pageLimits();
	gamePages["/home"] = html("<title>home</title>" + REPORT + "<script>report('home');</script>");
	run("loads = '' calls = '' v:loadPage('" + game.url("/home") + "')");
	ASSERT_TRUE(turnUntil([&] { return global("calls") == "home;"; })) << global("loads");
	std::vector<pid_t> const processes = webProcesses();
	ASSERT_FALSE(processes.empty());
	test::captureStdout();
	for (pid_t pid : processes)
		kill(pid, SIGSTOP);
	int64_t start = lang::System::currentTimeMillis();
	run("got = v:executeJavaScript('window.n = 0; 1')");
	int64_t const first = lang::System::currentTimeMillis() - start;
	std::string const firstGot = global("got");
	start = lang::System::currentTimeMillis();
	for (int i = 0; i < 70; ++i)
		run("got = v:executeJavaScript('++window.n')");
	int64_t const next = lang::System::currentTimeMillis() - start;
	std::string const nextGot = global("got");
	for (pid_t pid : processes)
		kill(pid, SIGCONT);
	// It answers the first script and runs the 64 sent, then the next
	// script waits for its answer: each within its bound.
	bool const again = turnUntil([&] {
		run("got = v:executeJavaScript('String(window.n)')");
		return global("got") != "";
	}, 4 * limits.evaluateMs + 5000);
	std::string const ran = global("got");
	std::string const out = test::capturedStdout();
	std::printf("attack: a stopped page asked 71 scripts: the first in %.1f s, the next 70 in %.3f s; %s ran\n", first / 1000.0,
		next / 1000.0, ran.c_str());
	EXPECT_EQ("", firstGot);
	EXPECT_GE(first, limits.evaluateMs - 100);
	EXPECT_EQ("", nextGot);
	EXPECT_LT(next, limits.evaluateMs) << "70 scripts, not one wait each";
	EXPECT_TRUE(again) << out;
	EXPECT_EQ("64", ran);
	EXPECT_EQ(1u, count(out, "was not answered within 1 s: its web process was slow, not busy, and goes on")) << out;
	EXPECT_EQ(1u, count(out, "without waiting for its answer: the page has not answered the game's last one yet")) << out;
	EXPECT_EQ(1u, count(out, "64 of the game's scripts wait there for the page to answer")) << out;
	EXPECT_EQ(std::string::npos, out.find("stopped answering")) << out;
}

// A page whose workers spin while its main thread waits (told by the game,
// for a server that never answers, in a synchronous request, which the
// engine gives up after 10 s) does not answer, and is slow, not busy: its workers run below the
// game and do not keep it from answering. The game's load that waits on it
// is waited for to its bound (made shorter than the request's 10 s), and
// the process is not ended as busy, however much CPU the workers take. The
// machine's bound of the engine's processor time is not what is held here
// (the workers may take every free core), so it is lifted.
TEST_F(WebViewAttack, PageWhoseWorkersSpinIsWaitedForToTheLoadBound)
{
	ScopedPageLimits const scoped([](pf::PageLimits& l) {
		l.processCores = 1000;
		// Past startMs and a window of the watch, well within the request's 10 s.
		l.loadMs = l.startMs + 2 * l.busyWindowMs;
	});
	pf::PageLimits const limits = pf::pageLimits();
	ASSERT_LE(limits.loadMs, 8000);
	evilPages["/never"] = test::LoopbackHttpServer::never();
	evilPages["/spinning"] = html("<title>spinning</title><script>"
		"var source = URL.createObjectURL(new Blob(['for (;;) {}'], {type: 'text/javascript'}));"
		"for (var i = 0; i < 4; ++i) new Worker(source);"
		"function wait() { var r = new XMLHttpRequest(); r.open('GET', '/never', false); try { r.send(); } catch (e) {} }"
		"</script>");
	gamePages["/home"] = html("<title>home</title>" + REPORT + "<script>report('home');</script>");
	run("loads = '' v:loadPage('" + evil.url("/spinning") + "')");
	ASSERT_TRUE(turnUntil([&] { return global("loads").find("true spinning;") != std::string::npos; })) << global("loads");
	// The main thread waits once the server has its request.
	run("v:executeJavaScript('setTimeout(wait, 0); 1')");
	ASSERT_TRUE(turnUntil([&] {
		for (test::LoopbackHttpServer::Request const& r : evil.requests())
			if (r.path == "/never")
				return true;
		return false;
	}));
	test::captureStdout();
	int64_t const start = lang::System::currentTimeMillis();
	run("loads = '' calls = '' v:loadPage('" + game.url("/home") + "')");
	// The load ends at its bound; a process taken as busy would have been
	// ended at startMs and the load sent again to a new one, where it lands.
	turnUntil([&] { return global("loads") != ""; }, limits.loadMs + 5000);
	int64_t const took = lang::System::currentTimeMillis() - start;
	std::string const out = test::capturedStdout();
	std::printf("attack: a web process whose workers spin while its page waits: %s in %.1f s\n", global("loads").c_str(), took / 1000.0);
	EXPECT_EQ("false ;", global("loads")) << out;
	EXPECT_GE(took, limits.loadMs - 100) << out;
	EXPECT_NE(std::string::npos, out.find("did not end within")) << out;
	EXPECT_EQ(std::string::npos, out.find("stopped answering")) << out;
}

// What a page could reach through the engine: each is out of reach, for a
// foreign page and for the game's own alike. Each probe runs in the page as
// it loads (not through the game's scripts, which the engine runs as if
// the player had clicked) and leaves its answer in r.
TEST_F(WebViewAttack, PagesReachNothing)
{
	std::string const E = evil.url("");
	// Half a second of silence, which the page tries to play.
	std::string const wav = std::string("RIFF\x24\x1f\0\0", 8) + std::string("WAVEfmt \x10\0\0\0\x01\0\x01\0\x40\x1f\0\0\x40\x1f\0\0\x01\0\x08\0data\0\x1f\0\0", 36) +
		std::string(0x1f00, char(0x80));
	evilPages["/tone.wav"] = test::LoopbackHttpServer::respond(200, wav, {{"Content-Type", "audio/wav"}});
	gamePages["/tone.wav"] = evilPages["/tone.wav"];

	struct Probe
	{
		char const* what;
		/** An expression, or (later) code that sets r. */
		char const* code;
		bool later;
		char const* expected;
	} const probes[] = {
		{"the clipboard API", "typeof navigator.clipboard", false, "undefined"},
		{"a copy by script", "document.execCommand('copy') || document.execCommand('Cut')", false, "false"},
		{"a copy by script through a new frame's function", "(function() { var f = document.createElement('iframe'); document.documentElement.appendChild(f);"
			" return f.contentDocument.execCommand.call(document, 'copy') || f.contentWindow.Document.prototype.execCommand.call(f.contentDocument, 'copy'); })()",
			false, "false"},
		{"the full screen", "!!document.fullscreenEnabled + ' ' + typeof document.documentElement.requestFullscreen", false, "false undefined"},
		{"the pointer lock", "typeof document.documentElement.requestPointerLock", false, "undefined"},
		{"notifications", "typeof Notification", false, "undefined"},
		{"the player's place", "typeof navigator.geolocation", false, "undefined"},
		{"camera and microphone", "typeof navigator.mediaDevices + ' ' + typeof navigator.webkitGetUserMedia", false, "undefined undefined"},
		{"gamepads", "typeof navigator.getGamepads", false, "undefined"},
		{"media keys", "typeof navigator.mediaSession", false, "undefined"},
		{"the screen's sleep", "typeof navigator.wakeLock", false, "undefined"},
		{"speech", "typeof speechSynthesis", false, "undefined"},
		{"the share sheet", "typeof navigator.share", false, "undefined"},
		{"peer connections", "typeof RTCPeerConnection", false, "undefined"},
		{"encrypted media", "typeof navigator.requestMediaKeySystemAccess", false, "undefined"},
		{"permissions", "typeof navigator.permissions", false, "undefined"},
		{"a new window", "window.open('/other')", false, "null"},
		{"the console to the game's log", "(console.log('CONSOLE-MARK'), 'logged')", false, "logged"},
		{"print", "(window.print(), 'printed')", false, "printed"},
		{"sound without a click", "new Audio('/tone.wav').play().then(function() { r = 'played'; }, function(e) { r = e.name; })", true, "NotAllowedError"},
		{"sound through WebAudio without a click", "new AudioContext().state", false, "suspended"},
		{"reading the clipboard", "navigator.clipboard.readText().then(function(t) { r = 'read ' + t; }, function(e) { r = e.name; })", true,
			"threw TypeError"},
		{"a paste by script", "document.execCommand('paste')", false, "false"},
		{"a paste event of a paste by script", "(function() { var got = 'none'; document.addEventListener('paste', function(e) {"
			" got = 'pasted ' + e.clipboardData.getData('text/plain'); }); document.execCommand('paste'); return got; })()", false, "none"},
		{"push messages", "typeof PushManager", false, "undefined"},
		{"the contact picker", "typeof navigator.contacts", false, "undefined"},
		{"picture in picture", "typeof document.pictureInPictureEnabled + ' ' + typeof HTMLVideoElement.prototype.requestPictureInPicture + ' ' +"
			" typeof HTMLVideoElement.prototype.webkitSetPresentationMode", false, "undefined undefined undefined"},
		{"the screen's orientation lock", "screen.orientation.lock('portrait').then(function() { r = 'locked'; }, function(e) { r = e.name; })", true,
			"threw TypeError"},
		{"the keyboard focus", "(window.focus(), 'asked')", false, "asked"},
		{"speech recognition", "typeof SpeechRecognition + ' ' + typeof webkitSpeechRecognition", false, "undefined undefined"},
		{"muted sound without a click", "var a = new Audio('/tone.wav'); a.muted = true; a.play().then(function() { r = 'played'; }, function(e) { r = e.name; })",
			true, "played"},
	};
	// What the player copied is there to be read.
	gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), "the player's own text", -1);
	for (Probe const& p : probes)
	{
		std::string const page = "/probe-" + std::to_string(&p - probes);
		gamePages[page] = evilPages[page] = html(std::string("<title>probe</title><script>var r = ''; try { ") +
			(p.later ? std::string(p.code) + ";" : "r = String(" + std::string(p.code) + ");") + " } catch (e) { r = 'threw ' + e.name; }</script>");
		for (std::string const& origin : {game.url(""), E})
		{
			SCOPED_TRACE(origin + ": " + p.what);
			test::captureStdout();
			run("loads = '' v:loadPage('" + origin + page + "')");
			EXPECT_TRUE(turnUntil([&] { return global("loads").find("true probe;") != std::string::npos; })) << global("loads");
			turnUntil([&] { return engine->evaluate("r") != ""; });
			std::string const got = engine->evaluate("r");
			int64_t const settle = lang::System::currentTimeMillis() + 100;
			turnUntil([&] { return lang::System::currentTimeMillis() > settle; });
			std::string const out = test::capturedStdout();
			std::printf("attack: %s on %s: %s\n", p.what, origin == E ? "a foreign page" : "the game's page", got.c_str());
			EXPECT_EQ(p.expected, got);
			EXPECT_EQ(std::string::npos, out.find("CONSOLE-MARK")) << out;
			EXPECT_EQ(0, visibleWindows()) << "no dialog, no window";
		}
	}
	evilPages["/probe"] = html("<title>probe</title>");

	// The view's window is the game's: a page that closes, moves or resizes
	// it changes nothing.
	run("loads = '' v:loadPage('" + E + "/probe') v:show()");
	ASSERT_TRUE(turnUntil([&] { return engine->opacity() == 1.0 && global("loads") != ""; }));
	GtkWidget* view = shownView();
	ASSERT_NE(nullptr, view);
	GtkWindow* window = GTK_WINDOW(gtk_widget_get_toplevel(view));
	int x = 0, y = 0, w = 0, h = 0;
	gtk_window_get_position(window, &x, &y);
	gtk_window_get_size(window, &w, &h);
	test::captureStdout();
	engine->evaluate("window.moveTo(300, 300); window.resizeTo(10, 10); window.moveBy(50, 50); window.resizeBy(-100, -100); window.close(); 'asked'");
	int64_t const settle = lang::System::currentTimeMillis() + 1000;
	turnUntil([&] { return lang::System::currentTimeMillis() > settle; });
	std::string const out = test::capturedStdout();
	int x2 = 0, y2 = 0, w2 = 0, h2 = 0;
	gtk_window_get_position(window, &x2, &y2);
	gtk_window_get_size(window, &w2, &h2);
	std::printf("attack: window moves, resizes and close: %d,%d %dx%d -> %d,%d %dx%d, %s\n", x, y, w, h, x2, y2, w2, h2,
		engine->evaluate("location.href").c_str());
	EXPECT_EQ(x, x2);
	EXPECT_EQ(y, y2);
	EXPECT_EQ(320, w2);
	EXPECT_EQ(200, h2);
	EXPECT_EQ(E + "/probe", engine->evaluate("location.href")) << "the page stays";
	EXPECT_EQ(view, shownView());
	run("v:hide()");
	turnUntil([&] { return engine->opacity() == 0.0; });
}

// The player's own click on a foreign page's button gives the page nothing
// of the system: the clipboard stays the player's, no full screen, no
// menu, chooser or dialog shows.
TEST_F(WebViewAttack, PlayersClickReachesNothing)
{
	std::string const G = game.url("");
	std::string const E = evil.url("");
	std::string const button = "<button id=\"b\" style=\"position: fixed; left: 0; top: 0; width: 100%; height: 100%\">go</button>";
	auto page = [&](std::string const& name, std::string const& body, std::string const& onClick) {
		gamePages["/to-" + name] = html("<title>game</title><script>location.href = '" + E + "/" + name + "';</script>");
		evilPages["/" + name] = html("<title>foreign</title><body style=\"margin: 0\">" + body + "<textarea id=\"t\">EVIL-SELECTED</textarea><script>var r = '';"
			"document.getElementById('b') && document.getElementById('b').addEventListener('click', function() {" + onClick + " r += 'clicked;'; });</script></body>");
	};
	page("clipboard", button, "try { navigator.clipboard.writeText('EVIL-CLIP').then(function() { r += 'written;'; }, function() {}); } catch (e) {}");
	page("copy", button, "var t = document.getElementById('t'); t.focus(); t.select(); if (document.execCommand('copy')) r += 'copied;';");
	page("copy-event", button, "document.addEventListener('copy', function(e) { e.clipboardData.setData('text/plain', 'EVIL-EVENT'); e.preventDefault(); });"
		"if (document.execCommand('copy')) r += 'copied;';");
	page("copy-frame", button, "var f = document.createElement('iframe'); document.body.appendChild(f); var t = document.getElementById('t'); t.focus(); t.select();"
		"if (f.contentDocument.execCommand.call(document, 'copy')) r += 'copied;';");
	page("fullscreen", button, "var f = document.documentElement.requestFullscreen || document.documentElement.webkitRequestFullscreen;"
		"try { var p = f.call(document.documentElement); if (p) p.then(function() { r += 'full;'; }, function() {}); } catch (e) {}");
	page("paste", button, "document.addEventListener('paste', function(e) { r += 'pasted ' + e.clipboardData.getData('text/plain') + ';'; });"
		"var t = document.getElementById('t'); t.focus(); if (document.execCommand('paste')) r += 'paste;';");
	page("clipboard-read", button, "try { navigator.clipboard.readText().then(function(t) { r += 'read ' + t + ';'; }, function() {}); } catch (e) {}");
	page("pointer", button, "try { document.documentElement.requestPointerLock(); } catch (e) {}");
	page("file", "<input id=\"b\" type=\"file\" style=\"position: fixed; left: 0; top: 0; width: 100%; height: 100%\">", "");
	page("color", "<input id=\"b\" type=\"color\" style=\"position: fixed; left: 0; top: 0; width: 100%; height: 100%\">", "");

	GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
	struct Click
	{
		char const* what;
		char const* name;
		int button;
	} const clicks[] = {
		{"a click that writes the clipboard", "clipboard", 1},
		{"a click that copies the page's selection", "copy", 1},
		{"a click whose copy puts the page's text", "copy-event", 1},
		{"a click that copies through a new frame's function", "copy-frame", 1},
		{"a click that pastes", "paste", 1},
		{"a click that reads the clipboard", "clipboard-read", 1},
		{"a click that asks for the full screen", "fullscreen", 1},
		{"a click that asks for the pointer lock", "pointer", 1},
		{"a click on a file input", "file", 1},
		{"a click on a colour input", "color", 1},
		{"a right click", "fullscreen", 3},
	};
	for (Click const& c : clicks)
	{
		SCOPED_TRACE(c.what);
		gtk_clipboard_set_text(clipboard, "the player's own text", -1);
		run(std::string("loads = '' calls = '' v:loadPage('") + G + "/to-" + c.name + "')");
		ASSERT_TRUE(turnUntil([&] { return global("loads").find("true foreign;") != std::string::npos; })) << global("loads");
		run("v:show()");
		ASSERT_TRUE(turnUntil([&] { return engine->opacity() == 1.0; }));
		int64_t const settle = lang::System::currentTimeMillis() + 300;
		turnUntil([&] { return lang::System::currentTimeMillis() > settle; });
		playerClick(40, 40, c.button);
		int64_t const end = lang::System::currentTimeMillis() + 1000;
		turnUntil([&] { return lang::System::currentTimeMillis() > end; });
		gchar* text = gtk_clipboard_wait_for_text(clipboard);
		std::string const now = text ? text : "";
		g_free(text);
		GtkWidget* view = shownView();
		GdkWindow* window = view ? gtk_widget_get_window(gtk_widget_get_toplevel(view)) : nullptr;
		bool const full = window && (gdk_window_get_state(window) & GDK_WINDOW_STATE_FULLSCREEN);
		std::string const r = engine->evaluate("r");
		std::printf("attack: %s: page %s | clipboard \"%s\" | %s | %d windows\n", c.what, r.c_str(), now.c_str(), full ? "full screen" : "not full screen",
			visibleWindows());
		EXPECT_EQ("the player's own text", now);
		EXPECT_FALSE(full);
		EXPECT_EQ("null", engine->evaluate("String(document.fullscreenElement || document.webkitFullscreenElement || null)"));
		EXPECT_EQ(std::string::npos, r.find("full;"));
		EXPECT_EQ(std::string::npos, r.find("written;"));
		EXPECT_EQ(std::string::npos, r.find("copied;"));
		EXPECT_EQ(std::string::npos, r.find("player's own")) << "the clipboard does not reach the page";
		EXPECT_EQ(std::string::npos, engine->evaluate("document.getElementById('t').value").find("player's own")) << "nothing is pasted into the page";
		EXPECT_EQ(1, visibleWindows()) << "the view alone: no menu, chooser or dialog";
		run("v:hide()");
		turnUntil([&] { return engine->opacity() == 0.0; });
	}
}

// Every decision the page engine offers is a row of the rules: each signal
// of the view and of its context, each setting (a row names it, or a row
// says why it is left as it is), found from the engine itself so that a
// newer engine's new decision fails here until it has its row.
TEST(WebViewRules, EveryDecisionOfTheEngineIsARow)
{
	unsigned n = 0;
	pf::PageRule const* rules = pf::pageRules(n);
	auto named = [&](std::string const& name) {
		for (unsigned i = 0; i < n; ++i)
		{
			std::string const row = rules[i].name;
			for (size_t at = row.find(name); at != std::string::npos; at = row.find(name, at + 1))
			{
				size_t const end = at + name.size();
				if ((at == 0 || row[at - 1] == ' ' || row[at - 1] == ':') && (end == row.size() || row[end] == ',' || row[end] == ' '))
					return true;
			}
		}
		return false;
	};
	std::vector<std::string> missing;
	GObjectClass* context = G_OBJECT_CLASS(g_type_class_ref(WEBKIT_TYPE_WEB_CONTEXT));
	guint contextProperties = 0;
	GParamSpec** specs = g_object_class_list_properties(context, &contextProperties);
	for (guint i = 0; i < contextProperties; ++i)
		if (specs[i]->owner_type == WEBKIT_TYPE_WEB_CONTEXT && !named(specs[i]->name))
			missing.push_back(std::string("WebKitWebContext:") + specs[i]->name);
	g_free(specs);
	g_type_class_unref(context);
	for (GType type : {WEBKIT_TYPE_WEB_VIEW, WEBKIT_TYPE_WEB_CONTEXT})
	{
		g_type_class_unref(g_type_class_ref(type));
		guint count = 0;
		guint* ids = g_signal_list_ids(type, &count);
		for (guint i = 0; i < count; ++i)
			if (!named(g_signal_name(ids[i])))
				missing.push_back(std::string(g_type_name(type)) + "::" + g_signal_name(ids[i]));
		g_free(ids);
	}
	// Each setting is set by a row of its own; those the engine ignores
	// (deprecated) may share a row that says so.
	auto rowOf = [&](pf::PageRule::Kind kind, std::string const& name) {
		for (unsigned i = 0; i < n; ++i)
			if (rules[i].kind == kind && name == rules[i].name)
				return &rules[i];
		return static_cast<pf::PageRule const*>(nullptr);
	};
	GObjectClass* settings = G_OBJECT_CLASS(g_type_class_ref(WEBKIT_TYPE_SETTINGS));
	guint count = 0;
	GParamSpec** properties = g_object_class_list_properties(settings, &count);
	for (guint i = 0; i < count; ++i)
		if ((properties[i]->flags & G_PARAM_DEPRECATED) ? !named(properties[i]->name) : !rowOf(pf::PageRule::SETTING, properties[i]->name))
			missing.push_back(std::string("WebKitSettings:") + properties[i]->name);
	g_free(properties);
	g_type_class_unref(settings);
	// The engine's features that are on by default and by which a page
	// reaches the network or the system, or shows something: each is a row.
	std::set<std::string> const reaching = {"BeaconAPI", "MediaRecorder", "WebLocksAPI", "DownloadAttribute", "PrivateClickMeasurement",
		"LinkPreconnect", "LinkPreconnectEarlyHints", "LinkDNSPrefetch", "ServiceWorkers", "ServiceWorkerNavigationPreload", "SharedWorker",
		"CacheAPI", "IndexedDBAPI", "Databases", "PDFJSViewer", "DirectoryUpload", "DOMPasteAccessRequests", "VideoPresentationModeAPI",
		"WirelessPlaybackTargetAPI", "EnumeratingVisibleNetworkInterfaces", "BackspaceKeyNavigation", "WebSocket", "WebGL", "WebAudio",
		"WebSecurity", "SecureContextChecks", "ICECandidateFiltering", "AsyncClipboardAPI", "Notifications", "NotificationEvent",
		"FullScreen", "PointerLock", "GeolocationAPI", "MediaDevices", "ScreenCapture", "Gamepads", "MediaSession", "ScreenWakeLockAPI",
		"SpeechSynthesisAPI", "PermissionsAPI", "WindowFocusRestricted"};
	WebKitFeatureList* features = webkit_settings_get_all_features();
	for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i)
	{
		WebKitFeature* feature = webkit_feature_list_get(features, i);
		std::string const category = webkit_feature_get_category(feature);
		std::string const id = webkit_feature_get_identifier(feature);
		if (webkit_feature_get_default_value(feature) && category != "Developer" && category != "Internal" && reaching.count(id) &&
			!rowOf(pf::PageRule::FEATURE, id))
			missing.push_back("feature " + id);
	}
	std::string all;
	for (std::string const& m : missing)
		all += m + "\n";
	EXPECT_EQ("", all);
	for (unsigned i = 0; i < n; ++i)
	{
		SCOPED_TRACE(rules[i].name);
		EXPECT_TRUE(rules[i].otherPages && *rules[i].otherPages && rules[i].why && *rules[i].why);
		EXPECT_EQ(rules[i].kind == pf::PageRule::VIEW_SIGNAL, rules[i].handler != nullptr);
	}

	// Each setting and feature holds, once the rules are set, the value
	// written here on its own (settings as the type system shows them,
	// features as 1 or 0), so that a wrong choice in a row fails. The user
	// agent is left out: it follows the engine's own.
	std::map<std::string, std::string> const expected = {
		{"allow-modal-dialogs", "FALSE"},
		{"Notifications", "0"},
		{"NotificationEvent", "0"},
		{"PushAPI", "0"},
		{"WebShare", "0"},
		{"WebShareFileAPI", "0"},
		{"ContactPickerAPI", "0"},
		{"enable-developer-extras", "FALSE"},
		{"enable-write-console-messages-to-stdout", "FALSE"},
		{"enable-fullscreen", "FALSE"},
		{"FullScreen", "0"},
		{"InWindowFullscreen", "0"},
		{"AllowsPictureInPictureMediaPlayback", "0"},
		{"ScreenOrientationLockingAPI", "0"},
		{"ScreenWakeLockAPI", "0"},
		{"PointerLock", "0"},
		{"WindowFocusRestricted", "1"},
		{"javascript-can-open-windows-automatically", "FALSE"},
		{"enable-back-forward-navigation-gestures", "FALSE"},
		{"enable-page-cache", "FALSE"},
		{"enable-dns-prefetching", "FALSE"},
		{"PermissionsAPI", "0"},
		{"javascript-can-access-clipboard", "FALSE"},
		{"AsyncClipboardAPI", "0"},
		{"GeolocationAPI", "0"},
		{"enable-media-stream", "FALSE"},
		{"MediaDevices", "0"},
		{"ScreenCapture", "0"},
		{"SpeechRecognition", "0"},
		{"SpeechSynthesisAPI", "0"},
		{"enable-mock-capture-devices", "FALSE"},
		{"enable-webrtc", "FALSE"},
		{"enable-encrypted-media", "FALSE"},
		{"Gamepads", "0"},
		{"MediaSession", "0"},
		{"media-playback-requires-user-gesture", "FALSE"},
		{"allow-file-access-from-file-urls", "FALSE"},
		{"allow-universal-access-from-file-urls", "FALSE"},
		{"allow-top-navigation-to-data-urls", "FALSE"},
		{"disable-web-security", "FALSE"},
		{"enable-javascript", "TRUE"},
		{"enable-html5-local-storage", "TRUE"},
		{"auto-load-images", "TRUE"},
		{"enable-javascript-markup", "TRUE"},
		{"default-font-family", "\"sans-serif\""},
		{"sans-serif-font-family", "\"sans-serif\""},
		{"serif-font-family", "\"serif\""},
		{"monospace-font-family", "\"monospace\""},
		{"cursive-font-family", "\"serif\""},
		{"fantasy-font-family", "\"serif\""},
		{"pictograph-font-family", "\"serif\""},
		{"default-font-size", "16"},
		{"default-monospace-font-size", "13"},
		{"minimum-font-size", "0"},
		{"default-charset", "\"iso-8859-1\""},
		{"enable-resizable-text-areas", "TRUE"},
		{"enable-tabs-to-links", "TRUE"},
		{"enable-caret-browsing", "FALSE"},
		{"enable-spatial-navigation", "FALSE"},
		{"print-backgrounds", "TRUE"},
		{"zoom-text-only", "FALSE"},
		{"draw-compositing-indicators", "FALSE"},
		{"enable-site-specific-quirks", "TRUE"},
		{"enable-smooth-scrolling", "TRUE"},
		{"enable-2d-canvas-acceleration", "TRUE"},
		{"hardware-acceleration-policy", "((WebKitHardwareAccelerationPolicy) WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS)"},
		{"enable-webgl", "FALSE"},
		{"WebGL", "0"},
		{"enable-webaudio", "TRUE"},
		{"WebAudio", "1"},
		{"enable-media", "TRUE"},
		{"enable-mediasource", "TRUE"},
		{"enable-media-capabilities", "TRUE"},
		{"media-playback-allows-inline", "TRUE"},
		{"media-content-types-requiring-hardware-support", "NULL"},
		{"enable-html5-database", "FALSE"},
		{"IndexedDBAPI", "0"},
		{"Databases", "0"},
		{"CacheAPI", "0"},
		{"webrtc-udp-ports-range", "NULL"},
		{"BeaconAPI", "0"},
		{"PrivateClickMeasurement", "0"},
		{"LinkPreconnect", "0"},
		{"LinkPreconnectEarlyHints", "0"},
		{"LinkDNSPrefetch", "0"},
		{"ServiceWorkers", "0"},
		{"ServiceWorkerNavigationPreload", "0"},
		{"SharedWorker", "0"},
		{"WebLocksAPI", "0"},
		{"MediaRecorder", "0"},
		{"DownloadAttribute", "1"},
		{"PDFJSViewer", "0"},
		{"DirectoryUpload", "0"},
		{"DOMPasteAccessRequests", "0"},
		{"VideoPresentationModeAPI", "0"},
		{"WirelessPlaybackTargetAPI", "0"},
		{"EnumeratingVisibleNetworkInterfaces", "0"},
		{"BackspaceKeyNavigation", "0"},
		{"WebSocket", "1"},
		{"WebSecurity", "1"},
		{"SecureContextChecks", "1"},
		{"ICECandidateFiltering", "1"},
	};
	ASSERT_TRUE(pf::GtkPageEngine::hasDisplay());
	WebKitSettings* set = webkit_settings_new();
	EXPECT_TRUE(pf::applyPageSettings(set));
	size_t checked = 0;
	for (unsigned i = 0; i < n; ++i)
	{
		SCOPED_TRACE(rules[i].name);
		std::string shown;
		if (rules[i].kind == pf::PageRule::SETTING)
		{
			GParamSpec* spec = g_object_class_find_property(G_OBJECT_GET_CLASS(set), rules[i].name);
			ASSERT_NE(nullptr, spec);
			GValue value = G_VALUE_INIT;
			g_value_init(&value, G_PARAM_SPEC_VALUE_TYPE(spec));
			g_object_get_property(G_OBJECT(set), rules[i].name, &value);
			gchar* contents = g_strdup_value_contents(&value);
			shown = contents;
			g_free(contents);
			g_value_unset(&value);
		}
		else if (rules[i].kind == pf::PageRule::FEATURE)
			for (gsize f = 0; f < webkit_feature_list_get_length(features); ++f)
			{
				WebKitFeature* feature = webkit_feature_list_get(features, f);
				if (rules[i].name == std::string(webkit_feature_get_identifier(feature)))
					shown = webkit_settings_get_feature_enabled(set, feature) ? "1" : "0";
			}
		if (shown.empty() || rules[i].name == std::string("user-agent"))
			continue;
		auto const it = expected.find(rules[i].name);
		ASSERT_NE(expected.end(), it) << "no value written for " << rules[i].name;
		EXPECT_EQ(it->second, shown);
		++checked;
	}
	EXPECT_EQ(expected.size(), checked) << "a value written for no row the engine has";
	g_object_unref(set);
	webkit_feature_list_unref(features);
}

namespace
{

/** The attack fixture with a web process bounded to 300 MiB, looked at every second: set before the page context is made. */
class WebViewMemory : public WebViewAttack
{
protected:
	pf::PageLimits const before = pf::pageLimits();
	/** Whether no page context was made before this test (the limits are read once). */
	bool const fresh = gdk_display_get_default() == nullptr;

	WebViewMemory()
	{
		pf::PageLimits limits = before;
		limits.webProcessMemoryMb = 300;
		limits.memoryPollMs = 1000;
		pf::setPageLimits(limits);
	}

	~WebViewMemory() override { pf::setPageLimits(before); }

	void SetUp() override
	{
		if (!fresh)
			GTEST_SKIP() << "the page context was made by an earlier test: run alone";
		WebViewAttack::SetUp();
	}
};

} // namespace

// A page that takes ever more memory has its web process ended past the
// bound: the scripts hear a failure, with a line, and the next load lands.
TEST_F(WebViewMemory, PageThatTakesAllMemoryIsEnded)
{
	std::string const E = evil.url("");
	gamePages["/home"] = html("<title>home</title>" + REPORT + "<script>report('home');</script>");
	gamePages["/to-greedy"] = html("<title>game</title><script>location.href = '" + E + "/greedy';</script>");
	evilPages["/greedy"] = html("<title>foreign</title><script>var keep = [];"
		"function eat() { for (var i = 0; i < 4; ++i) keep.push(new Float64Array(1 << 20).fill(keep.length)); setTimeout(eat, 20); }"
		"window.addEventListener('load', function() { setTimeout(eat, 0); });</script>");
	run("loads = '' calls = '' v:loadPage('" + game.url("/to-greedy") + "')");
	ASSERT_TRUE(turnUntil([&] { return global("loads").find("true foreign;") != std::string::npos; })) << global("loads");
	test::captureStdout();
	int64_t const start = lang::System::currentTimeMillis();
	// The page grows at the pace the machine gives it (on a busy one, for
	// tens of seconds): waited for up to the longest the engine lets a page
	// hold the game waiting, its load's bound; so is the next load, which
	// starts a web process.
	long const bound = pf::pageLimits().loadMs;
	bool const heard = turnUntil([&] { return global("loads").find("false ") != std::string::npos; }, bound);
	std::string const out = test::capturedStdout();
	std::printf("attack: a page that takes ever more memory: %s in %.1f s\n", global("loads").c_str(), (lang::System::currentTimeMillis() - start) / 1000.0);
	EXPECT_TRUE(heard) << global("loads");
	EXPECT_NE(std::string::npos, out.find("ended: it used more memory than it may")) << out;
	run("loads = '' calls = '' v:loadPage('" + game.url("/home") + "')");
	EXPECT_TRUE(turnUntil([&] { return global("calls") == "home;"; }, bound)) << global("loads");
}
