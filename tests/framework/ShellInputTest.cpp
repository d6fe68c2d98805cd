/*
 * Tests how the shell turns touch, key, wheel and resize commands into RecordingApp calls, and how
 * orientations are chosen. The first touch plays the mouse: it adds a mouse move and an LBUTTON
 * press and release to its touch events, while later touches give only touch events. Keys go down
 * and up once each, and touch coordinates are scaled by switches.scale and truncated toward zero.
 * A resize keeps the context's orientation unless the new shape matches an allowed one, and sizes
 * below 1 are ignored. The orientation tables map allowed context orientations to device and
 * interface orientations.
 */
#include <support/ShellFixture.h>
#include <framework/linux/IOSOSInterface.h>
#include <framework/linux/MyEAGLView.h>
#include <framework/linux/MyEAGLViewController.h>
#include <gtest/gtest.h>

namespace
{

using framework::App;
using framework::AppController;
using Lines = std::vector<std::string>;

class ShellTouches : public test::ShellFixture
{
};

TEST_F(ShellTouches, TheFirstTouchPlaysTheMouse)
{
	// Both end and cancel must release the mouse the same way.
	for (char const* end : {"touch-end", "touch-cancel"})
	{
		SCOPED_TRACE(end);
		log.clear();
		launch();
		size_t mark = log.size();
		send("0 touch-begin 1 10 20\n0 touch-begin 2 30 40\n0 touch-move 2 31 41\n0 touch-move 1 11 21");
		EXPECT_EQ(logFrom(mark), (Lines{"touchBegan 1 10 20", "mouseMove 10 20", "keyDown LBUTTON", "touchBegan 2 30 40",
			"touchMoved 2 31 41", "touchMoved 1 11 21", "mouseMove 11 21"}));

		// Lifting the first finger releases the button while the second stays.
		mark = log.size();
		send(std::string("0 ") + end + " 1 12 22");
		EXPECT_EQ(logFrom(mark), (Lines{"touchEnded 1 12 22", "mouseMove 12 22", "keyUp LBUTTON"}));
		EXPECT_FALSE(app()->isKeyDown(App::LBUTTON));
		ASSERT_EQ(app()->touches().size(), 1u);
		// Only touch 2 remains after touch 1 ends.
		EXPECT_EQ(app()->touches()[0].id, 2);

		// The second finger does not take over; the next new touch does.
		mark = log.size();
		send("0 touch-move 2 32 42\n0 touch-end 2 33 43\n0 touch-begin 3 5 6");
		EXPECT_EQ(logFrom(mark), (Lines{"touchMoved 2 32 42", "touchEnded 2 33 43", "touchBegan 3 5 6", "mouseMove 5 6",
			"keyDown LBUTTON"}));
		// The controller now tracks touch 3 as the one playing the mouse.
		EXPECT_EQ(controller().getViewController()->singleTouch(), 3);
		finish();
		host.reset();
	}
}

TEST_F(ShellTouches, KeysGoDownAndUpOnce)
{
	launch();
	size_t const mark = log.size();
	// The second key-down and the second key-up are dropped; "5" names KEY_5.
	send("0 key-down KEY_ALT\n0 key-down KEY_ALT\n0 key-up KEY_ALT\n0 key-up KEY_ALT\n0 key-down 5\n0 wheel -3");
	EXPECT_EQ(logFrom(mark), (Lines{"keyDown KEY_ALT", "keyUp KEY_ALT", "keyDown 5", "mouseWheel -3"}));
	EXPECT_TRUE(app()->isKeyDown(App::KEY_5));
}

TEST_F(ShellTouches, CoordinatesAreScaledAndTruncated)
{
	switches.scale = 2.0f;
	launch();
	// The screen is 48 x 64 points: the context has twice as many pixels.
	EXPECT_EQ(controller().context()->width(), 128);
	EXPECT_EQ(controller().context()->height(), 96);
	EXPECT_EQ(controller().view()->backingWidth(), 128);
	size_t const mark = log.size();
	controller().getViewController()->touchesBegan({{9, 1.75f, -0.75f}});
	// 1.75 and -0.75 scale by 2 to 3.5 and -1.5, then truncate toward zero to 3 and -1.
	EXPECT_EQ(logFrom(mark), (Lines{"touchBegan 9 3 -1", "mouseMove 3 -1", "keyDown LBUTTON"}));
}

TEST_F(ShellTouches, NothingBeforeTheApplicationExists)
{
	create();
	EXPECT_EQ(controller().getViewController(), nullptr);
	// With no app yet, every command is dropped and nothing is logged.
	send("0 touch-begin 1 2 3\n0 key-down A\n0 wheel 1");
	EXPECT_TRUE(log.empty());
}

class ShellResize : public test::ShellFixture
{
};

TEST_F(ShellResize, SameShapeTakesTheSize)
{
	launch(); // landscape context 64 x 48, orientations 1 and 3
	size_t const mark = log.size();
	// Landscape to landscape: only the resolution changes.
	send("0 resize 80 60");
	EXPECT_EQ(logFrom(mark), (Lines{"resolutionChanged"}));
	EXPECT_EQ(controller().context()->width(), 80);
	EXPECT_EQ(controller().context()->height(), 60);
	EXPECT_EQ(controller().view()->backingWidth(), 80);
	EXPECT_EQ(controller().view()->backingHeight(), 60);
	EXPECT_EQ(controller().context()->orientation(), gr::Context::ORIENTATION_1);
}

TEST_F(ShellResize, RefusedPortraitKeepsTheOrientation)
{
	launch();
	size_t const mark = log.size();
	// Portrait 50 x 70 is not among orientations 1 and 3, so the context takes the size but keeps
	// orientation 1.
	send("0 resize 50 70");
	EXPECT_EQ(logFrom(mark), (Lines{"resolutionChanged"}));
	EXPECT_EQ(controller().context()->orientation(), gr::Context::ORIENTATION_1);
	EXPECT_EQ(controller().context()->width(), 50);
	EXPECT_EQ(controller().context()->height(), 70);
}

TEST_F(ShellResize, TurningAfterARefusedShapeKeepsTheWindowsSize)
{
	launch(); // landscape context 64 x 48, orientations 1 and 3
	send("0 resize 50 70");
	ASSERT_EQ(controller().context()->width(), 50);
	// The other landscape orientation draws the same window: the bounds
	// the platform interface takes are in the order the context's reset
	// takes, not the window's sides sorted.
	size_t const mark = log.size();
	app()->os()->setOrientation(gr::Context::ORIENTATION_3);
	EXPECT_EQ(logFrom(mark), (Lines{"resolutionChanged", "orientationChanged"}));
	EXPECT_EQ(controller().context()->orientation(), gr::Context::ORIENTATION_3);
	EXPECT_EQ(controller().context()->width(), 50);
	EXPECT_EQ(controller().context()->height(), 70);
	int width = 0, height = 0;
	controller().screenBounds(width, height);
	// screenBounds gives the window's 70 x 50 in the order the context's reset takes, which is the
	// reverse of the context's width and height.
	EXPECT_EQ(width, 70);
	EXPECT_EQ(height, 50);
}

TEST_F(ShellResize, AllowedNewShapeTurnsTheContext)
{
	configure = [](App::Configuration& c, framework::OSInterface&) {
		c.renderers = {1};
		c.allowedOrientations = {0, 1};
	};
	launch();
	ASSERT_EQ(controller().context()->orientation(), gr::Context::ORIENTATION_0);
	size_t mark = log.size();
	// 100 x 60 is landscape, and with {0, 1} allowed the context turns to orientation 1.
	send("0 resize 100 60");
	EXPECT_EQ(logFrom(mark), (Lines{"resolutionChanged", "orientationChanged"}));
	EXPECT_EQ(controller().context()->orientation(), gr::Context::ORIENTATION_1);
	EXPECT_EQ(controller().context()->width(), 100);
	EXPECT_EQ(controller().context()->height(), 60);
	EXPECT_EQ(controller().view()->backingWidth(), 100);
	EXPECT_EQ(static_cast<framework::IOSOSInterface*>(app()->os())->orientation(), 1);

	// Asking for the orientation it has changes nothing.
	mark = log.size();
	app()->os()->setOrientation(gr::Context::ORIENTATION_1);
	EXPECT_TRUE(logFrom(mark).empty());

	// Sizes below 1 (a minimised window) change nothing.
	send("0 resize 0 60\n0 resize 60 -1");
	app()->os()->setResolution(0, 10);
	// mark was not moved, so this covers the two resizes and setResolution(0, 10): all are
	// ignored.
	EXPECT_TRUE(logFrom(mark).empty());
	EXPECT_EQ(controller().context()->width(), 100);
}

TEST_F(ShellResize, OrientationBeforeTheContextIsOnlyStored)
{
	create();
	// An interface built on a controller with no launched context only stores the orientation.
	framework::IOSOSInterface os(&controller());
	os.setOrientation(gr::Context::ORIENTATION_3);
	EXPECT_EQ(os.orientation(), 3);
}

TEST_F(ShellResize, AllowedOrientationTables)
{
	struct Case
	{
		std::vector<int> allowed;
		bool context[4];   // orientations 0..3
		bool device[6];    // device orientations 0..5
		bool autorotate[4]; // interface orientations 1..4
	};
	// An empty list allows no context or device orientation, yet interface orientations 3 and 4
	// still autorotate; {1, 3} allows device orientations 3 and 4.
	Case const cases[] = {
		{{}, {false, false, false, false}, {false, false, false, false, false, false}, {false, false, true, true}},
		{{1, 3}, {false, true, false, true}, {false, false, false, true, true, false}, {false, false, true, true}},
		{{0}, {true, false, false, false}, {false, true, false, false, false, false}, {true, false, false, false}},
		{{2}, {false, false, true, false}, {false, false, true, false, false, false}, {false, true, false, false}},
	};
	for (Case const& k : cases)
	{
		// The trace shows the list's size followed by its first entry, or -1 when it is empty.
		SCOPED_TRACE(testing::Message() << "list of " << k.allowed.size() << (k.allowed.empty() ? -1 : k.allowed[0]));
		configure = [&](App::Configuration& c, framework::OSInterface&) {
			c.renderers = {1};
			c.allowedOrientations = k.allowed;
		};
		launch();
		AppController& c = controller();
		for (int o = 0; o < 4; ++o)
			EXPECT_EQ(c.isAllowedContextOrientation(o), k.context[o]) << "context " << o;
		for (int d = 0; d < 6; ++d)
			EXPECT_EQ(c.isAllowedDeviceOrientation(d), k.device[d]) << "device " << d;
		for (int o = 1; o <= 4; ++o)
			EXPECT_EQ(c.getViewController()->shouldAutorotateToInterfaceOrientation(o), k.autorotate[o - 1]) << "interface " << o;
		// Both masks are the same for every list.
		EXPECT_EQ(c.supportedInterfaceOrientationsForWindow(), 30);
		EXPECT_EQ(c.getViewController()->supportedInterfaceOrientations(), 24);
		finish();
		host.reset();
	}
}

TEST_F(ShellResize, DeviceOrientationMapping)
{
	// Device orientation 2 maps to context 2, 3 to 1 and 4 to 3; every other value maps to 0.
	int const toContext[] = {0, 0, 2, 1, 3, 0, 0};
	for (int d = 0; d < 7; ++d)
		EXPECT_EQ(AppController::contextOrientation(d), toContext[d]) << d;
	// deviceOrientation inverts contextOrientation for each context orientation 0 to 3.
	for (int o = 0; o < 4; ++o)
		EXPECT_EQ(AppController::contextOrientation(AppController::deviceOrientation(o)), o) << o;
}

} // namespace
