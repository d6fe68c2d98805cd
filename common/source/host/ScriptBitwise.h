#pragma once

namespace lua
{
class LuaState;
}

namespace host
{

/** The scripts' bitwise operations on whole numbers. Holds nothing; main thread only (the Lua state's). */
class ScriptBitwise
{
public:
	/** Raw: (a, b) -> a & b, integers truncated and saturated from the numbers. */
	int performBitwiseAnd(lua::LuaState* state);
	/** Raw: (a, b) -> a | b, as performBitwiseAnd. */
	int performBitwiseOr(lua::LuaState* state);
};

} // namespace host
