/*
 * Drives the Linux shell's application controller through launch, activation, frames and shutdown
 * by way of ShellFixture, whose configure and makeApp hooks supply the application's setup. Each
 * test sets the fixture's options or switches, launches, then checks the controller's config, view
 * and context. Each test ends with finish(), which the tests expect to return 0 after a clean run
 * and 1 after a failed launch or a thrown error. Tests that loop over cases call host.reset()
 * after each one, so the next case launches on a new host.
 */
#include <support/OutputCapture.h>
#include <support/ShellFixture.h>
#include <framework/linux/IOSOSInterface.h>
#include <framework/linux/MyEAGLView.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <gtest/gtest.h>

namespace
{

using framework::App;
using framework::AppController;
using Lines = std::vector<std::string>;

class ShellLaunch : public test::ShellFixture
{
};

// The configure hook must run before makeApp, and the app gets frames only after
// applicationDidBecomeActive, not from launch alone.
TEST_F(ShellLaunch, BuildsInOrderAndRunsFramesOnlyOnceActive)
{
	// Records each hook call with the sizes it saw, so the test can check both the call order and
	// the sizes.
	std::vector<std::string> order;
	configure = [&](App::Configuration& c, framework::OSInterface&) {
		// The shell filled the screen size and orientation before.
		order.push_back("configure " + std::to_string(c.width) + "x" + std::to_string(c.height) + " " + std::to_string(c.orientation));
		c.renderers = {1};
		// The portrait screen reports orientation 0, which this list leaves out, so the fallback
		// to its first entry is exercised.
		c.allowedOrientations = {1, 3};
	};
	// The context passed here already has the turned size (64 x 48) and must report ready before
	// the app is built.
	makeApp = [&](framework::OSInterface* os, gr::Context* context) -> App* {
		order.push_back("init " + std::to_string(context->width()) + "x" + std::to_string(context->height()));
		EXPECT_TRUE(context->ready());
		return new test::RecordingApp(os, &log);
	};
	create();
	AppController& c = controller();
	// create() only builds the controller; this call is what runs configure and then makeApp.
	c.didFinishLaunchingWithOptions(nullptr);
	// The screen is portrait: the configuration says 0, which is not allowed,
	// so the first allowed orientation (1) turns the context.
	EXPECT_EQ(order, (Lines{"configure 48x64 0", "init 64x48"}));
	ASSERT_NE(app(), nullptr);
	EXPECT_EQ(c.config().orientation, 1);
	EXPECT_EQ(c.view()->backingWidth(), 64);
	EXPECT_EQ(c.view()->backingHeight(), 48);
	EXPECT_EQ(c.view()->selectedRenderer(), 1);
	// The view draws into the global backbuffer name, which finish() sets back to 0.
	EXPECT_EQ(EAGLBackbufferFrameBuffer, c.view()->viewFramebuffer());

	// Before activation, ticks must neither update the app nor log anything.
	ticks(5);
	EXPECT_TRUE(app()->dts.empty());
	EXPECT_TRUE(log.empty());

	c.applicationDidBecomeActive();
	// Activation logs these three events in this order before any update.
	EXPECT_EQ(log, (Lines{"activate 1", "touchCancel", "activateAudio 1"}));
	ticks(3);
	EXPECT_EQ(app()->dts.size(), 3u);
	EXPECT_EQ(log.back(), "update 3");
	// Shutting down terminates the controller, destroys the app as its last logged event, and
	// clears App::initialized().
	EXPECT_EQ(finish(), 0);
	EXPECT_TRUE(c.terminated());
	EXPECT_EQ(log.back(), "destroyed");
	EXPECT_FALSE(App::initialized());
	EXPECT_EQ(EAGLBackbufferFrameBuffer, 0u);
}

TEST_F(ShellLaunch, OrientationFollowsTheScreenAndFallsBackToTheFirstAllowed)
{
	// Each case gives a screen size and an allowed list, then the orientation and context size
	// expected after launch; the view's backing size must match the context.
	struct Case
	{
		int screenW, screenH;
		std::vector<int> allowed;
		int orientation, contextW, contextH;
	};
	Case const cases[] = {
		{48, 64, {1, 3}, 1, 64, 48}, // portrait screen, landscape only: first allowed
		{64, 48, {3, 1}, 1, 48, 64}, // landscape screen, allowed: the size turns with it
		{48, 64, {3}, 3, 64, 48},
		{64, 48, {2}, 2, 64, 48},
		{48, 64, {}, 0, 48, 64}, // an empty list changes nothing
		{48, 64, {0, 1}, 0, 48, 64},
		{64, 48, {0}, 0, 64, 48},
	};
	for (Case const& k : cases)
	{
		// An empty list is shown as -1 so that failure messages still tell the cases apart.
		SCOPED_TRACE(testing::Message() << k.screenW << "x" << k.screenH << " first allowed " << (k.allowed.empty() ? -1 : k.allowed[0]));
		options.screenWidth = k.screenW;
		options.screenHeight = k.screenH;
		configure = [&](App::Configuration& c, framework::OSInterface&) {
			c.renderers = {1};
			c.allowedOrientations = k.allowed;
		};
		launch();
		ASSERT_NE(controller().context(), nullptr);
		EXPECT_EQ(controller().config().orientation, k.orientation);
		EXPECT_EQ(controller().context()->width(), k.contextW);
		EXPECT_EQ(controller().context()->height(), k.contextH);
		EXPECT_EQ(controller().view()->backingWidth(), k.contextW);
		EXPECT_EQ(controller().view()->backingHeight(), k.contextH);
		EXPECT_EQ(finish(), 0);
		// The host is dropped before the next case changes the options and launches again.
		host.reset();
	}
}

TEST_F(ShellLaunch, AScreenGivenOnTheCommandLineGoesOverTheConfiguredSize)
{
	// The application asks for 96 x 128 (portrait order, turned to landscape).
	configure = [&](App::Configuration& c, framework::OSInterface&) {
		c.renderers = {1};
		c.allowedOrientations = {1, 3};
		c.width = 96;
		c.height = 128;
	};
	launch();
	ASSERT_NE(controller().context(), nullptr);
	// Without screenGiven, the configured 96 x 128 wins over the default 48 x 64 screen and is
	// turned for orientation 1, giving a 128 x 96 context.
	EXPECT_EQ(controller().context()->width(), 128);
	EXPECT_EQ(controller().context()->height(), 96);
	EXPECT_EQ(finish(), 0);
}

// --screen WxH is what the user sees: every frame is W wide and H high,
// whichever orientation the application draws in and whatever size it asks for.
TEST_F(ShellLaunch, AScreenGivenOnTheCommandLineIsTheFramesWidthAndHeight)
{
	struct Case
	{
		int screenW, screenH;
		std::vector<int> allowed;
	};
	Case const cases[] = {
		{64, 48, {1, 3}}, // landscape screen, landscape application
		{48, 64, {1, 3}}, // portrait screen, landscape only
		{64, 48, {0}},    // landscape screen, portrait only
		{48, 64, {0, 1}},
		{64, 48, {}},
		{50, 50, {3}},
	};
	for (Case const& k : cases)
	{
		SCOPED_TRACE(testing::Message() << k.screenW << "x" << k.screenH << " first allowed " << (k.allowed.empty() ? -1 : k.allowed[0]));
		options.screenWidth = k.screenW;
		options.screenHeight = k.screenH;
		// With screenGiven set, the backing size must equal the screen size exactly, even against
		// the configured 96 x 128 and any turning.
		options.screenGiven = true;
		configure = [&](App::Configuration& c, framework::OSInterface&) {
			c.renderers = {1};
			c.allowedOrientations = k.allowed;
			c.width = 96;
			c.height = 128;
		};
		launch();
		ASSERT_NE(controller().context(), nullptr);
		EXPECT_EQ(controller().view()->backingWidth(), k.screenW);
		EXPECT_EQ(controller().view()->backingHeight(), k.screenH);
		EXPECT_EQ(finish(), 0);
		host.reset();
	}
}

// The saves' default folder is named after the application's display name,
// a single safe folder name whatever the name holds.
TEST(ShellSaveFolder, NamedAfterTheApplication)
{
	// The expected folders are lower case, with each run of other characters turned into one
	// hyphen and none left at the ends; ".." and "" give an empty name, and the UTF-8 letter is
	// kept unchanged.
	struct Case
	{
		char const* name;
		char const* folder;
	} const cases[] = {
		{"Lantern Drift", "lantern-drift"},
		{"shell-demo", "shell-demo"},
		{"  My  Game!! 2 ", "my-game-2"},
		{"../../etc/passwd", "etc-passwd"},
		{"a/b", "a-b"},
		{"..", ""},
		{"", ""},
		{"\xC3\x9C" "ber Spiel", "\xC3\x9C" "ber-spiel"},
	};
	for (Case const& c : cases)
		EXPECT_EQ(c.folder, AppController::folderName(c.name)) << c.name;
}

TEST_F(ShellLaunch, RendererChoice)
{
	// By the cases, an unknown renderer (7) is passed over, renderer 1 is taken only when GLES2 is
	// available, and 0 is taken without it; an empty list or no usable entry fails the launch.
	struct Case
	{
		std::vector<int> renderers;
		bool gles2;
		int selected; // -1: the launch fails with "No renderer was chosen"
		int platform;
	};
	Case const cases[] = {
		{{1}, true, 1, 1},
		{{0}, true, 0, 0},
		{{}, true, -1, 0},
		{{7, 0}, true, 0, 0},
		{{1, 0}, false, 0, 0},
		{{1}, false, -1, 0},
	};
	for (Case const& k : cases)
	{
		SCOPED_TRACE(testing::Message() << "renderers " << k.renderers.size() << " gles2 " << k.gles2);
		switches.gles2Available = k.gles2;
		configure = [&](App::Configuration& c, framework::OSInterface&) { c.renderers = k.renderers; };
		// Output is captured before the launch, since the failure message is printed during it.
		test::captureStdout();
		launch();
		std::string const out = test::capturedStdout();
		if (k.selected < 0)
		{
			EXPECT_NE(out.find("No renderer was chosen\n"), std::string::npos) << out;
			EXPECT_TRUE(controller().terminated());
			EXPECT_EQ(controller().app(), nullptr);
			EXPECT_FALSE(App::initialized());
			// A launch with no renderer leaves no app, and finish returns 1.
			EXPECT_EQ(finish(), 1);
		}
		else
		{
			ASSERT_NE(controller().view(), nullptr);
			EXPECT_EQ(controller().view()->selectedRenderer(), k.selected);
			// Only whether the platform is 0 is compared: renderer 0 gives platform 0, and
			// renderer 1 gives a platform other than 0.
			EXPECT_EQ(int(controller().context()->platform()) == 0, k.platform == 0);
			ticks(2);
			EXPECT_EQ(app()->dts.size(), 2u);
			EXPECT_EQ(finish(), 0);
		}
		host.reset();
	}
}

TEST_F(ShellLaunch, FailedMakeCurrentEndsTheLaunch)
{
	// Making the context current fails, so the launch must stop before any app is made and leave
	// no context behind.
	switches.failMakeCurrent = true;
	test::captureStdout();
	launch();
	std::string const out = test::capturedStdout();
	EXPECT_NE(out.find("The GL context could not be made current\n"), std::string::npos) << out;
	EXPECT_EQ(controller().context(), nullptr);
	EXPECT_FALSE(App::initialized());
	EXPECT_EQ(finish(), 1);
}

TEST_F(ShellLaunch, FailingHooksEndTheLaunchWithTheirMessage)
{
	// The hook always throws, so it never returns an app; the launch prints the exception's
	// message and ends.
	makeApp = [](framework::OSInterface*, gr::Context*) -> App* {
		lang::throwError(lang::Exception(lang::Format("no game data")));
	};
	test::captureStdout();
	launch();
	std::string const out = test::capturedStdout();
	EXPECT_NE(out.find("no game data\n"), std::string::npos) << out;
	EXPECT_TRUE(controller().terminated());
	EXPECT_EQ(finish(), 1);
}

} // namespace
