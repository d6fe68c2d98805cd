/*
 * GameApp connects the framework App to the scripted host GameLua. The constructor creates the Lua
 * state and resources and runs startUp, which checks the data folder, sets paths, preloads
 * shaders, and creates the host and tally before handing them to the host's own startUp. Input
 * callbacks only record key flags, zoom targets or wheel flags. Each update consumes them: it
 * eases or pinches the zoom, publishes and clears the key flags and applies the volume keys. It
 * then runs the host's update and draw inside a render scene, presents the frame, and reports a
 * settled wheel.
 */
#include "GameApp.h"
#include "GameLua.h"
#include "GameRatePrompt.h"
#include <host/GameCenter.h>
#include <framework/OSInterface.h>
#include <game/LuaResources.h>
#include <io/detail/detail.h>
#include <io/PathName.h>
#include <gr/Context.h>
#include <gr/gl/GLBackends.h>
#include <lang/Debug.h>
#include <lang/Exception.h>
#include <lang/Ptr.h>
#include <lang/Thread.h>
#include <lang/Throwable.h>
#include <lua/LuaState.h>
#include <lua/LuaStop.h>
#include <pf/Locale.h>
#include <tally/Tally.h>
#include <lua.hpp>
#include <sys/stat.h>
#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <iterator>

namespace
{

float clampScale(float scale)
{
	// Keeps a zoom scale within [0.01, 100]; fmax turns a NaN into 0.01.
	return std::fmin(std::fmax(scale, 0.01f), 100.f);
}

/** The shaders the GL ES 2 context is asked to load at start-up. */
char const* const s_startUpShaders[] = {
	"/2d-sprite-alpha-masked", "/2d-sprite", "/2d-sprite-alpha", "/2d-vertexcolor-alpha", "/2d-vertexcolor",
};

/** The keys published to the scripts every frame, in order. */
framework::App::KeyType const s_frameKeys[] = {
	framework::App::LBUTTON, framework::App::KEY_BACK, framework::App::KEY_MENU,
	framework::App::VOLUME_UP, framework::App::VOLUME_DOWN,
};

// Guards the indexing of m_keyPressed and m_keyReleased.
bool validKey(framework::App::KeyType key)
{
	return key >= 0 && key < framework::App::KEY_COUNT;
}

} // namespace

// Shared by every GameApp; startUp reads it and then clears it, so it must be filled before
// construction.
GameApp::Folders& GameApp::folders()
{
	static Folders s_folders;
	return s_folders;
}

// An m_easeTime of -1 means no zoom easing is running.
GameApp::GameApp(gr::Context* context, framework::OSInterface* os) :
	framework::App(os),
	m_context(context),
	m_worldScale(1.f),
	m_wheelScale(1.f),
	m_maxWorldScale(100.f),
	m_easeStart(0.f),
	m_easeTarget(0.f),
	m_easeTime(-1.f),
	m_easeDuration(-1.f),
	m_smoothZooming(true),
	m_worldScale2(1.f),
	m_previousWheelScale(1.f),
	m_audioWanted(false),
	m_multitouchWheel(false),
	m_started(false),
	m_wheel(false),
	m_wheelLatch(false),
	m_pinching(false),
	m_pinchDistance(0.f),
	m_pinchWorldScale(1.f),
	m_crashPause(3000)
{
	std::memset(m_keyPressed, 0, sizeof(m_keyPressed));
	std::memset(m_keyReleased, 0, sizeof(m_keyReleased));
	m_lua = new lua::LuaState();
	m_resources = new game::LuaResources(m_lua, context);
	// startUp runs inside the constructor, so a start-up exception leaves no GameApp.
	startUp();
}

namespace
{

/**
 * Refuses a data folder that does not exist or is not a folder, or that is
 * itself the game's folder of data files (named data, holding none of that
 * name: --data given the folder one level too deep), before any start-up
 * file fails on its own for that reason.
 * @exception lang::Exception "The data folder {0} cannot be used: {1}".
 */
void checkDataFolder(std::string const& folder, std::string const& data)
{
	std::string named = folder;
	// Trailing slashes are dropped so filename() gives the last component, e.g. "game/data/"
	// becomes "game/data" with filename "data"; size > 1 keeps a lone "/".
	while (named.size() > 1 && named.back() == '/')
		named.pop_back();
	struct stat info;
	std::string why;
	if (stat(folder.c_str(), &info) != 0)
		why = std::strerror(errno);
	else if (!S_ISDIR(info.st_mode))
		why = "it is not a folder";
	else if (io::PathName(named).filename() == data && stat(io::PathName(named, data).path().c_str(), &info) != 0)
		why = lang::Format("it holds no {0} folder; give --data the folder that holds it", data).format();
	if (!why.empty())
		lang::throwError(lang::Exception(lang::Format("The data folder {0} cannot be used: {1}", folder, why)));
}

} // namespace

void GameApp::startUp()
{
	Folders& f = folders();
	// The bundle folder is checked before any path is built from it.
	checkDataFolder(io::detail::bundlePath(), f.data);
	setDataPath(f.data);
	m_context->setShaderPath(path(f.shaders + "/"));
	m_resources->setPath(path(""));
	m_started = true;

	// Effects are loaded ahead for a back end that draws with them.
	gr::gl::GL_BackendDescription const* backend = gr::gl::GL_backendOfPlatform(m_context->platform());
	// Shaders are preloaded only when the platform has a back end description that loads effects.
	if (backend && backend->loadsEffects)
	{
		for (char const* name : s_startUpShaders)
			os()->loadShaders(path(f.shaders + name), false);
	}

	m_host = new GameLua(this, m_resources->getResources(), m_lua, m_context, this);
	m_tally = new tally::Tally();
	GameLua::StartUp start;
	start.res = m_resources;
	start.folders = f;
	start.tally = m_tally;
	// The host calls this to create the GameCenter; m_gameCenter owns it, and a second call
	// replaces the first one.
	start.linkGameCenter = [this](host::GameCenterListener* scores) {
		m_gameCenter.reset(new host::GameCenter(this, scores, m_context));
		return m_gameCenter.get();
	};
	m_host->startUp(start);

	// Key flags are zeroed again so presses made during start-up are not published in the first
	// frame.
	f.clear();
	std::memset(m_keyPressed, 0, sizeof(m_keyPressed));
	std::memset(m_keyReleased, 0, sizeof(m_keyReleased));

	// The preferred languages are read, but the texts stay English.
	lang::Ptr<pf::Locale> locale = new pf::Locale();
	locale->getPreferedLanguages();
	game::Resources* resources = m_resources->getResources();
	// The locale is fixed to en_EN whatever languages were read.
	resources->loadLocale("TEXTS_BASIC", "en_EN");
	resources->useLocale("en_EN");

	resources->setMasterVolume(m_host->storedVolume());

	GameRatePrompt::appStarted();

	m_easeTime = -1.f;
	m_easeDuration = -1.f;
	m_smoothZooming = true;
}

GameApp::~GameApp()
{
	if (m_tally)
	{
		// The session is ended and the host drops its pointer before the tally pointer is cleared.
		m_tally->endSession();
		// The host keeps a plain pointer: it must not outlive the wrapper.
		if (m_host)
			m_host->forgetTally();
		m_tally = nullptr;
	}
	m_gameCenter.reset();
	folders().data.clear();
	m_resources = nullptr;
	m_host = nullptr;
	m_lua = nullptr;
	GameRatePrompt::appTerminated();
}

void GameApp::easeZoom(float dt)
{
	// Comparisons are written so that a NaN time counts as not easing.
	if (!m_smoothZooming || !(m_easeTime > -1.f))
		return;
	m_easeTime += dt;
	// The easing ends at its target once elapsed time passes the duration.
	if (!(m_easeDuration > 0.f) || m_easeDuration < m_easeTime)
	{
		// An easing without a positive duration ends at its target at once.
		m_easeTime = -1.f;
		m_wheelScale = m_easeTarget;
	}
	else
	{
		// Cubic ease-out: u runs from -1 to 0 and the factor from 0 to 1; start 1, target 2, half
		// way gives u = -0.5, factor 0.875, scale 1.875.
		float u = m_easeTime / m_easeDuration - 1.f;
		m_wheelScale = m_easeStart + (u * u * u + 1.f) * (m_easeTarget - m_easeStart);
	}
	m_wheelScale = clampScale(m_wheelScale);
}

void GameApp::pinchZoom()
{
	std::vector<framework::TouchEvent> const& list = touches();
	// The first frame with exactly two touches records the baseline distance and scale. Later
	// frames scale by the distance ratio, e.g. baseline 100 and now 150 multiply by 1.5. A
	// baseline of zero or infinity is skipped.
	if (list.size() == 2)
	{
		float dx = static_cast<float>(list[0].x - list[1].x);
		float dy = static_cast<float>(list[0].y - list[1].y);
		float distance = std::sqrt(dx * dx + dy * dy);
		if (!m_pinching)
		{
			m_pinchDistance = distance;
			m_pinchWorldScale = m_worldScale;
			m_pinching = true;
			m_wheelScale = m_worldScale;
		}
		if (m_pinchDistance > FLT_MIN && m_pinchDistance < FLT_MAX)
		{
			m_previousWheelScale = m_wheelScale;
			m_wheelScale = m_pinchWorldScale * (distance / m_pinchDistance);
		}
	}
	else if (m_pinching)
	{
		// The pinch ends as soon as the touch count is not two.
		m_pinching = false;
		m_previousWheelScale = m_wheelScale;
	}
}

void GameApp::publishKeys()
{
	auto publish = [this](KeyType key) {
		// Each key carries its pressed and released flags since the last frame plus its held
		// state; the flags are then cleared.
		m_host->publishKey(toString(key), m_keyPressed[key], m_keyReleased[key], isKeyDown(key));
		m_keyPressed[key] = false;
		m_keyReleased[key] = false;
	};
	for (KeyType key : s_frameKeys)
		publish(key);
	// The rest of the keyboard follows, so that a game can take any key
	// (a restart, a pause) and a key let go is never left held.
	for (int k = 0; k < KEY_COUNT; ++k)
	{
		KeyType const key = static_cast<KeyType>(k);
		// Keys already sent from s_frameKeys are skipped, so each key is published once per frame.
		if (std::find(std::begin(s_frameKeys), std::end(s_frameKeys), key) == std::end(s_frameKeys))
			publish(key);
	}
}

float GameApp::masterVolume() const
{
	return m_resources->getMasterVolume();
}

void GameApp::changeVolume(float step)
{
	// The volume stays within [0, 1] and is stored through the host.
	float volume = std::fmin(std::fmax(masterVolume() + step, 0.f), 1.f);
	m_resources->getResources()->setMasterVolume(volume);
	m_host->storeVolume(volume);
}

void GameApp::volumeKeys()
{
	if (m_host->keyPressed("VOLUME_UP"))
		changeVolume(0.1f);
	if (m_host->keyPressed("VOLUME_DOWN"))
		changeVolume(-0.1f);
}

void GameApp::update(float dt, gr::Context* context, int)
{
	easeZoom(dt);
	pinchZoom();
	publishKeys();
	volumeKeys();

	{
		gr::Context::RenderScene scene(context);
		if (m_wheel)
			m_wheelLatch = true;

		try
		{
			m_host->update(dt);
		}
		catch (lang::Throwable const& e)
		{
			// Scripts stopped because the program is asked to end did not crash.
			if (lua::LuaStop::requested())
				throw;
			m_tally->logEvent("Game crashed", "exception", e.getMessage().format());
			// Give a crash report time to leave before the program stops.
			if (m_crashPause > 0)
				lang::Thread::sleep(static_cast<unsigned>(m_crashPause));
			throw;
		}

		uint32_t bg = m_host->backgroundColor();
		// Only the low 24 bits of the host colour are used, with alpha forced to 0xFF.
		context->clear(0xFF000000u | (bg & 0xFFFFFFu), true, true, true);
		m_host->draw();
	}
	context->present();
	context->statistics.reset();

	if (m_wheel && m_wheelLatch)
	{
		m_host->wheelSettled();
		m_wheel = false;
		m_wheelLatch = false;
	}
}

void GameApp::keyDown(KeyType key)
{
	if (validKey(key))
		m_keyPressed[key] = true;
}

void GameApp::keyUp(KeyType key)
{
	if (validKey(key))
		m_keyReleased[key] = true;
}

void GameApp::orientationChanged() {}

void GameApp::resolutionChanged()
{
	m_host->resolutionChanged();
}

void GameApp::mouseMove(int x, int y)
{
	m_host->publishPointer(x, y);
}

void GameApp::mouseWheel(int delta)
{
	m_wheel = true;
	m_wheelLatch = false;
	// With gesture controls the wheel still sets the settle flags, but it neither zooms nor is
	// published.
	if (m_host->usingGestureControls())
		return;

	// The step is 0.2 at scale 1 or above and 0.1 below; Shift multiplies it by 0.05.
	float step = m_wheelScale >= 1.f ? 0.2f : 0.1f;
	if (isKeyDown(SHIFT))
		step *= 0.05f;
	float d = static_cast<float>(delta);

	if (m_smoothZooming)
	{
		m_previousWheelScale = m_wheelScale;
		// While easing between 0.6 and the maximum, the target moves by half a step and the new
		// duration is 1 minus the elapsed time, e.g. 0.3 elapsed gives 0.7. A non-positive result
		// makes easeZoom jump to the target.
		if (m_easeTime > -1.f && 0.6f < m_wheelScale && m_wheelScale < m_maxWorldScale)
		{
			m_easeTarget = clampScale(m_easeTarget + step * 0.5f * d);
			m_easeStart = m_wheelScale;
			m_easeDuration = 1.f - m_easeTime;
			m_easeTime = 0.f;
		}
		else
		{
			// A fresh 0.5 s easing starts, e.g. scale 1 and delta 1 target 1.2.
			m_easeTarget = clampScale(m_wheelScale + step * d);
			m_easeStart = m_wheelScale;
			m_easeTime = 0.f;
			m_easeDuration = 0.5f;
		}
	}
	else if (!isKeyDown(CONTROL))
	{
		m_previousWheelScale = m_wheelScale;
		m_wheelScale += step * d;
	}

	m_host->publishWheel(d);
}

void GameApp::activate(bool active)
{
	framework::App::activate(active);
	m_host->activate(active);
}

bool GameApp::activateAudio(bool active)
{
	m_audioWanted = active;
	game::Resources* resources = m_resources->getResources();
	// Deactivating stops input and output and reports true. Activating returns the output start's
	// result only when the host enables audio and an output exists.
	if (!active)
	{
		resources->stopAudioInput();
		resources->stopAudioOutput();
		return true;
	}
	bool result = true;
	if (m_host->audioEnabled() && resources->getAudioOutput())
		result = resources->startAudioOutput();
	if (resources->getAudioInput())
		resources->startAudioInput();
	return result;
}

bool GameApp::safeToQuit() const
{
	return m_host->safeToQuit();
}

void GameApp::setMouseAvailable(bool available)
{
	m_host->setMouseAvailable(available);
}
