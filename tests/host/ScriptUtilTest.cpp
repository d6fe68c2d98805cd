// The scripts' small library, called from script text.
#include <support/ExactNumbers.h>
#include <support/CollidingStrings.h>
#include <support/HostFixture.h>
#include <support/OutputCapture.h>
#include <host/Tally.h>
#include <host/ScriptUtilities.h>
#include <lang/System.h>
#include <lang/Throwable.h>
#include <util/JSONParse.h>
#include <util/JSONPrint.h>
#include <cjson/cJSON.h>
#include <lua.hpp>
#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <ctime>

namespace
{

// Fixture for the script library tests. printed() runs code with standard output captured and
// records a test failure if the code raises.
class ScriptUtil : public test::HostFixture
{
protected:
	/** The text printed to standard output while code runs. */
	std::string printed(std::string const& code)
	{
		// Calls host() before capture starts, so the returned text holds only what the code prints
		// and nothing printed by that call.
		host();
		test::captureStdout();
		// failure() returns the error text, or an empty string on success. Capture ends only after
		// it, so anything printed before an error is still returned.
		std::string error = failure(code);
		std::string out = test::capturedStdout();
		EXPECT_EQ("", error) << code;
		return out;
	}
};

/** Fixes the time zone for the test. */
class FixedZone
{
public:
	// Saves TZ and sets the given zone. tzset() makes the C library's local time functions use the
	// new value at once, not at some later lookup.
	explicit FixedZone(char const* zone)
	{
		char const* old = getenv("TZ");
		// Records whether TZ was set at all, so the destructor can unset it rather than set it to
		// an empty value.
		m_hadOld = old != nullptr;
		if (old)
			m_old = old;
		setenv("TZ", zone, 1);
		tzset();
	}

	~FixedZone()
	{
		if (m_hadOld)
			setenv("TZ", m_old.c_str(), 1);
		else
			unsetenv("TZ");
		// Without this second tzset() the local time functions would keep the test's zone after TZ
		// is restored.
		tzset();
	}

private:
	bool m_hadOld;
	std::string m_old;
};

// Each expression goes through eval() and is compared with its expected text. The last line holds
// calls with no result, which pass by not raising.
TEST_F(ScriptUtil, ReturnsOfTheSimpleMembers)
{
	struct Case
	{
		char const* expr;
		char const* expected;
	};
	// Missing names and non-table globals give an empty export and an empty diff. The two hash
	// cases show that key order does not change the hash but a changed value does.
	Case const cases[] = {
		{"getClipboardText()", ""},
		{"getDeviceID()", ""},
		{"doesMouseClickSetsTouchCount()", "false"},
		{"decodeBase64('aGVsbG8gd29ybGQ')", "hello world"},
		{"decodeBase64('-_8=')", "\xfb\xff"},
		{"exportLuaTableAsJSON('noSuchTable')", ""},
		{"exportLuaTableAsJSON('screenWidth')", ""},
		{"GetJSONDiff('noSuchTable', 'objects')", "{}"},
		{"GetJSONDiff('objects', 'screenWidth')", "{}"},
		{"getJSONHash('{\"a\":1,\"b\":[true,\"x\"]}') == getJSONHash('{\"b\":[true,\"x\"],\"a\":1}')", "true"},
		{"getJSONHash('{\"a\":1}') == getJSONHash('{\"a\":2}')", "false"},
	};
	for (Case const& c : cases)
		EXPECT_EQ(c.expected, eval(c.expr)) << c.expr;
	run("openBarnesAndNobleShop('shop') checkForUpdates() callVersionUpdater() goToTaskSwitcherLua()");
}

TEST_F(ScriptUtil, JSONImportExportAndDiff)
{
	// The import merges into the existing table: it adds extra, overwrites level, keeps name, and
	// leaves gone nil for a JSON null. An import into a number global or an unset name changes
	// neither of them.
	run("saved = { name = 'p', level = 3, list = { 1, 2 } }\n"
		"importJSONToLuaTable('{\"extra\":{\"on\":true},\"level\":4,\"gone\":null}', 'saved')\n"
		"ok = saved.extra.on == true and saved.level == 4 and saved.name == 'p' and saved.gone == nil\n"
		"importJSONToLuaTable('{\"x\":1}', 'screenWidth')\n"
		"importJSONToLuaTable('{\"x\":1}', 'noSuchTable')\n"
		"a = { n = 1, keep = 'k' } b = { n = 2, keep = 'k', added = true }");
	EXPECT_TRUE(host().getBoolean("ok"));
	EXPECT_EQ(768, host().getNumber("screenWidth"));
	EXPECT_TRUE(host().isNil("noSuchTable"));
	run("nested = { list = { 1, 2 } }");
	EXPECT_EQ("{\"list\":[1,2]}", eval("exportLuaTableAsJSON('nested')"));
	// The diff holds b's keys that are absent from a or differ from it, so the unchanged keep is
	// left out.
	EXPECT_EQ("{\"added\":true,\"n\":2}", eval("GetJSONDiff('a', 'b')"));

	// find() returning 0 means the message starts with this prefix. The rest of the message is the
	// place where parsing stopped.
	EXPECT_EQ(0u, error("importJSONToLuaTable('{broken', 'saved')").find("JSON parsing failed here: "));
	EXPECT_EQ(0u, error("getJSONHash('[1,')").find("JSON parsing failed here: "));
	EXPECT_EQ("BaseN::decode: Bad character in input: 42", error("decodeBase64('ab*c')"));
}

// A document of strings that share one chain of the interpreter's string
// table (about 11 s to build unbounded) stops at the import's own bound,
// counted in CPU time, and the table keeps what it held.
TEST_F(ScriptUtil, JSONImportOfCollidingStringsStopsAtItsBound)
{
	// The final 1 closes the list, because every string before it is followed by a comma.
	std::string json = "{\"gone\": null, \"list\": [";
	for (std::string const& s : test::collidingStrings(60000))
		json += "\"" + s + "\",";
	json += "1]}";
	host().setString("doc", json);
	run("saved = { keep = 1, gone = 2 }");
	// std::clock() measures process CPU time, the same measure as the import's bound. The 3000 ms
	// limit allows 1000 ms beyond the 2000 ms bound.
	std::clock_t const cpuStart = std::clock();
	std::string const message = error("importJSONToLuaTable(doc, 'saved')");
	// Converts ticks to milliseconds. For example, 2.5 × CLOCKS_PER_SEC ticks gives 2500.
	long long const cpu = static_cast<long long>(std::clock() - cpuStart) * 1000 / CLOCKS_PER_SEC;
	EXPECT_EQ(0u, message.find("Error while importing JSON: it takes longer than 2000 ms")) << message;
	EXPECT_LT(cpu, 3000) << cpu << " ms of CPU time";
	// After the failed import, saved is as it was before: keep and gone are unchanged, and list
	// was never added.
	run("ok = saved.keep == 1 and saved.gone == 2 and saved.list == nil");
	EXPECT_TRUE(host().getBoolean("ok"));
}

TEST_F(ScriptUtil, Dates)
{
	// The fixed zone places the change to summer time between t1 and t2, whatever zone the machine
	// uses.
	FixedZone zone("Europe/Berlin");
	// 90061 seconds: one day, one hour, one minute and one second, across the change to summer time.
	run("t1 = { year = 2024, month = 3, day = 30, hour = 12, minutes = 0, seconds = 0 }\n"
		"t2 = { year = 2024, month = 3, day = 31, hour = 13, minutes = 1, seconds = 1 }\n"
		"d1 = getTimeDifference(t1, t2) d2 = getTimeDifference(t2, t1)\n"
		"s1 = getTimeDifferenceInSeconds(t1, t2) s2 = getTimeDifferenceInSeconds(t2, t1)\n"
		"noon = getTimeDifferenceInSeconds({ year = 2024, month = 1, day = 2 }, { year = 2024, month = 1, day = 1, hour = 'x' })");
	// The parts table is the same in both argument orders. Only the seconds form carries a sign,
	// and it is first minus second: 86400 + 3600 + 60 + 1 = 90061.
	for (char const* d : {"d1", "d2"})
	{
		lua::LuaTable diff = host().getTable(d);
		EXPECT_EQ(1, diff.getNumber("days")) << d;
		EXPECT_EQ(1, diff.getNumber("hours")) << d;
		EXPECT_EQ(1, diff.getNumber("minutes")) << d;
		EXPECT_EQ(1, diff.getNumber("seconds")) << d;
	}
	EXPECT_EQ(-90061, host().getNumber("s1"));
	EXPECT_EQ(90061, host().getNumber("s2"));
	// A missing hour and a non-number hour are read as the same hour, so the two dates are exactly
	// one day apart.
	EXPECT_EQ(86400, host().getNumber("noon"));

	EXPECT_EQ("Tried to get value year from table, but type was STRING instead of NUMBER",
		error("getTimeDifference({ year = '2024', month = 1, day = 1 }, t1)"));
	EXPECT_EQ("Tried to get value day from table, but type was NIL instead of NUMBER",
		error("getTimeDifferenceInSeconds(t1, { year = 2024, month = 1 })"));
	// A number in the second position, or no second argument, is refused with these messages,
	// spelled as the code produces them.
	EXPECT_EQ(0u, error("getTimeDifference(t1, 5)").find("Excepted type TABLE at stack position 2 but found NUMBER"));
	EXPECT_EQ(0u, error("getTimeDifference(t1)").find("Excepted type TABLE at stack position 2 but found INVALID"));
	// Huge or NaN date fields must come back without raising.
	EXPECT_EQ("", failure("getTimeDifference({ year = 1e300, month = -1e300, day = 0/0 }, t1)"));

	// The before and after times bracket the call. GetDate() gives whole hours since the epoch, so
	// it must lie between before/3600 and after/3600.
	time_t before = time(nullptr);
	run("now = getCurrentTime() hours = GetDate()");
	time_t after = time(nullptr);
	EXPECT_GE(host().getNumber("hours"), static_cast<float>(before / 3600));
	EXPECT_LE(host().getNumber("hours"), static_cast<float>(after / 3600));
	struct tm local = {};
	localtime_r(&before, &local);
	lua::LuaTable now = host().getTable("now");
	EXPECT_EQ(local.tm_year + 1900, now.getNumber("year"));
	EXPECT_EQ(local.tm_mon + 1, now.getNumber("month"));
	EXPECT_EQ(local.tm_mday, now.getNumber("day"));
	// Compares the time of day in seconds. The 2-second allowance covers the time between before
	// and the script's call.
	EXPECT_NEAR(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec,
		now.getNumber("hour") * 3600 + now.getNumber("minutes") * 60 + now.getNumber("seconds"), 2);
}

TEST_F(ScriptUtil, PrintWritesTheWholeTextLiterally)
{
	// Format characters are printed as written, and no newline is added beyond the text's own.
	// Long text and an embedded NUL byte also come through whole.
	EXPECT_EQ("100% %d %s\n", printed("print('100% %d %s\\n')"));
	std::string longText(3000, 'x');
	longText += "end";
	EXPECT_EQ(longText, printed("print(_G.string.rep('x', 3000) .. 'end')"));
	EXPECT_EQ(std::string("a\0b", 3), printed("print('a\\0b')"));
}

TEST_F(ScriptUtil, PrintGlobalsListsTheHostTable)
{
	// This first call only defines the globals; its output is replaced by the next call's.
	std::string out = printed("levelName = 'one' this[7] = true");
	out = printed("printGlobals()");
	EXPECT_NE(std::string::npos, out.find("Name: levelName\n")) << out;
	EXPECT_NE(std::string::npos, out.find("Number: 7.000000\n")) << out;
	EXPECT_NE(std::string::npos, out.find("Name: screenWidth\n")) << out;
	EXPECT_EQ(std::string::npos, out.find("Name: print\n")) << out;
	EXPECT_NE(std::string::npos, out.find("Number: 0.000000\n")) << out; // [0], the host's address
}

TEST_F(ScriptUtil, OperatingSystemFunctions)
{
	// setGameOn(true) is recorded as allowSleep(false), and the reverse. 1024.9 is recorded as
	// 1024. A zero width or a fractional height is dropped without raising, so only one
	// setResolution appears.
	run("setGameOn(true) setGameOn(false) captureMouse(true)\n"
		"captured = isMouseCaptured()\n"
		"setFullScreenMode(true) full = isInFullScreenMode()\n"
		"setResolution(1024.9, 768) setResolution(0, 768) setResolution(1024, 0.5)");
	std::vector<std::string> const expected = {
		"allowSleep(false)", "allowSleep(true)", "captureMouse(true)", "setFullscreen(true)", "setResolution(1024, 768)",
	};
	EXPECT_EQ(expected, os.calls);
	EXPECT_TRUE(host().getBoolean("captured"));
	EXPECT_TRUE(host().getBoolean("full"));

	// requestExit() with no argument quits with status 0.
	EXPECT_FALSE(app.quitRequested());
	run("requestExit()");
	EXPECT_TRUE(app.quitRequested());
	EXPECT_EQ(0, app.exitCode());
}

// A game that cannot start says why and quits with a failure status; a
// status an exit code cannot carry is refused, not cut to its low bits.
TEST_F(ScriptUtil, RequestExitCarriesItsStatus)
{
	// Each refused status raises and leaves no quit requested. error() is called a second time
	// only to show the message.
	for (char const* refused : {"requestExit(256)", "requestExit(-1)", "requestExit(1.5)", "requestExit('1')", "requestExit(0/0)", "requestExit({})"})
	{
		EXPECT_EQ(0u, error(refused).find("requestExit: the status must be a whole number from 0 to 255, not ")) << refused << ": " << error(refused);
		EXPECT_FALSE(app.quitRequested()) << refused;
	}
	struct Case
	{
		char const* call;
		int status;
	};
	// nil counts as 0, and each accepted call replaces the status set by the one before.
	for (Case const& c : {Case{"requestExit(1)", 1}, Case{"requestExit(255)", 255}, Case{"requestExit(nil)", 0}, Case{"requestExit(3)", 3}})
	{
		EXPECT_EQ("", failure(c.call)) << c.call;
		EXPECT_TRUE(app.quitRequested()) << c.call;
		EXPECT_EQ(c.status, app.exitCode()) << c.call;
	}
}

TEST_F(ScriptUtil, GameParametersTimerAndException)
{
	// Only a table in the last argument position is read. A non-boolean flag value leaves the flag
	// false, a non-table last argument changes nothing, and calling with no arguments is harmless.
	run("setGameParameters(1, { deterministicPhysics = 1 })");
	EXPECT_FALSE(host().scriptUtilities().parameters().deterministicPhysics());
	run("setGameParameters({ deterministicPhysics = true })");
	EXPECT_TRUE(host().scriptUtilities().parameters().deterministicPhysics());
	run("setGameParameters({ deterministicPhysics = false }, 'last is not a table')");
	EXPECT_TRUE(host().scriptUtilities().parameters().deterministicPhysics());
	run("setGameParameters() setGameParameters({ deterministicPhysics = false })");
	EXPECT_FALSE(host().scriptUtilities().parameters().deterministicPhysics());

	int64_t before = lang::System::currentTimeMillis();
	// resetTimer() prints this line, sets timerStart to the current milliseconds and clears the
	// paused time.
	EXPECT_EQ("resetTimer called\n", printed("resetTimer()"));
	EXPECT_GE(host().tally().timerStart(), before);
	EXPECT_LE(host().tally().timerStart(), lang::System::currentTimeMillis());
	EXPECT_EQ(0, host().tally().timerPaused());

	// throwException() must raise a lang::Throwable that is not a lua::LuaException. Its message
	// is empty whatever text the script passes.
	bool thrown = false;
	try
	{
		run("throwException('unused text')");
	}
	catch (lua::LuaException const&)
	{
		ADD_FAILURE() << "a lua::LuaException";
	}
	catch (lang::Throwable const& e)
	{
		thrown = true;
		EXPECT_EQ("", e.getMessage().format());
	}
	EXPECT_TRUE(thrown);
}

} // namespace

// The difference of two tables and the table exported as JSON carry each
// number exactly: read back, it is the same double.
TEST_F(ScriptUtil, JSONNumbersReadBackBitForBit)
{
	// Each value goes through both calls, and the result is compared bit for bit, so the sign of
	// zero counts.
	for (double const v : test::exactNumbers())
	{
		SCOPED_TRACE(util::jsonNumber(v));
		// A constant -0 would merge with a constant 0: computed instead.
		std::string const literal = v == 0 && std::signbit(v) ? "1/(-1/0)" : util::jsonNumber(v);
		run("a = { x = 1 } b = { x = " + literal + " }");
		for (char const* call : {"GetJSONDiff('a', 'b')", "exportLuaTableAsJSON('b')"})
		{
			std::string const text = eval(call);
			char const* end = nullptr;
			// cJSON_Delete frees the parsed tree on every way out of the loop body, including a
			// failing ASSERT's early return.
			std::unique_ptr<cJSON, void (*)(cJSON*)> back(util::parseJSON(text.c_str(), end), cJSON_Delete);
			ASSERT_TRUE(back) << call << ": " << text;
			cJSON const* x = cJSON_GetObjectItem(back.get(), "x");
			ASSERT_TRUE(x) << call << ": " << text;
			EXPECT_TRUE(test::sameBits(v, x->valuedouble)) << call << ": " << text;
		}
	}
}
