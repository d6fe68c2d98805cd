// Levels: loading shipped levels, writing them for the editor and for a
// reload, and the scripts' other file functions.
#include <support/CollidingNumbers.h>
#include <support/CollidingStrings.h>
#include <support/DataFiles.h>
#include <support/DumpedChunk.h>
#include <support/FilePermissionsApply.h>
#include <support/HostFixture.h>
#include <support/OutputCapture.h>
#include <datapack/DataPack.h>
#include <ShippedFile.h>
#include <host/Levels.h>
#include <lang/Throwable.h>
#include <box2d/box2d.h>
#include <physics/PhysicsWorld.h>
#include <host/SaveTables.h>
#include <lua/LuaTable.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include <cstdio>
#include <ctime>
#include <functional>
#include <random>
#include <sys/stat.h>

namespace
{

char const* const s_attributes =
	"deadBlocks = {}\n"
	"worldAttributes = { defaultGravityForceMultiplier = 2.5, simulationIterations = 60.9, simulationTimeStepMultiplier = 1.5,"
	" simulationStorePointsSampler = 3, simulationAimSpawnTime = 0.25 }\n";

class LevelFileTest : public test::HostFixture
{
protected:
	/** The message of the exception of running code ("" when none). */
	std::string loadFailure(std::string const& code) { return error(code); }

	/** Writes the scene as the level "levels/edited" and reads the file back as "edited"; false when nothing was written. */
	bool saveAndReadBack()
	{
		run("saveLevel('levels/edited')");
		std::string const text = appData.read("levels/edited.lua");
		if (text.empty())
			return false;
		lua::LuaTable level(lua);
		io::ByteArrayInputStream in(text.data(), static_cast<int>(text.size()));
		level.read(in);
		host().setTable("edited", level);
		return true;
	}
};

using LevelFile_Load = LevelFileTest;
using LevelFile_Save = LevelFileTest;
using LevelFile_Api = LevelFileTest;

TEST_F(LevelFile_Load, SampleLevelsLoadWithAMissingAttributeAsZero)
{
	io::detail::setBundlePath(ENGINE_BUNDLE_DIR);
	app.setDataPath("data_ipad");
	run(s_attributes);
	test::captureStdout();
	run("loadLevel('levels/meadow')");
	std::string const log = test::capturedStdout();
	EXPECT_NE(std::string::npos, log.find("Removing physics objects...\nLoading level from file...\n")) << log;
	run("ok = loadedObjects.filename == 'meadow.lua' and loadedObjects.world.beam.definition == 'BLOCK_TIMBER_PLANK'");
	EXPECT_TRUE(host().getBoolean("ok"));
	EXPECT_EQ("levels/meadow", host().levels().levelName());
	EXPECT_FLOAT_EQ(3.5f, host().settings().gravityForceMultiplier); // the level's own
	GameLua::SimulationSettings const& s = host().settings().simulation;
	EXPECT_EQ(60, s.iterations);
	EXPECT_FLOAT_EQ(1.5f, s.timeStepMultiplier);
	EXPECT_EQ(3, s.storePointsSampler);
	EXPECT_FLOAT_EQ(0.25f, s.aimSpawnTime);
	EXPECT_FLOAT_EQ(0.f, s.aimSpeed); // missing
	EXPECT_FALSE(host().settings().loadingLevel);

	run("worldAttributes.simulationIterations = 'many' loadLevel('levels/riverbank')");
	run("ok = loadedObjects.world.well.sensorType == 'gravitation'");
	EXPECT_TRUE(host().getBoolean("ok"));
	EXPECT_FLOAT_EQ(2.5f, host().settings().gravityForceMultiplier); // the default: the level has none
	EXPECT_EQ(0, host().settings().simulation.iterations);   // not a number
}

TEST_F(LevelFile_Load, RefusalsClearTheLoadingFlag)
{
	run(s_attributes);
	test::writeShippedFile(bundle, "good.lua", "filename = 'good.lua'\nworld = {}\n");
	test::writeShippedFile(bundle, "other.lua", "filename = 'good.lua'\n");
	test::writeShippedFile(bundle, "none.lua", "world = {}\n");
	test::writeShippedFile(bundle, "number.lua", "filename = 5\n");
	run("loadLevel('good') first = loadedObjects");

	for (char const* level : {"other", "none", "number"})
	{
		std::string const message = loadFailure(std::string("loadLevel('") + level + "')");
		EXPECT_NE(std::string::npos, message.find(std::string(level) + ".lua")) << message;
		EXPECT_NE(std::string::npos, message.find("instead of")) << message;
		run("same = loadedObjects == first");
		EXPECT_TRUE(host().getBoolean("same")) << level;
		EXPECT_FALSE(host().settings().loadingLevel) << level;
	}

	// Without world attributes the level is taken, then the load fails.
	run("worldAttributes = nil");
	EXPECT_NE("", loadFailure("loadLevel('good')"));
	run("changed = loadedObjects ~= first and loadedObjects.filename == 'good.lua'");
	EXPECT_TRUE(host().getBoolean("changed"));
	EXPECT_FALSE(host().settings().loadingLevel);
	EXPECT_NE("", loadFailure("loadPreviousLevel('good')"));
	EXPECT_FALSE(host().settings().loadingLevel);
}

// Level text that cannot be read: the message names the level's file as
// it lies in the data folder, not the folder's own place.
TEST_F(LevelFile_Load, BadLevelTextNamesTheFile)
{
	run(s_attributes);
	struct Case
	{
		std::string text;
		char const* fault;
		/** How the message starts. */
		char const* where;
	};
	Case const cases[] = {
		{"filename = = 'bad.lua'\n", "Error while compiling Lua", "Error while compiling Lua: bad.lua:1: "},
		{"filename = 'bad.lua'\nx = nil + 1\n", "arithmetic", "bad.lua:2: "},
		{"while true do end\n", "instructions", "Error while reading Lua table text bad.lua: "},
		// A whole level, precompiled: only its refusal stops it.
		{test::dumpedChunk("filename = 'bad.lua'\n"), "precompiled chunks are not accepted here", "Error while compiling Lua: bad.lua: "},
	};
	for (Case const& c : cases)
	{
		test::writeShippedFile(bundle, "bad.lua", c.text);
		std::string const message = failure("loadLevel('bad')");
		EXPECT_EQ(0u, message.find(c.where)) << message;
		EXPECT_EQ(std::string::npos, message.find(bundle.path())) << message;
		EXPECT_NE(std::string::npos, message.find(c.fault)) << c.fault << ": " << message;
		EXPECT_EQ(std::string::npos, message.find("ByteArrayInputStream")) << message;
	}
}

TEST_F(LevelFile_Load, DamagedLevelGivesTheLevelOrAnException)
{
	run(s_attributes);
	std::string const text = "filename = \"dune.lua\"\ngravityForceMultiplier = 2\n"
							 "world = { a = { x = 1, y = 2, name = \"a\" }, b = { x = 3, y = 4, name = \"b\" } }\n";
	cipher::Bytes const good = datapack::packShippedFile("dune.lua", text);
	std::vector<cipher::Bytes> damaged;
	for (size_t n = 0; n < good.size(); ++n)
		damaged.emplace_back(good.begin(), good.begin() + static_cast<long>(n));
	std::mt19937 random(19);
	for (int i = 0; i < 300; ++i)
	{
		cipher::Bytes bytes = good;
		bytes[random() % bytes.size()] ^= static_cast<unsigned char>(1 + random() % 255);
		damaged.push_back(bytes);
	}
	// Every damaged file unpacks to the exact text or raises naming the file.
	for (cipher::Bytes const& bytes : damaged)
	{
		try
		{
			EXPECT_EQ(text, ShippedFile::unpack(bytes, "levels/dune.lua"));
		}
		catch (lang::Throwable const& e)
		{
			EXPECT_EQ(0u, e.getMessage().format().find("Failed to read levels/dune.lua: "));
		}
	}
	// Some of them through the loader: the level, or the previous one kept.
	for (size_t i = 0; i < damaged.size(); i += 37)
	{
		run("loadedObjects = 'before'");
		bundle.write("dune.lua", std::string(damaged[i].begin(), damaged[i].end()));
		std::string const message = failure("loadLevel('dune')");
		if (message.empty())
		{
			run("ok = loadedObjects.world.b.y == 4");
			EXPECT_TRUE(host().getBoolean("ok")) << i;
		}
		else
		{
			EXPECT_NE(std::string::npos, message.find("dune.lua")) << message;
			EXPECT_EQ("before", host().getString("loadedObjects"));
		}
		EXPECT_FALSE(host().settings().loadingLevel);
	}
	bundle.write("dune.lua", std::string(good.begin(), good.end()));
	run("loadLevel('dune') ok = loadedObjects.world.b.y == 4 and loadedObjects.world.a.name == 'a'");
	EXPECT_TRUE(host().getBoolean("ok"));
}

TEST_F(LevelFile_Load, LoadingRemovesTheSceneObjects)
{
	run(s_attributes);
	test::writeShippedFile(bundle, "good.lua", "filename = 'good.lua'\n");
	run("createBox('crate', '', 0, 0, 1, 1, 1, 0.5, 0, true, false, 1) createBox('dock', '', 0, 2, 8, 1, 0, 0.5, 0, true, false, 1)");
	ASSERT_NE(nullptr, host().scene().findObject("crate"));
	b2World const* world = host().scene().world().world();
	EXPECT_EQ(2, world->GetBodyCount());
	run("loadLevel('good')");
	EXPECT_EQ(nullptr, host().scene().findObject("crate"));
	EXPECT_EQ(nullptr, host().scene().findObject("dock"));
	EXPECT_EQ(0, host().scene().world().world()->GetBodyCount());
	EXPECT_EQ(world, host().scene().world().world()); // the same world

	// With deterministic physics the world is made afresh.
	run("createBox('crate', '', 0, 0, 1, 1, 1, 0.5, 0, true, false, 1) setGameParameters({ deterministicPhysics = true })"
		" loadPreviousLevel('good')");
	EXPECT_EQ(nullptr, host().scene().findObject("crate"));
	EXPECT_EQ(0, host().scene().world().world()->GetBodyCount());
}

TEST_F(LevelFile_Load, BlockListsMergeIntoTheBlocks)
{
	test::writeShippedFile(bundle, "groups.lua", "wood = { { definition = 'PLANK', hp = 3 }, { definition = 'BEAM' } }\n");
	host().levels().loadLuaFile("groups.lua", "groups", true, true);
	run("b = blockTable.blocks ok = b.PLANK.hp == 3 and b.PLANK.group == 'wood' and b.BEAM.index == 2 and blockTable.groups == nil");
	EXPECT_TRUE(host().getBoolean("ok"));
	EXPECT_TRUE(host().levels().failedFiles().empty());
}

TEST_F(LevelFile_Save, WrittenLevelsReadBack)
{
	run("objects.theme = 'meadow' objects.gravityForceMultiplier = 3 objects.worldGravity = { x = 0, y = 10 }\n"
		"objects.counts = { blocks = 2 } objects.unlisted = 7\n"
		"objects.world = {\n"
		" box = { name = 'box', definition = 'BLOCK_WOOD', type = 'box', x = 1, y = 2, angle = 0.5, scale = 2, scaleX = 9,"
		"   gravityFilterCategory = 'PLANETS', triggerEvents = { 'open' }, startNumber = 1, health = 100 },\n"
		" plain = { name = 'plain', definition = 'BLOCK_STONE', type = 'box', x = 0, y = 0, angle = 0, scaleX = 2, scaleY = 3,"
		"   gravityFilterCategory = 'NONE' },\n"
		" comp = { name = 'comp', definition = 'GROUP_7', type = 'compound', x = 5, y = 5, angle = 0 },\n"
		" well = { name = 'well', definition = 'W', x = 0, y = 0, angle = 0, sensorType = 'gravitation',"
		"   gravitationMinForce = 1, gravitationMaxForce = 5, radius = 50, width = 9 },\n"
		" field = { name = 'field', definition = 'F', x = 0, y = 0, angle = 0, sensorType = 'gravitation',"
		"   gravitationMinForce = 1, gravitationMaxForce = 5, width = 8, height = 6, forceAngle = 90 },\n"
		" kill = { name = 'kill', definition = 'K', x = 0, y = 0, angle = 0, sensorType = 'killing', width = 4, height = 3, radius = 1 },\n"
		" bomb = { name = 'bomb', definition = 'B', x = 0, y = 0, angle = 0, canBeEdited = true, explosionRadius = 3,"
		"   explosionForce = 'strong', startingForce = 2 },\n"
		" target = { name = 'target', definition = 'BLOCK_SENSOR_TARGET_A', x = 0, y = 0, angle = 0 },\n"
		" target2 = { name = 'target2', definition = 'BLOCK_SENSOR_TARGET_B_2', x = 0, y = 0, angle = 0 },\n"
		" [3] = { name = 'three', definition = 'N', x = 0, y = 0, angle = 0 },\n"
		" notATable = 5,\n"
		"}\n");
	ASSERT_TRUE(saveAndReadBack());

	struct Case
	{
		char const* check; // true for the written level "e"
	};
	Case const cases[] = {
		{"e.theme == 'meadow' and e.gravityForceMultiplier == 3 and e.worldGravity.y == 10 and e.counts.blocks == 2"},
		// The file names itself, as loading a level asks.
		{"e.filename == 'edited.lua'"},
		{"e.unlisted == nil and e.world.notATable == nil"},
		{"e.world.box.scale == 2 and e.world.box.scaleX == nil and e.world.box.health == nil and e.world.box.startNumber == 1"},
		{"e.world.box.gravityFilterCategory == 'PLANETS' and e.world.box.triggerEvents[1] == 'open' and e.world.box.angle == 0.5"},
		{"e.world.plain.scaleX == 2 and e.world.plain.scaleY == 3 and e.world.plain.gravityFilterCategory == nil"},
		{"e.world.comp.definition == 'compound' and e.world.comp.type == 'compound'"},
		{"e.world.well.radius == 50 and e.world.well.width == nil and e.world.well.gravitationMaxForce == 5"},
		{"e.world.field.radius == nil and e.world.field.width == 8 and e.world.field.forceAngle == 90"},
		{"e.world.kill.width == 4 and e.world.kill.height == 3 and e.world.kill.radius == nil"},
		{"e.world.bomb.explosionRadius == 3 and e.world.bomb.explosionForce == nil and e.world.bomb.startingForce == 2"},
		{"e.world.target == nil and e.world.target2 ~= nil and e.world[3].name == 'three'"},
	};
	for (Case const& c : cases)
	{
		run(std::string("e = edited ok = ") + c.check);
		EXPECT_TRUE(host().getBoolean("ok")) << c.check;
	}

	// For a reload: no gravity, no filters or triggers, the second targets left out.
	run("saveLevelForReload('x') r = objects.previousLevel\n"
		"ok = r.worldGravity == nil and r.world.box.gravityFilterCategory == nil and r.world.box.triggerEvents == nil"
		" and r.world.target2 == nil and r.world.plain ~= nil and r.gravityForceMultiplier == 3");
	EXPECT_TRUE(host().getBoolean("ok"));
}

// A key of a level object that the writer does not name is written back as
// the level held it: the scene's values for the keys the writer names, the
// level's own for the rest, nothing the scripts added at run time.
TEST_F(LevelFile_Save, KeysTheWriterDoesNotNameAreWrittenAsRead)
{
	run(s_attributes);
	test::writeShippedFile(bundle, "keys.lua",
		"filename = 'keys.lua'\n"
		"world = {\n"
		" box = { name = 'box', definition = 'BLOCK_WOOD', type = 'box', x = 1, y = 2, angle = 0, glow = 0.5, tint = 'amber',"
		"   lit = false, path = { 1, 2, { deep = true } }, [1] = 'first', ['two words'] = 2 },\n"
		" a = { name = 'alpha', definition = 'D', x = 0, y = 0, angle = 0, hue = 3 },\n"
		" well = { name = 'well', definition = 'W', x = 0, y = 0, angle = 0, sensorType = 'gravitation',"
		"   gravitationMinForce = 1, gravitationMaxForce = 5, radius = 50, width = 9, pulse = 4 },\n"
		" gone = { name = 'gone', definition = 'G', x = 0, y = 0, angle = 0, hue = 1 },\n"
		" flat = 5,\n"
		"}\n");
	// The scene as the game's reader leaves it: placed under each object's
	// name, moved, with keys of its own; one object deleted, one added.
	run("loadLevel('keys')\n"
		"objects.world = {}\n"
		"for key, e in _G.pairs(loadedObjects.world) do\n"
		" if _G.type(e) == 'table' and key ~= 'gone' then\n"
		"  objects.world[e.name or key] = { name = e.name, definition = e.definition, type = e.type, x = e.x + 10, y = e.y,"
		"   angle = e.angle, sensorType = e.sensorType, gravitationMinForce = e.gravitationMinForce,"
		"   gravitationMaxForce = e.gravitationMaxForce, radius = e.radius, width = e.width, health = 100 }\n"
		" end\n"
		"end\n"
		"objects.world.new = { name = 'new', definition = 'N', x = 0, y = 0, angle = 0, health = 1 }\n"
		"objects.world.flat = { name = 'flat', definition = 'F', x = 0, y = 0, angle = 0 }\n");
	ASSERT_TRUE(saveAndReadBack());

	char const* const checks[] = {
		// Every kind of value, a numbered key and one that is no name.
		"b.glow == 0.5 and b.tint == 'amber' and b.lit == false and b[1] == 'first' and b['two words'] == 2",
		"b.path[1] == 1 and b.path[2] == 2 and b.path[3].deep == true",
		// The named keys come from the scene, not from the level.
		"b.x == 11 and b.definition == 'BLOCK_WOOD' and b.health == nil",
		// Found by its name when the scene keys it so.
		"w.alpha.hue == 3 and w.alpha.x == 10",
		// A named key its rule leaves out stays out; an unnamed one comes back.
		"w.well.radius == 50 and w.well.width == nil and w.well.pulse == 4",
		// Deleted stays deleted; an object the level did not hold has only the named keys.
		"w.gone == nil and w.new.name == 'new' and w.new.health == nil and w.flat.definition == 'F'",
	};
	for (char const* check : checks)
	{
		run(std::string("w = edited.world b = w.box ok = ") + check);
		EXPECT_TRUE(host().getBoolean("ok")) << check;
	}

	// The same for a reload.
	run("saveLevelForReload('x') r = objects.previousLevel.world\n"
		"ok = r.box.glow == 0.5 and r.box.path[3].deep and r.alpha.hue == 3 and r.well.pulse == 4 and r.box.health == nil");
	EXPECT_TRUE(host().getBoolean("ok"));

	// Without a level read, or with one whose world is no table, only the named keys.
	for (char const* loaded : {"loadedObjects = nil", "loadedObjects = { world = 5 }", "loadedObjects = 5"})
	{
		run(std::string(loaded) + " saveLevelForReload('x') r = objects.previousLevel.world\n"
			"ok = r.box.glow == nil and r.box.x == 11 and r.alpha.hue == nil");
		EXPECT_TRUE(host().getBoolean("ok")) << loaded;
	}
}

TEST_F(LevelFile_Save, ReloadTakesThePreviousGravity)
{
	run(s_attributes);
	run("objects.gravityForceMultiplier = 6 objects.world = {} saveLevelForReload('a') loadPreviousLevel('a')");
	EXPECT_FLOAT_EQ(6.f, host().settings().gravityForceMultiplier);
	EXPECT_EQ(60, host().settings().simulation.iterations);
	run("objects.previousLevel.gravityForceMultiplier = nil loadPreviousLevel('a')");
	EXPECT_FLOAT_EQ(2.5f, host().settings().gravityForceMultiplier);
	EXPECT_FALSE(host().settings().loadingLevel);
}

TEST_F(LevelFile_Save, FailedWriteKeepsTheOldLevel)
{
	appData.write("lv.lua", "old level");
	// The game holds its folder before the folder turns read-only (one
	// that cannot lock it writes no save at all).
	host();
	test::captureStdout();
	{
		// No new file can be made in the folder.
		test::FilePermissionsApply permissions;
		ASSERT_EQ(0, chmod(appData.path().c_str(), 0500));
		run("objects.world = {} saveLevel('lv')");
		ASSERT_EQ(0, chmod(appData.path().c_str(), 0700));
	}
	std::string const log = test::capturedStdout();
	EXPECT_EQ("old level", appData.read("lv.lua"));
	EXPECT_NE(std::string::npos, log.find("Failed to save lv.lua: ")) << log;
}

// A level's folders below the save folder are made one by one and never
// through a link: a folder on the way that is a link (to a folder outside),
// a file, or a ".." fails the save with its line, and nothing is made
// outside the save folder.
TEST_F(LevelFile_Save, FoldersOnTheWayAreNeverFollowedOutOfTheSaveFolder)
{
	test::TempFolder outside;
	std::filesystem::create_directory_symlink(outside.path(), appData / "linked");
	appData.write("plain", "a file");
	host();
	// A name of this run's own beside the save folder.
	std::string const escape = std::filesystem::path(appData.path()).filename().string() + "-escape";
	struct Case
	{
		std::string name;
		char const* line;
	};
	Case const cases[] = {
		{"linked/x", "it is a link, not a folder"},
		{"linked/deeper/x", "it is a link, not a folder"},
		{"plain/x", "it is a file, not a folder"},
		{"../" + escape, "it leaves "},
		{"made/../../" + escape, "it leaves "},
	};
	for (Case const& c : cases)
	{
		test::captureStdout();
		run("objects.world = {} saveLevel('" + c.name + "')");
		std::string const log = test::capturedStdout();
		EXPECT_NE(std::string::npos, log.find(std::string("Failed to save "))) << c.name << ": " << log;
		EXPECT_NE(std::string::npos, log.find(c.line)) << c.name << ": " << log;
	}
	EXPECT_TRUE(std::filesystem::is_empty(outside.path()));
	EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(appData.path()).parent_path() / (escape + ".lua")));
	EXPECT_EQ("a file", appData.read("plain"));
	EXPECT_FALSE(std::filesystem::exists(appData / "made"));

	// Folders that are not there yet are made.
	run("objects.world = {} saveLevel('new/deeper/x')");
	EXPECT_FALSE(appData.read("new/deeper/x.lua").empty());
}

TEST_F(LevelFile_Api, ObjectFilesAndDirectories)
{
	test::writeShippedFile(bundle, "obj.lua", "speed = 4\nfunction hostOk() return gamelua == _G.nothing end\n");
	run("t = {} loadLuaFileToObject('obj.lua', t, 'enemy') loadLuaFileToObject('obj.lua', t, '')\n"
		"ok = t.enemy.speed == 4 and t.enemy.gamelua == this and t.enemy[0] == nil and t.speed == 4");
	EXPECT_TRUE(host().getBoolean("ok"));
	EXPECT_NE(std::string::npos, error("loadLuaFileToObject('obj.lua', 'x', 'y')").find("Excepted type TABLE at stack position 2 but found STRING"));
	EXPECT_NE(std::string::npos, error("loadLuaFileToObject('obj.lua', {})").find("stack position 3"));
	EXPECT_NE("", error("loadLuaFileToObject('missing.lua', {}, 'k')"));

	run("found = checkForLuaFile('obj.lua') dir = checkDirectory('.') createDirectory('x') storePersistentData()");
	EXPECT_TRUE(host().getBoolean("found"));
	EXPECT_FALSE(host().getBoolean("dir"));
	EXPECT_FALSE(std::filesystem::exists(appData / "x"));
	EXPECT_NE(std::string::npos, error("checkForLuaFile('missing.lua')").find("missing.lua"));
}

TEST_F(LevelFile_Api, OnLoadLuaFileFailWithAndWithoutHandler)
{
	test::captureStdout();
	run("onLoadLuaFileFail('a.lua')");
	std::string const log = test::capturedStdout();
	EXPECT_NE(std::string::npos, log.find("No script handler for the failed file a.lua")) << log;
	run("function onLoadLuaFileFail(file) failed = file end");
	host().levels().onLoadLuaFileFail("b.lua");
	EXPECT_EQ("b.lua", host().getString("failed"));
}

TEST_F(LevelFile_Api, BlocksForEditingArePlainText)
{
	run("scriptPath = 'editor'");
	char const* const files[] = {"blocks_levelgoals", "blocks_scoreobjects", "flyers", "blocks_hazard", "blocks_wood",
		"blocks_stone", "blocks_glass", "blocks_gameElements", "blocks_static", "blocks_planets", "blocks_asteroids",
		"blocks_decorations", "blocks_sensors", "groups"};
	for (char const* file : files)
		bundle.write(std::string("editor/") + file + ".lua", std::string("name = '") + file + "'\n");
	run("loadBlocksForEditing() ok = blockEditorTable.flyers.name == 'flyers' and blockEditorTable.groups.name == 'groups'");
	EXPECT_TRUE(host().getBoolean("ok"));

	// A broken one is named by its path in the bundle, in full.
	bundle.write("editor/flyers.lua", "name = 'flyers'\nspeed = = 2\n");
	std::string const message = failure("loadBlocksForEditing()");
	EXPECT_NE(std::string::npos, message.find("editor/flyers.lua:2: ")) << message;
	EXPECT_EQ(std::string::npos, message.find("[string ")) << message;
}

} // namespace

namespace
{

/** One way the game reads table text: loads file (a bundle or save file name) and returns what landed. */
struct TableTextPath
{
	char const* name;
	/** Loads the file "t.lua"; "" when it landed, else the message or the lines printed when the load was refused. */
	std::function<std::string()> load;
	/** Lua expression: the text's own field "seen" as it landed (nil when this path does not keep it). */
	char const* seen;
};

/** Levels with every path that reads table text. */
class TableTextTest : public LevelFileTest
{
protected:
	/** How many paths there are. */
	static constexpr int PATH_COUNT = 9;

	/** Every path, in a fixed order. */
	std::vector<TableTextPath> paths();

	/** Writes text as the file "t.lua" of every path (the level's with its own file name first). */
	void writeText(std::string const& text);
};

using LevelFile_TableText = TableTextTest;

std::vector<TableTextPath> TableTextTest::paths()
{
	auto shipped = [this](std::string const& table, bool intoBlocks, bool viaBlockList) {
		return [this, table, intoBlocks, viaBlockList]() {
			size_t const failed = host().levels().failedFiles().size();
			test::captureStdout();
			host().levels().loadLuaFile("t.lua", table, intoBlocks, viaBlockList);
			std::string const log = test::capturedStdout();
			return host().levels().failedFiles().size() == failed ? std::string() : log;
		};
	};
	auto script = [this](std::string const& code) {
		return [this, code]() { return failure(code); };
	};
	return {
		{"loadLuaFile into the host table", shipped("", false, false), "seen"},
		{"loadLuaFile into a host entry", shipped("entry", false, false), "entry.seen"},
		{"loadLuaFile into the blocks", shipped("entry", true, false), "blockTable.entry.seen"},
		{"loadLuaFile via the block list", shipped("entry", true, true), "nil"},
		{"loadLuaFileToObject with a key", script("o = {} loadLuaFileToObject('t.lua', o, 'k')"), "o.k.seen"},
		{"loadLuaFileToObject into the target", script("o = {} loadLuaFileToObject('t.lua', o, '')"), "o.seen"},
		{"loadLevel", script("loadLevel('t')"), "loadedObjects.seen"},
		{"loadBlocksForEditing", script("scriptPath = 'ed' loadBlocksForEditing()"), "blockEditorTable.groups.seen"},
		{"loadPersistentFile",
			[this]() {
				test::captureStdout();
				host().setTable("save", host().saveTables().loadPersistentFile("t.lua"));
				std::string const log = test::capturedStdout();
				// A save that cannot be read is moved aside.
				return std::filesystem::exists(appData / "t.lua") ? std::string() : log;
			},
			"save.seen"},
	};
}

void TableTextTest::writeText(std::string const& text)
{
	char const* const editorFiles[] = {"blocks_levelgoals", "blocks_scoreobjects", "flyers", "blocks_hazard", "blocks_wood",
		"blocks_stone", "blocks_glass", "blocks_gameElements", "blocks_static", "blocks_planets", "blocks_asteroids",
		"blocks_decorations", "blocks_sensors", "groups"};
	// A level must name its own file; the others take the text as it is.
	test::writeShippedFile(bundle, "t.lua", "filename = 't.lua'\n" + text);
	for (char const* file : editorFiles)
		bundle.write(std::string("ed/") + file + ".lua", text);
	cipher::Bytes save;
	ASSERT_TRUE(cipher::encrypt(cipher::getVariableKey(), text.data(), text.size(), save));
	appData.write("t.lua", std::string(save.begin(), save.end()));
}

} // namespace

// Table text is data: on every path that reads it, the text sees nothing but
// a fresh table of its own (no globals, no host, no libraries), and what the
// path copies into the host or an object afterwards lands as before.
TEST_F(LevelFile_TableText, SeesOnlyItsOwnTable)
{
	std::string const marker = appData / "escaped.txt";
	std::vector<std::string> const hostile = {
		"_G.escaped = true",
		"this.escaped = true",
		"gamelua._G.escaped = true",
		"getfenv(0).escaped = true",
		"getfenv(1).escaped = true",
		"setmetatable({}, {})",
		"x = string.rep('a', 2)",
		"x = ('a'):rep(2)",
		"io.open('" + marker + "', 'w')",
		"_G.io.open('" + marker + "', 'w')",
		"gamelua._G.io.open('" + marker + "', 'w')",
		"this.io.open('" + marker + "', 'w')",
		"os.remove('" + marker + "')",
		"loadstring('escaped = true')()",
		"x = {} x.y = x.z.w",
	};
	// Looks at what a text sees, without failing.
	std::string const looker = "seen = _G == nil and this == nil and gamelua == nil and getfenv == nil"
		" and setmetatable == nil and string == nil and io == nil and os == nil and loadstring == nil"
		" and rawget == nil\n";

	run(s_attributes);
	ASSERT_EQ(static_cast<size_t>(PATH_COUNT), paths().size());
	for (TableTextPath const& path : paths())
	{
		for (std::string const& text : hostile)
		{
			writeText(text + "\n");
			path.load();
			EXPECT_EQ("nil", eval("escaped")) << path.name << ": " << text;
			EXPECT_EQ("nil", eval("_G.escaped")) << path.name << ": " << text;
			EXPECT_FALSE(std::filesystem::exists(marker)) << path.name << ": " << text;
			EXPECT_EQ("function", eval("_G.type(_G.io.open)")) << path.name << ": " << text;
			// Each row on its own.
			std::filesystem::remove(marker);
			run("escaped = nil _G.escaped = nil");
		}
		writeText(looker);
		EXPECT_EQ("", path.load()) << path.name;
		if (std::string(path.seen) != "nil")
		{
			EXPECT_EQ("true", eval(path.seen)) << path.name;
		}
		// The host keeps its own globals.
		EXPECT_EQ("true", eval("_G ~= nil and this ~= nil and _G.type(_G.string.rep) == 'function'")) << path.name;
	}
}

namespace
{

class LevelFile_TableTextBound : public TableTextTest, public testing::WithParamInterface<int>
{
};

/** A table constructor of the items, each in quotes. */
std::string constructor(std::vector<std::string> const& items, char const* quote)
{
	std::string text = "{\n";
	for (std::string const& item : items)
		text += quote + item + quote + ",\n";
	return text + "}";
}

/** A function of the text that holds the strings as its own constants, closed before what follows. */
std::string closedFunction(std::vector<std::string> const& strings)
{
	return "local f = function() return " + constructor(strings, "\"") + " end\n";
}

/**
 * Functions nested in one another, the outermost first, each holding its
 * list but the last item; each last item follows the end of its function's
 * inner one, so that every table of constants that doubles on its last key
 * doubles within the last few lines.
 */
std::string nestedFunctions(std::vector<std::vector<std::string>> const& lists)
{
	std::string text;
	for (std::vector<std::string> const& list : lists)
		text += "local f = function() local t = " + constructor({list.begin(), list.end() - 1}, "") + "\n";
	for (size_t level = lists.size(); level-- > 0;)
		text += "local x = " + lists[level].back() + " end\n";
	return text;
}

} // namespace

// Compiling a text costs time no instruction count sees, and one step of it
// may be long: the compiler's table of a function's constants is rebuilt
// whenever it doubles, and keys that share one slot cost time growing with
// the square of their number. Strings that all share one chain of the
// interpreter's string table: these 80,000 (a text of 2.9 MB) take about
// 19 s to compile unbounded. Numbers that share one slot only once the
// table doubles: the whole rebuild lands in one piece of the text, 21 s for
// 131,073 of them unbounded (2.4 MB), and four such functions nested double
// in the same piece. On every path the read stops within one and a half
// times the table text's bound of 5 seconds, counted from its first byte
// (held here by the CPU time the load took), and the load is refused with a
// line naming the file and the bound; the most constants the bound lets
// through, every table doubling at its end, still stop in time when strings
// take the time up to the bound around them.
TEST_P(LevelFile_TableTextBound, CollidingConstantsStopWithinTheTimeBound)
{
	run(s_attributes);
	TableTextPath const path = paths()[static_cast<size_t>(GetParam())];
	std::string const time = ".lua: it runs longer than 5 seconds";
	std::string const constants = "the functions open there hold more than 65536 different names, strings and numbers";
	std::vector<std::string> const strings = test::collidingStrings(90000);
	std::vector<std::string> const slot16 = test::collidingNumbers(16, 32769);
	// Tables of 32,769, 16,385, 8,193 and 4,097 keys, six of them the
	// names of the text: each doubles on its last, all in the last piece
	// (1.5 s of CPU time for the four in one step on a loaded machine).
	std::vector<std::vector<std::string>> lists;
	for (int bits = 16; bits >= 13; --bits)
		lists.push_back(test::collidingNumbers(bits, (size_t(1) << (bits - 1)) - 5));
	std::string const withinLimit = closedFunction({strings.begin(), strings.begin() + 30000}) + nestedFunctions(lists) +
		closedFunction({strings.begin() + 30000, strings.end()});
	// The time bound is counted on the steady clock: on a busy machine it
	// may come before the constants' (the CPU time is held all the same).
	struct Row
	{
		char const* name;
		std::string text;
		std::vector<std::string> messages;
	} const rows[] = {
		{"strings in one chain", test::collidingTableText(80000), {time}},
		{"numbers in one slot once doubled", "list = " + constructor(test::collidingNumbers(18, 131073), "") + "\n", {constants, time}},
		{"four nested functions doubling together", nestedFunctions({slot16, slot16, slot16, slot16}), {constants, time}},
		{"the limit's worst between strings", withinLimit, {time}},
	};
	for (Row const& row : rows)
	{
		writeText(row.text);
		std::clock_t const cpuStart = std::clock();
		std::string const message = path.load();
		long long const cpu = static_cast<long long>(std::clock() - cpuStart) * 1000 / CLOCKS_PER_SEC;
		EXPECT_TRUE(std::any_of(row.messages.begin(), row.messages.end(), [&](std::string const& m) { return message.find(m) != std::string::npos; }))
			<< path.name << ", " << row.name << ": " << message;
		EXPECT_LT(cpu, 7500) << path.name << ", " << row.name << ": " << cpu << " ms of CPU time";
		std::printf("%s, %s: refused after %lld ms of CPU time\n", path.name, row.name, cpu);
		// The strings made go, so that each row starts with an empty chain.
		lua_gc(lua::LuaAccess::get(lua), LUA_GCCOLLECT, 0);
	}
}

INSTANTIATE_TEST_SUITE_P(EveryPath, LevelFile_TableTextBound, testing::Range(0, 9));
