/*
 * Tests the Lua WebView module by registering it in a Lua state over scripted page engines, which
 * record what the view asks of them and let a test fire page events by hand. Each test runs Lua,
 * then drives loads, link navigations and "js-call:" bridge calls on the engine. It then checks
 * globals the script set, the engine's recorded calls and scripts, or the lines captured from
 * stdout. The cases cover the call parser, which pages get the bridge, refusal counting, deleted
 * views, closing the module and malformed input.
 */
#include <lua/webview/WebViewLuaInterface.h>
#include <lua/webview/WebViewLuaObserver.h>
#include <lua/LuaFixture.h>
#include <pf/MainThread.h>
#include <pf/WebView.h>
#include <support/OutputCapture.h>
#include <support/ScriptedPageEngine.h>
#include <lua.hpp>
#include <gtest/gtest.h>
#include <random>
#include <string>

namespace
{

/** A state with the module registered over scripted page engines. */
class WebViewLua : public LuaFixture
{
protected:
	// Declared before module, so it is destroyed after the module's reference is released.
	test::ScriptedPageEngines engines;
	// Built over the fixture's state; ModuleEndDeletesDroppedViews assigns nullptr here to close
	// the module mid-test.
	lang::Ptr<lua::WebViewLuaInterface> module = new lua::WebViewLuaInterface(nullptr, &lua);

	// Returns a global as text: strings and numbers come from lua_tolstring, other values give
	// their type name, so an unset global reads "nil". Booleans, for which lua_tolstring gives
	// null, are overridden to "true" or "false".
	std::string global(char const* name)
	{
		lua_State* l = lua::LuaAccess::get(&lua);
		lua_getglobal(l, name);
		size_t len = 0;
		char const* s = lua_tolstring(l, -1, &len);
		std::string text = s ? std::string(s, len) : lua_typename(l, lua_type(l, -1));
		if (lua_isboolean(l, -1))
			text = lua_toboolean(l, -1) ? "true" : "false";
		// Pops the value so every read leaves the stack as it found it.
		lua_pop(l, 1);
		return text;
	}

	/** Runs code, capturing what it prints. */
	std::string printed(std::function<void()> const& fn)
	{
		// Everything fn prints between these two calls is returned; assertions inside fn still run
		// normally.
		test::captureStdout();
		fn();
		return test::capturedStdout();
	}
};

} // namespace

TEST_F(WebViewLua, ModuleTableAndConstants)
{
	// The concatenation reads "012" only if the three link constants are 0, 1 and 2 in this order.
	// The second view makes two engines in all, and its width 30 shows the argument order x, y,
	// width, height.
	run("v = WebView.new(1, 2, 30, 40)\n"
		"kinds = type(v) .. ' ' .. WebView.DONT_LOAD_PAGE .. WebView.LOAD_PAGE_INTO_WEBVIEW .. WebView.LOAD_PAGE_INTO_EXTERNAL_BROWSER\n"
		"same = getmetatable(v) == getmetatable(WebView.new(0, 0, 1, 1)) and getmetatable(v).__index == getmetatable(v)");
	EXPECT_EQ("userdata 012", global("kinds"));
	EXPECT_EQ("true", global("same"));
	EXPECT_EQ(2u, engines.made.size());
	EXPECT_EQ(30, engines.made[0]->width);
	EXPECT_EQ(module.ptr(), lua::WebViewLuaInterface::s_instance);
	EXPECT_STREQ("quennet.webview", lua::WebViewLuaInterface::s_metaTableName);
	EXPECT_STREQ("WebView", lua::WebViewLuaInterface::s_tableName);
}

// Page calls reach Lua only through the table named by allowCallsFromJavaScript, with URL escapes
// decoded: "%20" becomes a space before parsing.
TEST_F(WebViewLua, PageCallsReachTheAllowedTable)
{
	run("ui = {web = {f = function(...) local a, b = ... got = select('#', ...) .. ':' .. type(a) .. ':' .. tostring(a) .. ':' .. tostring(b) end}}\n"
		"v = WebView.new(0, 0, 10, 10) v:loadPage('https://game.example/')");
	test::ScriptedPageEngine& page = engines.last();
	page.finishLoad();
	// Before any table is allowed, the call is dropped without effect.
	page.bridgeCall("js-call:f(1,%20'a')");
	EXPECT_EQ("nil", global("got")) << "calls without permission are ignored";

	run("v:allowCallsFromJavaScript('ui.web')");
	page.bridgeCall("js-call:f(1,%20'a')");
	EXPECT_EQ("2:number:1:a", global("got"));
	page.bridgeCall("js-call:f()");
	EXPECT_EQ("0:nil:nil:nil", global("got"));
	// Double quotes, spaces around arguments and an exponent are accepted; -2.5e1 arrives as a
	// number, printed as -25.
	page.bridgeCall("js-call:f( \"x, y\" , -2.5e1 )");
	EXPECT_EQ("2:string:x, y:-25", global("got"));

	run("got = nil");
	std::string const out = printed([&] {
		// Each refused call prints one line, in call order; "g(1)" parses but names no function,
		// while "f(x)" is refused because bare words are not arguments.
		for (char const* bad : {"js-call:f(1", "js-call:f('a)", "js-call:f(x)", "js-call:f", "js-call:g(1)", "js-call:(1)"})
			page.bridgeCall(bad);
		// A path whose middle part is not a table is refused with the call named, and the previous
		// allowed table no longer applies.
		run("v:allowCallsFromJavaScript('ui.none.deeper')");
		page.bridgeCall("js-call:f(1)");
		run("ui.web.f = 3 v:allowCallsFromJavaScript('ui.web')");
		page.bridgeCall("js-call:f(1)");
	});
	EXPECT_EQ("nil", global("got"));
	EXPECT_EQ("WebView Lua: bad call f(1\n"
		"WebView Lua: bad call f('a)\n"
		"WebView Lua: bad call f(x)\n"
		"WebView Lua: bad call f\n"
		"WebView Lua: ui.web.g is not a function, call ignored\n"
		"WebView Lua: bad call (1)\n"
		"WebView Lua: ui.none is not a table, call f(1) ignored\n"
		"WebView Lua: ui.web.f is not a function, call ignored\n", out);

	// A Lua error raised inside the called function is caught and printed rather than propagated.
	run("ui.web.f = function() error('boom') end");
	EXPECT_NE(std::string::npos, printed([&] { page.bridgeCall("js-call:f()"); }).find("WebView Lua: ")) << "a failing call prints";
}

// parseCall keeps numeric arguments as their original text ("-1.5e3" stays so) and flags each one
// as number or string. Text after the closing parenthesis is ignored. Empty or trailing arguments,
// unquoted words, incomplete exponents, nan and hex are refused.
TEST(WebViewLuaParse, Calls)
{
	struct Case
	{
		char const* text;
		bool ok;
		char const* name;
		std::vector<std::string> args;
		std::vector<bool> numbers;
	} const cases[] = {
		{"f()", true, "f", {}, {}},
		{" f ( ) ", true, "f", {}, {}},
		{"f(1, 'a')", true, "f", {"1", "a"}, {true, false}},
		{"f( \"b c\" ,-1.5e3, .5 )", true, "f", {"b c", "-1.5e3", ".5"}, {false, true, true}},
		{"f('')", true, "f", {""}, {false}},
		{"f(1) trailing", true, "f", {"1"}, {true}},
		{"f", false, "", {}, {}},
		{"f(1", false, "", {}, {}},
		{"(1)", false, "", {}, {}},
		{"f(1,)", false, "", {}, {}},
		{"f(,1)", false, "", {}, {}},
		{"f('a)", false, "", {}, {}},
		{"f('a' 'b')", false, "", {}, {}},
		{"f(abc)", false, "", {}, {}},
		{"f(1e)", false, "", {}, {}},
		{"f(nan)", false, "", {}, {}},
		{"f(0x10)", false, "", {}, {}},
	};
	for (Case const& c : cases)
	{
		SCOPED_TRACE(c.text);
		lua::WebViewLuaObserver::Call call;
		// ASSERT stops at the first wrong verdict; fields are compared only for calls expected to
		// parse.
		ASSERT_EQ(c.ok, lua::WebViewLuaObserver::parseCall(c.text, call));
		if (!c.ok)
			continue;
		EXPECT_EQ(c.name, call.name);
		EXPECT_EQ(c.args, call.args);
		EXPECT_EQ(c.numbers, call.numbers);
	}
}

// Only a link the script's callback let load gives its page the bridge.
TEST_F(WebViewLua, OnlyLinksTheCallbackLetLoadGiveTheBridge)
{
	run("v = WebView.new(0, 0, 10, 10)");
	test::ScriptedPageEngine& page = engines.last();
	struct Case
	{
		char const* callback;
		bool bridged;
	} const cases[] = {
		{"nil", false},
		{"function() error('no links') end", false},
		{"function() return 7 end", false},
		{"function() return WebView.LOAD_PAGE_INTO_WEBVIEW end", true},
	};
	std::string const other = "https://other.example/";
	for (Case const& c : cases)
	{
		SCOPED_TRACE(c.callback);
		printed([&] {
			// Each case loads the game's page again and sets the callback afresh, so only the
			// callback differs between cases.
			run(std::string("v:loadPage('https://game.example/') v:setOnLinkClickedCallback(") + c.callback + ")");
			page.finishLoad();
			// The link loads in every case, even with no callback, a failing one or an unknown
			// code; only the bridge script depends on the answer.
			EXPECT_TRUE(page.navigate(other, true));
			// Clearing here leaves only the scripts injected for the other page's load.
			page.scripts.clear();
			page.finishLoad(&other);
		});
		EXPECT_EQ(c.bridged, !page.scripts.empty() && page.scripts[0].find("function callLuaFunction") != std::string::npos);
	}
}

TEST_F(WebViewLua, LinkCallbacks)
{
	run("v = WebView.new(0, 0, 10, 10)\n"
		"v:setOnLinkClickedCallback(function(view, url) seen = (view == v) and url; return answer end)\n"
		"v:loadPage('https://game.example/')");
	test::ScriptedPageEngine& page = engines.last();
	page.finishLoad();
	// 20 characters of prefix plus 280 make a 300-character address, so the 150-character cut is
	// visible.
	std::string const url = "https://example.org/" + std::string(280, 'x');
	run("answer = WebView.DONT_LOAD_PAGE");
	// DONT_LOAD_PAGE is the only answer here that stops the navigation.
	EXPECT_FALSE(page.navigate(url, true));
	EXPECT_EQ(url.substr(0, 150), global("seen"));
	run("answer = WebView.LOAD_PAGE_INTO_WEBVIEW");
	EXPECT_TRUE(page.navigate(url, true));

	std::string out = printed([&] {
		// Unknown codes, an integer 3 or a float 1e300, each print a line and let the page load.
		run("answer = 3");
		EXPECT_TRUE(page.navigate(url, true));
		run("answer = 1e300");
		EXPECT_TRUE(page.navigate(url, true));
	});
	EXPECT_EQ("WebView Lua: unknown return code from onLinkClicked()\nWebView Lua: unknown return code from onLinkClicked()\n", out);

	run("v:setOnLinkClickedCallback(function() error('no links') end)");
	out = printed([&] { EXPECT_TRUE(page.navigate(url, true)); });
	EXPECT_NE(std::string::npos, out.find("WebView Lua: ")) << out;
	EXPECT_NE(std::string::npos, out.find("no links")) << out;

	// The explicit dot form with nil clears the callback, so seen stays nil.
	run("seen = nil v.setOnLinkClickedCallback(v, nil)");
	EXPECT_TRUE(page.navigate(url, true));
	EXPECT_EQ("nil", global("seen"));
}

TEST_F(WebViewLua, PageLoadedCallback)
{
	run("v = WebView.new(0, 0, 10, 10)\n"
		"v:setOnPageLoadedCallback(function(view, ok, title) loaded = tostring(view == v) .. ' ' .. tostring(ok) .. ' ' .. title end)");
	test::ScriptedPageEngine& page = engines.last();
	// The title passed to the callback is the engine's answer to "document.title", also on a
	// failed load.
	page.answers["document.title"] = "Hello";
	page.finishLoad();
	EXPECT_EQ("true true Hello", global("loaded"));
	page.failLoad(false);
	EXPECT_EQ("true false Hello", global("loaded"));
	// A non-function is accepted without error, and afterwards no callback runs.
	run("v:setOnPageLoadedCallback(42) loaded = nil");
	page.finishLoad();
	EXPECT_EQ("nil", global("loaded"));
}

// What a page's calls the game cannot make cost: one line for each kind,
// and a count once the page goes, however many it makes: a thousand calls
// of missing functions, calls too large to carry (a hundred thousand
// arguments), calls of a script without the bridge's token.
TEST_F(WebViewLua, RefusedCallsAreCountedPerPage)
{
	// Each refused kind prints once when first seen; its repeat count is printed when the page is
	// replaced, in first-seen order. The loop's arguments 0, 1 and 2 differ, yet they count as one
	// kind.
	run("ui = {web = {f = function(...) got = select('#', ...) end}}\n"
		"v = WebView.new(0, 0, 10, 10) v:loadPage('https://game.example/') v:allowCallsFromJavaScript('ui.web')");
	test::ScriptedPageEngine& page = engines.last();
	page.finishLoad();
	// One "1" plus 99,999 ",1" gives 100,000 arguments, far over the 256 a call may carry.
	std::string large = "js-call:f(1";
	for (int i = 1; i < 100000; ++i)
		large += ",1";
	large += ")";
	std::string const out = printed([&] {
		for (int i = 0; i < 1000; ++i)
			page.bridgeCall("js-call:missing(" + std::to_string(i % 3) + ")");
		for (int i = 0; i < 3; ++i)
			page.bridgeCall(large);
		// These navigations use the engine's default arguments, and their refusal line is the one
		// about calls from outside the main frame.
		for (int i = 0; i < 1000; ++i)
			page.navigate("js-call:0123456789abcdef0123456789abcdef:f(1)");
		// After all the refusals, a call that fits still reaches f, giving got = 2.
		page.bridgeCall("js-call:f(1, 2)");
		// Committing an address the game never loaded prints the pending counts, then says that
		// page gets no bridge.
		page.commit("https://other.example/");
	});
	EXPECT_EQ("2", global("got")) << "a call that fits is made";
	EXPECT_EQ("WebView Lua: ui.web.missing is not a function, call ignored\n"
		"WebView Lua: a call of f with 100000 arguments was refused: a call carries 256 at most\n"
		"WebView: a call from outside the page's main frame was refused\n"
		"WebView Lua: ui.web.missing is not a function, call ignored (999 more times on that page)\n"
		"WebView Lua: a call of f with 100000 arguments was refused: a call carries 256 at most (2 more times on that page)\n"
		"WebView: a call from outside the page's main frame was refused (999 more times on that page)\n"
		"WebView: https://other.example/ is not a page the game sent the view to: it cannot call the game's scripts\n", out);
}

// The game's own load of a javascript: address, in any case and with what
// the engine's parser drops around it, is refused at once, with a line: it
// would run a script in the page shown, and load nothing.
TEST_F(WebViewLua, JavascriptAddressesAreRefusedAtOnce)
{
	run("v = WebView.new(0, 0, 10, 10)\n"
		"v:setOnPageLoadedCallback(function(view, ok) loads = (loads or '') .. tostring(ok) .. ';' end)");
	test::ScriptedPageEngine& page = engines.last();
	// In the C++ literal "\\t" reaches Lua as the escape \t, so the address really contains a tab
	// or newline.
	for (char const* address : {"javascript:alert(1)", " \\tJavaScript:alert(1)", "java\\nscript:alert(1)", "JAVASCRIPT:x"})
	{
		SCOPED_TRACE(address);
		run("loads = nil");
		std::string const out = printed([&] {
			run(std::string("v:loadPage('") + address + "')");
			// The failed-load callback has arrived by the time the main-thread queue has run.
			pf::runMainThreadQueue();
		});
		EXPECT_EQ("false;", global("loads"));
		EXPECT_NE(std::string::npos, out.find("a javascript: address runs a script in the page shown, it loads no page")) << out;
	}
	// The streamed at(0) is evaluated only when the expectation fails, that is when calls is
	// non-empty.
	EXPECT_TRUE(page.calls.empty()) << page.calls.at(0);
	// "javascript:" inside a path is an ordinary address and goes to the engine.
	run("v:loadPage('https://example.org/javascript:x')");
	EXPECT_EQ(std::vector<std::string>{"url https://example.org/javascript:x"}, page.calls);
}

TEST_F(WebViewLua, MethodsReachTheView)
{
	run("v = WebView.new(0, 0, 10, 10)\n"
		"v:loadPage('https://example.org/') v:reloadPage() v:show() v:hide()\n"
		"v:asyncExecuteJavaScript('x()')");
	test::ScriptedPageEngine& page = engines.last();
	page.answers["answer()"] = "42";
	run("r1 = v:executeJavaScript('answer()') r2 = v:executeJavaScript('nothing()')");
	EXPECT_EQ("42", global("r1"));
	EXPECT_EQ("", global("r2"));
	// show records "front" then a fade to 1.0; hide records a fade to 0.0. Script runs go to
	// scripts, not calls.
	EXPECT_EQ((std::vector<std::string>{"url https://example.org/", "reload", "front", "fade 1.0 0.5", "fade 0.0 0.0"}), page.calls);
	// The async form wraps the code in a function and schedules it with a zero timeout.
	EXPECT_EQ("function asyncExec() {x()}setTimeout(asyncExec, 0);", page.scripts.at(0));
}

TEST_F(WebViewLua, DeletedViewsAndBadArguments)
{
	run("v = WebView.new(0, 0, 10, 10)");
	bool alive = true;
	engines.last().alive = &alive;
	// Delete destroys the engine at once; every later use, a second delete included, raises the
	// deleted-view error.
	run("v:delete()");
	EXPECT_FALSE(alive);
	for (char const* code : {"v:show()", "v:delete()", "v:executeJavaScript('1')", "v:setOnLinkClickedCallback(nil)"})
		EXPECT_NE(std::string::npos, failure(code).find("attempt to use a deleted WebView")) << code;

	lua_State* l = lua::LuaAccess::get(&lua);
	lua_pushlightuserdata(l, &alive);
	lua_setglobal(l, "light");
	run("w = WebView.new(0, 0, 10, 10)");
	// Dot calls whose first argument is not a view userdata are refused, whether it is a table, a
	// light or foreign userdata, absent, or a number.
	for (char const* code : {"w.show({})", "w.show(light)", "w.show(io.stdout)", "w.show()", "w.show(1)"})
		EXPECT_NE(std::string::npos, failure(code).find("quennet.webview expected")) << code;
	for (char const* code : {"WebView.new('a', 1, 1, 1)", "WebView.new()", "w:loadPage({})", "w:executeJavaScript()", "w:allowCallsFromJavaScript(nil)"})
		EXPECT_NE("", failure(code)) << code;

	// NaN becomes 0, and values beyond ±1,000,000 are clamped to that bound.
	run("x = WebView.new(0/0, 1e300, -1e300, 2^40)");
	test::ScriptedPageEngine& e = engines.last();
	EXPECT_EQ((std::vector<int>{0, 1000000, -1000000, 1000000}), (std::vector<int>{e.x, e.y, e.width, e.height}));
}

TEST_F(WebViewLua, DeleteInsideItsOwnCallback)
{
	run("v = WebView.new(0, 0, 10, 10)\n"
		"ui = {f = function() v:delete() end}\n"
		"v:allowCallsFromJavaScript('ui')\n"
		"v:setOnLinkClickedCallback(function(view) view:delete() return 0 end)\n"
		"v:loadPage('https://game.example/')");
	test::ScriptedPageEngine& page = engines.last();
	bool alive = true;
	page.alive = &alive;
	// This reference keeps page usable after the view is deleted from inside its own callback.
	lang::Ptr<pf::PageEngine> keep(&page);
	page.finishLoad();
	// The callback deletes the view and answers 0, and the navigation is refused without a crash.
	EXPECT_FALSE(page.navigate("https://example.org/", true));
	EXPECT_NE("", failure("v:show()"));

	run("v = WebView.new(0, 0, 10, 10) v:allowCallsFromJavaScript('ui') v:loadPage('https://game.example/')");
	engines.last().finishLoad();
	engines.last().bridgeCall("js-call:f()");
	EXPECT_NE("", failure("v:show()"));
}

TEST_F(WebViewLua, ModuleEndDeletesDroppedViews)
{
	// The weak-keyed probe table lets the test see whether the module still holds the dropped
	// view's callback.
	run("probe = setmetatable({}, {__mode = 'k'})\n"
		"local refuse = function() return 0 end\n"
		"probe[refuse] = true\n"
		"local dropped = WebView.new(0, 0, 10, 10) dropped:setOnLinkClickedCallback(refuse) dropped:loadPage('https://game.example/') dropped = nil\n"
		"collectgarbage()\n"
		"kept = WebView.new(0, 0, 10, 10)\n"
		"newView = WebView.new");
	bool alive[2] = {true, true};
	engines.made[0]->alive = &alive[0];
	engines.made[1]->alive = &alive[1];
	engines.made[0]->finishLoad();
	// The dropped view was collected in Lua, yet its engine still asks the callback, which
	// refuses.
	EXPECT_FALSE(engines.made[0]->navigate("https://example.org/", true)) << "a dropped view lives on";
	lua_State* l = lua::LuaAccess::get(&lua);
	// Recorded so the module's shutdown is checked to leave the Lua stack as it was.
	int const top = lua_gettop(l);

	// Closing the module destroys the engines of both the kept and the dropped view and clears
	// s_instance.
	module = nullptr;
	EXPECT_FALSE(alive[0]);
	EXPECT_FALSE(alive[1]);
	EXPECT_EQ(nullptr, lua::WebViewLuaInterface::s_instance);
	EXPECT_NE(std::string::npos, failure("kept:show()").find("attempt to use a deleted WebView"));
	// A saved constructor reports the module closed rather than making a view.
	EXPECT_NE(std::string::npos, failure("newView(0, 0, 1, 1)").find("the WebView module has been closed"));
	EXPECT_EQ(top, lua_gettop(l));
	run("collectgarbage() left = 0 for _ in pairs(probe) do left = left + 1 end");
	EXPECT_EQ("0", global("left")) << "callback references freed";
}

TEST(WebViewLuaStates, EachStateHasItsOwnModule)
{
	test::ScriptedPageEngines engines;
	lua::LuaState a;
	lua::LuaState b;
	lang::Ptr<lua::WebViewLuaInterface> ma = new lua::WebViewLuaInterface(nullptr, &a);
	lang::Ptr<lua::WebViewLuaInterface> mb = new lua::WebViewLuaInterface(nullptr, &b);
	EXPECT_EQ(mb.ptr(), lua::WebViewLuaInterface::s_instance);
	// Unlike the fixture's run, this compiles and runs the chunk in the given state.
	auto run = [](lua::LuaState& state, std::string const& code) {
		io::ByteArrayInputStream in(code.data(), int(code.size()));
		state.compile(in, "test", nullptr);
	};
	run(a, "v = WebView.new(0, 0, 1, 1) v:show()");
	// Releasing the first module leaves the second state's module working, and s_instance is
	// cleared only once mb goes.
	ma = nullptr;
	run(b, "v = WebView.new(0, 0, 2, 2) v:show()");
	EXPECT_EQ(2u, engines.made.size());
	EXPECT_EQ(2, engines.made[1]->width);
	run(b, "v:delete()");
	mb = nullptr;
	EXPECT_EQ(nullptr, lua::WebViewLuaInterface::s_instance);
}

TEST_F(WebViewLua, HostileNavigationsMakeACallOrNothing)
{
	run("calls = 0 ui = {f = function() calls = calls + 1 end}\n"
		"v = WebView.new(0, 0, 10, 10) v:allowCallsFromJavaScript('ui')");
	test::ScriptedPageEngine& page = engines.last();
	// The fixed seed makes every run try the same texts.
	std::mt19937 random(20261210);
	std::vector<std::string> texts = {"js-call:" + std::string(100000, '('), "js-call:f(" + std::string(100000, '\'') + ")",
		"js-call:f(" + std::string(50000, ',') + ")", "js-call:%", "js-call:%%", "js-call:" + std::string(100000, '%'),
		"js-call:f()" + std::string(10000, ')'), "js-call:f(" + std::string(100000, '1') + ")"};
	std::string const alphabet = "f(),'\" %0a9.eE-+\x01\xff";
	for (int i = 0; i < 2000; ++i)
	{
		std::string t = i % 2 ? "js-call:" : "js-call:f(";
		int const n = int(random() % 40);
		for (int k = 0; k < n; ++k)
			t += i % 4 < 2 ? char(random() & 0xFF) : alphabet[random() % alphabet.size()];
		texts.push_back(t);
	}
	test::captureStdout();
	page.finishLoad();
	for (std::string const& t : texts)
		EXPECT_FALSE(t.size() % 2 ? page.bridgeCall(t) : page.navigate(t, true));
	test::capturedStdout();
	// Only checks that calls is still set; how many calls were made is not checked.
	EXPECT_NE("nil", global("calls"));
}
