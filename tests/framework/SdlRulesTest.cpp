/*
 * Checks the framework's SDL hint table against the SDL hints header it was built with.
 * headerHints parses every quoted SDL_HINT_ define in the file named by SDL_HINTS_HEADER. The
 * first test requires that each header hint is named by exactly one row, that every name a row
 * gives exists in the header, and that each row other than LEFT sets one hint by the string SDL
 * reads. The second test sets an environment variable for every SET hint, applies the rules, and
 * checks that playerMayOverride decides whether the environment or the table's value wins. It then
 * drops the variables and applies the rules again.
 */
#include <support/ScopedVariable.h>
#include <framework/linux/SdlRules.h>
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <vector>

namespace
{

using framework::SdlRule;

/** Every SDL_HINT_ the header defines, with its value (the hint's own name). */
std::map<std::string, std::string> headerHints()
{
	// If the header cannot be opened, the text is empty and the map comes back empty; the size
	// check in the test catches that.
	std::ifstream in(SDL_HINTS_HEADER);
	std::stringstream text;
	text << in.rdbuf();
	std::string const all = text.str();
	std::map<std::string, std::string> hints;
	// Captures the macro name and its quoted string; the string is the name SDL reads, which can
	// differ from the macro.
	std::regex const define(R"(#\s*define\s+(SDL_HINT_\w+)\s+"([^"]*)\")");
	for (auto it = std::sregex_iterator(all.begin(), all.end(), define); it != std::sregex_iterator(); ++it)
		hints[(*it)[1]] = (*it)[2];
	return hints;
}

std::vector<std::string> namesOf(SdlRule const& rule)
{
	std::vector<std::string> names;
	// A row may name several hints, separated by whitespace.
	std::istringstream words(rule.names);
	for (std::string name; words >> name;)
		names.push_back(name);
	return names;
}

TEST(SdlRules, EveryHintOfTheHeaderIsOneRow)
{
	std::map<std::string, std::string> const hints = headerHints();
	// SDL 2.26's header: a parse that finds nothing must not pass.
	ASSERT_GE(hints.size(), 172u) << SDL_HINTS_HEADER;
	unsigned n = 0;
	SdlRule const* rules = framework::sdlRules(n);
	std::map<std::string, int> rows;
	std::string unknown;
	for (unsigned i = 0; i < n; ++i)
	{
		SCOPED_TRACE(rules[i].names);
		std::vector<std::string> const names = namesOf(rules[i]);
		EXPECT_FALSE(names.empty());
		EXPECT_TRUE(rules[i].why && *rules[i].why);
		for (std::string const& name : names)
		{
			// Counts rows per name, so that a hint named by two rows is reported below.
			++rows[name];
			if (!hints.count(name))
				unknown += name + "\n";
		}
		if (rules[i].kind == SdlRule::LEFT)
			EXPECT_EQ(rules[i].hint, nullptr);
		else
		{
			// One hint, set by the name SDL reads (several differ from
			// their macro's: SDL_HINT_IDLE_TIMER_DISABLED is
			// "SDL_IOS_IDLE_TIMER_DISABLED").
			ASSERT_EQ(names.size(), 1u);
			ASSERT_TRUE(rules[i].hint && rules[i].value && *rules[i].value);
			// A name missing from the header compares as "", so the failure shows the row's hint
			// next to it.
			EXPECT_EQ(hints.count(names[0]) ? hints.at(names[0]) : "", rules[i].hint);
		}
	}
	std::string missing, twice;
	for (auto const& hint : hints)
		if (!rows.count(hint.first))
			missing += hint.first + "\n";
	for (auto const& row : rows)
		if (row.second > 1)
			twice += row.first + "\n";
	EXPECT_EQ("", missing) << "hints of " << SDL_HINTS_HEADER << " without a row";
	EXPECT_EQ("", unknown) << "rows naming a hint " << SDL_HINTS_HEADER << " does not define";
	EXPECT_EQ("", twice) << "hints named by more than one row";
}

TEST(SdlRules, ThePlayersVariableWinsOnlyWhereTheRowLetsIt)
{
	unsigned n = 0;
	SdlRule const* rules = framework::sdlRules(n);
	char const* const players = "the player's value";
	std::vector<std::unique_ptr<test::ScopedVariable>> variables;
	for (unsigned i = 0; i < n; ++i)
		if (rules[i].kind == SdlRule::SET)
			variables.emplace_back(new test::ScopedVariable(rules[i].hint, players));
	framework::applySdlRules();
	unsigned overridable = 0, held = 0;
	for (unsigned i = 0; i < n; ++i)
	{
		if (rules[i].kind != SdlRule::SET)
			continue;
		SCOPED_TRACE(rules[i].names);
		char const* const value = SDL_GetHint(rules[i].hint);
		ASSERT_NE(value, nullptr);
		// For overridable rows the environment value wins; for held rows the table's value
		// replaces it.
		EXPECT_STREQ(value, rules[i].playerMayOverride ? players : rules[i].value);
		++(rules[i].playerMayOverride ? overridable : held);
	}
	// Both kinds are there: the signal handlers and touch copies are held.
	EXPECT_GT(overridable, 0u);
	EXPECT_GE(held, 3u);
	// Drops the variables before the rules are applied again.
	variables.clear();
	// Without the player's variables, the table's values hold.
	framework::applySdlRules();
	for (unsigned i = 0; i < n; ++i)
		if (rules[i].kind == SdlRule::SET)
		{
			SCOPED_TRACE(rules[i].names);
			// Every SET hint now carries the table's value.
			EXPECT_STREQ(SDL_GetHint(rules[i].hint), rules[i].value);
		}
}

} // namespace
