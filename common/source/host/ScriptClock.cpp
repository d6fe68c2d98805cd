/*
 * Gives scripts clock readings and date arithmetic. The current time comes from time() and
 * localtime_r. Differences read two date tables from the Lua stack through dateField, turn each
 * into seconds with mktime, and push the result as a table or a plain number.
 */
#include <host/ScriptClock.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lua/LuaException.h>
#include <lua/LuaObject.h>
#include <lua/LuaState.h>
#include <lua.hpp>
#include <climits>
#include <ctime>

namespace host
{

namespace
{

/**
 * Field key of the date table at index as a number.
 * @exception lua::LuaException "Tried to get value ..." when required and not a number.
 */
bool dateField(lua_State* lua, int index, char const* key, bool required, double& out)
{
	// The stack restore pops the pushed key and value on every exit, including the throw.
	lua::LuaStackRestore restore(lua);
	lua_pushstring(lua, key);
	lua_rawget(lua, index);
	int type = lua_type(lua, -1);
	if (type == LUA_TNUMBER)
	{
		out = lua_tonumber(lua, -1);
		return true;
	}
	// An optional field that is absent or not a number leaves out unchanged, so the caller's 0
	// stands.
	if (required)
	{
		lang::throwError(lua::LuaException(lang::Format("Tried to get value {0} from table, but type was {1} instead of {2}",
			key, lua::LuaState::toString(static_cast<lua::LuaState::Type>(type)),
			lua::LuaState::toString(lua::LuaState::TYPE_NUMBER))));
	}
	return false;
}

/** Saturating int of year - 1900 and similar offsets. */
int offsetInt(double value, int offset)
{
	// For example, year 2024 with offset 1900 gives tm_year 124, and month 1 with offset 1 gives
	// tm_mon 0.
	long long v = static_cast<long long>(lua::LuaNumber::toInt(value)) - offset;
	if (v < INT_MIN)
		return INT_MIN;
	return static_cast<int>(v);
}

/**
 * The date table at stack position index as seconds in local time.
 * @exception lua::LuaException For a non-table or a missing year, month or day.
 */
long long dateSeconds(lua::LuaState* state, int index)
{
	state->checkType(index, lua::LuaState::TYPE_TABLE);
	lua_State* lua = lua::LuaAccess::get(state);
	double year = 0, month = 0, day = 0, hour = 0, minutes = 0, seconds = 0;
	// The three required fields throw on a non-number. Hour, minutes and seconds stay 0 when
	// absent.
	dateField(lua, index, "year", true, year);
	dateField(lua, index, "month", true, month);
	dateField(lua, index, "day", true, day);
	dateField(lua, index, "hour", false, hour);
	dateField(lua, index, "minutes", false, minutes);
	dateField(lua, index, "seconds", false, seconds);

	struct tm t = {};
	t.tm_year = offsetInt(year, 1900);
	t.tm_mon = offsetInt(month, 1);
	t.tm_mday = lua::LuaNumber::toInt(day);
	t.tm_hour = lua::LuaNumber::toInt(hour);
	t.tm_min = lua::LuaNumber::toInt(minutes);
	t.tm_sec = lua::LuaNumber::toInt(seconds);
	// Daylight saving is forced off. mktime normalizes out-of-range fields, so month 13 rolls into
	// the next year.
	t.tm_isdst = 0;
	return static_cast<long long>(mktime(&t));
}

} // namespace

ScriptClock::ScriptClock(Core const& core) :
	m_core(core)
{
}

int ScriptClock::getDate()
{
	// Integer division drops the part-hour, so 7199 seconds gives 1.
	long long hours = static_cast<long long>(time(nullptr)) / 3600;
	return static_cast<int>(hours);
}

lua::LuaTable ScriptClock::getCurrentTime()
{
	time_t now = time(nullptr);
	struct tm t = {};
	localtime_r(&now, &t);
	lua::LuaTable result(m_core.table.getLuaState());
	result.setNumber("year", static_cast<float>(t.tm_year + 1900));
	result.setNumber("month", static_cast<float>(t.tm_mon + 1));
	result.setNumber("day", static_cast<float>(t.tm_mday));
	result.setNumber("hour", static_cast<float>(t.tm_hour));
	result.setNumber("minutes", static_cast<float>(t.tm_min));
	result.setNumber("seconds", static_cast<float>(t.tm_sec));
	return result;
}

int ScriptClock::getTimeDifference(lua::LuaState* state)
{
	long long t1 = dateSeconds(state, 1);
	long long t2 = dateSeconds(state, 2);
	// The absolute value is taken, so the argument order does not matter here.
	long long d = t1 > t2 ? t1 - t2 : t2 - t1;
	lua::LuaTable result(state);
	// For d = 90061 the fields are days 1, hours 25 % 24 = 1, minutes 1501 % 60 = 1, and seconds
	// 1.
	result.setNumber("days", static_cast<float>(d / 86400));
	result.setNumber("hours", static_cast<float>((d / 3600) % 24));
	result.setNumber("minutes", static_cast<float>((d / 60) % 60));
	result.setNumber("seconds", static_cast<float>(d % 60));
	lua::LuaValue::push(state, result);
	return 1;
}

int ScriptClock::getTimeDifferenceInSeconds(lua::LuaState* state)
{
	long long t1 = dateSeconds(state, 1);
	long long t2 = dateSeconds(state, 2);
	// Unlike getTimeDifference, the result keeps its sign, so it is negative when t1 is earlier.
	lua::LuaValue::push(state, static_cast<double>(t1 - t2));
	return 1;
}

} // namespace host
