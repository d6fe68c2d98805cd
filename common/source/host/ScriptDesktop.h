#pragma once

#include <host/Core.h>
#include <string>

namespace lua
{
class LuaState;
}

namespace host
{

/**
 * The desktop and operating-system functions the scripts call: quitting,
 * the mouse, full screen and resolution, the display's sleep, the shell's
 * zoom and gesture flags, and the store, update and device functions other
 * platforms have (none here).
 *
 * Reaches the application, its platform interface and the shell through
 * the core. Main thread only.
 */
class ScriptDesktop
{
public:
	explicit ScriptDesktop(Core const& core);

	/** Does nothing on this platform. */
	void openBarnesAndNobleShop(std::string const& url);

	/**
	 * requestExit([status]): asks the application to quit after this frame
	 * (or, called at start-up, before the first) with the exit status given,
	 * 0 without one.
	 * @exception lua::LuaException A status that is not a whole number from 0 to 255.
	 */
	int requestExit(lua::LuaState* state);

	/** Do nothing on this platform. */
	void checkForUpdates();
	void callVersionUpdater();

	/** Captures or frees the mouse through the platform interface. */
	void captureMouse(bool capture);

	/** The platform interface's mouse capture state. */
	bool isMouseCaptured();

	/** Full screen on or off through the platform interface. */
	void setFullScreenMode(bool fullscreen);

	/** Both truncated toward zero and saturated; a size below 1 changes nothing. */
	void setResolution(float width, float height);

	/** The platform interface's full-screen state. */
	bool isInFullScreenMode();

	/** "" on this platform. */
	std::string getClipboardText();

	/** Sets the game application's multitouch mouse-wheel simulation flag (nothing without a shell). */
	void setIsMultitouchMouseWheelSimulationEnabled(bool enabled);

	/** False on this platform. */
	bool doesMouseClickSetsTouchCount();

	/** Sets the game application's smooth-zooming flag (nothing without a shell). */
	void enableSmoothZooming(bool enabled);

	/** "" (the device identifier reaches the scripts as "uniqueDeviceId"). */
	std::string getDeviceID();

	/** Does nothing on this platform. */
	void goToTaskSwitcher();

	/** Lets the display sleep exactly when the game is not on. */
	void setGameOn(bool on);

private:
	Core m_core;
};

} // namespace host
