#pragma once

#include <lua.hpp>
#include <stdexcept>
#include <string>

namespace test
{

/** code compiled by the interpreter and dumped: a valid precompiled chunk that sets what code sets. */
inline std::string dumpedChunk(char const* code)
{
	lua_State* lua = luaL_newstate();
	std::string chunk;
	bool const ok = luaL_loadstring(lua, code) == 0 &&
		lua_dump(lua, [](lua_State*, void const* p, size_t size, void* out) {
			static_cast<std::string*>(out)->append(static_cast<char const*>(p), size);
			return 0;
		}, &chunk) == 0;
	lua_close(lua);
	if (!ok)
		throw std::runtime_error(std::string("cannot dump ") + code);
	return chunk;
}

} // namespace test
