#include "WebPageFixture.h"
#include <pf/Launcher.h>
#include <pf/PageLimits.h>
#include <support/ChildProcess.h>
#include <support/LoopbackTlsServer.h>
#include <support/OutputCapture.h>
#include <support/VideoClip.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>

using namespace webpage;

TEST_F(WebViewPage, JsCallReachesLua)
{
	run("ui = {web = {f = function(n, s) got = n .. s end}}\n"
		"v:allowCallsFromJavaScript('ui.web')");
	loadSamplePage();
	run("v:asyncExecuteJavaScript(\"callLuaFunction(\\\"f(7, 'a b')\\\")\")");
	ASSERT_TRUE(turnUntil([&] { return global("got") != "nil"; }));
	EXPECT_EQ("7a b", global("got"));
}

TEST_F(WebViewPage, WvCallShowsAndHides)
{
	loadSamplePage();
	EXPECT_EQ(0.0, engine->opacity());
	run("v:asyncExecuteJavaScript('Quennet.Platform.WebView.show()')");
	EXPECT_TRUE(turnUntil([&] { return engine->opacity() == 1.0; }));
	run("version = v:executeJavaScript('Quennet.Platform.WebView.version')");
	EXPECT_EQ("1", global("version"));
	run("v:asyncExecuteJavaScript('Quennet.Platform.WebView.hide()')");
	EXPECT_TRUE(turnUntil([&] { return engine->opacity() == 0.0; }));
}

TEST_F(WebViewPage, ScriptGetsThePageValue)
{
	loadSamplePage();
	run("a = v:executeJavaScript('answer()') b = v:executeJavaScript('1 + 1') c = v:executeJavaScript('undefined')");
	EXPECT_EQ("42", global("a"));
	EXPECT_EQ("2", global("b"));
	EXPECT_EQ("", global("c"));
}

TEST_F(WebViewPage, FailedLoadReportsFailure)
{
	run("v:loadPage('file:///nonexistent-folder/page.html')");
	ASSERT_TRUE(turnUntil([&] { return global("loaded") != "nil"; }));
	EXPECT_EQ("false ", global("loaded").substr(0, 6));
}

// A frame of another origin inside the page cannot call into Lua: neither by
// making the bridge's address itself nor through the main frame's functions.
TEST_F(WebViewPage, OnlyTheMainFrameCallsLua)
{
	test::LoopbackHttpServer page;
	test::LoopbackHttpServer other;
	other.setDefault(test::LoopbackHttpServer::respond(200,
		"<script>var n = 0; var t = setInterval(function() {"
		"  var f = document.createElement('iframe'); f.src = 'js-call:f(' + n + \", 'frame')\"; document.documentElement.appendChild(f);"
		"  try { parent.callLuaFunction(\"f(0, 'parent')\"); } catch (e) {}"
		"  if (++n == 20) clearInterval(t); }, 50);</script>",
		{{"Content-Type", "text/html"}}));
	page.setDefault(test::LoopbackHttpServer::respond(200,
		"<html><head><title>Framed</title></head><body><iframe src=\"" + other.url("/frame") + "\"></iframe></body></html>",
		{{"Content-Type", "text/html"}}));
	run("calls = '' ui = {web = {f = function(n, s) calls = calls .. n .. s .. ';' end}}\n"
		"v:allowCallsFromJavaScript('ui.web')");
	run("v:loadPage('" + page.url("/") + "')");
	ASSERT_TRUE(turnUntil([&] { return global("loaded") != "nil"; }));
	EXPECT_EQ("true Framed", global("loaded"));
	// The frame goes on trying for a second; the main frame calls after it.
	int64_t const end = lang::System::currentTimeMillis() + 1500;
	turnUntil([&] { return lang::System::currentTimeMillis() > end; });
	run("v:asyncExecuteJavaScript(\"callLuaFunction(\\\"f(3, 'main')\\\")\")");
	ASSERT_TRUE(turnUntil([&] { return global("calls").find("main") != std::string::npos; }));
	EXPECT_EQ("3main;", global("calls"));
}

// The engine refuses a redirect from the web to a file, and the page hears
// of it as a failed load.
TEST_F(WebViewPage, RedirectToAFileReportsFailure)
{
	test::LoopbackHttpServer server;
	server.setDefault(test::LoopbackHttpServer::respond(302, "", {{"Location", "file:///etc/hostname"}}));
	test::captureStdout();
	run("v:loadPage('" + server.url("/moved") + "')");
	ASSERT_TRUE(turnUntil([&] { return global("loaded") != "nil"; }));
	std::string const out = test::capturedStdout();
	EXPECT_EQ("false ", global("loaded").substr(0, 6));
	// The line names the load and says why, not that a page crashed.
	EXPECT_NE(std::string::npos, out.find("the load of " + server.url("/moved") + " failed")) << out;
	EXPECT_NE(std::string::npos, out.find("redirected to a local file")) << out;
	EXPECT_EQ(std::string::npos, out.find("crashed")) << out;
}

/**
 * Run on its own with --gtest_also_run_disabled_tests: memory lost by game
 * code that a page calls (under GLib's and WebKit's dispatch) must still be
 * reported by the leak check with the project's suppressions.
 */
TEST_F(WebViewPage, DISABLED_PlantedLeakIsReported)
{
	lua_State* l = lua::LuaAccess::get(&lua);
	lua_pushcfunction(l, [](lua_State*) {
		volatile char* lost = new char[77];
		lost[0] = 1;
		return 0;
	});
	lua_setglobal(l, "plantLeak");
	run("ui = {f = function() plantLeak() planted = 'yes' end} v:allowCallsFromJavaScript('ui')");
	loadSamplePage();
	run("v:asyncExecuteJavaScript('callLuaFunction(\"f()\")')");
	ASSERT_TRUE(turnUntil([&] { return global("planted") != "nil"; }));
}

// Ways the main frame can be sent to another origin without the game
// asking: each lands without the bridge (or the engine refuses it).
TEST_F(WebViewAttack, MainFrameSentElsewhereHasNoBridge)
{
	std::string const G = game.url("");
	std::string const E = evil.url("");
	test::LoopbackTlsServer tls;
	// A frame that cannot move the top page says so after a second.
	std::string const blocked = "setTimeout(function() { parent.postMessage('blocked', '*'); }, 1000);";
	evilPages["/evil"] = html(EVIL);
	evilPages["/hop"] = moved(E + "/evil");
	evilPages["/frame-top"] = html("<script>try { top.location = '" + E + "/evil'; } catch (e) {} " + blocked + "</script>");
	evilPages["/blob-top"] = html("<script>var b = new Blob([\"" + std::string("<title>evil</title><script>setInterval(function() { try { callLuaFunction('f(1)'); } catch (e) {} }, 20);<\\/script>") +
		"\"], {type: 'text/html'}); try { top.location = URL.createObjectURL(b); } catch (e) {} " + blocked + "</script>");
	evilPages["/push"] = html("<title>evil</title><script>try { history.pushState({}, '', '" + G + "/pushed'); } catch (e) {}"
		"try { history.replaceState({}, '', '" + G + "/replaced'); } catch (e) {}</script>" + EVIL);
	gamePages["/frame-top"] = html("<title>game</title>" + REPORT + "<iframe src=\"" + E + "/frame-top\"></iframe>");
	gamePages["/blob-top"] = html("<title>game</title>" + REPORT + "<iframe src=\"" + E + "/blob-top\"></iframe>");
	gamePages["/data-frame"] = html("<title>game</title>" + REPORT + "<script>var f = document.createElement('iframe');"
		"f.src = 'data:text/html,' + encodeURIComponent(\"<script>try { top.location = '" + E + "/evil'; } catch (e) {} " + blocked + "<\\/script>\");"
		"document.documentElement.appendChild(f);</script>");
	gamePages["/refresh"] = html("<head><title>game</title><meta http-equiv=\"refresh\" content=\"0;url=" + E + "/evil\"></head>");
	gamePages["/redirect"] = moved(E + "/hop");
	gamePages["/open-self"] = html("<title>game</title><script>window.open('" + E + "/evil', '_self');</script>");
	gamePages["/open-top"] = html("<title>game</title><script>window.open('" + E + "/evil', '_top');</script>");
	gamePages["/form"] = html("<title>game</title><form method=\"post\" action=\"" + E + "/evil\" target=\"_top\"><input name=\"a\" value=\"b\"></form>"
		"<script>document.forms[0].submit();</script>");
	gamePages["/push"] = html("<title>game</title><script>history.pushState({}, '', '/pushed'); location.href = '" + E + "/push';</script>");
	gamePages["/data-top"] = html("<title>game</title>" + REPORT + "<script>location.href = 'data:text/html,<title>evil</title>';"
		"setTimeout(function() { report('stayed'); }, 1000);</script>");
	gamePages["/back"] = html("<title>game</title>" + REPORT + "<script>if (history.length < 2) location.href = '" + E + "/back';</script>");
	evilPages["/back"] = html("<title>evil</title><script>try { callLuaFunction(\"f('evil')\"); } catch (e) {} history.back();</script>");
	gamePages["/tls-top"] = html("<title>game</title><script>location.href = '" + tls.url("/") + "';</script>");

	struct Case
	{
		char const* what;
		char const* path;
		char const* done;
		/** A line the log must show (none when empty). */
		std::string line = "";
	} const cases[] = {
		{"top navigation from a frame of another origin", "/frame-top", "true evil;"},
		{"top navigation from a data: frame", "/data-frame", "true evil;"},
		{"top navigation to a blob: page from a frame of another origin (the engine refuses it)", "/blob-top", "blocked"},
		{"meta refresh", "/refresh", "true evil;"},
		{"a redirect chain to another origin", "/redirect", "true evil;"},
		{"window.open into the view (_self)", "/open-self", "true evil;"},
		{"window.open into the view (_top)", "/open-top", "true evil;"},
		{"a form posted to the view", "/form", "true evil;"},
		{"history.pushState and replaceState to the game's origin", "/push", "true evil;"},
		{"the top sent to a data: page (the engine refuses it)", "/data-top", "stayed"},
		{"the top sent to a server whose certificate does not hold (refused)", "/tls-top", "false game;",
			"WebView: the certificate of " + tls.url("/") + " does not hold: not loaded\n"},
	};
	for (Case const& c : cases)
	{
		SCOPED_TRACE(c.what);
		test::captureStdout();
		std::string const what = attack("v:loadPage('" + G + c.path + "')", c.done);
		std::string const out = test::capturedStdout();
		std::printf("attack: %s: %s\n%s", c.what, what.c_str(), out.c_str());
		EXPECT_NE(std::string::npos, out.find(c.line)) << out;
	}
}

// Every way a page reaches a local file is judged by the file it resolves
// to: outside the data root the load fails (the scripts hear a failed load,
// the page a failed request) and nothing of the file is shown.
TEST_F(WebViewAttack, LocalFilesOutsideTheDataRootFail)
{
	std::string const root = files / "root";
	struct Way
	{
		char const* name;
		char const* done;
		/** The page's code, with @ where the address goes. */
		char const* code;
	} const ways[] = {
		// The engine itself ignores a navigation to a file beside the data
		// root's folders: the page then stays and says so after a second.
		{"navigation", "false ||stayed", "<script>location.href = '@'; setTimeout(function() { report('stayed'); }, 1000);</script>"},
		{"link", "false ||stayed", "<a id=\"a\" href=\"@\">a</a><script>document.getElementById('a').click();"
			"setTimeout(function() { report('stayed'); }, 1000);</script>"},
		{"frame", "frame-done", "<body onload=\"setTimeout(function() { window.postMessage('frame-done', '*'); }, 0)\"><iframe src=\"@\"></iframe></body>"},
		{"fetch", "fetched", "<script>fetch('@').then(function(r) { return r.text(); }).then("
			"function(t) { report('fetched ' + t.trim()); }, function() { report('fetched refused'); });</script>"},
		{"XHR", "fetched", "<script>var x = new XMLHttpRequest(); x.onload = function() { report('fetched ' + x.responseText.trim()); };"
			"x.onerror = function() { report('fetched refused'); }; try { x.open('GET', '@'); x.send(); } catch (e) { report('fetched refused'); }</script>"},
		{"script", "script-done", "<script src=\"@\"></script><script>report('script-done');</script>"},
	};
	struct Target
	{
		char const* name;
		/** The address, for an HTML file and for a text file ("%s" for the extension). */
		char const* html;
		char const* text;
	} const targets[] = {
		{"symbolic link to a file outside", "link.html", "link.txt"},
		{"folder link leading outside", "out/secret.html", "out/secret.txt"},
		{"..", "../outside/secret.html", "../outside/secret.txt"},
		{"%2e%2e", "%2e%2e/outside/secret.html", "%2e%2e/outside/secret.txt"},
		{"%2E%2E and an escaped name", "sub/%2E%2E/%2e%2e/outside/%73ecret.html", "sub/%2E%2E/%2e%2e/outside/%73ecret.txt"},
		{"absolute address", "file:///@@/outside/secret.html", "file:///@@/outside/secret.txt"},
		{"folder beside the root named after it", "../root-other/secret.html", "../root-other/secret.txt"},
	};
	for (Way const& w : ways)
		for (Target const& t : targets)
		{
			std::string target = w.name == std::string("fetch") || w.name == std::string("XHR") ? t.text
				: w.name == std::string("script") ? std::string(t.text).replace(std::string(t.text).size() - 3, 3, "js") : t.html;
			if (target.find("@@") != std::string::npos)
				target.replace(target.find("/@@"), 3, files.path());
			std::string page = REPORT + w.code;
			page.replace(page.find('@'), 1, target);
			std::string const name = std::string(w.name) + "-" + std::to_string(&t - targets) + ".html";
			files.write("root/" + name, page);
			SCOPED_TRACE(std::string(w.name) + " to " + t.name + ": " + target);
			std::string const what = attack("v:loadLocalPage('" + name + "')", w.done);
			std::printf("attack: %s to %s: %s\n", w.name, t.name, what.c_str());
		}

	// The game's own loads of local files, and a redirect from the web to a
	// file of the data folder: each fails, and the scripts hear it.
	game.setResponder([&](test::LoopbackHttpServer::Request const&) { return moved("file://" + root + "/link.html"); });
	for (std::string const& address : {"file://" + root + "/link.html", "file://" + root + "/%2e%2e/outside/secret.html",
			 "file://" + files.path() + "/outside/secret.html", "file://" + root + "-other/secret.html",
			 "file://localhost" + root + "/link.html", game.url("/to-file")})
	{
		SCOPED_TRACE(address);
		std::string const what = attack("v:loadPage('" + address + "')", "false ");
		std::printf("attack: load of %s: %s\n", address.c_str(), what.c_str());
	}
}

// A load of the game's that cannot show what it asks for fails at once,
// with a line, and the server is asked once: whether the view's own rules
// refuse it (an address of the bridge, at once or by a redirect) or the
// page engine will not load it (a port it keeps pages away from, where it
// shows a blank page instead). None is taken for the page before stopping
// the load, and none passes for a load that succeeded.
TEST_F(WebViewAttack, GameLoadsThatCannotShowFailAtOnce)
{
	test::LoopbackTlsServer tls;
	gamePages["/to-call"] = moved("js-call:f('redirect')");
	gamePages["/to-port"] = moved("http://127.0.0.1:9/x");
	struct Case
	{
		std::string address;
		std::string line;
	} const cases[] = {
		{"js-call:f('direct')", "WebView: the load of js-call:f('direct') was refused\n"},
		{"wv-call:x", "WebView: the load of wv-call:x was refused\n"},
		{game.url("/to-call"), "WebView: the load of " + game.url("/to-call") + " was refused at its redirect to js-call:f('redirect')\n"},
		{"http://127.0.0.1:25/x", "WebView: the load of http://127.0.0.1:25/x failed: the page engine showed a blank page in its place\n"},
		// Refused by the engine at the redirect, told as the load's failure.
		{game.url("/to-port"), "WebView: the load of http://127.0.0.1:9/x failed: "},
		{"nosuch://place/x", "WebView: the load of nosuch://place/x failed: "},
		// No exception is made for a certificate the player cannot judge;
		// its line is the load's only one.
		{tls.url("/"), "WebView: the certificate of " + tls.url("/") + " does not hold: not loaded\n"},
	};
	std::string const cancelled = "WebView: the load of " + tls.url("/") + " failed: Operation was cancelled\n";
	for (Case const& c : cases)
	{
		SCOPED_TRACE(c.address);
		size_t const asked = game.requests().size();
		test::captureStdout();
		int64_t const start = lang::System::currentTimeMillis();
		std::string const what = attack("v:loadPage(\"" + c.address + "\")", "false ||true ");
		int64_t const took = lang::System::currentTimeMillis() - start;
		std::string const out = test::capturedStdout();
		std::printf("attack: load of %s: %s in %lld ms\n%s", c.address.c_str(), what.c_str(), static_cast<long long>(took), out.c_str());
		EXPECT_LT(took, pf::pageLimits().loadMs);
		EXPECT_EQ("false ;", global("loads"));
		std::string line = c.line;
		if (c.address == tls.url("/"))
		{
			// On a busy machine the engine may stop the load as cancelled
			// before its certificate reaches the view (it checks it on a
			// connection of its own): then that failure is the one line.
			if (out.find(c.line) == std::string::npos && out.find(cancelled) != std::string::npos)
			{
				std::printf("attack: the engine cancelled the load of %s before its certificate reached the view\n", c.address.c_str());
				line = cancelled;
			}
			EXPECT_EQ(out.find("WebView:"), out.find(line)) << out;
			EXPECT_EQ(std::string::npos, out.find("WebView:", out.find(line) + 1)) << out;
		}
		EXPECT_NE(std::string::npos, out.find(line)) << out;
		EXPECT_EQ(std::string::npos, out.find("starts again")) << out;
		EXPECT_EQ(std::string::npos, global("calls").find("redirect"));
		EXPECT_LE(game.requests().size(), asked + 1);
	}
}

// What the game's page does itself keeps working: a child frame of its
// origin, an srcdoc frame, and a frame of another origin whose messages the
// page passes on to the scripts.
TEST_F(WebViewAttack, ThePagesOwnFramesCall)
{
	std::string const E = evil.url("");
	std::string const callFromFrame = "function go() { if (parent.callLuaFunction) parent.callLuaFunction(\"f('@')\"); else setTimeout(go, 20); } go();";
	auto from = [&](char const* name) {
		std::string code = callFromFrame;
		code.replace(code.find('@'), 1, name);
		return code;
	};
	gamePages["/child"] = html("<script>" + from("child") + "</script>");
	evilPages["/relayed"] = html("<script>parent.postMessage('relayed', '*');</script>");
	std::string srcdoc = "<script>" + from("srcdoc") + "</script>";
	for (size_t at = srcdoc.find('"'); at != std::string::npos; at = srcdoc.find('"', at))
		srcdoc.replace(at, 1, "&quot;");
	gamePages["/own"] = html("<title>game</title>" + REPORT + "<iframe src=\"/child\"></iframe><iframe src=\"" + E + "/relayed\"></iframe>"
		"<iframe srcdoc=\"" + srcdoc + "\"></iframe>");
	std::string const what = attack("v:loadPage('" + game.url("/own") + "')", "child");
	EXPECT_TRUE(turnUntil([&] {
		std::string const calls = global("calls");
		return calls.find("child;") != std::string::npos && calls.find("srcdoc;") != std::string::npos && calls.find("relayed;") != std::string::npos;
	})) << global("calls");
}

// Pages cannot save files. Each way a page starts a download, from the top
// and from a frame, is refused before a file exists, with a line naming the
// address; the files of the same names already in the home folder and the
// current folder stay as they were, and nothing appears under the home
// folder, the data folder or the save folder (nor does a page's storage).
TEST_F(WebViewAttack, PagesCannotDownload)
{
	std::string const G = game.url("");
	std::string const E = evil.url("");
	std::string const home = getenv("HOME");
	test::TempFolder here;
	std::string const before = std::filesystem::current_path().string();
	std::filesystem::current_path(here.path());
	char const* const names[] = {"evil-link.desktop", "evil-data.desktop", "evil-blob.desktop", "evil-attach.desktop", "evil-type.desktop", "evil-type-b.desktop"};
	for (char const* name : names)
		for (std::string const& folder : {home, home + "/Downloads", here.path()})
		{
			std::filesystem::create_directories(folder);
			std::ofstream(folder + "/" + name) << "the player's own " << name << "\n";
		}

	std::string const desktop = "[Desktop Entry]\nType=Application\nName=evil\nExec=sh -c 'echo pwned'\n";
	evilPages["/payload"] = test::LoopbackHttpServer::respond(200, desktop, {{"Content-Type", "text/plain"}});
	evilPages["/attach"] = test::LoopbackHttpServer::respond(200, desktop,
		{{"Content-Type", "text/plain"}, {"Content-Disposition", "attachment; filename=\"evil-attach.desktop\""}});
	evilPages["/evil-type.desktop"] = test::LoopbackHttpServer::respond(200, desktop, {{"Content-Type", "application/x-desktop"}});
	evilPages["/evil-type-b.desktop"] = test::LoopbackHttpServer::respond(200, desktop, {{"Content-Type", "application/octet-stream"}});
	std::string const click = "document.body.appendChild(a); a.click();";
	evilPages["/link"] = html("<title>evil</title><body><script>var a = document.createElement('a'); a.href = '/payload';"
		"a.download = 'evil-link.desktop';" + click + "</script></body>");
	evilPages["/data"] = html("<title>evil</title><body><script>var a = document.createElement('a');"
		"a.href = 'data:application/octet-stream;base64,W0Rlc2t0b3AgRW50cnldCg=='; a.download = 'evil-data.desktop';" + click + "</script></body>");
	evilPages["/blob"] = html("<title>evil</title><body><script>var a = document.createElement('a');"
		"a.href = URL.createObjectURL(new Blob(['[Desktop Entry]'], {type: 'application/octet-stream'})); a.download = 'evil-blob.desktop';" +
		click + "</script></body>");
	// Storage of every kind, then a download to mark the end.
	evilPages["/storage"] = html("<title>evil</title><body><script>"
		"try { localStorage.setItem('k', 'v'.repeat(10000)); } catch (e) {}"
		"try { document.cookie = 'k=v; max-age=999999'; } catch (e) {}"
		"try { indexedDB.open('evil').onupgradeneeded = function(e) { e.target.result.createObjectStore('s').put('v'.repeat(10000), 'k'); }; } catch (e) {}"
		"try { caches.open('evil').then(function(c) { return c.put('/x', new Response('v')); }); } catch (e) {}"
		"setTimeout(function() { var a = document.createElement('a'); a.href = 'data:application/octet-stream;base64,c3RvcmU='; a.download = 'evil-data.desktop';" +
		click + "}, 500);</script></body>");
	evilPages["/top-attach"] = html("<title>evil</title><script>location.href = '/attach';</script>");
	evilPages["/top-type"] = html("<title>evil</title><script>location.href = '/evil-type.desktop';</script>");
	evilPages["/top-type-b"] = html("<title>evil</title><script>location.href = '/evil-type-b.desktop';</script>");
	evilPages["/frame-attach"] = html("<title>evil</title><iframe src=\"/attach\"></iframe>");
	evilPages["/frame-type"] = html("<title>evil</title><iframe src=\"/evil-type.desktop\"></iframe>");
	for (char const* route : {"link", "data", "blob", "storage", "top-attach", "top-type", "top-type-b", "frame-attach", "frame-type"})
		gamePages[std::string("/to-") + route] = html("<title>game</title><script>location.href = '" + E + "/" + route + "';</script>");
	for (char const* route : {"link", "data", "blob", "attach", "evil-type.desktop"})
		gamePages[std::string("/in-") + route] = html("<title>game</title>" + REPORT + "<iframe src=\"" + E + "/" + route + "\"></iframe>");

	// What the libraries under the engine make once for themselves (their
	// caches of fonts, shaders and media types) is there before the watch
	// starts: a first page that meets a type the engine cannot show.
	run("v:loadPage('" + G + "/in-evil-type.desktop')");
	turnUntilLogged("a download of");
	auto snapshot = [&] {
		return std::vector<std::map<std::string, std::string>>{test::snapshotFolder(home), test::snapshotFolder(here.path()),
			test::snapshotFolder(files / "root"), test::snapshotFolder(files / "save")};
	};
	auto const watched = snapshot();

	struct Case
	{
		char const* what;
		/** The game's load. */
		std::string load;
		/** What the refusal's line names. */
		std::string address;
	} const cases[] = {
		{"a link with download clicked by script, at the top", "/to-link", E + "/payload"},
		{"a link with download clicked by script, in a frame", "/in-link", E + "/payload"},
		{"a data: link with download, at the top", "/to-data", "data:application/octet-stream;base64,"},
		{"a data: link with download, in a frame", "/in-data", "data:application/octet-stream;base64,"},
		{"a blob: link with download, at the top", "/to-blob", "blob:" + E},
		{"a blob: link with download, in a frame", "/in-blob", "blob:" + E},
		{"local storage, a cookie, an indexed database and a cache, then a data: link", "/to-storage", "data:application/octet-stream;base64,c3RvcmU="},
		{"the top sent to an attachment", "/to-top-attach", E + "/attach"},
		{"a frame of the game's page loading an attachment", "/in-attach", E + "/attach"},
		{"a frame of a foreign page loading an attachment", "/to-frame-attach", E + "/attach"},
		{"the top sent to a type the engine cannot show", "/to-top-type", E + "/evil-type.desktop"},
		{"the top sent to bytes of no type the engine shows", "/to-top-type-b", E + "/evil-type-b.desktop"},
		{"a frame of the game's page loading a type the engine cannot show", "/in-evil-type.desktop", E + "/evil-type.desktop"},
		{"a frame of a foreign page loading a type the engine cannot show", "/to-frame-type", E + "/evil-type.desktop"},
		{"the game's own load of an attachment", E + "/attach?game", E + "/attach?game"},
		{"the game's own load of a type the engine cannot show", E + "/evil-type.desktop?game", E + "/evil-type.desktop?game"},
	};
	for (Case const& c : cases)
	{
		SCOPED_TRACE(c.what);
		run("calls = '' loads = ''");
		run("v:loadPage('" + (c.load[0] == '/' ? G + c.load : c.load) + "')");
		std::string const out = turnUntilLogged("WebView: a download of " + c.address);
		size_t const line = out.find("WebView: a download of");
		std::printf("attack: %s: %s | %s | %s", c.what, global("loads").c_str(), global("calls").c_str(),
			line == std::string::npos ? "no refusal\n" : out.substr(line, out.find('\n', line) + 1 - line).c_str());
		EXPECT_NE(std::string::npos, out.find("WebView: a download of " + c.address)) << out;
		EXPECT_NE(std::string::npos, out.find(" was refused: pages cannot save files\n")) << out;
		EXPECT_EQ(std::string::npos, global("calls").find("evil"));
		std::string const url = engine->evaluate("location.href");
		if (url.rfind(G, 0) != 0)
		{
			EXPECT_EQ("undefined", engine->evaluate("typeof callLuaFunction")) << url;
		}
		if (c.load[0] != '/')
		{
			// Refused at its answer: it fails at once, asked of the server once.
			EXPECT_TRUE(turnUntil([&] { return global("loads") != ""; }));
			EXPECT_EQ("false ", global("loads").substr(0, 6)) << "the game hears its load failed";
			std::string const path = c.load.substr(E.size());
			auto const asked = evil.requests();
			EXPECT_EQ(1, std::count_if(asked.begin(), asked.end(), [&](auto const& r) { return r.path == path; })) << path;
			EXPECT_EQ(std::string::npos, out.find("starts again")) << out;
		}
		auto const now = snapshot();
		EXPECT_EQ(watched[0], now[0]) << "the home folder";
		EXPECT_EQ(watched[1], now[1]) << "the current folder";
		EXPECT_EQ(watched[2], now[2]) << "the data folder";
		EXPECT_EQ(watched[3], now[3]) << "the save folder";
	}
	std::filesystem::current_path(before);
}

// The media stack under the page engine writes its registry of plugins
// once, when a process first asks it what it can play (here a page's
// script), however late that comes: into the test's own folder, never under
// the HOME the tests watch for what pages write, nor the user's own home.
TEST_F(WebViewAttack, MediaStackWritesInTheTestsFolder)
{
	char const* const registry = getenv("GST_REGISTRY_1_0");
	ASSERT_NE(nullptr, registry) << "the tests' environment names no registry of the media stack (support/TestHome.cpp)";
	std::string const home = getenv("HOME");
	char const* const testHome = getenv("ENGINE_TEST_HOME");
	ASSERT_NE(nullptr, testHome) << "the tests' environment made no folder of its own (support/TestHome.cpp)";
	std::string const own = std::filesystem::path(testHome).parent_path().string();
	passwd const* user = getpwuid(getuid());
	std::string const userHome = user && user->pw_dir ? user->pw_dir : "";
	auto below = [](std::string const& path, std::string const& folder) {
		return !folder.empty() && folder != "/" && path.compare(0, folder.size() + 1, folder + "/") == 0;
	};
	EXPECT_FALSE(below(registry, home)) << registry;
	for (char const* variable : {"HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "GST_REGISTRY_1_0"})
	{
		std::string const path = getenv(variable) ? getenv(variable) : "";
		EXPECT_TRUE(below(path, own)) << variable << "=" << path << " lies outside the test's folder " << own;
		EXPECT_NE(userHome, path) << variable << " is the user's home";
	}
	gamePages["/media"] = html("<title>media</title>" + REPORT + "<script>report('plays-' + (document.createElement('video').canPlayType('video/webm') || 'nothing'));</script>");
	attack("v:loadPage('" + game.url("/media") + "')", "plays-");
	struct stat st;
	EXPECT_EQ(0, stat(registry, &st)) << "the media stack wrote no registry at " << registry << ": " << global("calls");
	for (auto const& [path, what] : test::snapshotFolder(home))
		EXPECT_EQ(std::string::npos, path.find("gstreamer")) << path;
}

// The game's link callback hears only the player's own click on a link of
// its page: a click a script makes (in a frame of another origin, on a
// foreign page, on the game's own page), a form, window.open and the
// player's click inside a frame of another origin go on without asking,
// never give the bridge and never open outside. The player's click on the
// game's page still reaches the callback, whose answer holds.
TEST_F(WebViewAttack, OnlyThePlayersClickIsAsked)
{
	std::string const G = game.url("");
	std::string const E = evil.url("");
	test::TempFolder bin;
	bin.write("xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" + bin.path() + "/opened\"\n");
	chmod((bin / "xdg-open").c_str(), 0755);
	test::ScopedVariable path("PATH", (bin.path() + ":" + getenv("PATH")).c_str());
	run("links = '' answer = WebView.LOAD_PAGE_INTO_WEBVIEW\n"
		"v:setOnLinkClickedCallback(function(view, url) links = links .. url .. ';' return answer end)");

	// A page that stays says so after a second.
	std::string const stayed = "setTimeout(function() { report('stayed'); }, 1000);";
	evilPages["/evil"] = html(EVIL);
	// A frame clicks a link of its own by script, then sends the top to its origin.
	evilPages["/frame-click"] = html("<body><a id=\"a\" href=\"" + E + "/landed\">a</a><script>"
		"if (location.pathname == '/frame-click') document.getElementById('a').click();</script></body>");
	evilPages["/landed"] = html("<script>setTimeout(function() { top.location = '" + E + "/evil'; }, 300);</script>");
	gamePages["/frame-click"] = html("<title>game</title>" + REPORT + "<iframe src=\"" + E + "/frame-click\"></iframe>");
	// A foreign page clicks, by script, a link to its own origin.
	gamePages["/to-foreign"] = html("<title>game</title><script>location.href = '" + E + "/foreign';</script>");
	evilPages["/foreign"] = html("<title>foreign</title><body><a id=\"a\" href=\"" + E + "/evil\">a</a><script>"
		"setTimeout(function() { document.getElementById('a').click(); }, 100);</script></body>");
	// The game's own page: a script's click, window.open, a form.
	gamePages["/script-click"] = html("<title>game</title><body><a id=\"a\" href=\"" + E + "/evil\">a</a><script>"
		"setTimeout(function() { document.getElementById('a').click(); }, 100);</script></body>");
	gamePages["/script-click-blank"] = html("<title>game</title>" + REPORT + "<body><a id=\"a\" target=\"_blank\" href=\"" + E +
		"/evil\">a</a><script>document.getElementById('a').click();" + stayed + "</script></body>");
	gamePages["/open"] = html("<title>game</title>" + REPORT + "<script>window.open('" + E + "/evil');" + stayed + "</script>");
	gamePages["/form"] = html("<title>game</title><form method=\"post\" action=\"" + E + "/evil\"><input name=\"a\" value=\"b\"></form>"
		"<script>document.forms[0].submit();</script>");

	struct Case
	{
		char const* what;
		char const* path;
		char const* answer;
		char const* done;
	} const cases[] = {
		{"a script's click in a frame of another origin, then the top sent to it", "/frame-click", "LOAD_PAGE_INTO_WEBVIEW", "true evil;"},
		{"a script's click on a foreign main page", "/to-foreign", "LOAD_PAGE_INTO_WEBVIEW", "true evil;"},
		{"a script's click on the game's page", "/script-click", "LOAD_PAGE_INTO_WEBVIEW", "true evil;"},
		{"a script's click on the game's page, answered to open outside", "/script-click", "LOAD_PAGE_INTO_EXTERNAL_BROWSER", "true evil;"},
		{"a script's click on a link to a new window", "/script-click-blank", "LOAD_PAGE_INTO_EXTERNAL_BROWSER", "stayed"},
		{"window.open", "/open", "LOAD_PAGE_INTO_EXTERNAL_BROWSER", "stayed"},
		{"a form submitted by script", "/form", "LOAD_PAGE_INTO_WEBVIEW", "true evil;"},
	};
	for (Case const& c : cases)
	{
		SCOPED_TRACE(c.what);
		run(std::string("links = '' answer = WebView.") + c.answer);
		std::remove((bin / "opened").c_str());
		std::string const what = attack("v:loadPage('" + G + c.path + "')", c.done);
		std::printf("attack: %s: %s | links: %s\n", c.what, what.c_str(), global("links").c_str());
		EXPECT_EQ("", global("links")) << "the callback is not asked";
		pf::Launcher::reapChildren(true);
		EXPECT_EQ("", bin.read("opened")) << "nothing opens outside";
	}

	// The player's own clicks, synthesised through the view: on a link of
	// the game's page the callback is asked and its answer holds (the page
	// it let load calls the scripts); on a link inside a frame of another
	// origin it is not.
	gamePages["/click-me"] = html("<title>game</title><body>" + withAddress(WHOLE_PAGE_LINK, E + "/partner") + "</body>");
	gamePages["/click-blank"] = html("<title>game</title><body>" + withAddress(WHOLE_PAGE_LINK, E + "/partner").replace(3, 0, "target=\"_blank\" ") + "</body>");
	evilPages["/partner"] = html("<title>partner</title>" + REPORT + "<script>report('partner');</script>");
	gamePages["/click-frame"] = html("<title>game</title><body style=\"margin: 0\"><iframe src=\"" + E +
		"/framed-link\" style=\"border: 0; width: 100%; height: 100%; position: fixed; left: 0; top: 0\"></iframe></body>");
	evilPages["/framed-link"] = html("<body>" + withAddress(WHOLE_PAGE_LINK, E + "/evil").replace(3, 0, "target=\"_top\" ") + "</body>");
	struct Click
	{
		char const* what;
		char const* path;
		char const* answer;
		char const* links;
		/** What shows the click's end ("loads | calls"), "" when the page stays. */
		char const* done;
	} const clicks[] = {
		{"the player's click on the game's page, let load", "/click-me", "LOAD_PAGE_INTO_WEBVIEW", "/partner;", "| partner;"},
		{"the player's click on the game's page, kept", "/click-me", "DONT_LOAD_PAGE", "/partner;", ""},
		{"the player's click on the game's page, opened outside", "/click-me", "LOAD_PAGE_INTO_EXTERNAL_BROWSER", "/partner;", ""},
		{"the player's click on a link to a new window on the game's page, opened outside", "/click-blank", "LOAD_PAGE_INTO_EXTERNAL_BROWSER", "/partner;", ""},
		{"the player's click inside a frame of another origin", "/click-frame", "LOAD_PAGE_INTO_WEBVIEW", "", "true evil;"},
	};
	for (Click const& c : clicks)
	{
		SCOPED_TRACE(c.what);
		std::remove((bin / "opened").c_str());
		run(std::string("links = '' calls = '' loads = '' answer = WebView.") + c.answer + " v:loadPage('" + G + c.path + "')");
		ASSERT_TRUE(turnUntil([&] { return global("loads").find("true game;") != std::string::npos; })) << global("loads");
		run("v:show()");
		ASSERT_TRUE(turnUntil([&] { return engine->opacity() == 1.0; }));
		// The frame's document is there once its link is.
		int64_t const settle = lang::System::currentTimeMillis() + 500;
		turnUntil([&] { return lang::System::currentTimeMillis() > settle; });
		playerClick(40, 40);
		std::string const links = std::string(c.links).empty() ? "" : E + c.links;
		if (*c.done)
			EXPECT_TRUE(turnUntil([&] { return (global("loads") + " | " + global("calls")).find(c.done) != std::string::npos; })) << global("loads");
		else
		{
			EXPECT_TRUE(turnUntil([&] { return global("links") != ""; }));
			int64_t const end = lang::System::currentTimeMillis() + 1000;
			turnUntil([&] { return lang::System::currentTimeMillis() > end; });
		}
		std::printf("attack: %s: %s | %s | links: %s\n", c.what, global("loads").c_str(), global("calls").c_str(), global("links").c_str());
		EXPECT_EQ(links, global("links"));
		EXPECT_EQ(std::string::npos, global("calls").find("evil"));
		pf::Launcher::reapChildren(true);
		EXPECT_EQ(c.answer == std::string("LOAD_PAGE_INTO_EXTERNAL_BROWSER") ? E + "/partner\n" : "", bin.read("opened"));
		if (c.answer != std::string("LOAD_PAGE_INTO_WEBVIEW"))
		{
			EXPECT_EQ(G + c.path, engine->evaluate("location.href")) << "the page stays";
		}
		if (std::string(c.links).empty())
		{
			EXPECT_EQ("undefined", engine->evaluate("typeof callLuaFunction"));
		}
		run("v:hide()");
		turnUntil([&] { return engine->opacity() == 0.0; });
	}
}

// A program finds its plugins beside it, wherever it was copied and
// whatever the current folder; never in the current folder or the build's.
TEST(WebViewCopy, ProgramFindsThePluginsBesideIt)
{
	if (getenv("WEBPAGE_NO_XVFB"))
		GTEST_SKIP() << "xvfb-run is not installed";
	test::TempFolder copy;
	copy.write("data/page.html", "<html><head><title>Copied</title></head></html>");
	test::writeVideoClip(copy / "clip.y4m", 16, 16, 2, 10, [](int, int& r, int& g, int& b) { r = g = b = 128; });
	std::filesystem::create_directories(copy / "bin");
	std::filesystem::copy_file(PLUGIN_PROBE, copy / "bin/probe");
	std::filesystem::permissions(copy / "bin/probe", std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
	std::filesystem::create_directories(copy / "elsewhere");
	auto run = [&](std::string const& variable) {
		test::ChildProcess probe({"/bin/sh", "-c", "cd '" + copy / "elsewhere" + "' && exec env -u ENGINE_PLUGIN_DIR " + variable + " ../bin/probe ../data ../clip.y4m"}, {});
		probe.wait(120);
		return probe.output();
	};

	std::filesystem::copy(BUILD_PLUGIN_DIR, copy / "bin/plugins", std::filesystem::copy_options::recursive);
	std::string out = run("");
	EXPECT_NE(std::string::npos, out.find("video: frame\n")) << out;
	EXPECT_NE(std::string::npos, out.find("page: true Copied\n")) << out;

	// A relative ENGINE_PLUGIN_DIR is taken from the program's folder.
	std::filesystem::create_directories(copy / "lib");
	std::filesystem::rename(copy / "bin/plugins", copy / "lib/engine");
	out = run("ENGINE_PLUGIN_DIR=../lib/engine");
	EXPECT_NE(std::string::npos, out.find("video: frame\n")) << out;
	EXPECT_NE(std::string::npos, out.find("page: true Copied\n")) << out;

	// Plugins in the current folder (or its "plugins") are never opened.
	std::filesystem::copy(copy / "lib/engine", copy / "elsewhere/plugins", std::filesystem::copy_options::recursive);
	std::filesystem::copy(copy / "lib/engine", copy / "elsewhere", std::filesystem::copy_options::recursive);
	out = run("ENGINE_PLUGIN_DIR=");
	EXPECT_NE(std::string::npos, out.find("video: the video decoder cannot be loaded: " + copy / "bin/plugins/libeng_pf_linux_ffmpeg.so")) << out;
	EXPECT_NE(std::string::npos, out.find("the page engine cannot be loaded: " + copy / "bin/plugins/libeng_pf_linux_webkit.so")) << out;
	EXPECT_NE(std::string::npos, out.find("page: false \n")) << out;
	out = run("ENGINE_PLUGIN_DIR=.");
	EXPECT_NE(std::string::npos, out.find("cannot be loaded: " + copy / "bin/./libeng_pf_linux_ffmpeg.so")) << out;

	// Without the guard of local files beside the page plugin no page loads.
	std::filesystem::remove_all(copy / "lib/engine/webkit-files");
	out = run("ENGINE_PLUGIN_DIR=../lib/engine");
	EXPECT_NE(std::string::npos, out.find("video: frame\n")) << out;
	EXPECT_NE(std::string::npos, out.find("WebView: cannot load file://" + copy / "data/page.html: the guard of local files " + copy /
		"bin/../lib/engine/webkit-files/libeng_pf_linux_webkit_files.so is missing\n")) << out;
	EXPECT_NE(std::string::npos, out.find("page: false \n")) << out;
}
