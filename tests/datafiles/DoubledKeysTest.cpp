// The pack step's check for keys written twice in a table of a Lua text.
#include <datapack/DoubledKeys.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

// One row: a Lua text and the exact lines the check must print for it, where an empty list means
// the text must pass without a word.
struct Case
{
	char const* what;
	// Lua source with its own line breaks; some rows end in CR alone or in no break at all.
	std::string text;
	/** The lines printed for the file "t.lua", in order. */
	std::vector<std::string> lines;
};

// Runs the check on text and formats each doubled key as the pack tool prints it, always under the
// file name "t.lua", so every expected line can begin with "t.lua:".
std::vector<std::string> linesOf(std::string const& text)
{
	std::vector<std::string> lines;
	// Lines keep the order the check returns, which the rows fix: by the line of the later write,
	// with a top-level name before the keys of its own table on the same line.
	for (datapack::DoubledKey const& d : datapack::findDoubledKeys(text))
		lines.push_back(datapack::doubledKeyLine("t.lua", d));
	return lines;
}

/** text with each "\n" made the line ending eol. */
std::string withEnding(std::string text, std::string const& eol)
{
	std::string out;
	// Each LF is swapped whole for eol, so a two-character ending such as CR LF or LF CR makes one
	// line break two characters that must still count as one line.
	for (char c : text)
		out += c == '\n' ? eol : std::string(1, c);
	return out;
}

// Each line reads: file, the line of the later write, the dotted path of the table (none for a
// top-level name or a table passed to a call or returned, [n] for a positional entry), the key
// (bare when it is a name, bracketed otherwise), then the first and later lines. A key written
// three times gives one line per later write, each against the first. Rows with no lines cover
// what must not count: non-constant keys, a number against its digits, locals, fields, and names
// in functions, blocks or scripts.
std::vector<Case> const s_spellings = {
	{"two names", "world = {\n a = 1,\n a = 2,\n}\n", {"t.lua:3: world: key a written twice (lines 2 and 3)"}},
	{"a name and a bracketed string", "world = {\n bell2 = { x = 840 },\n [\"bell2\"] = { x = 900 },\n}\n",
		{"t.lua:3: world: key bell2 written twice (lines 2 and 3)"}},
	{"single quotes and a long string", "t = { ['a'] = 1, [ [[a]] ] = 2 }\n", {"t.lua:1: t: key a written twice (lines 1 and 1)"}},
	{"an escape makes the same string", "t = { [\"a\\98\"] = 1, ab = 2 }\n", {"t.lua:1: t: key ab written twice (lines 1 and 1)"}},
	{"a string that is no name", "t = {\n[\"a b\"] = 1,\n[\"a b\"] = 2 }\n", {"t.lua:3: t: key [\"a b\"] written twice (lines 2 and 3)"}},
	{"[1] and the first positional value", "t = {\n \"x\",\n [1] = \"y\",\n}\n", {"t.lua:3: t: key [1] written twice (lines 2 and 3)"}},
	{"[1.0], [0x1] and [1e0] are [1]", "t = { [1] = 1,\n [1.0] = 2,\n [0x1] = 3,\n [1e0] = 4 }\n",
		{"t.lua:2: t: key [1] written twice (lines 1 and 2)", "t.lua:3: t: key [1] written twice (lines 1 and 3)",
			"t.lua:4: t: key [1] written twice (lines 1 and 4)"}},
	{"[-1] twice, [-0] and [0]", "t = { [-1] = 1, [ - 1] = 2, [-0] = 3, [0] = 4 }\n",
		{"t.lua:1: t: key [-1] written twice (lines 1 and 1)", "t.lua:1: t: key [0] written twice (lines 1 and 1)"}},
	{"[true] twice", "t = { [true] = 1,\n[true] = 2 }\n", {"t.lua:2: t: key [true] written twice (lines 1 and 2)"}},
	{"a number and a string of its digits differ", "t = { [1] = 1, [\"1\"] = 2, [2] = 3, x = 4, [\"x \"] = 5 }\n", {}},
	{"keys that are no constant are not compared", "t = { [x] = 1, [x] = 2, [1 + 1] = 3, [2] = 4, [f(1)] = 5, [t[1]] = 6 }\n", {}},
	{"positional values count on after named ones", "t = { \"a\", x = 1, \"b\", [2] = 3 }\n",
		{"t.lua:1: t: key [2] written twice (lines 1 and 1)"}},
	{"\";\" separates fields", "t = { a = 1; b = 2; a = 3 }\n", {"t.lua:1: t: key a written twice (lines 1 and 1)"}},
	{"nested tables each have their own keys", "level = {\n world = {\n  b = { x = 1, x = 2 },\n  c = { x = 1 },\n },\n joints = { { name = \"j\",\n name = \"k\" } },\n}\n",
		{"t.lua:3: level.world.b: key x written twice (lines 3 and 3)", "t.lua:7: level.joints[1]: key name written twice (lines 6 and 7)"}},
	{"a name beginning a value is positional", "t = { a, a, a.b, f(a), a == 1, x = a }\n", {}},
	{"locals and assignments in a function are no keys",
		"t = {\n onHit = function(self)\n  local a = 1\n  a = 2\n  local a = 3\n  x = 1; x = 2\n  if a then x = 3 end\n  return { a = 1, a = 2 }\n end,\n}\n",
		{"t.lua:8: key a written twice (lines 8 and 8)"}},
	{"a top-level local is no key", "local a = 1\nlocal a = 2\na = 3\nlocal b, c = 1, 2\nb = 4\n", {}},
	{"a name assigned twice at the top", "filename = \"m.lua\"\nworld = {}\nworld = { a = 1 }\n",
		{"t.lua:3: key world written twice (lines 2 and 3)"}},
	{"names inside functions and blocks at the top are no keys",
		"function f()\n g = 1\n g = 2\nend\nfor i = 1, 2 do h = i end\nif x then h = 1 end\nwhile false do h = 2 end\nrepeat h = 3 until true\n", {}},
	{"fields and dots are not top-level names", "t = {}\nt.a = 1\nt.a = 2\nt:b()\n", {}},
	{"comments and strings hide nothing and invent nothing",
		"-- a = 1, a = 2\nt = { --[[ a = 1 ]] a = \"a = 1, a = 2\",\n --[==[\n a = 3 ]==]\n b = [[\n a = 4 ]],\n a = 5 }\n",
		{"t.lua:7: t: key a written twice (lines 2 and 7)"}},
	{"a table as a call's argument", "f{ a = 1, a = 2 }\nf({ b = 1 }, { b = 1 })\n", {"t.lua:1: key a written twice (lines 1 and 1)"}},
	{"three times: two lines", "t = {\na = 1,\na = 2,\na = 3 }\n",
		{"t.lua:3: t: key a written twice (lines 2 and 3)", "t.lua:4: t: key a written twice (lines 2 and 4)"}},
	{"a text the compiler refuses stops nothing", "t = { a = 1, a = (2 }\nu = { b = ]] 1, b = 2 }\n",
		{"t.lua:1: t: key a written twice (lines 1 and 1)", "t.lua:2: u: key b written twice (lines 2 and 2)"}},
	{"a local table indexed, and a returned table", "local t = { 1, 2, 3 }\nt[1] = 4\nreturn { t = t, [\"u\"] = t, [4] = 1, 5 }\n", {}},
	// A data text (nothing at the top but assignments and locals) is read
	// into a table: a name it assigns again before reading it is a key
	// written twice. Any other statement at the top makes it a script, whose
	// names are variables.
	{"a data text with locals, a local function and \";\"",
		"local base = 5\nmeadow = { 2500, 4000 }; riverbank = { 1 };\nlocal function helper() return 1 end\nmeadow = { base, 6000 }\n",
		{"t.lua:4: key meadow written twice (lines 2 and 4)"}},
	{"a data text with CR line endings and comments", "-- stars\r--[[ a\r b ]]\rmeadow = 1 -- one\rmeadow = 2\r",
		{"t.lua:5: key meadow written twice (lines 4 and 5)"}},
	{"a data text on one line", "a = 1; b = 2; a = 3", {"t.lua:1: key a written twice (lines 1 and 1)"}},
	{"names of a multiple assignment", "a, b = 1, 2\nb, c = 3, 4\n", {"t.lua:2: key b written twice (lines 1 and 2)"}},
	{"three times without a read: two lines", "a = 1\na = 2\na = 3\n",
		{"t.lua:2: key a written twice (lines 1 and 2)", "t.lua:3: key a written twice (lines 1 and 3)"}},
	{"reading another name reads no key", "world = { a = 1 }\nx = other\nworld = {}\n", {"t.lua:3: key world written twice (lines 1 and 3)"}},
	{"a key of a constructor is no read of the name", "x = 1\nx = { x = 2 }\n", {"t.lua:2: key x written twice (lines 1 and 2)"}},
	{"the doubled name before the keys of its table", "world = { a = 1 }\nworld = { b = 1, b = 2 }\n",
		{"t.lua:2: key world written twice (lines 1 and 2)", "t.lua:2: world: key b written twice (lines 2 and 2)"}},
	{"a value that reads the name uses the first", "count = 0\ncount = count + 1\nn = 1\nn = (n or 0) + 1\nt = {}\nt = { t }\nu = 1\nu = { y = u }\n", {}},
	{"a name read between its writes", "base = 1\ncopy = base\nbase = 2\nw = {}\nw.x = 1\nw = {}\n", {}},
	{"an update, then a write unread", "a = 1\na = a + 1\na = 3\n", {"t.lua:3: key a written twice (lines 2 and 3)"}},
	{"a name a function mentions is read when it is called", "local function get() return state end\nstate = 1\nx = get()\nstate = 2\n", {}},
	{"a script: a call", "count = 0\ninit()\ncount = 5\n", {}},
	{"a script: a call on a string, a table, a field, a method", "s = 1\nf \"x\"\ns = 2\nf { }\ns = 3\nt.f(1)\ns = 4\nt:m()\ns = 5\n", {}},
	{"a script: a call on a parenthesis first", "(f)()\nstate = \"a\"\nstate = \"b\"\n", {}},
	{"a script: a function statement", "state = \"a\"\nfunction go() end\nstate = \"b\"\n", {}},
	{"a script: a field's function statement", "state = \"a\"\nfunction t.go() end\nstate = \"b\"\n", {}},
	{"a script: if", "f = function() end\nif x then y = 1 end\nf = function() end\n", {}},
	{"a script: for", "n = 1\nfor i = 1, 2 do end\nn = 2\n", {}},
	{"a script: for in", "n = 1\nfor k in pairs(t) do end\nn = 2\n", {}},
	{"a script: while", "n = 1\nwhile false do end\nn = 2\n", {}},
	{"a script: do", "n = 1\ndo end\nn = 2\n", {}},
	{"a script: repeat", "n = 1\nrepeat until true\nn = 2\n", {}},
	{"a script: return", "n = 1\nn = 2\nreturn\n", {}},
	{"a script on one line", "a = 1; f(); a = 2", {}},
	{"a script's tables are checked", "count = 0\ninit()\ncount = { a = 1, a = 2 }\n",
		{"t.lua:3: count: key a written twice (lines 3 and 3)"}},
};

// Every row checks its own text; the message carries the row's name and text, since one test holds
// them all.
TEST(DoubledKeys, EverySpellingOfAKey)
{
	for (Case const& c : s_spellings)
		EXPECT_EQ(c.lines, linesOf(c.text)) << c.what << "\n" << c.text;
}

// Every line ending counts one line, a comment first included (a level
// saved with CR only and a header comment).
TEST(DoubledKeys, EveryLineEnding)
{
	std::string const text = "-- Meadow\n-- the first level\nworld = {\n bell1 = { x = 1 },\n bell2 = { x = 840 },\n"
		"--[[ bell2 ]]\n [\"bell2\"] = { x = 900 },\n}\n";
	for (std::string const eol : {"\n", "\r\n", "\r", "\n\r"})
	{
		// The same line for every ending, since only the breaks change and not the number of
		// lines.
		std::vector<std::string> const expected = {"t.lua:7: world: key bell2 written twice (lines 5 and 7)"};
		// The trace names the ending: CR alone, either two-character pair, or LF; the two pairs
		// share one label.
		EXPECT_EQ(expected, linesOf(withEnding(text, eol))) << "line ending " << (eol == "\r" ? "CR" : eol.size() == 2 ? "pair" : "LF");
	}
	// A long string's pair of breaks is one line, a lone CR inside a string one.
	EXPECT_EQ(std::vector<std::string>{"t.lua:5: t: key a written twice (lines 1 and 5)"},
		linesOf("t = { a = [[\r\n\r\n]], b = \"\\\r\n\", \n a = 1 }"));
}

} // namespace
