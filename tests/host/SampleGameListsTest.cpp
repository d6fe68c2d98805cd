// What the sample game keeps in lists of its own that must agree with the
// host's: the level keys it reads (its data check's list) against the level
// writer's rows, so that a level the editor writes keeps every key the game
// reads and no object of the game's definitions is left out of it; and its
// world pixels per metre against the scale the host draws the world at.
#include <support/HostFixture.h>
#include <host/LevelKeys.h>
#include <host/WorldUnits.h>
#include <fstream>
#include <iterator>
#include <string>
#include <gtest/gtest.h>

namespace
{

/** The sample's script file (its path under scripts_common) as written in data/game. */
std::string gameScript(std::string const& file)
{
	std::ifstream in(std::string(ENGINE_GAME_DATA) + "/scripts_common/" + file, std::ios::binary);
	return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

/** The sample's game logic as written in data/game. */
std::string gameLogic()
{
	return gameScript("gamelogic.lua");
}

/** The table constructor of "local <name> = {...}" in the script file (under scripts_common); "" when missing. */
std::string gameTable(std::string const& name, std::string const& file = "gamelogic.lua")
{
	std::string const text = gameScript(file);
	std::string const head = "\nlocal " + name + " = {";
	size_t const at = text.find(head);
	if (at == std::string::npos)
		return "";
	size_t const start = at + head.size() - 1;
	int depth = 0;
	for (size_t i = start; i < text.size(); ++i)
	{
		if (text[i] == '{')
			++depth;
		else if (text[i] == '}' && --depth == 0)
			return text.substr(start, i + 1 - start);
	}
	return "";
}

/** A Lua table constructor with each of names as a key of value true. */
template <typename Row, size_t N, typename Name>
std::string setOf(Row const (&rows)[N], Name name)
{
	std::string set = "{";
	for (Row const& row : rows)
		set += std::string(" [\"") + name(row) + "\"] = true,";
	return set + " }";
}

class SampleGameLists : public test::HostFixture
{
};

TEST_F(SampleGameLists, EveryLevelKeyTheGameReadsIsWrittenAndNoDefinitionOfItIsLeftOut)
{
	std::string const fields = gameTable("FIELDS", "datacheck.lua");
	std::string const definitions = gameTable("DEFINITIONS");
	ASSERT_NE(fields, "");
	ASSERT_NE(definitions, "");
	auto key = [](host::LevelKeys::Row const& row) { return row.key; };
	run("fields = " + fields + "\ndefinitions = " + definitions +
		"\nlevel = " + setOf(host::LevelKeys::LEVEL, key) + "\nobject = " + setOf(host::LevelKeys::OBJECT, key) +
		"\nskipped = " + setOf(host::LevelKeys::SKIPPED, [](host::LevelKeys::SkippedDefinition const& row) { return row.definition; }) +
		// The writer's own: the objects and the file's name.
		"\nlevel.world = true level.filename = true\n"
		"local pairs = _G.pairs\n"
		"read, wrong = 0, {}\n"
		"for key in pairs(fields.level) do read = read + 1 if not level[key] then wrong[#wrong + 1] = 'level ' .. key end end\n"
		"for key in pairs(fields.entry) do read = read + 1 if not object[key] then wrong[#wrong + 1] = 'entry ' .. key end end\n"
		"for name in pairs(definitions) do if skipped[name] then wrong[#wrong + 1] = 'left out ' .. name end end\n"
		"_G.table.sort(wrong)\n"
		"wrong = _G.table.concat(wrong, ', ')\n");
	EXPECT_EQ(eval("wrong"), "");
	EXPECT_NE(eval("read"), "0");
}

TEST_F(SampleGameLists, WorldPixelsPerMetreAreTheHosts)
{
	std::string const text = gameLogic();
	std::string const head = "\nlocal PPM = ";
	size_t const at = text.find(head);
	ASSERT_NE(at, std::string::npos);
	run("ppm = " + text.substr(at + head.size(), text.find('\n', at + 1) - at - head.size()));
	EXPECT_EQ(host().getNumber("ppm"), host::PIXELS_PER_METRE);
}

} // namespace
