#pragma once

#include <string>
#include <vector>

/**
 * The pack step's check of a Lua text: a key written twice in one table
 * constructor, or a data text's name assigned twice. Lua keeps one of the
 * two values without a word, so a level's block or a definition silently
 * vanishes.
 */
namespace datapack
{

/** A key met a second (or later) time in one table constructor. */
struct DoubledKey
{
	/**
	 * The table's place in the text: the keys that lead to it from the
	 * name assigned ("world.bell2", "DEFINITIONS", "joints[2]"), empty for a
	 * table that no name leads to.
	 */
	std::string table;
	/** The key as written in Lua: "bell2", "[1]", "[\"a b\"]", "[true]". */
	std::string key;
	/** The line the key was first written on, and the line of this one. */
	int firstLine;
	int line;
};

/**
 * Every key written twice in a table constructor of text, in the order of
 * the text. A key is the same however it is spelt: `name =` and
 * `["name"] =`; `[1]`, `[1.0]`, `[0x1]` and the first positional value;
 * a string key with escapes as the string it makes. Keys that are not a
 * single constant (`[x]`, `[1 + 1]`) are not compared. Tables are checked
 * in every text, inside functions too; a function's statements (locals,
 * assignments) hold no keys.
 *
 * The names assigned outside every function and block are keys only in a
 * data text, one whose statements there are all assignments and `local`
 * declarations (read into a table: a level's `world`, a star-limits file's
 * `meadow`), and such a name is written twice when it is assigned again
 * before anything reads it; a text with any other statement there (a call,
 * `function name()`, `if`, `for`, `while`, `do`, `repeat`, `return`) is a
 * script, whose names are variables. A top-level name written twice is
 * reported with an empty table; names made `local` there are no keys. A
 * name is read where the text mentions it other than as an assignment's
 * target, a field or a constructor's key: `count = count + 1` reads before
 * it writes, and a name a function mentions is read from there on (the
 * function may be called at any later point).
 *
 * Any line ending counts one line ("\n", "\r", "\r\n", "\n\r"). A text
 * the compiler refuses gives what its tokens show. Nothing throws but a
 * failed allocation.
 */
std::vector<DoubledKey> findDoubledKeys(std::string const& text);

/**
 * The line the pack step prints for a doubled key of file:
 * "<file>:<line>: <table>: key <key> written twice (lines <first> and <line>)"
 * (without "<table>: " when the table has no name).
 */
std::string doubledKeyLine(std::string const& file, DoubledKey const& doubled);

} // datapack
