/*
 * Holds the deterministic-physics flag, false until setGameParameters gets a last-argument table
 * whose raw "deterministicPhysics" is a boolean; any other value leaves the flag unchanged.
 */
#include <host/GameParameters.h>
#include <lua/LuaState.h>
#include <lua.hpp>

namespace host
{

GameParameters::GameParameters() :
	m_deterministicPhysics(false)
{
}

int GameParameters::setGameParameters(lua::LuaState* state)
{
	lua_State* lua = lua::LuaAccess::get(state);
	int last = lua_gettop(lua);
	if (last < 1 || lua_type(lua, last) != LUA_TTABLE)
		return 0;
	lua::LuaStackRestore restore(lua);
	lua_pushstring(lua, "deterministicPhysics");
	lua_rawget(lua, last);
	if (lua_type(lua, -1) == LUA_TBOOLEAN)
		m_deterministicPhysics = lua_toboolean(lua, -1) != 0;
	return 0;
}

} // namespace host
