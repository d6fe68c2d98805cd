#pragma once

#include <lua/LuaTable.h>
#include <string>

namespace bench
{

/**
 * Fills table with the host's save table shape: 15,000 levels, each with a
 * score, stars and a name, about 70 bytes of table text a level (1 MB in
 * all).
 */
inline void fillSaveTable(lua::LuaTable& table, lang::Ptr<lua::LuaState> const& lua)
{
	for (int i = 0; i < 15000; ++i)
	{
		lua::LuaTable level(lua);
		level.setNumber("score", static_cast<float>(i * 37 % 100000));
		level.setNumber("stars", static_cast<float>(i % 4));
		level.setString("name", "level" + std::to_string(i));
		table.setTable("level" + std::to_string(i), level);
	}
}

} // bench
