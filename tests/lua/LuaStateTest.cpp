/*
 * Tests lua::LuaState through the LuaFixture harness: typed reads and type checks on the stack,
 * compiling with and without an environment, the text of compile and runtime errors with their
 * call-stack listings, the opened libraries, precompiled chunks, failing streams, metamethod
 * errors and print. messageOf runs a call and returns the formatted message of the LuaException it
 * throws, so expectations compare whole messages. FailingStream throws an IOException from every
 * read to check that a failed load keeps the exception's type and the stack height.
 */
#include "LuaFixture.h"
#include <support/OutputCapture.h>
#include <io/IOException.h>

using lua::LuaState;

namespace
{

// Catches only LuaException; any other exception propagates and fails the test.
std::string messageOf(std::function<void()> const& f)
{
	try
	{
		f();
	}
	catch (lua::LuaException const& e)
	{
		return e.getMessage().format();
	}
	// An empty result means f threw nothing.
	return "";
}

} // namespace

TEST_F(LuaFixture, TypedReadsCheckTheExactKind)
{
	lua::LuaStackRestore restore(&lua);
	// After the three pushes: string at 1, number at 2, boolean at 3; negative indices count from
	// the top, so -2 is the number.
	lua.pushString("12");
	lua.pushNumber(2.5f);
	lua.pushBoolean(true);

	// isNumber accepts the numeric string, yet toNumber refuses it: the is-checks allow
	// conversion, the to-reads demand the exact type.
	EXPECT_TRUE(lua.isNumber(1));
	EXPECT_EQ("Excepted type NUMBER at stack position 1 but found STRING (call stack not available)",
		messageOf([&] { lua.toNumber(1); }));
	EXPECT_TRUE(lua.isString(2));
	// The message echoes the index as given, -2 here, not its absolute position.
	EXPECT_EQ("Excepted type STRING at stack position -2 but found NUMBER (call stack not available)",
		messageOf([&] { lua.toString(-2); }));
	EXPECT_EQ("Excepted type BOOLEAN at stack position 2 but found NUMBER (call stack not available)",
		messageOf([&] { lua.toBoolean(2); }));
	EXPECT_FALSE(lua.isNil(3));
	EXPECT_TRUE(lua.isBoolean(3));

	EXPECT_STREQ("12", lua.toString(1));
	EXPECT_EQ(2.5f, lua.toNumber(2));
	EXPECT_TRUE(lua.toBoolean(-1));
	EXPECT_EQ(LuaState::TYPE_STRING, lua.type(1));
}

TEST_F(LuaFixture, AbsentSlotsAreInvalid)
{
	lua::LuaStackRestore restore(&lua);
	lua.pushNil();
	EXPECT_TRUE(lua.isNil(1));
	// With one value on the stack, index 2 is above the top and -2 below the bottom: both are
	// INVALID, not nil.
	EXPECT_FALSE(lua.isNil(2));
	EXPECT_EQ(LuaState::TYPE_INVALID, lua.type(-2));
	EXPECT_EQ("Excepted type NIL at stack position 5 but found INVALID (call stack not available)",
		messageOf([&] { lua.checkType(5, LuaState::TYPE_NIL); }));
	// An out-of-range enum value maps to INVALID.
	EXPECT_STREQ("INVALID", LuaState::toString(static_cast<LuaState::Type>(42)));
	EXPECT_STREQ("THREAD", LuaState::toString(LuaState::TYPE_THREAD));
}

TEST_F(LuaFixture, EmptyChunkRunsAndDoesNothing)
{
	// Compiling and running an empty chunk must leave the stack height unchanged.
	int top = lua.top();
	run("");
	EXPECT_EQ(top, lua.top());
}

TEST_F(LuaFixture, ChunkWithEnvironmentWritesIntoIt)
{
	lua::LuaTable env(&lua);
	run("x = 5; y = print", &env);
	EXPECT_EQ(5.f, env.getNumber("x"));
	// print is a global, so y staying nil shows the environment does not fall back to the globals.
	EXPECT_TRUE(env.isNil("y")) << "globals must not be visible through the environment";
	EXPECT_TRUE(lua.globals().isNil("x"));

	lua::LuaTable none;
	// A default-constructed table pushes nil, so using it as environment fails the type check at
	// -1.
	EXPECT_EQ("Excepted type TABLE at stack position -1 but found NIL (call stack not available)",
		messageOf([&] { run("x = 1", &none); }));
}

TEST_F(LuaFixture, CompileErrorsNameTheChunk)
{
	std::string msg = failure("x = = 1");
	// The chunk name appears in the interpreter's [string "..."] form; only the start of the
	// message is compared.
	EXPECT_EQ(0u, msg.find("Error while compiling Lua: [string \"test\"]:1: unexpected symbol")) << msg;
}

TEST_F(LuaFixture, ScriptErrorsReachTheCallerWithTheStackRestored)
{
	run("function f(a)\n  local x = nil\n  return x.field + a\nend\n"
		"function g(msg) error(msg, 2) end\n");
	// Recorded so the check after the catch proves the failing call left nothing behind.
	int top = lua.top();
	try
	{
		lua::LuaStackRestore restore(&lua);
		lua.globals().pushMember("f");
		lua.pushNumber(1);
		lua.call(1, 1);
		FAIL() << "no exception";
	}
	catch (lua::LuaException const& e)
	{
		EXPECT_EQ("[string \"test\"]:3: attempt to index local 'x' (a nil value)\nCall stack:\ntest(3)\n(end)\n", e.getMessage().format());
	}
	EXPECT_EQ(top, lua.top());

	// error(msg, level) reports msg itself; the listing starts at the script.
	EXPECT_EQ("boom\nCall stack:\ntest(5)\ntest(1)\n(end)\n", failure("g('boom')"));
	// A non-string error object is reported by its type.
	EXPECT_EQ("(error object is a table value)\nCall stack:\ntest(1)\n(end)\n", failure("error({})"));
}

TEST_F(LuaFixture, CallStackListsAtMostTenFrames)
{
	// r recurses 20 deep before raising, yet the listing must stop at ten test frames.
	std::string msg = failure("local function r(n) if n == 0 then error('deep') end r(n - 1) end\nr(20)");
	ASSERT_EQ(0u, msg.find("deep\nCall stack:\n")) << msg;
	int frames = 0;
	// Counts occurrences of "test(" by searching again from one past each hit.
	for (size_t at = msg.find("test("); at != std::string::npos; at = msg.find("test(", at + 1))
		++frames;
	EXPECT_EQ(10, frames);
	EXPECT_EQ("(end)\n", msg.substr(msg.size() - 6));
}

TEST_F(LuaFixture, LongChunkNamesAreCutInTheCallStack)
{
	std::string name(600, 'n');
	std::string code = "error('long')";
	io::ByteArrayInputStream in(code.data(), static_cast<int>(code.size()));
	try
	{
		lua.compile(in, name, nullptr);
		FAIL() << "no exception";
	}
	catch (lua::LuaException const& e)
	{
		// The 600-character chunk name is listed cut to its first 480 characters.
		EXPECT_EQ("long\nCall stack:\n" + name.substr(0, 480) + "(1)\n(end)\n", e.getMessage().format());
	}
}

// The interpreter keeps only the end of a long file name in an error's
// position; the whole name is put back, at a syntax error, at a script's
// own error and at a library's complaint about the script's call.
TEST_F(LuaFixture, ErrorPositionsNameALongFileWhole)
{
	// Each expected message must begin with this name whole.
	std::string const name = "levels/the_second_world_of_ice/the_long_way_round_the_frozen_lake_at_night.lua";
	struct Case
	{
		char const* code;
		std::string begins;
	} const cases[] = {
		{"x = = 1", "Error while compiling Lua: " + name + ":1: unexpected symbol"},
		{"local t\nx = t.field", name + ":2: attempt to index local 't' (a nil value)"},
		{"\n\nx = string.rep()", name + ":3: bad argument #1 to 'rep'"},
		{"x = 1", ""},
	};
	for (Case const& c : cases)
	{
		SCOPED_TRACE(c.code);
		std::string const code = c.code;
		io::ByteArrayInputStream in(code.data(), static_cast<int>(code.size()));
		std::string message;
		try
		{
			// The @ marks the name as a file name; the expected messages show it without the @.
			lua.compile(in, "@" + name, nullptr);
		}
		catch (lua::LuaException const& e)
		{
			message = e.getMessage().format();
		}
		// A message starting with begins gives 0; for the empty begins this holds for any message,
		// so the check below demands no error at all.
		EXPECT_EQ(0u, message.find(c.begins)) << message;
		if (c.begins.empty())
		{
			EXPECT_EQ("", message);
		}
	}
}

TEST_F(LuaFixture, LibrariesAreOpenedWithoutDebugOrCModules)
{
	// Builds one probe string: debug and package.loadlib must be nil, package.loaders must hold 2
	// entries, and five library functions must exist.
	run("r = tostring(debug) .. ',' .. tostring(package.loadlib) .. ',' .. #package.loaders .. ','"
		" .. type(string.format) .. type(math.floor) .. type(table.insert) .. type(io.write) .. type(os.time)");
	EXPECT_EQ("nil,nil,2,functionfunctionfunctionfunctionfunction", lua.globals().getString("r"));
}

TEST_F(LuaFixture, NumbersAreDoubleInsideTheInterpreter)
{
	// 16777217 needs more than a float's precision, so printing it exactly shows the interpreter
	// keeps doubles.
	run("a = 16777217; b = tostring(0.1); c = 2^53");
	EXPECT_EQ("16777217", lua.globals().getString("a"));
	EXPECT_EQ("0.1", lua.globals().getString("b"));
	EXPECT_EQ("9.007199254741e+15", lua.globals().getString("c"));
}

TEST_F(LuaFixture, PrecompiledChunksAreAccepted)
{
	run("code = string.dump(function() x = 42 end)");
	std::string code = lua.globals().getString("code");
	// A dumped chunk starts with the escape byte, which marks it as binary to the loader.
	ASSERT_EQ('\x1b', code[0]);
	io::ByteArrayInputStream in(code.data(), static_cast<int>(code.size()));
	lua.compile(in, "binary", nullptr);
	EXPECT_EQ(42.f, lua.globals().getNumber("x"));
}

namespace
{

// A stream that fails while the chunk is read.
class FailingStream : public io::InputStream
{
public:
	FailingStream() : io::InputStream(lang::Ptr<io::InputStream>()) {}
	int read(void*, int) override { lang::throwError(io::IOException(lang::Format("read failed"))); }
	int available() const override { return 10; }
	std::string toString() const override { return "failing"; }
};

} // namespace

TEST_F(LuaFixture, StreamFailureWhileLoadingKeepsItsType)
{
	FailingStream in;
	int top = lua.top();
	// The IOException must come out as itself, not as a LuaException, and the stack height must
	// not change.
	EXPECT_THROW(lua.compile(in, "failing", nullptr), io::IOException);
	EXPECT_EQ(top, lua.top());
	// The state stays usable after the failed load.
	run("ok = true");
	EXPECT_TRUE(lua.globals().getBoolean("ok"));
}

TEST_F(LuaFixture, MetamethodFailuresInTableAccessAreExceptions)
{
	// __index raises for every missing key; __newindex stores twice the value with rawset.
	run("t = setmetatable({}, { __index = function(t, k) error('no field ' .. k) end,"
		" __newindex = function(t, k, v) rawset(t, k, v * 2) end })");
	lua::LuaStackRestore restore(&lua);
	// Stack: 7 at 1, the table at 2, key "x" at 3; getTable(-2) reads t.x and so calls __index.
	lua.pushNumber(7);
	lua.globals().pushMember("t");
	lua.pushString("x");
	// The listing includes the C frame between the script and the metamethod, shown as =[C](-1).
	EXPECT_EQ("no field x\nCall stack:\ntest(1)\n=[C](-1)\n(end)\n", messageOf([&] { lua.getTable(-2); }));
	EXPECT_EQ(7.f, lua.toNumber(1)) << "values below stay in place";

	lua.pushString("y");
	lua.pushNumber(4);
	// Stores y = 4 into the table at index 2 through __newindex, which doubles it; the read below
	// then finds 8 raw, without __index.
	lua.setTable(2);
	EXPECT_EQ(8.f, lua.globals().getTable("t").getNumber("y"));
	lua.pushString("y");
	lua.getTable(2);
	EXPECT_EQ(8.f, lua.toNumber(-1));
}

// The global print writes the standard text (tostring of each value, tabs
// between, a newline after) through the log's output; a tostring that gives
// no string is an error.
TEST_F(LuaFixture, PrintWritesTheStandardTextThroughTheLog)
{
	test::captureStdout();
	// nil and true go through tostring, print() alone writes one newline, and __tostring supplies
	// the table's text.
	run("print('a', 1, nil, true) print() print(setmetatable({}, {__tostring = function() return 'mine' end}))");
	EXPECT_EQ("a\t1\tnil\ttrue\n\nmine\n", test::capturedStdout());
	EXPECT_NE(std::string::npos, messageOf([&] { run("print(setmetatable({}, {__tostring = function() return {} end}))"); })
		.find("'tostring' must return a string to 'print'"));
}
