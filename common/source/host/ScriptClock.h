#pragma once

#include <host/Core.h>
#include <lua/LuaTable.h>

namespace lua
{
class LuaState;
}

namespace host
{

/**
 * Dates and times for the scripts: the hours since 1970, the local time as
 * a table and the difference of two date tables.
 *
 * Makes its tables in the host table's Lua state. Main thread only.
 */
class ScriptClock
{
public:
	explicit ScriptClock(Core const& core);

	/** Whole hours since 1970-01-01 00:00 UTC. */
	int getDate();

	/** The local time as a new table: year, month (1-12), day, hour, minutes, seconds. */
	lua::LuaTable getCurrentTime();

	/**
	 * Raw: (t1, t2) -> table of days, hours, minutes, seconds of |t1 - t2|.
	 * Date tables need numbers year, month and day; hour, minutes and
	 * seconds count when they are numbers; local time, no daylight saving.
	 * @exception lua::LuaException A non-table argument, or "Tried to get
	 *            value {0} from table, but type was {1} instead of {2}".
	 */
	int getTimeDifference(lua::LuaState* state);

	/** Raw: (t1, t2) -> t1 - t2 in seconds; dates and failures as getTimeDifference. */
	int getTimeDifferenceInSeconds(lua::LuaState* state);

private:
	Core m_core;
};

} // namespace host
