/*
 * Builds and runs the game's script host. The constructor makes each area over the shared core,
 * handing later areas the earlier ones by reference, then registers their Lua functions, publishes
 * the input and screen tables and reads the saves. startUp follows: it publishes folders and
 * flags, loads the shipped tables and the game logic, and starts analytics and the game-centre
 * link. After that, the small publish and query methods carry values between the application and
 * the scripts' globals, and each physics, store, notification and video callback forwards to one
 * area.
 */
#include "GameLua.h"
#include <api/DownloadApi.h>
#include <host/BackgroundDownloads.h>
#include <api/AimingApi.h>
#include <api/SceneApi.h>
#include "Compositor.h"
#include <host/RenderObjectData.h>
#include <api/GameCenterApi.h>
#include <api/ThemeApi.h>
#include <host/Themes.h>
#include <api/ScriptDrawingApi.h>
#include <api/AdApi.h>
#include <api/NotificationApi.h>
#include <api/ScriptUtilApi.h>
#include <api/StoreApi.h>
#include <api/TallyApi.h>
#include <api/VideoApi.h>
#include <host/Notifications.h>
#include <host/Tally.h>
#include <host/Video.h>
#include <host/ScriptUtilities.h>
#include <api/JointApi.h>
#include <api/LevelFileApi.h>
#include <host/GameCenter.h>
#include <host/Levels.h>
#include <host/SaveTables.h>
#include <api/ParticlesApi.h>
#include <api/CompoundBodyApi.h>
#include <api/WorldQueryApi.h>
#include <host/Compounds.h>
#include <host/Shapes.h>
#include <host/WorldQueries.h>
#include <api/SceneObjectApi.h>
#include <host/ParticleEffects.h>
#include <api/WorldForceApi.h>
#include <host/PhysicsStepper.h>
#include <host/WorldForces.h>
#include <physics/PhysicsWorld.h>
#include <framework/App.h>
#include <gr/Context.h>
#include <lang/Debug.h>
#include <lua/LuaState.h>
#include <lua/webview/WebViewLuaInterface.h>
#include <pf/DeviceID.h>
#include <pf/DeviceInfo.h>
#include <tally/Tally.h>
#include "TallyKeys.h"
#include <cstdio>

// Members are built in header order, so the core is made after the view and the tables it refers
// to, and the downloads area gets a finished core.
GameLua::GameLua(framework::App* app, game::Resources* resources, lua::LuaState* state, gr::Context* context,
	host::Shell* shell) :
	lua::LuaObject(state),
	m_app(app),
	m_shell(shell),
	m_context(context),
	m_resources(resources),
	m_keyPressed(state),
	m_keyReleased(state),
	m_keyHold(state),
	m_cursor(state),
	m_multitouchSweep(state),
	m_multitouchZoom(state),
	m_objects(state),
	m_blockTable(state),
	m_view(shell),
	m_core{*this, app, context, resources, m_view, shell, m_objects, m_blockTable},
	m_safeToQuit(false),
	m_downloads(new host::BackgroundDownloads(m_core))
{
	// Game centre, themes and script drawing come first because later areas take them: themes go
	// to scene drawing and levels, and the masked images go to setters and scene drawing.
	m_gameCenter.reset(new host::ScoresAndAchievements(m_core));
	m_themes.reset(new host::Themes(m_core));
	m_scriptDrawing.reset(new host::ScriptDrawing(m_core));
	// The platform glue's areas; their services are made below, in order.
	m_scriptUtilities = std::make_unique<host::ScriptUtilities>(m_core);
	m_tally = std::make_unique<host::Tally>(m_core);
	m_store = std::make_unique<host::Store>(m_core, *this);
	m_notifications = std::make_unique<host::Notifications>(m_core);
	m_video = std::make_unique<host::Video>(m_core, *this);
	// The host is passed as the physics world's listeners, so contacts, the filter and destroyed
	// joints come back through this object's overrides.
	m_scene.reset(new host::SceneObjects(m_core, this, this, this));
	m_setters = std::make_unique<host::ObjectSetters>(m_core, *m_scene, m_scriptDrawing->maskedImages());
	m_joints = std::make_unique<host::Joints>(m_core, *m_scene);
	// Clearing the scene also empties the joints area; the hook captures this and so relies on the
	// host outliving the scene.
	m_scene->setClearedHook([this] { m_joints->clear(); });
	// The contact rules need the scene, the joints and the shared settings; the stepper comes
	// after them and the world forces because it holds all three.
	m_contactRules = std::make_unique<host::ContactRules>(m_core, *m_scene, *m_joints, m_settings);
	m_worldForces = std::make_unique<host::WorldForces>(m_core, m_settings, *m_scene);
	m_stepper = std::make_unique<host::PhysicsStepper>(m_core, *m_scene, *m_worldForces, *m_contactRules);

	m_shapes = std::make_unique<host::Shapes>(m_core, *m_scene);
	m_compounds = std::make_unique<host::Compounds>(m_core, *m_scene);
	m_worldQueries = std::make_unique<host::WorldQueries>(*m_scene);

	// Particles and aiming must exist before scene drawing and levels, which both take them.
	m_particles.reset(new host::ParticleEffects(m_core));
	m_aiming = std::make_unique<host::Aiming>(m_core, *m_scene, m_settings, *m_worldForces);
	m_sceneDrawing = std::make_unique<host::SceneDrawing>(m_core, m_settings, *m_scene, *m_themes, m_scriptDrawing->maskedImages(),
		*m_particles, *m_aiming);
	m_saveTables = std::make_unique<host::SaveTables>(m_core);
	m_levels = std::make_unique<host::Levels>(m_core, m_settings, *m_scene, *m_themes, *m_scriptUtilities, *m_particles,
		*m_aiming);
	// Removing an object by name also drops the joints recorded for it.
	m_scene->setRemovedHook([this](std::string const& name) { m_joints->forgetObjectJoints(name); });
	// Runs only once every area exists, since each registration binds an area by reference.
	registerApi();
	// The scripts' device identifier: the hash of the hardware address.
	setString("uniqueDeviceId", lang::Ptr<pf::DeviceID>(new pf::DeviceID())->getDeviceIDHash());
	m_aiming->clearTrajectories();

	// The screen size is published before the tables, so scripts never see the tables without it.
	publishScreenSize();
	setTable("keyPressed", m_keyPressed);
	setTable("keyReleased", m_keyReleased);
	setTable("keyHold", m_keyHold);
	setTable("cursor", m_cursor);
	setTable("multitouchSweep", m_multitouchSweep);
	setTable("multitouchZoom", m_multitouchZoom);
	m_multitouchZoom.setNumber("zoomCoolingTime", -1.f);
	setTable("clippedText", m_scriptDrawing->text().clippedText());
	setTable("objects", m_objects);

	// A fresh world with gravity (0, 0) and sleeping allowed, made before any save or level adds
	// bodies.
	m_scene->resetPhysicsWorld(b2Vec2(0.f, 0.f), true);

	// The folder is this process's before any save is read from it.
	m_saveTables->lockFolder();
	m_saveTables->loadGameTables();

	setTable("blockTable", m_blockTable);
	// "blocks" starts as a new empty table.
	m_blockTable.setTable("blocks", lua::LuaTable(state));

	m_particles->open();

	// The platform services, the store last but for the web views.
	m_video->open();
	m_notifications->openSettings();
	m_notifications->open(*this);
	m_store->open();
	setBoolean("g_iapEnabled", true);
	// The web-view module is held by a counted pointer and made only after the store is open.
	m_webViews = new lua::WebViewLuaInterface(app, state);
}

GameLua::~GameLua()
{
	// The download workers stop first: they may still hand results over.
	m_downloads.reset();
	// Saves are written while every area still exists.
	m_saveTables->saveAll();
	m_scene->clearObjects();
	// m_joints is declared after m_scene and would otherwise be destroyed first; resetting the
	// scene here ends the world while the joints and contact rules its listeners forward to still
	// exist.
	m_scene.reset();
}

void GameLua::startUp(StartUp const& start)
{
	// The analytics timer is reset first, so it spans the whole start-up.
	m_tally->resetTimer();

	// start.res is dereferenced and must not be null.
	setTable("res", *start.res);
	GameFolders const& f = start.folders;
	setString("imagePath", f.images);
	setString("fontPath", f.fonts);
	setString("audioPath", f.audio);
	setString("localizationPath", f.localization);
	setString("levelPath", f.levels);
	setString("scriptPath", f.scripts);
	setString("commonScriptPath", f.commonScripts);
	setString("deviceModel", f.device);
	setBoolean("isLiteVersion", false);
	setBoolean("showCursor", false);
	setBoolean("isHDVersion", false);

	// Purchases are read before the game logic is compiled, so they are in place when it runs.
	m_saveTables->loadPurchases();
	// The game logic's handler reports these failures, once it is there.
	m_levels->holdFailures(true);
	m_levels->loadLuaFile(f.scripts + "/starLimits.lua", "starTable");
	m_levels->loadLuaFile(f.scripts + "/gamecenter/ipad/leaderboards.lua", "leaderboards");
	m_levels->loadLuaFile(f.scripts + "/gamecenter/ipad/achievements.lua", "");
	setBoolean("isPremium", true);
	// Nothing runs without the game logic: its failure ends the start, in one line.
	m_levels->compileOrFail(f.commonScripts + "/gamelogic.lua");

	// Iterating a local copy keeps the loop unaffected if a handler changes the area's failure
	// list; afterwards the list is cleared and failures are reported as they happen again.
	std::vector<std::string> failed = m_levels->failedFiles();
	for (std::string const& file : failed)
		m_levels->onLoadLuaFileFail(file);
	m_scriptUtilities->ads().setUseTestAds(false);
	m_levels->clearFailedFiles();
	m_levels->holdFailures(false);

	// Every key code from 0 to KEY_COUNT-1 gets its name's entries set to not pressed, not
	// released and not held.
	for (int k = 0; k < framework::App::KEY_COUNT; ++k)
		publishKey(framework::App::toString(static_cast<framework::App::KeyType>(k)), false, false, false);

	// The wrapper is prepared before its session starts, so events logged from here on go through
	// it.
	m_tally->prepareTally(start.tally);
	start.tally->startSession(TallyKeys::IPAD);
	// Only a string value counts; the game logic has already run and may have set it.
	if (isString("customerString"))
	{
		std::string const customer = getString("customerString");
		lang::Debug::debug("Customer string: %s\n", customer.c_str());
		start.tally->logEvent("Customer String", "ID", customer);
	}

	setString("g_iOSVersion", lang::Ptr<pf::DeviceInfo>(new pf::DeviceInfo())->getOSVersion());

	// Runs after everything above is published, since the scripts' start-up assets may read it; a
	// failing call throws out of startUp.
	m_levels->createAssets();

	// An empty linkGameCenter gives no link; the scores area is handed over as the link's
	// listener.
	host::GameCenter* link = start.linkGameCenter ? start.linkGameCenter(m_gameCenter.get()) : nullptr;
	// "gameCenterSupported" follows availability alone; firstInit runs only when the service is
	// available and a link was made.
	if (host::GameCenter::isGameCenterAvailable())
	{
		setBoolean("gameCenterSupported", true);
		if (link)
			link->firstInit();
	}
	else
	{
		lang::Debug::printf("GameCenter support not available.\n");
		setBoolean("gameCenterSupported", false);
	}
}

void GameLua::forgetTally()
{
	// Passing null keeps later logging away from a wrapper that is about to be destroyed.
	m_tally->prepareTally(nullptr);
}

void GameLua::publishScreenSize()
{
	// Width and height are published as floats, e.g. 768 and 1024 become 768.0 and 1024.0.
	setNumber("screenWidth", static_cast<float>(m_context->width()));
	setNumber("screenHeight", static_cast<float>(m_context->height()));
}

void GameLua::resolutionChanged()
{
	// The new size is published before the call, so the script reads the changed values.
	publishScreenSize();
	call("resolutionChanged");
}

void GameLua::publishKey(char const* name, bool pressed, bool released, bool held)
{
	m_keyPressed.setBoolean(name, pressed);
	m_keyReleased.setBoolean(name, released);
	m_keyHold.setBoolean(name, held);
}

void GameLua::publishPointer(int x, int y)
{
	m_cursor.setNumber("x", static_cast<float>(x));
	m_cursor.setNumber("y", static_cast<float>(y));
}

void GameLua::publishWheel(float delta)
{
	// wheelTriggered stays true until wheelSettled clears it.
	m_cursor.setNumber("wheel", delta);
	m_cursor.setBoolean("wheelTriggered", true);
}

void GameLua::wheelSettled()
{
	m_cursor.setBoolean("wheelTriggered", false);
}

void GameLua::setMouseAvailable(bool available)
{
	setBoolean("g_mouseAvailable", available);
}

void GameLua::storeVolume(float volume)
{
	// Does nothing when "settings" is missing; no table is created.
	if (isTable("settings"))
		getTable("settings").setNumber("volume", volume);
}

float GameLua::storedVolume() const
{
	// E.g. settings = {volume = 0.5} gives 0.5; a missing table or a string volume gives 1.
	if (isTable("settings"))
	{
		lua::LuaTable settings = getTable("settings");
		if (settings.isNumber("volume"))
			return settings.getNumber("volume");
	}
	return 1.f;
}

bool GameLua::audioEnabled() const
{
	// Only an explicit false turns sound off: a missing "settings", a missing "root" or a
	// non-boolean "audioEnabled" all give true.
	if (!isTable("settings"))
		return true;
	lua::LuaTable settings = getTable("settings");
	if (!settings.isTable("root"))
		return true;
	lua::LuaTable root = settings.getTable("root");
	return !root.isBoolean("audioEnabled") || root.getBoolean("audioEnabled");
}

bool GameLua::usingGestureControls() const
{
	// Only the boolean true counts; a number such as 1 gives false.
	return isBoolean("g_usingGestureControls") && getBoolean("g_usingGestureControls");
}

uint32_t GameLua::backgroundColor() const
{
	return m_themes->getBGColor();
}

void GameLua::registerApi()
{
	host::registerScriptUtilApi(*this, *m_scriptUtilities, *m_tally);
	host::registerLevelFileApi(*this, *m_levels, *m_saveTables);
	host::registerWorldForceApi(*this, *m_worldForces);
	host::registerSceneObjectApi(*this, *m_scene, *m_shapes, *m_setters);
	host::registerWorldQueryApi(*this, *m_worldQueries);
	host::registerStoreApi(*this, *m_store);
	host::registerNotificationApi(*this, *m_notifications);
	host::registerVideoApi(*this, *m_video);
	host::registerTallyApi(*this, *m_tally);
	host::registerAdApi(*this, *m_scriptUtilities);
	host::registerCompoundBodyApi(*this, *m_compounds);
	host::registerJointApi(*this, *m_joints);
	host::registerSceneApi(*this, *m_sceneDrawing, m_view, *m_themes);
	host::registerThemeApi(*this, *m_themes);
	host::registerDownloadApi(*this, *m_downloads);
	host::registerParticlesApi(*this, *m_particles);
	host::registerAimingApi(*this, *m_aiming);
	host::registerScriptDrawingApi(*this, *m_scriptDrawing);
	host::registerGameCenterApi(*this, *m_gameCenter);
}

// Destroyed fixtures need no bookkeeping here.
void GameLua::SayGoodbye(b2Fixture*)
{
}

void GameLua::SayGoodbye(b2Joint* joint)
{
	// Box2D calls this for joints destroyed along with a body, so the joints area can forget them.
	m_joints->jointDestroyed(joint);
}

bool GameLua::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB)
{
	// The collision decision comes wholly from the contact rules.
	return m_contactRules->shouldCollide(fixtureA, fixtureB);
}

void GameLua::BeginContact(b2Contact* contact)
{
	m_contactRules->beginContact(contact);
}

void GameLua::EndContact(b2Contact* contact)
{
	m_contactRules->endContact(contact);
}

void GameLua::paymentFinished(std::string const& id, PaymentStatus status, pf::Commerce::CommerceError error)
{
	// Each platform callback forwards unchanged to the one area that handles it.
	m_store->paymentFinished(id, status, error);
}

void GameLua::initFinished(PaymentProviderStatus status)
{
	m_store->initFinished(status);
}

void GameLua::getPurchaseHistoryFinished(std::string const& id)
{
	m_store->getPurchaseHistoryFinished(id);
}

void GameLua::notificationReceived(std::string const& eventName)
{
	m_notifications->notificationReceived(eventName);
}

void GameLua::videoPlayEnded()
{
	m_video->videoPlayEnded();
}

framework::OSInterface* GameLua::os() const
{
	// Taken from the application, which the host does not own.
	return m_app->os();
}
