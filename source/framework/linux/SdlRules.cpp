/*
 * Holds the shell's table of SDL hint choices and puts it into effect. Each row of a file-local
 * array names one or more SDL_HINT_ macros and has a kind. SET rows carry the value that
 * applySdlRules() writes into SDL. CODE rows only describe, in words, a value the host code sets
 * later where it becomes known. LEFT rows give the reason SDL's default, or the player's variable,
 * is left in place. sdlRules() hands out the same array read-only, so anything that lists or
 * checks the rules sees exactly the rows that are applied. applySdlRules() has to run on the main
 * thread before any SDL subsystem starts, as SDL reads some hints only then.
 */
#include "SdlRules.h"
#include <SDL2/SDL.h>
#include <iterator>

namespace framework
{

namespace
{

// Rows by the hint's macro: its name (what the test finds in SDL's header)
// and its value (the name SDL reads, also the player's variable's).
#define SDL_RULE_SET(hint, value, playerMayOverride, why) {SdlRule::SET, #hint, hint, value, playerMayOverride, why}
// The # operator turns the argument into a string as it is spelled, without expanding it, so names
// gets the macro's own name (such as "SDL_HINT_APP_NAME") while hint gets the string the macro
// expands to, the name SDL actually reads. SDL_RULE_SET just above works the same way. In a CODE
// row the value field is prose about what the host sets and where; it is never handed to SDL,
// because applySdlRules() skips every row whose kind is not SET.
#define SDL_RULE_CODE(hint, what, playerMayOverride, why) {SdlRule::CODE, #hint, hint, what, playerMayOverride, why}
// LEFT rows take their names as a single space-separated literal that may list many hints at once,
// and they carry null for hint and value. Nothing can therefore be set from them, and code reading
// the table must not use those two fields for these rows. playerMayOverride is true here, in
// keeping with leaving the hint to SDL and the environment, but applySdlRules() never reads it for
// a LEFT row.
#define SDL_RULE_LEFT(names, why) {SdlRule::LEFT, names, nullptr, nullptr, true, why}

/** The shell's SDL: video, events and timer; one GL (ES) window of its own, no SDL renderer, audio or input devices but mouse, keyboard and touch. */
SdlRule const s_rules[] = {
	// What the shell owns itself.
	SDL_RULE_SET(SDL_HINT_NO_SIGNAL_HANDLERS, "1", false,
		"the shell's own handlers end the run on SIGINT and SIGTERM (StopSignals): SDL's must not compete for the signals"),
	SDL_RULE_SET(SDL_HINT_TOUCH_MOUSE_EVENTS, "0", false,
		"fingers are the game's touches already: SDL's mouse copy of each would be read as a second input"),
	SDL_RULE_SET(SDL_HINT_MOUSE_TOUCH_EVENTS, "0", false,
		"the left button is made a touch by the shell: SDL's finger copy of it would be a second touch at the same place"),
	SDL_RULE_CODE(SDL_HINT_VIDEODRIVER, "x11 or wayland, by which of DISPLAY and WAYLAND_DISPLAY is set (initVideo)", true,
		"only the display the environment names is tried; a driver the player names in SDL_VIDEODRIVER is used as named"),
	SDL_RULE_SET(SDL_HINT_VIDEO_EXTERNAL_CONTEXT, "0", false,
		"SDL makes and binds the window's GL context (SdlHost::createGLSurface); with 1 it manages none"),
	SDL_RULE_SET(SDL_HINT_VIDEO_EGL_ALLOW_TRANSPARENCY, "0", false,
		"the frame buffer has alpha (32-bit colour): the window must show the game's frame opaque, never the desktop through it"),
	SDL_RULE_SET(SDL_HINT_MOUSE_NORMAL_SPEED_SCALE, "1", false,
		"the pointer's window position is the touch's place, which must stay where the pointer is; SDL 2.26 leaves X11's positions unscaled, held for any driver that scales them"),

	// What the player notices on the desktop.
	SDL_RULE_SET(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1", true,
		"the screen may sleep until the game asks otherwise (allowSleep(false), which inhibits it); SDL's default keeps every SDL program's screen awake"),
	SDL_RULE_CODE(SDL_HINT_APP_NAME, "the application's name, \"shell\" without one, before the window is made (SdlHost::createGLSurface)", true,
		"the desktop lists the game by this name while it keeps the screen awake; the name is configured after video starts, so it is set with the window"),
	SDL_RULE_SET(SDL_HINT_SCREENSAVER_INHIBIT_ACTIVITY_NAME, "Playing a game", true,
		"what the desktop shows beside the game's name while the screen is kept awake"),
	SDL_RULE_SET(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0", true,
		"a game in a window leaves the desktop's compositor on: with 1 the whole desktop's compositing (and its effects, shadows and tear-free drawing) stops while the window shows"),
	SDL_RULE_SET(SDL_HINT_WINDOW_NO_ACTIVATION_WHEN_SHOWN, "0", true,
		"the window takes the focus when it shows, as the player started it to play; the game pauses when it loses the focus"),
	SDL_RULE_SET(SDL_HINT_VIDEO_X11_NET_WM_PING, "1", true,
		"the window manager can tell a hung game and offer to end it; the shell pumps events every tick"),
	SDL_RULE_SET(SDL_HINT_MOUSE_AUTO_CAPTURE, "1", true,
		"a touch made with the mouse keeps moving outside the window and ends where the button is released"),
	SDL_RULE_SET(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "0", true,
		"the click that brings the window to the front is not a touch, where the driver tells such clicks apart"),
	SDL_RULE_SET(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "1", true,
		"closing the window ends the run; the shell also ends it on the window's own close event, so 0 changes nothing"),
	SDL_RULE_SET(SDL_HINT_GRAB_KEYBOARD, "0", true,
		"the shell never grabs the pointer; should it, the desktop's own keys (switching windows) stay the desktop's"),
	SDL_RULE_SET(SDL_HINT_X11_FORCE_OVERRIDE_REDIRECT, "0", true,
		"the window manager places, frames and focuses the window"),
	SDL_RULE_SET(SDL_HINT_VIDEO_WAYLAND_ALLOW_LIBDECOR, "1", true,
		"on a Wayland compositor that draws no frames itself the window gets its title bar from libdecor"),
	SDL_RULE_SET(SDL_HINT_VIDEO_WAYLAND_PREFER_LIBDECOR, "0", true,
		"the compositor's own frame where it draws one, libdecor only where it does not"),
	SDL_RULE_SET(SDL_HINT_POLL_SENTINEL, "1", true,
		"a tick reads the events pending when it starts: a busy mouse cannot hold the frame back"),
	SDL_RULE_SET(SDL_HINT_VIDEO_X11_FORCE_EGL, "0", true,
		"on X11 the OpenGL ES context comes through GLX's ES profile, as it always has (Mesa has it); SDL goes to EGL on its own where GLX lacks it, and the player may ask for EGL"),
	SDL_RULE_SET(SDL_HINT_OPENGL_ES_DRIVER, "0", true,
		"the ES context comes from the desktop GL driver's ES profile, falling back to an ES library where there is none; the player may name the ES library"),

	// Text: keys only.
	SDL_RULE_LEFT("SDL_HINT_IME_INTERNAL_EDITING SDL_HINT_IME_SHOW_UI SDL_HINT_IME_SUPPORT_EXTENDED_TEXT SDL_HINT_RETURN_KEY_HIDES_IME",
		"text input is stopped once video starts (initVideo): the shell reads keys, never text, so no input method composes"),

	// Video choices the shell has no use for, left to SDL and the player.
	SDL_RULE_LEFT("SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS SDL_HINT_ALLOW_ALT_TAB_WHILE_GRABBED SDL_HINT_VIDEO_X11_XINERAMA SDL_HINT_VIDEO_X11_XRANDR "
		"SDL_HINT_VIDEO_X11_XVIDMODE SDL_HINT_VIDEO_WAYLAND_MODE_EMULATION",
		"the window is never full screen and no display mode is changed; SDL's defaults list the displays"),
	SDL_RULE_LEFT("SDL_HINT_MOUSE_RELATIVE_MODE_CENTER SDL_HINT_MOUSE_RELATIVE_MODE_WARP SDL_HINT_MOUSE_RELATIVE_SCALING SDL_HINT_MOUSE_RELATIVE_SPEED_SCALE "
		"SDL_HINT_MOUSE_RELATIVE_SYSTEM_SCALE SDL_HINT_MOUSE_RELATIVE_WARP_MOTION SDL_HINT_VIDEO_WAYLAND_EMULATE_MOUSE_WARP",
		"the pointer is never in relative mode nor moved by the shell"),
	SDL_RULE_LEFT("SDL_HINT_MOUSE_DOUBLE_CLICK_RADIUS SDL_HINT_MOUSE_DOUBLE_CLICK_TIME",
		"the shell reads no click counts: the desktop's double-click settings do not matter"),
	SDL_RULE_LEFT("SDL_HINT_WINDOW_FRAME_USABLE_WHILE_CURSOR_HIDDEN SDL_HINT_ALLOW_TOPMOST",
		"the cursor is never hidden and no window is kept on top"),
	SDL_RULE_LEFT("SDL_HINT_VIDEO_HIGHDPI_DISABLED", "the window asks for no high-DPI drawable (no SDL_WINDOW_ALLOW_HIGHDPI)"),
	SDL_RULE_LEFT("SDL_HINT_VIDEO_WINDOW_SHARE_PIXEL_FORMAT SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL SDL_HINT_VIDEO_FOREIGN_WINDOW_VULKAN",
		"only for windows SDL did not make (SDL_CreateWindowFrom): the shell makes its own"),
	SDL_RULE_LEFT("SDL_HINT_FRAMEBUFFER_ACCELERATION", "only for a window surface: the shell draws with GL"),
	SDL_RULE_LEFT("SDL_HINT_VIDEO_X11_WINDOW_VISUALID SDL_HINT_X11_WINDOW_TYPE SDL_HINT_DISPLAY_USABLE_BOUNDS SDL_HINT_EVENT_LOGGING",
		"the player's to set (a visual for the GL driver, a window type, a reserved part of the screen, SDL's event log); unset, SDL's defaults are right"),
	SDL_RULE_LEFT("SDL_HINT_VIDEO_DOUBLE_BUFFER SDL_HINT_KMSDRM_REQUIRE_DRM_MASTER SDL_HINT_KMSDRM_DEVICE_INDEX SDL_HINT_RPI_VIDEO_LAYER",
		"drivers that draw without a desktop (kmsdrm, Raspberry Pi): used only when the player names one in SDL_VIDEODRIVER"),
	SDL_RULE_LEFT("SDL_HINT_QTWAYLAND_CONTENT_ORIENTATION SDL_HINT_QTWAYLAND_WINDOW_FLAGS",
		"read only under a QtWayland compositor's mobile shell; the window has no orientation or flags for it"),
	SDL_RULE_LEFT("SDL_HINT_THREAD_FORCE_REALTIME_TIME_CRITICAL SDL_HINT_THREAD_PRIORITY_POLICY SDL_HINT_THREAD_STACK_SIZE",
		"the shell starts no SDL thread and sets no thread's priority"),
	SDL_RULE_LEFT("SDL_HINT_PREFERRED_LOCALES", "the game's language comes from LANGUAGE, LC_ALL, LC_MESSAGES and LANG, not SDL_GetPreferredLocales"),
	SDL_RULE_LEFT("SDL_HINT_BMP_SAVE_LEGACY_FORMAT SDL_HINT_WAVE_FACT_CHUNK SDL_HINT_WAVE_RIFF_CHUNK_SIZE SDL_HINT_WAVE_TRUNCATION",
		"SDL's BMP and WAVE files are not used: images and sounds have readers of their own"),

	// Subsystems the shell never starts.
	SDL_RULE_LEFT("SDL_HINT_AUDIODRIVER SDL_HINT_AUDIO_CATEGORY SDL_HINT_AUDIO_DEVICE_APP_NAME SDL_HINT_AUDIO_DEVICE_STREAM_NAME "
		"SDL_HINT_AUDIO_DEVICE_STREAM_ROLE SDL_HINT_AUDIO_RESAMPLING_MODE SDL_HINT_AUDIO_INCLUDE_MONITORS",
		"subsystem not used: SDL's audio (the sound library plays)"),
	SDL_RULE_LEFT("SDL_HINT_RENDER_BATCHING SDL_HINT_RENDER_LINE_METHOD SDL_HINT_RENDER_DIRECT3D11_DEBUG SDL_HINT_RENDER_DIRECT3D_THREADSAFE "
		"SDL_HINT_RENDER_DRIVER SDL_HINT_RENDER_LOGICAL_SIZE_MODE SDL_HINT_RENDER_OPENGL_SHADERS SDL_HINT_RENDER_SCALE_QUALITY SDL_HINT_RENDER_VSYNC",
		"subsystem not used: SDL's renderer (the engine draws with GL; the swap interval is set on the context)"),
	SDL_RULE_LEFT("SDL_HINT_AUTO_UPDATE_JOYSTICKS SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS SDL_HINT_JOYSTICK_DEVICE SDL_HINT_JOYSTICK_THREAD "
		"SDL_HINT_JOYSTICK_ROG_CHAKRAM SDL_HINT_JOYSTICK_GAMECUBE_RUMBLE_BRAKE SDL_HINT_LINUX_DIGITAL_HATS SDL_HINT_LINUX_HAT_DEADZONES "
		"SDL_HINT_LINUX_JOYSTICK_CLASSIC SDL_HINT_LINUX_JOYSTICK_DEADZONES SDL_HINT_ENABLE_STEAM_CONTROLLERS SDL_HINT_HIDAPI_IGNORE_DEVICES "
		"SDL_HINT_JOYSTICK_HIDAPI SDL_HINT_JOYSTICK_HIDAPI_GAMECUBE SDL_HINT_JOYSTICK_HIDAPI_JOY_CONS SDL_HINT_JOYSTICK_HIDAPI_COMBINE_JOY_CONS "
		"SDL_HINT_JOYSTICK_HIDAPI_VERTICAL_JOY_CONS SDL_HINT_JOYSTICK_HIDAPI_LUNA SDL_HINT_JOYSTICK_HIDAPI_NINTENDO_CLASSIC "
		"SDL_HINT_JOYSTICK_HIDAPI_SHIELD SDL_HINT_JOYSTICK_HIDAPI_PS3 SDL_HINT_JOYSTICK_HIDAPI_PS4 SDL_HINT_JOYSTICK_HIDAPI_PS4_RUMBLE "
		"SDL_HINT_JOYSTICK_HIDAPI_PS5 SDL_HINT_JOYSTICK_HIDAPI_PS5_PLAYER_LED SDL_HINT_JOYSTICK_HIDAPI_PS5_RUMBLE SDL_HINT_JOYSTICK_HIDAPI_STADIA "
		"SDL_HINT_JOYSTICK_HIDAPI_STEAM SDL_HINT_JOYSTICK_HIDAPI_SWITCH SDL_HINT_JOYSTICK_HIDAPI_SWITCH_HOME_LED "
		"SDL_HINT_JOYSTICK_HIDAPI_JOYCON_HOME_LED SDL_HINT_JOYSTICK_HIDAPI_SWITCH_PLAYER_LED SDL_HINT_JOYSTICK_HIDAPI_WII "
		"SDL_HINT_JOYSTICK_HIDAPI_WII_PLAYER_LED SDL_HINT_JOYSTICK_HIDAPI_XBOX SDL_HINT_JOYSTICK_HIDAPI_XBOX_360 "
		"SDL_HINT_JOYSTICK_HIDAPI_XBOX_360_PLAYER_LED SDL_HINT_JOYSTICK_HIDAPI_XBOX_360_WIRELESS SDL_HINT_JOYSTICK_HIDAPI_XBOX_ONE "
		"SDL_HINT_JOYSTICK_HIDAPI_XBOX_ONE_HOME_LED",
		"subsystem not used: joystick (and its HID drivers)"),
	SDL_RULE_LEFT("SDL_HINT_GAMECONTROLLERCONFIG SDL_HINT_GAMECONTROLLERCONFIG_FILE SDL_HINT_GAMECONTROLLERTYPE "
		"SDL_HINT_GAMECONTROLLER_IGNORE_DEVICES SDL_HINT_GAMECONTROLLER_IGNORE_DEVICES_EXCEPT SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS",
		"subsystem not used: game controller"),
	SDL_RULE_LEFT("SDL_HINT_AUTO_UPDATE_SENSORS SDL_HINT_ACCELEROMETER_AS_JOYSTICK", "subsystem not used: sensor"),
	SDL_RULE_LEFT("SDL_HINT_ANDROID_APK_EXPANSION_MAIN_FILE_VERSION SDL_HINT_ANDROID_APK_EXPANSION_PATCH_FILE_VERSION "
		"SDL_HINT_ANDROID_BLOCK_ON_PAUSE SDL_HINT_ANDROID_BLOCK_ON_PAUSE_PAUSEAUDIO SDL_HINT_ANDROID_TRAP_BACK_BUTTON SDL_HINT_TV_REMOTE_AS_JOYSTICK",
		"Android only"),
	SDL_RULE_LEFT("SDL_HINT_APPLE_TV_CONTROLLER_UI_EVENTS SDL_HINT_APPLE_TV_REMOTE_ALLOW_ROTATION SDL_HINT_IDLE_TIMER_DISABLED "
		"SDL_HINT_IOS_HIDE_HOME_INDICATOR SDL_HINT_ORIENTATIONS",
		"iOS and tvOS only"),
	SDL_RULE_LEFT("SDL_HINT_MAC_BACKGROUND_APP SDL_HINT_MAC_CTRL_CLICK_EMULATE_RIGHT_CLICK SDL_HINT_MAC_OPENGL_ASYNC_DISPATCH "
		"SDL_HINT_VIDEO_MAC_FULLSCREEN_SPACES SDL_HINT_TRACKPAD_IS_TOUCH_ONLY",
		"macOS only"),
	SDL_RULE_LEFT("SDL_HINT_WINDOWS_DISABLE_THREAD_NAMING SDL_HINT_WINDOWS_ENABLE_MESSAGELOOP SDL_HINT_WINDOWS_FORCE_MUTEX_CRITICAL_SECTIONS "
		"SDL_HINT_WINDOWS_FORCE_SEMAPHORE_KERNEL SDL_HINT_WINDOWS_INTRESOURCE_ICON SDL_HINT_WINDOWS_INTRESOURCE_ICON_SMALL "
		"SDL_HINT_WINDOWS_NO_CLOSE_ON_ALT_F4 SDL_HINT_WINDOWS_USE_D3D9EX SDL_HINT_WINDOWS_DPI_AWARENESS SDL_HINT_WINDOWS_DPI_SCALING "
		"SDL_HINT_VIDEO_WIN_D3DCOMPILER SDL_HINT_FORCE_RAISEWINDOW SDL_HINT_TIMER_RESOLUTION SDL_HINT_XINPUT_ENABLED SDL_HINT_DIRECTINPUT_ENABLED "
		"SDL_HINT_XINPUT_USE_OLD_JOYSTICK_MAPPING SDL_HINT_JOYSTICK_RAWINPUT SDL_HINT_JOYSTICK_RAWINPUT_CORRELATE_XINPUT",
		"Windows only"),
	SDL_RULE_LEFT("SDL_HINT_WINRT_HANDLE_BACK_BUTTON SDL_HINT_WINRT_PRIVACY_POLICY_LABEL SDL_HINT_WINRT_PRIVACY_POLICY_URL", "WinRT only"),
	SDL_RULE_LEFT("SDL_HINT_EMSCRIPTEN_ASYNCIFY SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT", "Emscripten only"),
	SDL_RULE_LEFT("SDL_HINT_PS2_DYNAMIC_VSYNC SDL_HINT_VITA_TOUCH_MOUSE_DEVICE", "game consoles only (PlayStation 2, Vita)"),
};

#undef SDL_RULE_SET
#undef SDL_RULE_CODE
#undef SDL_RULE_LEFT

} // namespace

// Gives code outside this file read access to the whole table, since the array sits in an
// anonymous namespace and cannot be named elsewhere. The returned pointer refers to static storage
// that lasts for the whole program, so it may be kept and must not be freed. Valid rows run from
// index 0 to count - 1. The order is the table's own, grouped by what the shell owns, what the
// player notices, text, unused video choices and subsystems never started.
SdlRule const* sdlRules(unsigned& count)
{
	// std::size of a built-in array is its element count, known at compile time, so adding or
	// removing a row needs no change here. The count is written through the out-parameter before
	// the pointer is returned, so both are ready right after the call.
	count = unsigned(std::size(s_rules));
	// The array decays to a pointer to its first row. The rows are const, so callers cannot alter
	// the values that applySdlRules() sets.
	return s_rules;
}

// Walks the same array that sdlRules() returns, so the hints applied and the hints listed cannot
// drift apart. Calling it a second time sets the same values again at the same priorities. Calling
// it after SDL's video has started is too late for the hints SDL reads only while starting.
void applySdlRules()
{
	// The priority decides who wins against the player's environment variable of the hint's name.
	// With SDL_HINT_DEFAULT the variable prevails: with SDL_VIDEO_ALLOW_SCREENSAVER=0 exported,
	// the row's "1" does not take effect. With SDL_HINT_OVERRIDE the variable is replaced:
	// SDL_NO_SIGNAL_HANDLERS=0 in the environment still leaves SDL's handlers off, so StopSignals
	// keeps SIGINT and SIGTERM. The call's result is not checked; where SDL refuses a weaker
	// setting, the stronger value stays. CODE and LEFT rows are passed over.
	for (SdlRule const& rule : s_rules)
		if (rule.kind == SdlRule::SET)
			SDL_SetHintWithPriority(rule.hint, rule.value, rule.playerMayOverride ? SDL_HINT_DEFAULT : SDL_HINT_OVERRIDE);
}

} // framework
