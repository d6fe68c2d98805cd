// The host table, calls into the scripts, argument checks and the save files.
#include <support/DumpedChunk.h>
#include <support/FileSizeLimit.h>
#include <support/HostFixture.h>
#include <support/OutputCapture.h>
#include <host/SaveTables.h>
#include <lang/Throwable.h>
#include <pf/DeviceID.h>
#include <lua.hpp>
#include <gtest/gtest.h>
#include <filesystem>
#include <functional>
#include <random>
#include <unistd.h>

namespace
{

class GameLuaTest : public test::HostFixture
{
protected:
	/** Calls the script function name and returns the first line of the LuaException ("" when none). */
	std::string callFailure(char const* name)
	{
		// Only a LuaException is turned into its message; any other exception passes through to
		// the test.
		try
		{
			host().call(name);
		}
		catch (lua::LuaException const& e)
		{
			return e.getMessage().format();
		}
		return "";
	}
};

using GameLua_Table = GameLuaTest;
using GameLua_Dispatch = GameLuaTest;
using GameLua_Saves = GameLuaTest;

TEST_F(GameLua_Table, HoldsItselfGlobalsAndAddress)
{
	// Comparing this with the unset global _G.nothing proves it is not nil; this.this must point
	// back to the same table.
	run("selfIsThis = (this == _G.nothing) == false and this.this == this\n"
		"globalsOk = _G == _G._G\n"
		"kind = _G.type(this[0])");
	EXPECT_TRUE(host().getBoolean("selfIsThis"));
	EXPECT_TRUE(host().getBoolean("globalsOk"));
	EXPECT_EQ("userdata", host().getString("kind"));

	// The stack restore pops everything pushed below when it leaves scope; lua_rawgeti reads slot
	// 0 without any metamethod, so the userdata must hold the host's own address.
	lua_State* L = lua::LuaAccess::get(lua);
	lua::LuaStackRestore restore(L);
	host().pushMember("this");
	lua_rawgeti(L, -1, 0);
	EXPECT_EQ(static_cast<void*>(&host()), lua_touserdata(L, -1));
}

TEST_F(GameLua_Table, ConstructionPublishesTheDeviceIdAndTheStoreFlag)
{
	// getDeviceID stays empty: the identifier reaches the scripts as uniqueDeviceId.
	EXPECT_EQ(pf::DeviceID().getDeviceIDHash(), eval("uniqueDeviceId"));
	// The hash always has 40 characters.
	EXPECT_EQ(40u, eval("uniqueDeviceId").size());
	EXPECT_EQ("", eval("getDeviceID()"));
	EXPECT_EQ("true", eval("g_iapEnabled"));
}

TEST_F(GameLua_Table, ScriptFunctionReplacesApiEntry)
{
	// A global function defined by the script takes the place of the built-in print when the host
	// calls it by name.
	run("function print(text) printed = text end");
	host().call("print", std::string("through the script"));
	EXPECT_EQ("through the script", host().getString("printed"));
}

TEST_F(GameLua_Table, FailedCallsKeepStackAndCarryCallStack)
{
	run("function broken() local t = nil; return t.x end\n"
		"function thrower() throwException('bye') end");
	// Each failed call below must leave the stack top where it was.
	int top = lua->top();

	// The message carries the Lua call stack, marked by "all stack".
	std::string missing = callFailure("noSuchFunction");
	EXPECT_NE("", missing);
	EXPECT_NE(std::string::npos, missing.find("all stack")) << missing;
	EXPECT_EQ(top, lua->top());

	std::string broken = callFailure("broken");
	EXPECT_NE(std::string::npos, broken.find("attempt to index")) << broken;
	EXPECT_NE(std::string::npos, broken.find("all stack")) << broken;
	EXPECT_EQ(top, lua->top());

	bool plainThrowable = false;
	// throwException raises a lang::Throwable with an empty message, not a LuaException; if it
	// were a LuaException, the first handler would catch it and plainThrowable would stay false.
	try
	{
		host().call("thrower");
	}
	catch (lua::LuaException const&)
	{
	}
	catch (lang::Throwable const& e)
	{
		plainThrowable = e.getMessage().format().empty();
	}
	EXPECT_TRUE(plainThrowable);
	EXPECT_EQ(top, lua->top());
}

TEST_F(GameLua_Dispatch, ChecksExactTypesBeforeTheMemberRuns)
{
	struct Case
	{
		char const* code;
		char const* error; // start of the message; "" when the call succeeds
	};
	// A missing argument is reported as INVALID and an explicit nil as NIL; with this:print the
	// table itself becomes argument 1; surplus arguments are ignored.
	Case const cases[] = {
		{"setResolution('800', 600)", "Excepted type NUMBER at stack position 1 but found STRING"},
		{"print(5)", "Excepted type STRING at stack position 1 but found NUMBER"},
		{"setResolution(800)", "Excepted type NUMBER at stack position 2 but found INVALID"},
		{"captureMouse(1)", "Excepted type BOOLEAN at stack position 1 but found NUMBER"},
		{"captureMouse()", "Excepted type BOOLEAN at stack position 1 but found INVALID"},
		{"this:print('x')", "Excepted type STRING at stack position 1 but found TABLE"},
		{"performBitwiseAnd(1, '2')", "Excepted type NUMBER at stack position 2 but found STRING"},
		{"setFullScreenMode(nil)", "Excepted type BOOLEAN at stack position 1 but found NIL"},
		{"setResolution(800, 600, 'surplus', {})", ""},
	};
	for (Case const& c : cases)
	{
		// Cleared each case, so after the loop os.calls holds only what the last case sent to the
		// OS.
		os.calls.clear();
		std::string message = failure(c.code);
		if (*c.error)
		{
			// find == 0 requires the message to start with the expected text.
			EXPECT_EQ(0u, message.find(c.error)) << c.code << ": " << message;
			EXPECT_TRUE(os.calls.empty()) << c.code;
		}
		else
		{
			EXPECT_EQ("", message) << c.code;
		}
	}
	EXPECT_EQ(std::vector<std::string>{"setResolution(800, 600)"}, os.calls);
}

TEST_F(GameLua_Dispatch, NumbersBecomeSaturatedIntegers)
{
	struct Case
	{
		char const* expr;
		double expected;
	};
	// Numbers are cut toward zero (7.9 & 3.2 gives 7 & 3 = 3, -1.5 gives -1), clamped to the
	// 32-bit range, NaN becomes 0, and 16777217 survives exactly.
	Case const cases[] = {
		{"performBitwiseAnd(7.9, 3.2)", 3},
		{"performBitwiseOr(7.9, 3.2)", 7},
		{"performBitwiseAnd(-1.5, -1)", -1},
		{"performBitwiseOr(1e12, 0)", 2147483647},
		{"performBitwiseOr(-1e12, 0)", -2147483648.0},
		{"performBitwiseOr(0/0, 5)", 5},
		{"performBitwiseAnd(16777217, 1)", 1},
		{"performBitwiseOr(16777216, 1)", 16777217},
	};
	for (Case const& c : cases)
	{
		run(std::string("result = ") + c.expr);
		lua::LuaStackRestore restore(lua);
		host().pushMember("result");
		EXPECT_EQ(c.expected, lua_tonumber(lua::LuaAccess::get(lua), -1)) << c.expr;
	}

	// Only the last call reaches the OS: -1.5 cuts to -1 and NaN to 0, while 1e12 saturates to
	// 2147483647 and 768.9 cuts to 768.
	run("setResolution(-1.5, 600) setResolution(1e12, 0/0) setResolution(1e12, 768.9)");
	EXPECT_EQ(std::vector<std::string>{"setResolution(2147483647, 768)"}, os.calls);
}

// Writes name with text into the app-data folder.
void writeSave(test::TempFolder const& folder, std::string const& name, std::string const& text)
{
	folder.write(name, text);
}

TEST_F(GameLua_Saves, RoundTrip)
{
	writeSave(appData, "settings.lua", "launches = 2\nroot = { audioEnabled = true, name = \"p\" }\n");
	run("settings.launches = settings.launches + 1\n"
		"highscores.level1 = { score = 1200, stars = 3 }\n"
		"bi_data.sessions = 7");
	// Destroying the host saves the tables; no .tmp file may remain, and the next run works on a
	// new host that loads the files back.
	destroyHost();
	for (auto const& entry : std::filesystem::directory_iterator(appData.path()))
		EXPECT_NE(".tmp", entry.path().extension()) << entry.path();

	run("ok = settings.launches == 3 and settings.root.audioEnabled and settings.root.name == 'p'\n"
		"  and highscores.level1.score == 1200 and highscores.level1.stars == 3 and bi_data.sessions == 7");
	EXPECT_TRUE(host().getBoolean("ok"));
}

TEST_F(GameLua_Saves, PurchaseFilesDependOnDeviceModel)
{
	struct Case
	{
		char const* model; // Lua expression
		bool purchases;
	};
	// Only the string 'ipad' enables the purchase files; nil and a number behave like any other
	// model.
	Case const cases[] = {{"'osx'", false}, {"'windows'", false}, {"nil", false}, {"5", false}, {"'ipad'", true}};
	for (Case const& c : cases)
	{
		// Each case starts from an empty app-data folder, so purchase files from an earlier case
		// cannot count.
		std::filesystem::remove_all(appData.path());
		std::filesystem::create_directories(appData.path());
		run(std::string("deviceModel = ") + c.model);
		host().saveTables().loadPurchases();
		EXPECT_EQ(c.purchases, host().isTable("g_gamePurchasesTable")) << c.model;
		run("g_gamePurchasesTable = { coins = 3 } g_talonPurchasesTable = {} g_episodePurchasesTable = {}");
		destroyHost();
		EXPECT_TRUE(std::filesystem::exists(appData / "settings.lua"));
		EXPECT_TRUE(std::filesystem::exists(appData / "highscores.lua"));
		EXPECT_TRUE(std::filesystem::exists(appData / "bi_data.lua"));
		for (char const* file : {"gamepurchases.lua", "talonpurchases.lua", "episodepurchases.lua"})
			EXPECT_EQ(c.purchases, std::filesystem::exists(appData / file)) << c.model << " " << file;
	}
	// The last case left the purchase files of an "ipad".
	run("deviceModel = 'ipad'");
	host().saveTables().loadPurchases();
	// The purchase table saved by the last case is loaded back.
	EXPECT_EQ(3, host().getTable("g_gamePurchasesTable").getNumber("coins"));
}

TEST_F(GameLua_Saves, FaultsKeepThePreviousFile)
{
	writeSave(appData, "settings.lua", "launches = 4\n");
	writeSave(appData, "highscores.lua", "best = 10\n");
	// settings is not a table and the high scores outgrow the size limit; both saves must fail and
	// keep the old files, while the small bi_data still saves.
	run("settings = 5 highscores.best = ('x'):rep(100000) bi_data.x = 1");
	test::captureStdout();
	{
		// The high scores no longer fit on the device; the small files do.
		test::FileSizeLimit full(16384);
		destroyHost();
	}
	std::string log = test::capturedStdout();

	EXPECT_EQ("launches = 4\n", appData.read("settings.lua"));
	EXPECT_EQ("best = 10\n", appData.read("highscores.lua"));
	EXPECT_TRUE(std::filesystem::exists(appData / "bi_data.lua"));
	EXPECT_NE(std::string::npos, log.find("Failed to save settings.lua: settings is not a table")) << log;
	EXPECT_NE(std::string::npos, log.find("Failed to save highscores.lua: ")) << log;
}

TEST_F(GameLua_Saves, BrokenTextGivesAnEmptyTable)
{
	// Each text yields an empty table, even the first, where a = 1 ran before the error.
	std::string const texts[] = {
		"a = 1\nb = nil + 1\n",     // fails while running, after a was set
		"a = 1\nb = = 2\n",         // does not compile
		"",                         // empty
		test::dumpedChunk("a = 1"), // a valid precompiled chunk: refused
	};
	for (std::string const& text : texts)
	{
		writeSave(appData, "bi_data.lua", text);
		lua::LuaTable table = host().saveTables().loadPersistentFile("bi_data.lua");
		EXPECT_EQ(0, table.size()) << text;
	}
	// A file that does not exist also yields an empty table.
	lua::LuaTable missing = host().saveTables().loadPersistentFile("missing.lua");
	EXPECT_EQ(0, missing.size());
}

// A damaged save is either set aside (the table starts empty, the file is
// moved away) or read, and then whatever the damage may change, each
// statement wholly before the first damaged byte holds its value.
TEST_F(GameLua_Saves, DamagedSavesNeverCrash)
{
	struct Statement
	{
		std::string text;
		std::function<bool(lua::LuaTable const&)> holds;
	} const statements[] = {
		{"launches = 12\n", [](lua::LuaTable const& t) { return t.isNumber("launches") && t.getNumber("launches") == 12.f; }},
		{"volume = 0.7\n", [](lua::LuaTable const& t) { return t.isNumber("volume") && t.getNumber("volume") == 0.7f; }},
		{"root = {\n    audioEnabled = true,\n    name = \"player\",\n    list = { 1, 2, 3 },\n}\n",
			[](lua::LuaTable const& t) {
				if (!t.isTable("root"))
					return false;
				lua::LuaTable const root = t.getTable("root");
				lua::LuaTable const list = root.isTable("list") ? root.getTable("list") : lua::LuaTable();
				return root.isBoolean("audioEnabled") && root.getBoolean("audioEnabled") && root.getString("name") == "player" &&
					list.hasReference() && list.size() == 3 && list.getNumber(1) == 1.f && list.getNumber(2) == 2.f &&
					list.getNumber(3) == 3.f;
			}},
		{"flags = { [\"a b\"] = false, [5] = \"x\" }\n",
			[](lua::LuaTable const& t) {
				if (!t.isTable("flags"))
					return false;
				lua::LuaTable const flags = t.getTable("flags");
				return flags.isBoolean("a b") && !flags.getBoolean("a b") && flags.getString(5) == "x";
			}},
	};
	std::string text;
	for (Statement const& s : statements)
		text += s.text;
	// Damage from byte at onward.
	auto load = [&](std::string const& bytes, size_t at) {
		writeSave(appData, "settings.lua", bytes);
		lua::LuaTable const table = host().saveTables().loadPersistentFile("settings.lua");
		bool const setAside = !std::filesystem::exists(appData / "settings.lua");
		size_t end = 0;
		for (Statement const& s : statements)
		{
			end += s.text.size();
			if (setAside)
				EXPECT_FALSE(s.holds(table)) << "set aside, yet read: " << bytes;
			else if (end <= at)
				EXPECT_TRUE(s.holds(table)) << s.text << "lost by damage at " << at << ": " << bytes;
		}
	};
	// The undamaged text must hold every statement.
	load(text, text.size());
	// Every truncation counts as damage at the cut point.
	for (size_t n = 0; n < text.size(); ++n)
		load(text.substr(0, n), n);
	// A fixed seed makes the 400 random damages the same on every run.
	std::mt19937 random(15);
	for (int i = 0; i < 400; ++i)
	{
		std::string bytes = text;
		size_t const at = random() % bytes.size();
		// XOR with 1 to 255 always changes the byte, because it is never 0.
		bytes[at] ^= static_cast<char>(1 + random() % 255);
		load(bytes, at);
	}
}

} // namespace
