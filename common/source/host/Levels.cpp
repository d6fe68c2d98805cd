// Shipped Lua files: the game logic's compilation, the shipped tables the
// scripts load, the files that failed and the level editor's block table;
// loading a level: the shipped level table becomes "loadedObjects" and the
// host takes the world attributes the scripts keep. (Writing a level back
// is host/LevelWriter.cpp.)
#include <host/Levels.h>
#include <host/Aiming.h>
#include <host/BlockTable.h>
#include <host/GameParameters.h>
#include <host/ParticleEffects.h>
#include <host/RenderObjectData.h>
#include <host/SceneObjects.h>
#include <host/ScriptUtilities.h>
#include <host/Themes.h>
#include <host/WorldSettings.h>
#include <FieldType.h>
#include <FileBytes.h>
#include <ShippedFile.h>
#include <TextStream.h>
#include <audio/AudioOutput.h>
#include <framework/App.h>
#include <game/Resources.h>
#include <io/detail/detail.h>
#include <io/PathName.h>
#include <io/std/BundleInputStream.h>
#include <io/std/FileUtil.h>
#include <lang/Debug.h>
#include <lang/Ptr.h>
#include <lang/Throwable.h>
#include <lua/LuaException.h>
#include <lua/LuaObject.h>
#include <lua/LuaState.h>
#include <physics/PhysicsWorld.h>
#include <lua.hpp>
#include <algorithm>

namespace host
{

// Stores only references and the core copy; m_parameters binds to whatever utilities.parameters()
// returns, and m_blockEditorTable is created in the host table's Lua state but stays unattached
// until loadBlocksForEditing.
Levels::Levels(Core const& core, WorldSettings& settings, SceneObjects& scene, Themes& themes,
	ScriptUtilities& utilities, ParticleEffects& particles, Aiming& aiming) :
	m_core(core),
	m_settings(settings),
	m_scene(scene),
	m_themes(themes),
	m_parameters(utilities.parameters()),
	m_particles(particles),
	m_aiming(aiming),
	m_compiled(false),
	m_holdFailures(false),
	m_blockEditorTable(core.table.getLuaState())
{
}

// Keeps m_failedFiles and m_failures in step, one entry each, so an index into one finds its match
// in the other; the logged flag lets onLoadLuaFileFail print a held failure exactly once.
void Levels::fileFailed(std::string const& file, std::string const& error)
{
	if (!m_holdFailures)
		lang::Debug::printf("Failed to load %s: %s\n", file.c_str(), error.c_str());
	m_failedFiles.push_back(file);
	m_failures.push_back(Failure{error, !m_holdFailures});
}

// compileOrFail's message already reads "Failed to load {file}: ...", so it is stored and printed
// unchanged; logged is true because it is printed right here, and m_compiled keeps its previous
// value.
void Levels::compile(std::string const& file)
{
	try
	{
		compileOrFail(file);
	}
	catch (lang::Throwable const& e)
	{
		std::string const message = e.getMessage().format();
		m_failedFiles.push_back(file);
		m_failures.push_back(Failure{message, true});
		lang::Debug::printf("%s\n", message.c_str());
	}
}

void Levels::compileOrFail(std::string const& file)
{
	try
	{
		std::string const path = m_core.app->path(file);
		std::string text = ShippedFile::read(path);
		// Precompiled chunks are not loaded from files: a damaged one can crash the interpreter.
		if (!text.empty() && text[0] == LUA_SIGNATURE[0])
			lang::throwError(lang::Throwable(lang::Format("Failed to read {0}: precompiled Lua is not loaded", io::detail::constructPath(io::detail::bundlePath(), path))));
		// The text is moved into the stream; the chunk name, not the full data path, is what Lua
		// errors will show.
		TextStream in(std::move(text), chunkName(file));
		m_core.table.getLuaState()->compile(in, in.toString(), &m_core.table);
		// Runs only after the chunk compiled and ran; if "updateValues" throws, m_compiled stays
		// unchanged and the catch below wraps the error.
		m_core.table.call("updateValues");
		m_compiled = true;
	}
	catch (lang::Throwable const& e)
	{
		// Every failure above, including the precompiled-chunk refusal, is wrapped here, so that
		// case reads "Failed to load f: Failed to read ...".
		lang::throwError(lang::Throwable(lang::Format("Failed to load {0}: {1}", file, e.getMessage().format())));
	}
}

std::string Levels::chunkName(std::string const& file)
{
	std::string path = io::PathName(file).path();
	// Strips every leading slash: "/levels/glacier.lua" becomes "levels/glacier.lua", giving
	// "@levels/glacier.lua"; a path of only slashes finds npos and is erased whole, giving just
	// "@".
	path.erase(0, path.find_first_not_of('/'));
	return "@" + path;
}

void Levels::loadLuaFile(std::string const& file, std::string const& table, bool intoBlocks, bool viaBlockList)
{
	try
	{
		TextStream in(ShippedFile::read(m_core.app->path(file)), chunkName(file));
		if (table.empty())
		{
			// Entries go straight into the host table as they are read, without the separate table
			// the other branches use.
			m_core.table.read(in);
			return;
		}
		// A separate table first, so that a file failing half way changes no entry.
		lua::LuaTable loaded(m_core.table.getLuaState());
		loaded.read(in);
		// Only the two flags choose the target; viaBlockList is ignored when intoBlocks is false.
		if (!intoBlocks)
			m_core.table.setTable(table, loaded);
		else if (!viaBlockList)
			m_core.blockTable.setTable(table, loaded);
		else
			addToBlocksTable(m_core, loaded);
	}
	catch (lang::Throwable const& e)
	{
		// Passes the bare reason; fileFailed and onLoadLuaFileFail add the "Failed to load" prefix
		// when they log.
		fileFailed(file, e.getMessage().format());
	}
}

int Levels::loadLuaFileToObject(lua::LuaState* state)
{
	// All three arguments are checked before any file is read, so a wrong type raises the Lua
	// error without touching the target.
	state->checkType(1, lua::LuaState::TYPE_STRING);
	state->checkType(2, lua::LuaState::TYPE_TABLE);
	state->checkType(3, lua::LuaState::TYPE_STRING);
	std::string const file = state->toString(1);
	std::string const key = state->toString(3);
	lua::LuaTable target = state->toTable(2);

	TextStream in(ShippedFile::read(m_core.app->path(file)), chunkName(file));
	if (key.empty())
	{
		target.read(in);
		return 0;
	}
	lang::Ptr<lua::LuaObject> object = new lua::LuaObject(state);
	// Set before reading, so "gamelua" is already in the new table while its text is read.
	object->setTable("gamelua", m_core.table);
	object->read(in);
	// The table outlives the native object: it must not keep its address.
	lua_State* lua = lua::LuaAccess::get(state);
	lua::LuaState::pushTable(lua, object.get());
	lua_pushnil(lua);
	lua_rawseti(lua, -2, 0);
	lua_pop(lua, 1);
	// The Lua table is stored under key; the Ptr goes out of scope on return.
	target.setTable(key, *object);
	return 0;
}

bool Levels::checkForLuaFile(std::string const& file)
{
	// Opening the stream is the whole test: a missing file throws from this constructor, so any
	// return is true.
	io::BundleInputStream in(m_core.app->path(file));
	return true;
}

void Levels::loadBlocksForEditing()
{
	static char const* const files[][2] = {
		{"/blocks_levelgoals.lua", "blocks_levelgoals"},
		{"/blocks_scoreobjects.lua", "blocks_scoreobjects"},
		{"/flyers.lua", "flyers"},
		{"/blocks_hazard.lua", "blocks_hazard"},
		{"/blocks_wood.lua", "blocks_wood"},
		{"/blocks_stone.lua", "blocks_stone"},
		{"/blocks_glass.lua", "blocks_glass"},
		{"/blocks_gameElements.lua", "blocks_gameElements"},
		{"/blocks_static.lua", "blocks_static"},
		{"/blocks_planets.lua", "blocks_planets"},
		{"/blocks_asteroids.lua", "blocks_asteroids"},
		{"/blocks_decorations.lua", "blocks_decorations"},
		{"/blocks_sensors.lua", "blocks_sensors"},
		{"/groups.lua", "groups"},
	};
	// Attached before reading, so if a later file throws, the tables already read stay visible
	// under "blockEditorTable".
	m_core.table.setTable("blockEditorTable", m_blockEditorTable);
	std::string const scripts = m_core.table.getString("scriptPath");
	for (auto const& file : files)
	{
		// Read whole first, so that the text runs under its own name (chunkName).
		io::BundleInputStream stream(scripts + file[0]);
		cipher::Bytes bytes;
		// A false result is the size limit named in the message; the file then throws and the loop
		// stops.
		if (!readFileBytes(stream, bytes))
			lang::throwError(lang::Throwable(lang::Format("Failed to read {0}: larger than 64 MiB", stream.toString())));
		TextStream in(bytes.data(), bytes.size(), chunkName(scripts + file[0]));
		lua::LuaTable loaded(m_core.table.getLuaState());
		loaded.read(in);
		m_blockEditorTable.setTable(file[1], loaded);
	}
}

void Levels::createAssets()
{
	m_core.table.call("createStartUpAssets");
	// Looked up only after the script call; a null output skips the limits without throwing.
	audio::AudioOutput* output = m_core.resources->getAudioOutput();
	if (!output)
	{
		lang::Debug::printf("No audio output after createStartUpAssets: clip limits not set\n");
		return;
	}
	// Each pair is {track, maximum clips at once}, applied in order.
	static int const limits[][2] = {{1, 4}, {2, 6}, {3, 3}, {4, 5}, {5, 5}};
	for (auto const& limit : limits)
		output->setClipCountLimit(limit[0], limit[1]);
}

void Levels::onLoadLuaFileFail(std::string const& file)
{
	bool scripted = false;
	{
		lua::LuaStackRestore restore(m_core.table.getLuaState());
		m_core.table.pushMember("onLoadLuaFileFail");
		lua_State* lua = lua::LuaAccess::get(m_core.table.getLuaState());
		// Only a Lua function counts as a handler; a C function registered under the name is
		// treated as none.
		scripted = lua_isfunction(lua, -1) && !lua_iscfunction(lua, -1);
	}
	// With a file recorded more than once, the first record is used, and its message comes from
	// the same index in m_failures.
	auto const failed = std::find(m_failedFiles.begin(), m_failedFiles.end(), file);
	// An unrecorded file gets an empty message marked logged, so only the "No script handler" line
	// is printed.
	Failure const failure = failed == m_failedFiles.end() ? Failure{std::string(), true} : m_failures[size_t(failed - m_failedFiles.begin())];
	std::string const& error = failure.message;
	if (!scripted)
	{
		if (!failure.logged)
			lang::Debug::printf("Failed to load %s: %s\n", file.c_str(), error.c_str());
		lang::Debug::printf("No script handler for the failed file %s\n", file.c_str());
		return;
	}
	m_core.table.call("onLoadLuaFileFail", file, error);
}

namespace
{

/** Clears the level-loading flag on every way out of a loader. */
class LoadingFlag
{
public:
	// The flag is set on entry and forced false on exit, including on a throw, even if it was
	// already true before.
	explicit LoadingFlag(bool& flag) : m_flag(flag) { m_flag = true; }
	~LoadingFlag() { m_flag = false; }

private:
	bool& m_flag;
};

/** table[key] when it is a number, else 0. */
double numberOf(lua::LuaTable const& table, char const* key)
{
	lua::LuaStackRestore restore(table.getLuaState());
	table.pushMember(key);
	lua_State* lua = lua::LuaAccess::get(table.getLuaState());
	// Only a real number counts: a numeric string such as "5" or a missing key yields 0.
	return lua_type(lua, -1) == LUA_TNUMBER ? lua_tonumber(lua, -1) : 0.0;
}

/** The file-name part (base name and suffix) of path. */
std::string fileNameOf(std::string const& path)
{
	size_t const slash = path.find_last_of('/');
	// "levels/space/glacier.lua" gives "glacier.lua"; a path without '/' is returned whole, and
	// one ending in '/' gives "".
	return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

void Levels::beginLevelLoad()
{
	// Read before anything is cleared, so a failing getter throws while the scene is still intact.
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
	m_settings.simulation.iterations = lua::LuaNumber::toInt(numberOf(m_worldAttributes, "simulationIterations"));
	m_settings.simulation.timeStepMultiplier = lua::LuaNumber::toFloat(numberOf(m_worldAttributes, "simulationTimeStepMultiplier"));
	m_settings.simulation.storePointsSampler = lua::LuaNumber::toInt(numberOf(m_worldAttributes, "simulationStorePointsSampler"));
	m_settings.simulation.aimSpawnTime = lua::LuaNumber::toFloat(numberOf(m_worldAttributes, "simulationAimSpawnTime"));
	m_settings.simulation.aimSpeed = lua::LuaNumber::toFloat(numberOf(m_worldAttributes, "simulationAimSpeed"));
	// Called last, after every simulation setting is assigned, so the aiming starts from the new
	// values.
	m_aiming.startLevel();
}

void Levels::loadLevel(std::string const& name)
{
	LoadingFlag loading(m_settings.loadingLevel);
	// Reloading the same name keeps the reference camera; m_levelName changes before the file is
	// read, so even a failing load records the new name.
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
	std::string const found = fieldType(level, "filename") == LUA_TSTRING ? level.getString("filename") : std::string("none");
	// For name "levels/glacier" the path ends in "glacier.lua", and the level's "filename" must
	// equal it exactly; a missing or non-string field is reported as "none".
	if (fieldType(level, "filename") != LUA_TSTRING || found != expected)
		lang::throwError(lang::Throwable(lang::Format("Level {0} holds filename {1} instead of {2}", path, found, expected)));

	// Stored only after the name check passed; a mismatch leaves the previous "loadedObjects" in
	// place.
	m_core.table.setTable("loadedObjects", level);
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
	// Reads the table saveLevelForReload stored; without it the multiplier comes from
	// "worldAttributes" as usual, and "loadedObjects" and m_levelName are left unchanged.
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
		// The record's pointer is cleared before the body is destroyed, so a world callback that
		// runs during destroyBody never finds a freed body through it.
		entry.second->body = nullptr;
		if (body)
			m_scene.world().destroyBody(body);
	}
	// Records are dropped only after every body is gone, since the bodies' callbacks may still
	// reach them.
	m_scene.clearObjects();
	m_scene.vertices().clear();
	if (m_parameters.deterministicPhysics())
		m_scene.resetPhysicsWorld(b2Vec2(0.f, 0.f), true);
}

} // namespace host
