#include <host/ScriptBitwise.h>
#include <lua/LuaObject.h>
#include <lua/LuaState.h>
#include <lua.hpp>

namespace host
{

namespace
{

/** The two numbers of a bitwise operation, exactly checked. */
void bitwiseOperands(lua::LuaState* state, int& a, int& b)
{
	a = lua::LuaValue::readInt(state, 1);
	b = lua::LuaValue::readInt(state, 2);
}

/** Pushes the result of a bitwise operation (a C function always has room for one value). */
int pushBitwiseResult(lua::LuaState* state, int result)
{
	lua_pushnumber(lua::LuaAccess::get(state), result);
	return 1;
}

} // namespace

int ScriptBitwise::performBitwiseAnd(lua::LuaState* state)
{
	int a, b;
	bitwiseOperands(state, a, b);
	return pushBitwiseResult(state, a & b);
}

int ScriptBitwise::performBitwiseOr(lua::LuaState* state)
{
	int a, b;
	bitwiseOperands(state, a, b);
	return pushBitwiseResult(state, a | b);
}

} // namespace host
