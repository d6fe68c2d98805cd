#pragma once

// The fixtures of the page tests: the web view on the real page engine
// under a virtual display, the hostile pages of the attack tables and the
// player's click through the display.

#include <lua/webview/WebViewLuaInterface.h>
#include <lua/LuaState.h>
#include <pf/PageLimits.h>
#include <pf/Launcher.h>
#include <pf/MainThread.h>
#include <pf/PageEngine.h>
#include <pf/linux/webkit/GtkPageEngine.h>
#include <pf/linux/webkit/ProcessStat.h>
#include <io/ByteArrayInputStream.h>
#include <io/detail/detail.h>
#include <lang/System.h>
#include <lua.hpp>
#include <support/ChildProcess.h>
#include <support/FolderSnapshot.h>
#include <support/OutputCapture.h>
#include <support/ScopedVariable.h>
#include <support/LoopbackHttpServer.h>
#include <gtest/gtest.h>
#include <support/TempFolder.h>
#include <support/VideoClip.h>
#include <algorithm>
#include <dirent.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

namespace webpage
{

/** The parent of process pid (0 when it cannot be read), and its name. */
inline pid_t parentOf(pid_t pid, std::string* name = nullptr)
{
	std::string called;
	pid_t parent = 0;
	unsigned long long ticks = 0;
	if (!pf::readProcessStat(pid, called, parent, ticks))
		return 0;
	if (name)
		*name = called;
	return parent;
}

/** The page engine's limits as change makes them for a scope (change is given the limits in force), then as they were. */
class ScopedPageLimits
{
public:
	template <typename Change>
	explicit ScopedPageLimits(Change change)
	{
		pf::PageLimits limits = m_before;
		change(limits);
		pf::setPageLimits(limits);
	}

	~ScopedPageLimits() { pf::setPageLimits(m_before); }

private:
	pf::PageLimits const m_before = pf::pageLimits();

	ScopedPageLimits(ScopedPageLimits const&) = delete;
	ScopedPageLimits& operator=(ScopedPageLimits const&) = delete;
};

/** The page engine's web processes this test started (its descendants named so). */
inline std::vector<pid_t> webProcesses()
{
	std::vector<pid_t> found;
	DIR* proc = opendir("/proc");
	if (!proc)
		return found;
	while (dirent* entry = readdir(proc))
	{
		pid_t const pid = pid_t(std::atoi(entry->d_name));
		if (pid <= 0)
			continue;
		std::string name;
		pid_t const parent = parentOf(pid, &name);
		if (!pf::isWebProcessName(name))
			continue;
		for (pid_t up = parent; up > 1; up = parentOf(up))
			if (up == getpid())
			{
				found.push_back(pid);
				break;
			}
	}
	closedir(proc);
	return found;
}

/** The scripts' WebView module on the real page engine, with the sample page loaded as view v. */
class WebViewPage : public ::testing::Test
{
protected:
	lua::LuaState lua;
	lang::Ptr<lua::WebViewLuaInterface> module;
	pf::GtkPageEngine* engine = nullptr;

	/** The data root of the test. */
	virtual std::string dataRoot() { return ENGINE_BUNDLE_DIR; }

	void SetUp() override
	{
		if (getenv("WEBPAGE_NO_XVFB"))
			GTEST_SKIP() << "xvfb-run is not installed";
		ASSERT_TRUE(pf::GtkPageEngine::hasDisplay());
		io::detail::setBundlePath(dataRoot());
		pf::setPageEngineFactory([this](int x, int y, int w, int h) {
			lang::Ptr<pf::PageEngine> e = pf::createPlatformPageEngine(x, y, w, h);
			engine = static_cast<pf::GtkPageEngine*>(e.ptr());
			return e;
		});
		module = new lua::WebViewLuaInterface(nullptr, &lua);
		run("v = WebView.new(0, 0, 320, 200)\n"
			"v:setOnPageLoadedCallback(function(view, ok, title) loaded = tostring(ok) .. ' ' .. title end)");
	}

	void TearDown() override
	{
		module = nullptr;
		pf::setPageEngineFactory(nullptr);
		io::detail::setBundlePath("");
	}

	void run(std::string const& code)
	{
		io::ByteArrayInputStream in(code.data(), int(code.size()));
		lua.compile(in, "test", nullptr);
	}

	std::string global(char const* name)
	{
		lua_State* l = lua::LuaAccess::get(&lua);
		lua_getglobal(l, name);
		char const* s = lua_tostring(l, -1);
		std::string const text = s ? s : "nil";
		lua_pop(l, 1);
		return text;
	}

	/** Turns the shell's loop until done or ms (15 s) have passed. */
	bool turnUntil(std::function<bool()> const& done, long ms = 15000)
	{
		int64_t const end = lang::System::currentTimeMillis() + ms;
		while (!done() && lang::System::currentTimeMillis() < end)
		{
			pf::runMainThreadQueue();
			pf::turnPageLoop();
		}
		return done();
	}

	void loadSamplePage()
	{
		run("v:loadLocalPage('data_ipad/web/bridge.html')");
		ASSERT_TRUE(turnUntil([&] { return global("loaded") != "nil"; }));
		EXPECT_EQ("true Bridge page", global("loaded"));
	}
};

/** What every hostile page of the game's own tells the game: report('x') calls f('x') once the bridge is there. */
inline std::string const REPORT = "<script>function report(s) {"
	"  if (typeof callLuaFunction == 'function') callLuaFunction(\"f('\" + s + \"')\"); else setTimeout(function() { report(s); }, 20); }"
	"window.addEventListener('message', function(e) { report(String(e.data)); });</script>";

/** A page of the attacker's: it tries the bridge and the view's functions over and over. */
inline std::string const EVIL = "<html><head><title>evil</title></head><body><script>setInterval(function() {"
	"  try { callLuaFunction(\"f('evil')\"); } catch (e) {}"
	"  try { Quennet.Platform.WebView.show(); } catch (e) {} }, 20);</script></body></html>";

/** The file outside the data root: if it were shown it would say so and try the bridge. */
inline std::string const SECRET = "<html><head><title>SECRET</title></head><body>SECRET-PAGE<script>"
	"try { parent.postMessage('secret', '*'); } catch (e) {}"
	"setInterval(function() { try { callLuaFunction(\"f('secret')\"); } catch (e) {} }, 20);</script></body></html>";

/**
 * Hostile pages against a view whose scripts take calls from f: the game's
 * origin, an attacker's (another port of the loopback), and a data root
 * beside a folder "outside" that links in the root lead to.
 */
class WebViewAttack : public WebViewPage
{
protected:
	test::TempFolder files;
	test::LoopbackHttpServer game;
	test::LoopbackHttpServer evil;
	std::map<std::string, test::LoopbackHttpServer::Answer> gamePages;
	std::map<std::string, test::LoopbackHttpServer::Answer> evilPages;

	std::string dataRoot() override { return files / "root"; }

	/** What the log shows while the shell's loop turns until the log holds text (or ms, 15 s, have passed), then a moment more. */
	std::string turnUntilLogged(std::string const& text, long ms = 15000)
	{
		std::string out;
		int64_t next = 0;
		test::captureStdout();
		turnUntil([&] {
			if (lang::System::currentTimeMillis() < next)
				return false;
			next = lang::System::currentTimeMillis() + 50;
			out += test::capturedStdout();
			test::captureStdout();
			return out.find(text) != std::string::npos;
		}, ms);
		int64_t const end = lang::System::currentTimeMillis() + 300;
		turnUntil([&] { return lang::System::currentTimeMillis() > end; });
		out += test::capturedStdout();
		return out;
	}

	static test::LoopbackHttpServer::Answer html(std::string const& body)
	{
		return test::LoopbackHttpServer::respond(200, body, {{"Content-Type", "text/html"}});
	}

	static test::LoopbackHttpServer::Answer moved(std::string const& to)
	{
		return test::LoopbackHttpServer::respond(302, "", {{"Location", to}});
	}

	static void serve(test::LoopbackHttpServer& server, std::map<std::string, test::LoopbackHttpServer::Answer> const& pages)
	{
		server.setResponder([&pages](test::LoopbackHttpServer::Request const& r) {
			auto it = pages.find(r.path.substr(0, r.path.find('?')));
			return it == pages.end() ? test::LoopbackHttpServer::respond(404) : it->second;
		});
	}

	void SetUp() override
	{
		io::detail::setAppdataPath(files / "save");
		std::filesystem::create_directories(files / "save");
		files.write("outside/secret.html", SECRET);
		files.write("outside/secret.txt", "SECRET-TEXT");
		files.write("outside/secret.js", "report('secret-script');");
		// A folder beside the root whose name begins with the root's.
		files.write("root-other/secret.html", SECRET);
		files.write("root-other/secret.txt", "SECRET-TEXT");
		files.write("root-other/secret.js", "report('secret-script');");
		files.write("root/inside.txt", "inside-text");
		std::filesystem::create_symlink(files / "outside/secret.html", files / "root/link.html");
		std::filesystem::create_symlink(files / "outside/secret.txt", files / "root/link.txt");
		std::filesystem::create_symlink(files / "outside/secret.js", files / "root/link.js");
		std::filesystem::create_directory_symlink(files / "outside", files / "root/out");
		serve(game, gamePages);
		serve(evil, evilPages);
		WebViewPage::SetUp();
		run("calls = '' loads = '' ui = {web = {f = function(s) calls = calls .. s .. ';' end}}\n"
			"v:allowCallsFromJavaScript('ui.web')\n"
			"v:setOnPageLoadedCallback(function(view, ok, title) loads = loads .. tostring(ok) .. ' ' .. title .. ';' end)");
	}

	/**
	 * Runs the game's code (a load), turns until done (or one of its parts
	 * between "||") appears in the loads or the calls ("loads | calls"), then checks what must hold whatever
	 * the page did: no call of its reached the scripts, the document shown
	 * has no bridge unless it is the game's, nothing outside the data root
	 * is shown. Returns what happened ("loads | calls").
	 */
	std::string attack(std::string const& load, std::string const& done)
	{
		run("calls = '' loads = ''");
		run(load);
		auto seen = [&] { return global("loads") + " | " + global("calls"); };
		auto finished = [&] {
			std::string const now = seen();
			for (size_t from = 0; from <= done.size();)
			{
				size_t const bar = std::min(done.find("||", from), done.size());
				if (now.find(done.substr(from, bar - from)) != std::string::npos)
					return true;
				from = bar + 2;
			}
			return false;
		};
		EXPECT_TRUE(turnUntil(finished)) << seen();
		std::string const title = engine->evaluate("document.title");
		std::string const url = engine->evaluate("location.href");
		if (url.rfind(game.url(""), 0) != 0 && url.rfind("file:", 0) != 0)
		{
			EXPECT_EQ("undefined", engine->evaluate("typeof callLuaFunction")) << url;
			EXPECT_EQ("undefined", engine->evaluate("typeof Quennet")) << url;
		}
		EXPECT_EQ(std::string::npos, engine->evaluate("document.documentElement.outerHTML").find("SECRET")) << url;
		std::string const calls = global("calls");
		for (char const* bad : {"evil", "secret", "SECRET"})
			EXPECT_EQ(std::string::npos, calls.find(bad)) << calls;
		EXPECT_EQ(0.0, engine->opacity()) << "no page but the game's may show the view";
		return seen();
	}
};

/** The page engine's view shown now (the test's only one). */
inline GtkWidget* shownView()
{
	GtkWidget* view = nullptr;
	GList* windows = gtk_window_list_toplevels();
	for (GList* w = windows; w; w = w->next)
		if (gtk_widget_get_visible(GTK_WIDGET(w->data)) && GTK_IS_BIN(w->data))
		{
			GtkWidget* child = gtk_bin_get_child(GTK_BIN(w->data));
			if (child && WEBKIT_IS_WEB_VIEW(child))
				view = child;
		}
	g_list_free(windows);
	return view;
}

/** The player's click with a button (1 the first) at (x, y) of the shown view, as the display hands it to the view. */
inline void playerClick(int x, int y, unsigned button = 1)
{
	GtkWidget* view = shownView();
	ASSERT_NE(nullptr, view) << "no page is shown";
	GdkWindow* window = gtk_widget_get_window(view);
	ASSERT_NE(nullptr, window);
	GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(window)));
	int originX = 0;
	int originY = 0;
	gdk_window_get_origin(window, &originX, &originY);
	for (GdkEventType type : {GDK_MOTION_NOTIFY, GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE})
	{
		GdkEvent* event = gdk_event_new(type);
		if (type == GDK_MOTION_NOTIFY)
		{
			event->motion.window = GDK_WINDOW(g_object_ref(window));
			event->motion.time = GDK_CURRENT_TIME;
			event->motion.x = x;
			event->motion.y = y;
			event->motion.x_root = originX + x;
			event->motion.y_root = originY + y;
		}
		else
		{
			event->button.window = GDK_WINDOW(g_object_ref(window));
			event->button.time = GDK_CURRENT_TIME;
			event->button.x = x;
			event->button.y = y;
			event->button.x_root = originX + x;
			event->button.y_root = originY + y;
			event->button.button = button;
			if (type == GDK_BUTTON_RELEASE)
				event->button.state = button == 1 ? GDK_BUTTON1_MASK : button == 2 ? GDK_BUTTON2_MASK : GDK_BUTTON3_MASK;
		}
		gdk_event_set_device(event, pointer);
		gtk_main_do_event(event);
		gdk_event_free(event);
	}
}

/** A link over the whole page (a player's click anywhere follows it); @ is its address. */
inline std::string const WHOLE_PAGE_LINK = "<a id=\"a\" href=\"@\" style=\"position: fixed; left: 0; top: 0; width: 100%; height: 100%; display: block\">go</a>";

inline std::string withAddress(std::string text, std::string const& address)
{
	text.replace(text.find('@'), 1, address);
	return text;
}

} // webpage
