// The block table: the definitions of the level's blocks, entered by name
// from the groups the scripts load.
#include <host/BlockTable.h>
#include <lua/LuaObject.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>
#include <lua.hpp>
#include <string>

namespace host
{

void addToBlocksTable(Core const& core, lua::LuaTable const& groups)
{
	// The block table is reached through the state of the core's script table, and the raw stack
	// work below runs on that same state.
	lua::LuaState* const state = core.table.getLuaState();
	// "blocks" is made only when it is missing, so entries from earlier calls stay, and a block
	// with the same definition replaces the earlier one.
	if (!core.blockTable.isTable("blocks"))
		core.blockTable.setTable("blocks", lua::LuaTable(state));
	lua::LuaTable blocks = core.blockTable.getTable("blocks");
	lua_State* lua = lua::LuaAccess::get(state);
	// The saved top lets lua_settop at the end drop groups and anything still pushed, whichever
	// way the loops ended.
	int top = lua_gettop(lua);
	lua::LuaValue::push(state, groups);
	// groups is addressed by this absolute index, so the keys and values pushed inside the loop
	// never shift it.
	int groupsIndex = lua_gettop(lua);
	lua_pushnil(lua);
	while (lua_next(lua, groupsIndex))
	{
		// Only string keys with table values count as groups; the key is known to be a string, so
		// lua_tostring cannot convert it in place and upset lua_next.
		if (lua_type(lua, -2) == LUA_TSTRING && lua_istable(lua, -1))
		{
			std::string group = lua_tostring(lua, -2);
			int groupIndex = lua_gettop(lua);
			lua_pushnil(lua);
			while (lua_next(lua, groupIndex))
			{
				// For example, key 3 of group "wood" gives the block index 3 and group "wood".
				if (lua_type(lua, -2) == LUA_TNUMBER && lua_istable(lua, -1))
				{
					float index = static_cast<float>(lua_tonumber(lua, -2));
					lua::LuaTable block = state->toTable(-1);
					block.setNumber("index", index);
					block.setString("group", group);
					if (block.isString("definition"))
						blocks.setTable(block.getString("definition"), block);
				}
				// Pops the value only; the key stays on the stack for the next lua_next.
				lua_pop(lua, 1);
			}
		}
		lua_pop(lua, 1);
	}
	lua_settop(lua, top);
}

} // namespace host
