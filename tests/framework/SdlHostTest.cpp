/*
 * Drives a real SdlHost on SDL's video and checks what reaches SDL and the recording app: the
 * pixels left by a clear on each renderer, the window title and app-name hint, the screen saver
 * switch, text input, and how pushed SDL events become app calls. The configure and init hooks are
 * plain function pointers, so each test's settings pass through the globals g_name, g_renderers
 * and g_log, which are set before start() and reset in TearDown. start() builds and launches a 40
 * x 30 host. tick() runs one host tick with no shell events, so only events pushed onto SDL's
 * queue arrive.
 */
#include <support/RecordingApp.h>
#include <support/ScopedVariable.h>
#include <framework/OSInterface.h>
#include <framework/linux/AppController.h>
#include <framework/linux/MyEAGLView.h>
#include <framework/linux/SdlHost.h>
#include <GLES2/gl2.h>
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <cstdlib>

namespace
{

using framework::App;
using Lines = std::vector<std::string>;

// The hooks take no state: the test's settings live here.
std::vector<int> g_renderers;
// Empty by default; TearDown clears it so the next test's window takes the default title.
std::string g_name;
// Points at the running fixture's log only between SetUp and TearDown.
std::vector<std::string>* g_log = nullptr;

// Read at every launch, so changing the globals after start() has no effect until the next
// start().
void configureHook(App::Configuration& c, framework::OSInterface&)
{
	c.name = g_name;
	c.renderers = g_renderers;
	c.colorBits = 32;
	c.allowedOrientations = {0};
}

// Each app records into whatever log g_log points at when it is built.
App* initHook(framework::OSInterface* os, gr::Context*)
{
	return new test::RecordingApp(os, g_log);
}

class SdlHostTest : public ::testing::Test
{
protected:
	std::vector<std::string> log;
	std::unique_ptr<framework::SdlHost> host;

	void SetUp() override
	{
		// The last argument 0 keeps any driver already named in the environment.
		setenv("SDL_VIDEODRIVER", "offscreen", 0);
		if (!framework::SdlHost::displayAvailable())
			GTEST_SKIP() << "SDL video is not available here";
		g_log = &log;
	}

	void TearDown() override
	{
		// The host is reset first, so the app it owns is destroyed while g_log still points at the
		// live log.
		host.reset();
		g_log = nullptr;
		g_name.clear();
	}

	void start(std::vector<int> renderers)
	{
		g_renderers = std::move(renderers);
		framework::ShellOptions options;
		options.screenWidth = 40;
		options.screenHeight = 30;
		options.frames = 100;
		// 100 frames is the value passed as options.frames; the tests here run far fewer ticks
		// than that.
		host.reset(new framework::SdlHost(options, &configureHook, &initHook));
		host->launch();
	}

	test::RecordingApp* app() { return static_cast<test::RecordingApp*>(host->controller().app()); }

	void tick()
	{
		std::vector<framework::ShellEvent> none;
		size_t next = 0;
		// With an empty list and index 0 the tick has no shell commands to run.
		host->runTick(none, next);
	}
};

TEST_F(SdlHostTest, FramesOfBothRenderersReadBack)
{
	// Renderer 1 runs first, then 0; the host is reset at the end of each pass so the next start()
	// builds a new window.
	for (int renderer : {1, 0})
	{
		SCOPED_TRACE(renderer);
		start({renderer});
		ASSERT_NE(app(), nullptr);
		EXPECT_EQ(host->controller().view()->selectedRenderer(), renderer);
		unsigned char pixel[4] = {};
		// Clears to 0xFF2080C0 and reads back the centre pixel before present; the test expects
		// the bytes 0x20, 0x80, 0xC0 in pixel[0..2].
		app()->onUpdate = [&](test::RecordingApp&, float, gr::Context* ctx) {
			ctx->clear(0xFF2080C0, true, false, false);
			ctx->flush();
			glReadPixels(ctx->width() / 2, ctx->height() / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
			ctx->present();
		};
		tick();
		tick();
		// Two ticks give two frames and two recorded dts.
		EXPECT_EQ(app()->dts.size(), 2u);
		EXPECT_EQ(pixel[0], 0x20);
		EXPECT_EQ(pixel[1], 0x80);
		EXPECT_EQ(pixel[2], 0xC0);
		EXPECT_EQ(host->controller().view()->backingWidth(), 40);
		EXPECT_EQ(host->controller().view()->backingHeight(), 30);
		EXPECT_EQ(host->finish(), 0);
		host.reset();
	}
}

TEST_F(SdlHostTest, TheWindowIsTitledWithTheApplicationsName)
{
	// The desktop lists the game by the same name while the screen is kept
	// awake, unless the player's SDL_APP_NAME names it otherwise.
	struct Case
	{
		char const* name;
		char const* players;
		char const* title;
		char const* appName;
	};
	// An empty name titles the window "shell"; the third case changes only the hint, not the
	// title.
	Case const cases[] = {
		{"Lantern Drift", nullptr, "Lantern Drift", "Lantern Drift"},
		{"", nullptr, "shell", "shell"},
		{"Lantern Drift", "Drift on the desk", "Lantern Drift", "Drift on the desk"},
	};
	for (Case const& k : cases)
	{
		SCOPED_TRACE(k.name);
		std::unique_ptr<test::ScopedVariable> players;
		if (k.players)
			players.reset(new test::ScopedVariable("SDL_APP_NAME", k.players));
		g_name = k.name;
		start({1});
		ASSERT_NE(host->window(), nullptr);
		EXPECT_STREQ(SDL_GetWindowTitle(host->window()), k.title);
		EXPECT_STREQ(SDL_GetHint(SDL_HINT_APP_NAME), k.appName);
		EXPECT_EQ(host->finish(), 0);
		host.reset();
	}
}

TEST_F(SdlHostTest, TheScreenMaySleepUntilTheGameSaysOtherwise)
{
	// SDL keeps the screen awake from the start of its video unless told
	// otherwise: a game that never asks must not.
	EXPECT_TRUE(SDL_IsScreenSaverEnabled());
	start({1});
	ASSERT_NE(app(), nullptr);
	EXPECT_TRUE(SDL_IsScreenSaverEnabled());
	// allowSleep(false) turns SDL's screen saver off, and allowSleep(true) turns it back on.
	app()->os()->allowSleep(false);
	EXPECT_FALSE(SDL_IsScreenSaverEnabled());
	app()->os()->allowSleep(true);
	EXPECT_TRUE(SDL_IsScreenSaverEnabled());
}

TEST_F(SdlHostTest, NoTextInputComposesOverTheGame)
{
	// SDL starts text input with its video; the shell reads keys only.
	EXPECT_FALSE(SDL_IsTextInputActive());
	start({1});
	ASSERT_NE(host->window(), nullptr);
	EXPECT_FALSE(SDL_IsTextInputActive());
	// Text input events stay disabled in SDL's event state, not just inactive.
	EXPECT_EQ(SDL_EventState(SDL_TEXTINPUT, SDL_QUERY), SDL_DISABLE);
}

TEST_F(SdlHostTest, PushedEventsArrive)
{
	start({1});
	ASSERT_NE(app(), nullptr);
	Uint32 const window = SDL_GetWindowID(host->window());
	// The event is taken by value so its address is valid for the SDL_PushEvent call.
	auto push = [](SDL_Event e) { SDL_PushEvent(&e); };
	auto button = [&](Uint32 type, Uint8 which, int x, int y) {
		SDL_Event e{};
		e.type = type;
		e.button.windowID = window;
		e.button.button = which;
		e.button.x = x;
		e.button.y = y;
		push(e);
	};
	auto motion = [&](int x, int y) {
		SDL_Event e{};
		e.type = SDL_MOUSEMOTION;
		e.motion.windowID = window;
		e.motion.x = x;
		e.motion.y = y;
		push(e);
	};
	auto key = [&](Uint32 type, SDL_Keycode sym, Uint8 repeat) {
		SDL_Event e{};
		e.type = type;
		e.key.keysym.sym = sym;
		e.key.repeat = repeat;
		push(e);
	};
	// A left press maps to touch 1 plus a mouse move and LBUTTON; the right press gives only a
	// key, and the repeated ALT and F13 give nothing.
	button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 5, 6);
	motion(7, 8);
	button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 9, 10);
	motion(1, 1); // no button held: not a touch
	button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 1, 1);
	key(SDL_KEYDOWN, SDLK_LALT, 0);
	key(SDL_KEYDOWN, SDLK_LALT, 1); // repeats are ignored
	key(SDL_KEYUP, SDLK_LALT, 0);
	key(SDL_KEYDOWN, SDLK_MINUS, 0);
	key(SDL_KEYDOWN, SDLK_F13, 0); // no such key here
	SDL_Event e{};
	e.type = SDL_MOUSEWHEEL;
	e.wheel.y = 2;
	push(e);
	size_t const before = log.size();
	tick();
	Lines got(log.begin() + before, log.end());
	// The frame run by the tick logs an update line that is not part of the input.
	got.erase(std::remove(got.begin(), got.end(), "update 3"), got.end());
	EXPECT_EQ(got, (Lines{"touchBegan 1 5 6", "mouseMove 5 6", "keyDown LBUTTON", "touchMoved 1 7 8", "mouseMove 7 8",
		"touchEnded 1 9 10", "mouseMove 9 10", "keyUp LBUTTON", "keyDown RBUTTON", "keyDown KEY_ALT", "keyUp KEY_ALT",
		"keyDown DASH", "mouseWheel 2"}));

	// Focus: resign, then activate again.
	e = {};
	e.type = SDL_WINDOWEVENT;
	e.window.windowID = window;
	e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
	push(e);
	size_t const beforeFocus = log.size();
	tick();
	// Losing focus logs the same sequence as a deactivate command.
	EXPECT_EQ(Lines(log.begin() + beforeFocus, log.end()), (Lines{"activate 0", "touchCancel", "activateAudio 0"}));
	EXPECT_FALSE(host->controller().allowUpdate());
	e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
	push(e);
	tick();
	EXPECT_TRUE(host->controller().allowUpdate());

	// Quit ends the run normally.
	e = {};
	e.type = SDL_QUIT;
	push(e);
	tick();
	// A quit event gives exit code 0, and the app is destroyed last.
	EXPECT_EQ(host->finish(), 0);
	EXPECT_EQ(log.back(), "destroyed");
}

} // namespace
