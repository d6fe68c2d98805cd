/*
 * Desktop functions for scripts, most of which forward to the application's platform interface or
 * to the shell taken from the core. The functions that other platforms need return empty or false
 * values here.
 */
#include <host/ScriptDesktop.h>
#include <host/Shell.h>
#include <framework/App.h>
#include <framework/OSInterface.h>
#include <lang/Format.h>
#include <lua/LuaException.h>
#include <lua/LuaObject.h>
#include <lua/LuaState.h>
#include <lua.hpp>
#include <cmath>

namespace host
{

ScriptDesktop::ScriptDesktop(Core const& core) :
	m_core(core)
{
}

void ScriptDesktop::openBarnesAndNobleShop(std::string const&) {}

int ScriptDesktop::requestExit(lua::LuaState* state)
{
	lua_State* lua = lua::LuaAccess::get(state);
	int status = 0;
	// An explicit nil counts as no argument, so the status stays 0.
	if (lua_gettop(lua) >= 1 && !lua_isnil(lua, 1))
	{
		// A whole number an exit status can carry, or the call is refused:
		// a status cut to its low bits could read as success.
		lua_Number const n = lua_type(lua, 1) == LUA_TNUMBER ? lua_tonumber(lua, 1) : -1;
		// A non-number becomes -1 and NaN fails every comparison, so both are refused. For
		// example, 3.5 fails the floor test and 256 fails the range, while 7 passes as status 7.
		if (!(n >= 0 && n <= 255 && n == std::floor(n)))
			throw lua::LuaException(lang::Format("requestExit: the status must be a whole number from 0 to 255, not {0}",
				lua_type(lua, 1) == LUA_TNUMBER ? lang::Format("{0}", n).format() : std::string(luaL_typename(lua, 1))));
		status = int(n);
	}
	m_core.app->quit(status);
	// No results are returned to Lua.
	return 0;
}

void ScriptDesktop::checkForUpdates() {}

void ScriptDesktop::callVersionUpdater() {}

void ScriptDesktop::captureMouse(bool capture)
{
	m_core.app->os()->captureMouse(capture);
}

bool ScriptDesktop::isMouseCaptured()
{
	return m_core.app->os()->isMouseCaptured();
}

void ScriptDesktop::setFullScreenMode(bool fullscreen)
{
	m_core.app->os()->setFullscreen(fullscreen);
}

void ScriptDesktop::setResolution(float width, float height)
{
	int w = lua::LuaNumber::toInt(width);
	int h = lua::LuaNumber::toInt(height);
	// The check comes after conversion, so a width of 0.5 truncates to 0 and the call is ignored.
	if (w < 1 || h < 1)
		return;
	m_core.app->os()->setResolution(w, h);
}

bool ScriptDesktop::isInFullScreenMode()
{
	return m_core.app->os()->isFullscreen();
}

std::string ScriptDesktop::getClipboardText()
{
	return "";
}

void ScriptDesktop::setIsMultitouchMouseWheelSimulationEnabled(bool enabled)
{
	// The shell may be absent, and then the flag is dropped.
	if (Shell* game = m_core.shell)
		game->setMultitouchMouseWheelSimulation(enabled);
}

bool ScriptDesktop::doesMouseClickSetsTouchCount()
{
	return false;
}

void ScriptDesktop::enableSmoothZooming(bool enabled)
{
	if (Shell* game = m_core.shell)
		game->setSmoothZooming(enabled);
}

std::string ScriptDesktop::getDeviceID()
{
	return "";
}

void ScriptDesktop::goToTaskSwitcher() {}

void ScriptDesktop::setGameOn(bool on)
{
	// Sleep is forbidden while the game is on.
	m_core.app->os()->allowSleep(!on);
}

} // namespace host
