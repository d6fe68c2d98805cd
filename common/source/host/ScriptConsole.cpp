/*
 * Console functions for scripts: printing to the debug output, listing the non-function keys of
 * the host table's "this" entry, and raising an empty error.
 */
#include <host/ScriptConsole.h>
#include <lang/Debug.h>
#include <lang/Exception.h>
#include <lua/LuaObject.h>
#include <lua/LuaState.h>
#include <lua.hpp>

namespace host
{

ScriptConsole::ScriptConsole(Core const& core) :
	m_core(core)
{
}

void ScriptConsole::print(std::string const& text)
{
	lang::Debug::output(text);
}

void ScriptConsole::printGlobals()
{
	lua_State* lua = lua::LuaAccess::get(m_core.table.getLuaState());
	lua::LuaStackRestore restore(lua);
	lua_checkstack(lua, 4);
	m_core.table.pushMember("this");
	int table = lua_gettop(lua);
	lua_pushnil(lua);
	while (lua_next(lua, table))
	{
		if (!lua_isfunction(lua, -1))
		{
			// lua_tostring is used only on string keys, because on a number key it would convert
			// the key in place and break lua_next.
			if (lua_type(lua, -2) == LUA_TNUMBER)
				lang::Debug::debug("Number: %f\n", lua_tonumber(lua, -2));
			else if (lua_type(lua, -2) == LUA_TSTRING)
				lang::Debug::debug("Name: %s\n", lua_tostring(lua, -2));
		}
		lua_pop(lua, 1);
	}
}

void ScriptConsole::throwException(std::string const&)
{
	lang::throwError(lang::Throwable());
}

} // namespace host
