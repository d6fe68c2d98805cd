// Loading a level: the shipped level table becomes "loadedObjects" and the
// host takes the world attributes the scripts keep.
#include <host/Levels.h>
#include <FieldType.h>
#include <host/Aiming.h>
#include <host/ParticleEffects.h>
#include <host/RenderObjectData.h>
#include <host/SceneObjects.h>
#include <host/GameParameters.h>
#include <host/Themes.h>
#include <host/WorldSettings.h>
#include <ShippedFile.h>
#include <TextStream.h>
#include <framework/App.h>
#include <io/detail/detail.h>
#include <io/std/FileUtil.h>
#include <lang/Debug.h>
#include <lang/Throwable.h>
#include <lua/LuaObject.h>
#include <lua/LuaState.h>
#include <lua.hpp>
#include <physics/PhysicsWorld.h>

namespace host
{

namespace
{

/** Clears the level-loading flag on every way out of a loader. */
class LoadingFlag
{
public:
	// The flag is set for the loader's whole scope and cleared in the destructor, so it is also
	// cleared when a load throws.
	explicit LoadingFlag(bool& flag) : m_flag(flag) { m_flag = true; }
	~LoadingFlag() { m_flag = false; }

private:
	bool& m_flag;
};

/** table[key] when it is a number, else 0. */
double numberOf(lua::LuaTable const& table, char const* key)
{
	// The restore object pops the pushed member when it goes out of scope. Only a true Lua number
	// counts, so a numeric string gives 0.
	lua::LuaStackRestore restore(table.getLuaState());
	table.pushMember(key);
	lua_State* lua = lua::LuaAccess::get(table.getLuaState());
	return lua_type(lua, -1) == LUA_TNUMBER ? lua_tonumber(lua, -1) : 0.0;
}

/** The file-name part (base name and suffix) of path. */
std::string fileNameOf(std::string const& path)
{
	// For example, "levels/ep1/level3.lua" gives "level3.lua"; a path without a slash is returned
	// whole.
	size_t const slash = path.find_last_of('/');
	return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

void Levels::beginLevelLoad()
{
	// deadBlocks is read from the core table before the scene objects are cleared.
	m_deadBlocks = m_core.table.getTable("deadBlocks");
	lang::Debug::debug("Removing physics objects...\n");
	clearLevelObjects();
	m_particles.clearParticlesNative();
}

void Levels::applyWorldAttributes(bool keepMultiplier)
{
	m_worldAttributes = m_core.table.getTable("worldAttributes");
	if (!keepMultiplier)
		m_settings.gravityForceMultiplier = lua::LuaNumber::toFloat(numberOf(m_worldAttributes, "defaultGravityForceMultiplier"));
	// A missing or non-number attribute becomes 0 through numberOf.
	m_settings.simulation.iterations = lua::LuaNumber::toInt(numberOf(m_worldAttributes, "simulationIterations"));
	m_settings.simulation.timeStepMultiplier = lua::LuaNumber::toFloat(numberOf(m_worldAttributes, "simulationTimeStepMultiplier"));
	m_settings.simulation.storePointsSampler = lua::LuaNumber::toInt(numberOf(m_worldAttributes, "simulationStorePointsSampler"));
	m_settings.simulation.aimSpawnTime = lua::LuaNumber::toFloat(numberOf(m_worldAttributes, "simulationAimSpawnTime"));
	m_settings.simulation.aimSpeed = lua::LuaNumber::toFloat(numberOf(m_worldAttributes, "simulationAimSpeed"));
	// Aiming restarts only after the simulation settings it may read have been set.
	m_aiming.startLevel();
}

void Levels::loadLevel(std::string const& name)
{
	LoadingFlag loading(m_settings.loadingLevel);
	// The starting camera is reset only when a different level is loaded; reloading the same name
	// keeps it.
	if (name != m_levelName)
	{
		m_themes.setStartingCameraValue(false);
		m_levelName = name;
	}
	beginLevelLoad();

	lang::Debug::debug("Loading level from file...\n");
	std::string const path = m_core.app->path(name + ".lua");
	TextStream in(ShippedFile::read(path), chunkName(name + ".lua"));
	lua::LuaTable level(m_core.table.getLuaState());
	level.read(in);
	std::string const expected = fileNameOf(path);
	// "none" stands in the message when filename is not a string. Either a missing filename or one
	// that differs from the file's own name throws.
	std::string const found = fieldType(level, "filename") == LUA_TSTRING ? level.getString("filename") : std::string("none");
	if (fieldType(level, "filename") != LUA_TSTRING || found != expected)
		lang::throwError(lang::Throwable(lang::Format("Level {0} holds filename {1} instead of {2}", path, found, expected)));

	m_core.table.setTable("loadedObjects", level);
	// A level that holds its own numeric gravityForceMultiplier overrides the default from
	// worldAttributes.
	bool const levelGravity = fieldType(level, "gravityForceMultiplier") == LUA_TNUMBER;
	if (levelGravity)
		m_settings.gravityForceMultiplier = lua::LuaNumber::toFloat(numberOf(level, "gravityForceMultiplier"));
	applyWorldAttributes(levelGravity);
}

void Levels::loadPreviousLevel(std::string const&)
{
	LoadingFlag loading(m_settings.loadingLevel);
	// The next background draw records the reference camera again.
	m_themes.setStartingCameraValue(false);
	beginLevelLoad();
	bool levelGravity = false;
	// The level's multiplier comes from objects.previousLevel when that is a table; otherwise the
	// worldAttributes default is used.
	if (fieldType(m_core.objects, "previousLevel") == LUA_TTABLE)
	{
		lua::LuaTable previous = m_core.objects.getTable("previousLevel");
		levelGravity = fieldType(previous, "gravityForceMultiplier") == LUA_TNUMBER;
		if (levelGravity)
			m_settings.gravityForceMultiplier = lua::LuaNumber::toFloat(numberOf(previous, "gravityForceMultiplier"));
	}
	applyWorldAttributes(levelGravity);
}

void Levels::clearLevelObjects()
{
	// Bodies first, while every record is still there for the world's callbacks.
	for (auto const& entry : m_scene.renderObjects())
	{
		b2Body* body = entry.second->body;
		// The record's body pointer is nulled before the world destroys the body.
		entry.second->body = nullptr;
		if (body)
			m_scene.world().destroyBody(body);
	}
	m_scene.clearObjects();
	m_scene.vertices().clear();
	// With deterministic physics the world is also reset with zero gravity after the objects are
	// cleared.
	if (m_parameters.deterministicPhysics())
		m_scene.resetPhysicsWorld(b2Vec2(0.f, 0.f), true);
}

} // namespace host
