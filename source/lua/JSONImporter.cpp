#include "JSONImporter.h"
#include "LuaException.h"
#include "LuaState.h"
#include <cassert>
#include <lua.hpp>

namespace lua
{

namespace
{

/** Values built between two looks at the time. */
constexpr int LOOK_EVERY = 16;

/**
 * t[key] (or t[index] when key is null) = value, raw, with the full
 * precision of the interpreter's numbers.
 */
void setNumber(LuaTable& t, char const* key, int index, double value)
{
	lua_State* lua = LuaAccess::get(t.getLuaState());
	LuaStackRestore restore(lua);
	if (!lua_checkstack(lua, 3))
		lang::throwError(LuaException(lang::Format("Lua stack overflow while importing JSON")));
	LuaState::pushTable(lua, &t);
	if (key)
		lua_pushstring(lua, key);
	else
		lua_pushinteger(lua, index);
	lua_pushnumber(lua, value);
	lua_rawset(lua, -3);
}

} // namespace

JSONImporter::JSONImporter(LuaTable& table, std::chrono::milliseconds time) :
	m_table(table),
	m_time(time)
{
}

void JSONImporter::lookAtTime()
{
	// Every value costs at least a table store; a clock read is a small
	// part of a few of them.
	if (++m_sinceLook < LOOK_EVERY)
		return;
	m_sinceLook = 0;
	if (std::chrono::steady_clock::now() >= m_deadline)
		lang::throwError(LuaException(lang::Format("Error while importing JSON: it takes longer than {0,#} ms",
			static_cast<double>(m_time.count()))));
}

JSONImporter::~JSONImporter()
{
}

JSONImporter::State& JSONImporter::top(char const* key)
{
	assert(!m_stack.empty());
	State& s = m_stack.back();
	// Values come without a key only in arrays; while the top is an object
	// state that means the document's root is an array.
	if (s.index == -1 && !key)
		s.index = 1;
	lookAtTime();
	// A member of the top level is looked up in the target as it is built:
	// storing it there at the end walks the same chain, so that work is
	// timed here too.
	if (key && m_stack.size() == 1)
	{
		lua_State* lua = LuaAccess::get(m_table.getLuaState());
		LuaStackRestore restore(lua);
		if (!lua_checkstack(lua, 3))
			lang::throwError(LuaException(lang::Format("Lua stack overflow while importing JSON")));
		LuaState::pushTable(lua, &m_table);
		lua_pushstring(lua, key);
		lua_rawget(lua, -2);
	}
	return s;
}

void JSONImporter::visit(char const* key, char const* value)
{
	State& s = top(key);
	if (s.index == -1)
		s.table->setString(key, value);
	else
		s.table->setString(s.index++, value);
}

void JSONImporter::visit(char const* key, double value)
{
	State& s = top(key);
	if (s.index == -1)
		setNumber(*s.table, key, 0, value);
	else
		setNumber(*s.table, nullptr, s.index++, value);
}

void JSONImporter::visit(char const* key, bool value)
{
	State& s = top(key);
	if (s.index == -1)
		s.table->setBoolean(key, value);
	else
		s.table->setBoolean(s.index++, value);
}

void JSONImporter::visit(char const* key)
{
	State& s = top(key);
	// At the top level the key is also removed from the target, once the document lands.
	bool const topLevel = m_stack.size() == 1;
	if (s.index == -1)
	{
		if (topLevel)
			m_removed->setBoolean(key, true);
		s.table->remove(key);
	}
	else
	{
		if (topLevel)
			m_removed->setBoolean(s.index, true);
		s.table->remove(s.index++);
	}
}

void JSONImporter::openTable(char const* key, int index)
{
	State& s = top(key);
	std::unique_ptr<LuaTable> t(new LuaTable(s.table->getLuaState()));
	if (s.index == -1)
		s.table->setTable(key, *t);
	else
		s.table->setTable(s.index++, *t);
	LuaTable* raw = t.get();
	m_stack.push_back(State{raw, std::move(t), index});
}

void JSONImporter::startObject(char const* key)
{
	openTable(key, -1);
}

void JSONImporter::endObject()
{
	assert(m_stack.size() > 1);
	m_stack.pop_back();
}

void JSONImporter::startArray(char const* key)
{
	openTable(key, 1);
}

void JSONImporter::endArray()
{
	assert(m_stack.size() > 1);
	m_stack.pop_back();
}

void JSONImporter::start()
{
	// Leftovers of a walk that was cut short by an exception are dropped.
	m_stack.clear();
	m_staged.reset(new LuaTable(m_table.getLuaState()));
	m_removed.reset(new LuaTable(m_table.getLuaState()));
	// Building gets half the time: landing what was built costs at most as
	// much again (see top).
	m_deadline = std::chrono::steady_clock::now() + m_time / 2;
	m_sinceLook = 0;
	m_stack.push_back(State{m_staged.get(), nullptr, -1});
}

void JSONImporter::end()
{
	assert(m_stack.size() == 1);
	m_stack.pop_back();
	assert(m_stack.empty());
	// The document lands, raw: the keys its nulls remove first, then what it
	// sets (a key removed and then set again is set). These stores cost
	// about what the lookups of the same keys cost while it was built.
	lua_State* lua = LuaAccess::get(m_table.getLuaState());
	LuaStackRestore restore(lua);
	if (!lua_checkstack(lua, 5))
		lang::throwError(LuaException(lang::Format("Lua stack overflow while importing JSON")));
	LuaState::pushTable(lua, &m_table);
	LuaState::pushTable(lua, m_removed.get());
	lua_pushnil(lua);
	while (lua_next(lua, -2))
	{
		lua_pop(lua, 1);
		lua_pushvalue(lua, -1);
		lua_pushnil(lua);
		lua_rawset(lua, -5);
	}
	lua_pop(lua, 1);
	LuaState::pushTable(lua, m_staged.get());
	lua_pushnil(lua);
	while (lua_next(lua, -2))
	{
		lua_pushvalue(lua, -2);
		lua_insert(lua, -2);
		lua_rawset(lua, -5);
	}
	m_staged.reset();
	m_removed.reset();
}

} // lua
