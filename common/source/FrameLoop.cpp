// The host's part of a frame: what it publishes to the scripts and the
// script calls it makes.
#include <host/BackgroundDownloads.h>
#include <host/Shell.h>
#include <GameLua.h>
#include <host/AimStream.h>
#include <Compositor.h>
#include <host/ParticleEffects.h>
#include <host/Levels.h>
#include <host/PhysicsStepper.h>
#include <host/Themes.h>
#include <audio/AudioOutput.h>
#include <framework/App.h>
#include <gr/Context.h>
#include <cstdio>

// Audio is restarted only when the shell wants it, an output exists, it is not already running and
// the host has audio enabled; update calls this every frame.
void GameLua::restartAudio()
{
	host::Shell* game = shell();
	audio::AudioOutput* output = m_resources->getAudioOutput();
	if (game && game->audioWanted() && output && !output->isStarted() && audioEnabled())
		m_resources->startAudioOutput();
}

void GameLua::update(float dt)
{
	restartAudio();
	m_downloads->checkURLCallbacks();
	// The flag is false unless the script global is a boolean.
	m_safeToQuit = isBoolean("g_safeToQuit") && getBoolean("g_safeToQuit");
	m_store->pollStore();
	publishScreenSize();

	if (host::Shell* game = shell())
	{
		if (game->wheelScale() != game->previousWheelScale())
		{
			// The wheel change is applied once as half its size, e.g. wheel 1.4 against previous
			// 1.0 adds 0.2 to zoomLevel; previous is then synced.
			setNumber("zoomLevel", getNumber("zoomLevel") + (game->wheelScale() - game->previousWheelScale()) * 0.5f);
			game->setPreviousWheelScale(game->wheelScale());
		}
	}

	lua::LuaTable touches(m_luastate);
	int count = 0;
	for (framework::TouchEvent const& touch : m_app->touches())
	{
		// Only the first two touches are published, keyed by their id as a decimal string;
		// touchcount counts the published ones.
		if (count == 2)
			break;
		char key[16];
		snprintf(key, sizeof(key), "%d", touch.id);
		lua::LuaTable position(m_luastate);
		position.setNumber("x", static_cast<float>(touch.x));
		position.setNumber("y", static_cast<float>(touch.y));
		touches.setTable(key, position);
		++count;
	}
	setTable("touches", touches);
	setNumber("touchcount", static_cast<float>(count));

	float scaledDt = dt * m_settings.deltaTimeMultiplier;

	long long physicsMicros = 0;
	if (m_settings.physicsDisabled == 0)
	{
		m_themes->moveLayerSprites(scaledDt);
		m_stepper->stepPhysics(scaledDt, physicsMicros);
	}
	// Published even with physics disabled, then as 0.
	setNumber("g_physicsUpdateMillis", static_cast<float>(physicsMicros) * 0.001f);
	if (m_settings.physicsDisabled == 0)
		m_stepper->objectPass(scaledDt);
	else
		m_stepper->clearRollingLevels();
	if (m_settings.physicsDisabled == 0)
		m_joints->publishJointAnchors();
	m_stepper->playRollingSounds();

	m_downloads->checkBackgroundResults();
	// The script gets both the scaled and the raw frame time.
	call("update", scaledDt, dt);
	if (m_settings.physicsDisabled == 0)
		m_particles->updateInWorld(scaledDt);
	// Broken joints are destroyed after the script update whether or not physics runs.
	m_joints->destroyBrokenJoints();
	if (m_settings.physicsDisabled == 0)
	{
		if (m_compositor)
			m_compositor->update(scaledDt);
		m_aiming->aimStream().update(scaledDt);
	}
}

void GameLua::draw()
{
	call("draw");
}

void GameLua::activate(bool active)
{
	// Nothing reaches the scripts until the levels are compiled; pausing passes whether the run is
	// ending.
	if (!m_levels->isCompiled())
		return;
	if (active)
		call("gameResumed");
	else
		call("gamePaused", m_app->runEnding());
}
