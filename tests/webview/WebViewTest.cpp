/*
 * These tests drive pf::WebView through test::ScriptedPageEngine, which records the engine calls
 * and scripts the view makes and lets a test finish or fail loads, navigate, refuse downloads and
 * send bridge calls. RecordingObserver keeps each callback the view makes. The WebViewBridge
 * fixture builds a view and has the game load its page, so the game's origin is the one allowed
 * the bridge. The tests cover the bridge scripts, origin rules, how navigations and links are
 * decided, per-page tokens, folding of repeated log lines, pixel-ratio scaling, loading local
 * files, and failing without a display or a page engine.
 */
#include <pf/WebView.h>
#include <pf/WebViewImpl.h>
#include <pf/WebViewObserver.h>
#include <pf/Launcher.h>
#include <pf/MainThread.h>
#include <io/detail/detail.h>
#include <support/DeathRun.h>
#include <support/OutputCapture.h>
#include <support/ScopedVariable.h>
#include <support/ScriptedPageEngine.h>
#include <support/TempFolder.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include <sys/stat.h>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

/** Records what the view tells it; answers links with a set code. */
class RecordingObserver : public pf::WebViewObserver
{
public:
	// Each name callLuaFunction received, in order; the navigation test expects at most one per
	// navigation.
	std::vector<std::string> calls;
	std::vector<std::string> links;
	// One entry per load report: "true " or "false " followed by the title, so a report with an
	// empty title reads "false ".
	std::vector<std::string> loads;
	// The view passed on the latest load or link callback; tests compare it with view.ptr().
	pf::WebView* lastView = nullptr;
	// What onLinkClicked returns. Tests set it to the pf::WEBVIEW_LINK_* values or to codes
	// outside them, such as 7, -1 and 3.
	int code = 1;

	void onUrlLoadCompleted(bool success, std::string const& title, pf::WebView* view) override
	{
		loads.push_back(std::string(success ? "true " : "false ") + title);
		lastView = view;
	}

	int onLinkClicked(std::string const& url, pf::WebView* view) override
	{
		links.push_back(url);
		lastView = view;
		return code;
	}

	std::string callLuaFunction(std::string const& name) override
	{
		calls.push_back(name);
		// Always answers with an empty string, so a bridged call gets nothing back.
		return "";
	}
};

class WebViewBridge : public ::testing::Test
{
protected:
	// Declared before view, so it exists when the view's constructor makes its engine and is
	// destroyed after the view.
	test::ScriptedPageEngines engines;
	RecordingObserver observer;
	// Held through lang::Ptr so a test can close the view mid-test by assigning nullptr.
	lang::Ptr<pf::WebView> view = new pf::WebView(0, 0, 320, 200);

	// Taken to be the engine behind view, because it is the newest one made.
	test::ScriptedPageEngine& engine() { return engines.last(); }

	/** The game sends the view to its page (not loaded yet). */
	void SetUp() override
	{
		// The game's load makes this origin the allowed one; the page has not finished, so each
		// test calls finishLoad itself. Clearing calls drops the "url ..." entry so expectations
		// start empty.
		view->loadUrl("https://game.example/");
		engine().calls.clear();
	}

	/** Loads a document at url and tells whether it was given the bridge. */
	bool loadGetsBridge(std::string const& url)
	{
		// Scripts are cleared so that scripts[0] can only come from the load below.
		engine().scripts.clear();
		engine().finishLoad(&url);
		std::vector<std::string> const& scripts = engine().scripts;
		// The token is read after finishLoad, so the expected script carries the new page's token.
		// The first injected script must be the callLuaFunction script wrapped by forOrigin for
		// the url's origin. An empty list or any other first script means no bridge.
		return !scripts.empty() && scripts[0] == pf::WebViewImpl::forOrigin(pf::WebViewImpl::originOf(url), pf::WebViewImpl::bridgeScripts(engine().bridgeToken())[0]);
	}
};

} // namespace

TEST(WebView, NamespaceCodeAndBridgeScripts)
{
	// Each level of the dotted name is created only when undefined, so existing objects are kept.
	// The version is set, and one forwarder per name passes the full dotted name to
	// callWebViewFunction.
	EXPECT_EQ("if (typeof(Quennet) == 'undefined') { Quennet = {}; };\n"
		"if (typeof(Quennet.Platform) == 'undefined') { Quennet.Platform = {}; };\n"
		"if (typeof(Quennet.Platform.WebView) == 'undefined') { Quennet.Platform.WebView = {}; };\n"
		"Quennet.Platform.WebView.version = 1;\n"
		"Quennet.Platform.WebView.show = function() { callWebViewFunction('Quennet.Platform.WebView.show');};\n"
		"Quennet.Platform.WebView.hide = function() { callWebViewFunction('Quennet.Platform.WebView.hide');};\n",
		pf::WebViewImpl::namespaceCode("Quennet.Platform.WebView", {"show", "hide"}, 1));
	// The token follows the scheme in each iframe src: "js-call:<token>:<name>" reaches the game's
	// scripts and "wv-call:<token>:<name>" reaches the view's own functions.
	std::vector<std::string> const scripts = pf::WebViewImpl::bridgeScripts("0123abcd");
	ASSERT_EQ(2u, scripts.size());
	EXPECT_EQ("function callLuaFunction(functionName) {  var iframe = document.createElement('IFRAME');  "
		"iframe.setAttribute('src', 'js-call:0123abcd:' + functionName);  document.documentElement.appendChild(iframe);  "
		"iframe.parentNode.removeChild(iframe);  iframe = null;};", scripts[0]);
	// The second script ends with the namespace code, so show and hide exist as soon as the bridge
	// is injected.
	EXPECT_EQ("function callWebViewFunction(functionName) {  var iframe = document.createElement('IFRAME');  "
		"iframe.setAttribute('src', 'wv-call:0123abcd:' + functionName);  document.documentElement.appendChild(iframe);  "
		"iframe.parentNode.removeChild(iframe);  iframe = null;};" +
		pf::WebViewImpl::namespaceCode("Quennet.Platform.WebView", {"show", "hide"}, 1), scripts[1]);
}

// A blob: address has the origin of the web or file address inside it, and
// none with anything else inside: a blob: within a blob: is never given the
// origin of the address one layer further in.
TEST(WebView, OriginsOfBlobAddresses)
{
	struct Case
	{
		char const* url;
		char const* origin;
	} const cases[] = {
		{"blob:https://game.example/0a1b", "https://game.example"},
		{"BLOB:HTTPS://GAME.EXAMPLE:443/0a1b", "https://game.example"},
		{"blob:http://game.example:8080/0a1b", "http://game.example:8080"},
		{"blob:file:///home/x/page.html", "file://"},
		{"blob:blob:https://game.example/0a1b", ""},
		{"blob:Blob:https://game.example/0a1b", ""},
		{"blob:blob:blob:https://game.example/0a1b", ""},
		{"blob:data:text/html,x", ""},
		{"blob:about:blank", ""},
		{"blob:javascript:1", ""},
		{"blob:wss://game.example/", ""},
		{"blob:https:game.example", ""},
		{"blob:", ""},
		{"blob:game.example", ""},
	};
	// The url is streamed into the failure message so the failing case is named.
	for (Case const& c : cases)
		EXPECT_EQ(c.origin, pf::WebViewImpl::originOf(c.url)) << c.url;
}

TEST_F(WebViewBridge, Navigations)
{
	// A stand-in for xdg-open records the links opened in the system browser.
	test::TempFolder bin;
	// Writes a shell script named xdg-open that appends each argument, one per line, to "opened"
	// in the folder. With the folder first on PATH, an external open runs it, and the test reads
	// which links went to the system browser.
	bin.write("xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" + bin.path() + "/opened\"\n");
	// Without the execute bit the shell would skip the script during the PATH lookup.
	chmod((bin / "xdg-open").c_str(), 0755);
	// ScopedVariable restores PATH when the test ends.
	test::ScopedVariable path("PATH", (bin.path() + ":" + getenv("PATH")).c_str());

	// The table shows js-call names percent-decoded, and nothing called for a bad escape, a NUL or
	// non-UTF-8. Show gives "front;fade 1.0 0.5" and hide gives "fade 0.0 0.0". Link code 0
	// refuses, 2 refuses and opens outside, and 1, 3 and -1 allow. A link with no observer, or a
	// navigation that is not a link, is allowed without asking.
	struct Case
	{
		char const* url;
		bool link;
		bool withObserver;
		int code;
		bool allowed;
		char const* call;    // what reaches callLuaFunction ("" nothing)
		char const* engine;  // the engine calls it causes, joined by ";"
		bool opened;
	} const cases[] = {
		{"js-call:f(1)", false, true, 1, false, "f(1)", "", false},
		{"js-call:f(1)", false, false, 1, false, "", "", false},
		{"js-call:a%20b", false, true, 1, false, "a b", "", false},
		{"js-call:%C3%A9t%C3%A9()", false, true, 1, false, "\xC3\xA9t\xC3\xA9()", "", false},
		{"js-call:a%2", false, true, 1, false, "", "", false},
		{"js-call:a%zz", false, true, 1, false, "", "", false},
		{"js-call:a%00b", false, true, 1, false, "", "", false},
		{"js-call:%FF%FE", false, true, 1, false, "", "", false},
		{"wv-call:Quennet.Platform.WebView.show", false, true, 1, false, "", "front;fade 1.0 0.5", false},
		{"wv-call:Quennet.Platform.WebView.hide", false, false, 1, false, "", "fade 0.0 0.0", false},
		{"wv-call:Quennet.Platform.WebView.other", false, true, 1, false, "", "", false},
		{"https://example.org/a", false, true, 0, true, "", "", false},
		{"https://example.org/0", true, true, 0, false, "", "", false},
		{"https://example.org/1", true, true, 1, true, "", "", false},
		{"https://example.org/2", true, true, 2, false, "", "", true},
		{"https://example.org/3", true, true, 3, true, "", "", false},
		{"https://example.org/-1", true, true, -1, true, "", "", false},
		{"https://example.org/none", true, false, 0, true, "", "", false},
	};
	// The finished load gives the page its bridge and token, which bridgeCall needs for the
	// js-call and wv-call cases to be accepted.
	engine().finishLoad();
	for (Case const& c : cases)
	{
		SCOPED_TRACE(c.url);
		// A fresh observer for each case keeps records from carrying over. The cases that set no
		// observer check that nothing is reported.
		observer = RecordingObserver();
		observer.code = c.code;
		view->setObserver(c.withObserver ? &observer : nullptr);
		engine().calls.clear();
		// Deletes the record of earlier opens; the return value is ignored, since the file is
		// absent when nothing was opened.
		std::remove((bin / "opened").c_str());

		// rfind(prefix, 0) == 0 tests for a prefix: bridge addresses go through bridgeCall, and
		// all others through navigate with the link flag.
		bool const call = std::string(c.url).rfind("js-call:", 0) == 0 || std::string(c.url).rfind("wv-call:", 0) == 0;
		EXPECT_EQ(c.allowed, call ? engine().bridgeCall(c.url) : engine().navigate(c.url, c.link));
		EXPECT_EQ(c.call, observer.calls.empty() ? std::string() : observer.calls.at(0));
		EXPECT_LE(observer.calls.size(), 1u);
		std::string made;
		for (std::string const& call : engine().calls)
			made += (made.empty() ? "" : ";") + call;
		EXPECT_EQ(c.engine, made);
		// The observer is asked only about links, and only when one is set.
		bool const asked = c.link && c.withObserver;
		EXPECT_EQ(asked ? std::vector<std::string>{c.url} : std::vector<std::string>{}, observer.links);
		if (asked)
		{
			EXPECT_EQ(view.ptr(), observer.lastView);
		}
		// Collects the launched child processes so the script's output is in place before the file
		// is read.
		pf::Launcher::reapChildren(true);
		EXPECT_EQ(c.opened ? std::string(c.url) + "\n" : "", bin.read("opened"));
	}
}

// Only the main frame, whose bridge carries the page's token, calls in: a
// frame that builds the address itself (or kept an earlier page's token) is
// refused.
TEST_F(WebViewBridge, CallsWithoutThePagesTokenAreRefused)
{
	view->setObserver(&observer);
	engine().finishLoad();
	// Two loads give two tokens: old belongs to the first page and token to the current one.
	std::string const old = engine().bridgeToken();
	engine().finishLoad();
	std::string const token = engine().bridgeToken();
	engine().calls.clear();
	// Captures the view's log lines so the refusal message can be checked.
	test::captureStdout();
	// None of these carries exactly the current token followed by a name. They have no token, the
	// old token, an empty token, the token with no name, the token shortened or lengthened by one
	// character, or a wv-call with no token or the old one.
	std::string const urls[] = {"js-call:f(1)", "js-call:" + old + ":f(1)", "js-call::f(1)", "js-call:" + token,
		"js-call:" + token.substr(1) + ":f(1)", "js-call:" + token + "0:f(1)", "wv-call:Quennet.Platform.WebView.show",
		"wv-call:" + old + ":Quennet.Platform.WebView.show"};
	for (std::string const& url : urls)
	{
		SCOPED_TRACE(url);
		EXPECT_FALSE(engine().navigate(url));
	}
	std::string const out = test::capturedStdout();
	EXPECT_TRUE(observer.calls.empty());
	EXPECT_TRUE(engine().calls.empty());
	// Only the presence of the line is checked, because repeats on one page are folded into a
	// count.
	EXPECT_NE(std::string::npos, out.find("WebView: a call from outside the page's main frame was refused\n"));

	// Even an accepted call returns false: the address is handled, not loaded as a page.
	EXPECT_FALSE(engine().navigate("js-call:" + token + ":f(1)"));
	EXPECT_EQ(std::vector<std::string>{"f(1)"}, observer.calls);
}

// The bridge goes only to a document of an origin the game sent the view
// to: by a load, or by a link its observer let load.
TEST_F(WebViewBridge, OnlyDocumentsTheGameSentTheViewToGetTheBridge)
{
	struct Case
	{
		char const* url;
		bool bridged;
	} const cases[] = {
		{"https://game.example/", true},
		{"https://game.example/other?q#f", true},
		{"HTTPS://GAME.EXAMPLE:443/x", true},
		{"https://user:pw@game.example/", true},
		{"blob:https://game.example/0a1b", true},
		{"https://evil.example/", false},
		{"http://game.example/", false},
		{"https://game.example:8443/", false},
		{"https://game.example.evil.example/", false},
		{"https://evil.example\\@game.example/", false},
		{"https://evil.example#@game.example/", false},
		{"blob:https://evil.example/0a1b", false},
		{"blob:blob:https://game.example/0a1b", false},
		{"blob:BLOB:https://game.example/0a1b", false},
		{"data:text/html,<script>callLuaFunction('f()')</script>", false},
		{"about:blank", false},
		{"about:srcdoc", false},
		{"javascript:1", false},
		{"file:///etc/passwd", false},
		{"", false},
		{"https:game.example", false},
		{"https://game.example'/", false},
	};
	// An origin matches regardless of case, default port or user info, and a blob: of it matches.
	// Another scheme, port or host does not, and neither do backslash or hash tricks, nested
	// blob:, data:, about:, javascript:, file: or an empty address.
	for (Case const& c : cases)
	{
		SCOPED_TRACE(c.url);
		EXPECT_EQ(c.bridged, loadGetsBridge(c.url));
	}

	// A document without the bridge cannot use the token of the one before.
	EXPECT_TRUE(loadGetsBridge("https://game.example/"));
	// Token of the bridged game page, reused below from a foreign page that gets no bridge.
	std::string const token = engine().bridgeToken();
	view->setObserver(&observer);
	test::captureStdout();
	EXPECT_FALSE(loadGetsBridge("https://evil.example/"));
	EXPECT_FALSE(engine().navigate("js-call:" + token + ":f(1)"));
	std::string const out = test::capturedStdout();
	EXPECT_TRUE(observer.calls.empty());
	EXPECT_NE(std::string::npos, out.find("WebView: https://evil.example/ is not a page the game sent the view to: it cannot call the game's scripts\n"))
		<< out;

	// Links: only one the observer let load adds its origin.
	struct Link
	{
		char const* url;
		bool withObserver;
		int code;
		bool bridged;
	} const links[] = {
		{"https://partner.example/a", true, pf::WEBVIEW_LINK_LOAD, true},
		{"https://refused.example/a", true, pf::WEBVIEW_LINK_DONT_LOAD, false},
		{"https://outside.example/a", true, pf::WEBVIEW_LINK_EXTERNAL, false},
		{"https://unknown.example/a", true, 7, false},
		{"https://unasked.example/a", false, pf::WEBVIEW_LINK_LOAD, false},
		{"data:text/html,x", true, pf::WEBVIEW_LINK_LOAD, false},
	};
	// A script that does nothing, so the EXTERNAL case launches no real browser.
	test::TempFolder bin;
	bin.write("xdg-open", "#!/bin/sh\n");
	chmod((bin / "xdg-open").c_str(), 0755);
	test::ScopedVariable path("PATH", (bin.path() + ":" + getenv("PATH")).c_str());
	for (Link const& l : links)
	{
		SCOPED_TRACE(l.url);
		// Each link case starts from a freshly bridged game page, since a click is asked about
		// only on such a page.
		ASSERT_TRUE(loadGetsBridge("https://game.example/"));
		observer.code = l.code;
		view->setObserver(l.withObserver ? &observer : nullptr);
		// The result is ignored; only whether a later load of the url gets the bridge is checked.
		// Only LOAD adds an origin, and a data: address has none to add.
		engine().navigate(l.url, true);
		EXPECT_EQ(l.bridged, loadGetsBridge(l.url));
		pf::Launcher::reapChildren(true);
	}
	// The partner origin added by the first link case is still allowed here.
	EXPECT_TRUE(loadGetsBridge("https://partner.example/b")) << "the game's own page stays allowed";
	EXPECT_TRUE(loadGetsBridge("https://game.example/b"));

	// A new load by the game starts the list afresh.
	view->loadUrl("https://other.example/");
	// The game's new load resets the list to its own origin alone.
	EXPECT_FALSE(loadGetsBridge("https://partner.example/b"));
	EXPECT_TRUE(loadGetsBridge("https://other.example/"));
	view->loadUrl("file:///data/page.html");
	EXPECT_TRUE(loadGetsBridge("file:///data/other.html"));
	EXPECT_FALSE(loadGetsBridge("https://other.example/"));
}

// The game is asked about a link only when the player clicked it on a page
// that holds the bridge: a script's link, a frame's, or a click on a page
// without the bridge loads without asking, adds no origin and never opens
// outside.
TEST_F(WebViewBridge, OnlyThePlayersClickOnTheGamesPageIsAsked)
{
	test::TempFolder bin;
	bin.write("xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" + bin.path() + "/opened\"\n");
	chmod((bin / "xdg-open").c_str(), 0755);
	test::ScopedVariable path("PATH", (bin.path() + ":" + getenv("PATH")).c_str());
	view->setObserver(&observer);
	struct Case
	{
		char const* what;
		/** The page the link is on: the game's (bridged) or another. */
		char const* page;
		bool player;
		int code;
		bool asked;
		bool allowed;
	} const cases[] = {
		{"the player's click on the game's page", "https://game.example/", true, pf::WEBVIEW_LINK_LOAD, true, true},
		{"the player's click on the game's page, kept", "https://game.example/", true, pf::WEBVIEW_LINK_DONT_LOAD, true, false},
		{"the player's click on the game's page, outside", "https://game.example/", true, pf::WEBVIEW_LINK_EXTERNAL, true, false},
		{"a script's click on the game's page", "https://game.example/", false, pf::WEBVIEW_LINK_LOAD, false, true},
		{"a script's click asking to open outside", "https://game.example/", false, pf::WEBVIEW_LINK_EXTERNAL, false, true},
		{"the player's click on a foreign page", "https://evil.example/", true, pf::WEBVIEW_LINK_LOAD, false, true},
		{"the player's click on a foreign page asking to open outside", "https://evil.example/", true, pf::WEBVIEW_LINK_EXTERNAL, false, true},
		{"a script's click on a foreign page", "https://evil.example/", false, pf::WEBVIEW_LINK_LOAD, false, true},
	};
	for (Case const& c : cases)
	{
		SCOPED_TRACE(c.what);
		loadGetsBridge(c.page);
		observer.links.clear();
		observer.code = c.code;
		std::remove((bin / "opened").c_str());
		// Each case uses its own partner host, built from its index in the table, so an origin
		// added by an earlier case cannot make a later check pass.
		std::string const to = "https://partner" + std::to_string(&c - cases) + ".example/";
		// The second argument marks a click by the player.
		EXPECT_EQ(c.allowed, engine().navigate(to, c.player));
		EXPECT_EQ(c.asked ? std::vector<std::string>{to} : std::vector<std::string>{}, observer.links);
		pf::Launcher::reapChildren(true);
		EXPECT_EQ(c.asked && c.code == pf::WEBVIEW_LINK_EXTERNAL ? to + "\n" : "", bin.read("opened"));
		// Checked last, after the open: only an asked click answered LOAD gives the target the
		// bridge.
		EXPECT_EQ(c.asked && c.code == pf::WEBVIEW_LINK_LOAD, loadGetsBridge(to)) << "only a link the game let load gives the bridge";
	}
}

// A refused download is logged with its address (shortened when long),
// once per page like every line a page can repeat.
TEST_F(WebViewBridge, RefusedDownloadsAreLoggedOncePerPage)
{
	engine().finishLoad();
	// A 5000-byte address checks shortening: the log keeps its start, a "bytes cut" marker and its
	// end, and the whole output stays under 800 bytes.
	std::string const data = "data:application/octet-stream," + std::string(5000, 'x');
	test::captureStdout();
	for (int i = 0; i < 3; ++i)
		engine().refuseDownload("https://evil.example/run.desktop");
	engine().refuseDownload(data);
	// The game's next load starts a new page, which writes the held count for the old page as "(2
	// more times on that page)".
	view->loadUrl("https://game.example/");
	engine().finishLoad();
	std::string const out = test::capturedStdout();
	EXPECT_EQ(0u, out.find("WebView: a download of https://evil.example/run.desktop was refused: pages cannot save files\n"
		"WebView: a download of data:application/octet-stream,xxx")) << out;
	EXPECT_NE(std::string::npos, out.find("bytes cut ...]xxx")) << out;
	EXPECT_NE(std::string::npos, out.find("WebView: a download of https://evil.example/run.desktop was refused: pages cannot save files (2 more times on that page)\n")) << out;
	EXPECT_LT(out.size(), 800u);
}

// A page that makes a line at will gets it logged once, then counted.
TEST_F(WebViewBridge, LinesAPageCanRepeatAreLoggedOncePerPage)
{
	view->setObserver(&observer);
	engine().finishLoad();
	test::captureStdout();
	// 1000 token-less calls on one page are refused: the first is logged and the rest are counted.
	for (int i = 0; i < 1000; ++i)
		engine().navigate("js-call:f(1)");
	// The page reloading itself is the same page; the game's next load is another.
	engine().finishLoad();
	// Finishing the same page again keeps the count running, so 999 plus this one gives the
	// expected 1000.
	engine().navigate("js-call:f(1)");
	view->loadUrl("https://game.example/");
	engine().finishLoad();
	engine().navigate("js-call:f(1)");
	// The same refusal line on the new page: it is logged once, and wv-call:x is counted as its
	// single repeat.
	engine().navigate("wv-call:x");
	// Dropping the view writes the pending count, singular "time" for 1.
	view = nullptr;
	std::string const out = test::capturedStdout();
	EXPECT_EQ("WebView: a call from outside the page's main frame was refused\n"
		"WebView: a call from outside the page's main frame was refused (1000 more times on that page)\n"
		"WebView: a call from outside the page's main frame was refused\n"
		"WebView: a call from outside the page's main frame was refused (1 more time on that page)\n",
		out);
}

TEST_F(WebViewBridge, CompletionInjectsTheBridgeThenReportsTheTitle)
{
	// answers maps a script to what the engine returns for it.
	engine().answers["document.title"] = "The page";
	engine().finishLoad();
	std::string const first = engine().bridgeToken();
	// Each page's token is 32 characters long.
	EXPECT_EQ(32u, first.size());
	// Wraps each script with forOrigin for the game's origin, the way the view injects the bridge.
	auto guarded = [](std::vector<std::string> scripts) {
		for (std::string& script : scripts)
			script = pf::WebViewImpl::forOrigin("https://game.example", script);
		return scripts;
	};
	EXPECT_EQ(guarded(pf::WebViewImpl::bridgeScripts(first)), engine().scripts) << "no observer: no title asked";

	engine().scripts.clear();
	view->setObserver(&observer);
	engine().finishLoad();
	EXPECT_NE(first, engine().bridgeToken()) << "each page its own token";
	std::vector<std::string> expected = guarded(pf::WebViewImpl::bridgeScripts(engine().bridgeToken()));
	// With an observer, the view runs "document.title" after the bridge scripts and reports
	// success with that title.
	expected.push_back("document.title");
	EXPECT_EQ(expected, engine().scripts);
	EXPECT_EQ(std::vector<std::string>{"true The page"}, observer.loads);
	EXPECT_EQ(view.ptr(), observer.lastView);
}

TEST_F(WebViewBridge, FailuresReportSuccessOnlyWhenCancelled)
{
	engine().answers["document.title"] = "Old";
	// The argument tells whether the load was cancelled. A failure reports "false", and a
	// cancelled load reports "true"; both read the title.
	engine().failLoad(false);
	EXPECT_TRUE(engine().scripts.empty()) << "without an observer nothing is asked";
	view->setObserver(&observer);
	engine().failLoad(false);
	engine().failLoad(true);
	EXPECT_EQ((std::vector<std::string>{"false Old", "true Old"}), observer.loads);
}

TEST_F(WebViewBridge, ScriptsRunInThePage)
{
	engine().answers["1+1"] = "2";
	EXPECT_EQ("2", view->executeJavaScript("1+1"));
	// An undefined result comes back as an empty string.
	EXPECT_EQ("", view->executeJavaScript("undefined"));
	view->asyncExecuteJavaScript("go(1);");
	// The code is wrapped in a function scheduled with a zero setTimeout, so it runs after the
	// call returns.
	EXPECT_EQ("function asyncExec() {go(1);}setTimeout(asyncExec, 0);", engine().scripts.back());
	view->reload();
	view->loadUrl("https://example.org/");
	view->show();
	view->hide();
	// Each view method leaves one engine call, in call order; show leaves two.
	EXPECT_EQ((std::vector<std::string>{"reload", "url https://example.org/", "front", "fade 1.0 0.5", "fade 0.0 0.0"}), engine().calls);
	EXPECT_TRUE(pf::WebView::isWebViewSupported());
}

TEST_F(WebViewBridge, ClosingStopsTheReports)
{
	// The engine sets alive to false when it is destroyed.
	bool alive = true;
	engine().alive = &alive;
	test::ScriptedPageEngine& e = engine();
	view->setObserver(&observer);
	// A second reference keeps the engine alive after the view goes, so the test can check that
	// later engine events reach no observer.
	lang::Ptr<pf::PageEngine> keep(&e);
	view = nullptr;
	EXPECT_TRUE(alive);
	EXPECT_EQ("fade 0.0 0.0", e.calls.back()) << "a closed view hides";
	e.bridgeCall("js-call:f()");
	e.finishLoad();
	EXPECT_TRUE(observer.calls.empty());
	EXPECT_TRUE(observer.loads.empty());
	// Releasing the last reference destroys the engine.
	keep = nullptr;
	EXPECT_FALSE(alive);
}

TEST(WebView, RectangleIsDividedByThePixelRatio)
{
	test::ScriptedPageEngines engines;
	struct Case
	{
		// Worked rows: at ratio 2, y 21 gives 11 and 300 gives 150. NaN and 0 act as 1. At ratio
		// 0.5, INT_MAX and INT_MIN come out as 1000000 and -1000000, and 1 and -1 come out as 2
		// and -2.
		float ratio;
		int in[4];
		int out[4];
	} const cases[] = {
		{1.f, {10, 20, 300, 200}, {10, 20, 300, 200}},
		{2.f, {10, 21, 300, 200}, {5, 11, 150, 100}},
		{NAN, {10, 20, 300, 200}, {10, 20, 300, 200}},
		{0.f, {10, 20, 300, 200}, {10, 20, 300, 200}},
		{0.5f, {INT_MAX, INT_MIN, 1, -1}, {1000000, -1000000, 2, -2}},
	};
	for (Case const& c : cases)
	{
		// The lambda captures c by reference, which stays valid while the view is built in the
		// same iteration.
		pf::setPageWindowPlace([&c]() {
			pf::PageWindowPlace p;
			p.pixelRatio = c.ratio;
			return p;
		});
		pf::WebView view(c.in[0], c.in[1], c.in[2], c.in[3]);
		test::ScriptedPageEngine& e = engines.last();
		EXPECT_EQ((std::vector<int>{c.out[0], c.out[1], c.out[2], c.out[3]}), (std::vector<int>{e.x, e.y, e.width, e.height}));
	}
	// nullptr restores the default placement, whose ratio is 1 when headless.
	pf::setPageWindowPlace(nullptr);
	EXPECT_EQ(1.f, pf::pageWindowPlace().pixelRatio) << "headless";
}

TEST_F(WebViewBridge, LocalPagesLoadFromTheDataRoot)
{
	test::TempFolder data;
	data.write("web.d/page.html", "<p>hi</p>");
	data.write("web.d/x y.html", "<p>sp</p>");
	// Makes the temporary folder the data root that local paths resolve against.
	io::detail::setBundlePath(data.path());
	view->setObserver(&observer);
	// Drops queued main-thread work so later runs deliver only this test's reports.
	pf::clearMainThreadQueue();

	view->loadLocalUrl("web.d/page.html");
	view->loadLocalUrl("/web.d/./sub/../x y.html");
	EXPECT_EQ((std::vector<std::string>{"html file://" + data.path() + "/web.d/page.html <p>hi</p>",
		"html file://" + data.path() + "/web.d/x%20y.html <p>sp</p>"}), engine().calls);

	engine().calls.clear();
	test::captureStdout();
	// Links inside the root that lead out of it, to a file or to a folder.
	test::TempFolder elsewhere;
	elsewhere.write("secret.html", "<p>secret</p>");
	std::filesystem::create_symlink(elsewhere / "secret.html", data / "web.d/link.html");
	std::filesystem::create_directory_symlink(elsewhere.path(), data / "web.d/out");
	// A FIFO where a page was: opened without waiting on a writer, refused.
	ASSERT_EQ(0, mkfifo((data / "web.d/fifo.html").c_str(), 0600));
	// Eight bad paths, each logged and queued as a failed load with an empty title.
	for (char const* bad : {"web.d/missing.html", "../outside.html", "web.d/../../outside.html", "web.d", "", "web.d/link.html",
			 "web.d/out/secret.html", "web.d/fifo.html"})
		view->loadLocalUrl(bad);
	std::string const out = test::capturedStdout();
	EXPECT_TRUE(engine().calls.empty());
	EXPECT_NE(std::string::npos, out.find("WebView: cannot load web.d/missing.html: no such file\n")) << out;
	EXPECT_NE(std::string::npos, out.find("WebView: cannot load web.d/link.html: the file lies outside the data folder\n")) << out;
	EXPECT_NE(std::string::npos, out.find("WebView: cannot load web.d/out/secret.html: the file lies outside the data folder\n")) << out;
	EXPECT_NE(std::string::npos, out.find("WebView: cannot load ../outside.html: the path leaves the data folder\n")) << out;
	EXPECT_NE(std::string::npos, out.find("WebView: cannot load web.d/fifo.html: Failed to open " + data / "web.d/fifo.html: it is a FIFO, not a regular file\n"))
		<< out;
	// Failures are reported only when the main-thread queue runs, not inside loadLocalUrl.
	EXPECT_TRUE(observer.loads.empty()) << "reported at the next turn";
	pf::runMainThreadQueue();
	EXPECT_EQ(std::vector<std::string>(8, "false "), observer.loads);

	// A link that stays inside the root is fine; the page's address is the file's own.
	std::filesystem::create_symlink(data / "web.d/page.html", data / "web.d/inside.html");
	engine().calls.clear();
	view->loadLocalUrl("web.d/inside.html");
	// The address is the link target's path, not the link's own name.
	EXPECT_EQ(std::vector<std::string>{"html file://" + data.path() + "/web.d/page.html <p>hi</p>"}, engine().calls);

	view->loadLocalUrl("web.d/missing.html");
	// The view goes before the queue runs, so its queued failure never reaches the observer.
	view = nullptr;
	pf::runMainThreadQueue();
	EXPECT_EQ(8u, observer.loads.size()) << "a view gone hears nothing";
	// Resets the data root so later tests do not read this temporary folder.
	io::detail::setBundlePath("");
}

TEST(WebView, LoadsFailWithoutADisplayOrThePagePlugin)
{
	// The page plugin is opened once per process: each case runs in a
	// process of its own.
	test::TempFolder empty;
	struct Case
	{
		char const* what;
		char const* variable;
		std::string value;
		char const* line;
	} const cases[] = {
		{"no display", "DISPLAY", "", "WebView: cannot load https://example.org/: web pages need a display"},
		{"no page plugin", "ENGINE_PLUGIN_DIR", empty.path(),
			"WebView: cannot load https://example.org/: the page engine cannot be loaded: .*libeng_pf_linux_webkit.so"},
		{"page plugin makes no engine", "ENGINE_PLUGIN_DIR", NULL_PAGE_PLUGIN_DIR,
			"WebView: cannot load https://example.org/: the page engine cannot be loaded: " NULL_PAGE_PLUGIN_DIR
			"/libeng_pf_linux_webkit.so made no page engine\n"},
	};
	for (Case const& c : cases)
	{
		SCOPED_TRACE(c.what);
		// Runs the lambda in a process of its own and expects exit code 0 with output matching the
		// case's line, where ".*" matches any text.
		EXPECT_TRUE(test::exitsWith(
			0,
			[&] {
				test::ScopedVariable variable(c.variable, c.value.c_str());
				// Emptying WAYLAND_DISPLAY too leaves no display in the first case, and keeps the
				// other cases from depending on one.
				test::ScopedVariable wayland("WAYLAND_DISPLAY", "");
				pf::clearMainThreadQueue();
				RecordingObserver observer;
				pf::WebView view(0, 0, 100, 100);
				view.setObserver(&observer);
				test::captureStdout();
				view.loadUrl("https://example.org/");
				view.show();
				std::string const out = test::capturedStdout();
				// Without an engine a script yields an empty string.
				bool const quiet = view.executeJavaScript("1+1").empty();
				pf::runMainThreadQueue();
				pf::turnPageLoop();
				// The captured log goes to stderr, where exitsWith matches it against the expected
				// line.
				std::fprintf(stderr, "%s", out.c_str());
				// Exits 0 only when the script returned empty and exactly one failed load, with an
				// empty title, was reported.
				std::exit(quiet && observer.loads == std::vector<std::string>{"false "} ? 0 : 1);
			},
			c.line));
	}
}
