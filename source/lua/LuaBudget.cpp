/*
 * Enforces the instruction, memory and time limits on one Lua state while the object lives. The
 * state's allocator calls grant before each resize and revoke when realloc fails. The count hook
 * set by the constructor charges instructions, checks the deadline and retunes its step to the
 * memory grown. The destructor puts back the hook saved at construction.
 */
#include "LuaBudget.h"
#include "LuaState.h"
#include <lua.hpp>
#include <cassert>

namespace lua
{

LuaBudget::LuaBudget(LuaState* state, long long instructions, std::size_t memory, std::chrono::milliseconds time) :
	m_state(state),
	m_lua(LuaAccess::get(state)),
	m_instructionsLeft(instructions),
	m_memory(static_cast<long long>(memory)),
	m_memoryLeft(m_memory),
	m_step(HOOK_STEP),
	m_deadline(std::chrono::steady_clock::now() + time),
	m_instructionsExhausted(false),
	m_timeExhausted(false),
	m_memoryExhausted(false),
	m_oldHook(lua_gethook(m_lua)),
	m_oldMask(lua_gethookmask(m_lua)),
	m_oldCount(lua_gethookcount(m_lua))
{
	assert(!state->m_budget && "one budget per state");
	// The hook finds this object through the state's m_budget, so registration comes before the
	// hook is installed.
	state->m_budget = this;
	lua_sethook(m_lua, countHook, LUA_MASKCOUNT, m_step);
}

LuaBudget::~LuaBudget()
{
	lua_sethook(m_lua, m_oldHook, m_oldMask, m_oldCount);
	m_state->m_budget = nullptr;
}

bool LuaBudget::grant(std::size_t oldSize, std::size_t newSize)
{
	if (newSize <= oldSize)
	{
		// Shrinking always succeeds and returns bytes; m_memoryLeft can then exceed m_memory,
		// which stepForMemory treats as no growth.
		m_memoryLeft += static_cast<long long>(oldSize - newSize);
		return true;
	}
	long long const growth = static_cast<long long>(newSize - oldSize);
	if (growth > m_memoryLeft)
	{
		m_memoryExhausted = true;
		return false;
	}
	// A granted allocation that realloc then fails is added back by revoke.
	m_memoryLeft -= growth;
	int const step = stepForMemory();
	if (step < m_step)
	{
		// The instructions already run since the last look are not known:
		// the whole old step is counted.
		m_instructionsLeft -= m_step;
		setStep(m_lua, step);
	}
	return true;
}

int LuaBudget::stepForMemory() const
{
	long long const grown = m_memory - m_memoryLeft;
	// Example: 1 MiB grown gives 16 MiB / 1 MiB = 16 instructions per look; up to 16,777 bytes
	// grown keeps the step at 1000.
	if (grown <= STEP_BYTES / HOOK_STEP)
		return HOOK_STEP;
	if (grown >= STEP_BYTES)
		return 1;
	return static_cast<int>(STEP_BYTES / grown);
}

void LuaBudget::setStep(lua_State* lua, int step)
{
	m_step = step;
	// Restarts the count: the hook comes after step instructions from here.
	lua_sethook(lua, countHook, LUA_MASKCOUNT, step);
}

void LuaBudget::revoke(std::size_t oldSize, std::size_t newSize)
{
	m_memoryLeft += static_cast<long long>(newSize) - static_cast<long long>(oldSize);
}

void LuaBudget::lookAtTime(lua_State* lua)
{
	if (std::chrono::steady_clock::now() < m_deadline)
		return;
	m_timeExhausted = true;
	luaL_error(lua, "time budget exhausted");
}

void LuaBudget::refuseConstants(lua_State* lua, int line)
{
	m_constantsLine = line;
	luaL_error(lua, "constant budget exhausted");
}

void LuaBudget::countHook(lua_State* lua, lua_Debug*)
{
	void* owner = nullptr;
	lua_getallocf(lua, &owner);
	LuaBudget* budget = static_cast<LuaState*>(owner)->m_budget;
	if (!budget)
		return;
	// Each call charges a whole step because lua_sethook fires after exactly m_step instructions.
	budget->m_instructionsLeft -= budget->m_step;
	if (budget->m_instructionsLeft <= 0)
	{
		budget->m_instructionsExhausted = true;
		luaL_error(lua, "instruction budget exhausted");
	}
	budget->lookAtTime(lua);
	// Lets the step grow back once memory has been freed since the last look.
	int const step = budget->stepForMemory();
	if (step != budget->m_step)
		budget->setStep(lua, step);
}

} // lua
