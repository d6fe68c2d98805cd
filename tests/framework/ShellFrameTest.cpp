/*
 * Tests AppController's frame pacing and lifecycle through test::ShellFixture. The fixture
 * launches a host, feeds it text commands through send, such as "0 clock 0.03" or "0 deactivate",
 * and advances it with ticks while a RecordingApp logs its calls. The static helpers frameInterval
 * and frameTime are checked directly. The rest check that dt follows the virtual clock, clamped to
 * 0 to 0.1, and that deactivation cancels touches and keys and stops frames. They also check that
 * a game's stopUpdate outlasts activation, that quit and exceptions end the run with their codes,
 * and that URLs, notifications and sleep switches reach the app or host.
 */
#include <support/OutputCapture.h>
#include <support/ShellFixture.h>
#include <framework/AppActivationListeners.h>
#include <framework/linux/IOSOSInterface.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <pf/LocalNotificationsImpl.h>
#include <pf/LocalNotificationsListener.h>
#include <gtest/gtest.h>
#include <cmath>

namespace
{

using framework::App;
using framework::AppController;
using Lines = std::vector<std::string>;

class ShellFrames : public test::ShellFixture
{
};

TEST(ShellFrameInterval, WholeTicksOfTheDisplay)
{
	struct Case { int rate, interval; };
	// The interval is the number of 60 Hz ticks per frame, never below 1: 30 gives 2 and 20 gives
	// 3, 45 truncates 1.33 to 1, 1 gives 60, and 0, negative rates and 120 all give 1.
	for (Case c : {Case{60, 1}, {30, 2}, {0, 1}, {45, 1}, {120, 1}, {20, 3}, {-5, 1}, {1, 60}})
		EXPECT_EQ(AppController::frameInterval(c.rate), c.interval) << c.rate;
}

TEST(ShellFrameTime, ClampedToZeroAndATenth)
{
	// Microseconds to seconds: 16667 gives 0.016667; negative input clamps to 0 and anything above
	// 100000 clamps to 0.1.
	EXPECT_FLOAT_EQ(AppController::frameTime(16667), 0.016667f);
	EXPECT_EQ(AppController::frameTime(-5000), 0.0f);
	EXPECT_FLOAT_EQ(AppController::frameTime(2000000), 0.1f);
	EXPECT_FLOAT_EQ(AppController::frameTime(100000), 0.1f);
	EXPECT_EQ(AppController::frameTime(0), 0.0f);
}

TEST_F(ShellFrames, FrameRateSetsTicksPerFrame)
{
	for (int rate : {30, 45, 120})
	{
		SCOPED_TRACE(rate);
		configure = [rate](App::Configuration& c, framework::OSInterface&) {
			c.renderers = {1};
			c.framerate = rate;
		};
		launch();
		ticks(12);
		// 12 ticks at rate 30 (interval 2) give 6 frames; at 45 or 120 (interval 1) they give 12.
		EXPECT_EQ(int(app()->dts.size()), 12 / AppController::frameInterval(rate));
		// The virtual clock runs at the display's rate: dt is the interval.
		EXPECT_NEAR(app()->dts.back(), AppController::frameInterval(rate) / 60.0, 1e-5);
		finish();
		host.reset();
	}
}

TEST_F(ShellFrames, DtFollowsTheClockAndTheContextTimeAddsUp)
{
	// The virtual clock's step per tick, so the first dt is 0.02.
	options.frameTime = 0.02;
	launch();
	ticks(1);
	send("0 clock 0.03");
	ticks(1);
	send("0 clock -1");
	ticks(1);
	send("0 clock 2");
	ticks(1);
	std::vector<float> const& dts = app()->dts;
	ASSERT_EQ(dts.size(), 4u);
	EXPECT_NEAR(dts[0], 0.02, 1e-6);
	// The clock's 0.03 jump adds to the tick's 0.02.
	EXPECT_NEAR(dts[1], 0.05, 1e-6); // a gap
	EXPECT_EQ(dts[2], 0.0f);         // the clock went back
	EXPECT_FLOAT_EQ(dts[3], 0.1f);   // 2 s, capped
	// The context time is set before each frame: the sum of the dts.
	float sum = 0;
	for (size_t i = 0; i < dts.size(); ++i)
	{
		sum += dts[i];
		// times[i] is the context time seen by frame i, the running sum of the dts.
		EXPECT_NEAR(app()->times[i], sum, 1e-6) << i;
	}
	EXPECT_NEAR(controller().context()->time(), sum, 1e-6);
}

// Activation listener recording into the shell log.
struct ActivationRecorder : framework::AppActivationListener
{
	std::vector<std::string>* log;
	explicit ActivationRecorder(std::vector<std::string>* l) : log(l) {}
	void activated() override { log->push_back("listener activated"); }
	void deactivated() override { log->push_back("listener deactivated"); }
};

TEST_F(ShellFrames, DeactivateAndActivate)
{
	ActivationRecorder listener(&log);
	// s_listeners is static, so the listener is removed at the end of the test before it goes out
	// of scope.
	framework::AppActivationListeners::s_listeners.push_back(&listener);
	launch();
	ticks(2);
	send("0 key-down A\n0 touch-begin 4 10 12\n0 touch-begin 5 1 1");
	ASSERT_TRUE(app()->isKeyDown(App::A));
	ASSERT_EQ(app()->touches().size(), 2u);

	size_t mark = log.size();
	send("0 deactivate");
	// Deactivation tells the app, cancels touches, pauses audio, then notifies the listeners, in
	// that order.
	EXPECT_EQ(logFrom(mark), (Lines{"activate 0", "touchCancel", "activateAudio 0", "listener deactivated"}));
	EXPECT_FALSE(app()->isKeyDown(App::A));
	// LBUTTON is released too because touch 4, the first touch, was playing the mouse.
	EXPECT_FALSE(app()->isKeyDown(App::LBUTTON));
	EXPECT_TRUE(app()->touches().empty());

	size_t const frames = app()->dts.size();
	// A 5 s jump while inactive must not appear as a dt after activation.
	send("0 clock 5");
	ticks(10);
	EXPECT_EQ(app()->dts.size(), frames); // no frames while inactive

	mark = log.size();
	send("0 activate");
	EXPECT_EQ(logFrom(mark), (Lines{"activate 1", "touchCancel", "activateAudio 1", "listener activated"}));
	ticks(1);
	// The clock restarts at activation: the first dt is one tick, not the pause.
	EXPECT_NEAR(app()->dts.back(), 1.0 / 60, 1e-5);

	// The mouse touch was forgotten: a new touch plays the mouse again.
	mark = log.size();
	send("0 touch-begin 6 3 4");
	// After the cancel, the next touch is the first one again and plays the mouse.
	EXPECT_EQ(logFrom(mark), (Lines{"touchBegan 6 3 4", "mouseMove 3 4", "keyDown LBUTTON"}));
	std::erase(framework::AppActivationListeners::s_listeners, &listener);
}

TEST_F(ShellFrames, GameStopUpdateHoldsAcrossActivation)
{
	launch();
	ticks(1);
	framework::OSInterface* os = app()->os();
	size_t mark = log.size();
	os->stopUpdate();
	// stopUpdate deactivates with the same sequence as a deactivate command.
	EXPECT_EQ(logFrom(mark), (Lines{"activate 0", "touchCancel", "activateAudio 0"}));
	size_t const frames = app()->dts.size();
	ticks(3);
	send("0 deactivate\n0 activate");
	ticks(3);
	EXPECT_EQ(app()->dts.size(), frames); // still stopped: activation does not restart it

	// Started while inactive: only remembered.
	send("0 deactivate");
	os->startUpdate();
	ticks(3);
	EXPECT_EQ(app()->dts.size(), frames);
	send("0 activate");
	ticks(3);
	// The start remembered while inactive takes effect at activation: 3 ticks give 3 frames.
	EXPECT_EQ(app()->dts.size(), frames + 3);
}

TEST_F(ShellFrames, QuitEndsTheRunWithItsCode)
{
	launch();
	app()->onUpdate = [](test::RecordingApp& a, float, gr::Context*) {
		if (a.dts.size() == 3)
			a.quit(7);
	};
	ticks(10);
	EXPECT_EQ(host->ticks(), 3);
	EXPECT_TRUE(controller().finished());
	EXPECT_EQ(finish(), 7);
	EXPECT_EQ(log.back(), "destroyed");
}

TEST_F(ShellFrames, AnExceptionOutOfTheGameEndsItsCalls)
{
	struct Case
	{
		char const* name;
		bool framework;
		char const* message;
	};
	// One case throws a lang::Exception and the other throws an int; each must print its own
	// message and not the other's.
	for (Case c : {Case{"framework", true, "Exception from game: level broken\n"}, Case{"other", false, "Unknown exception from game!\n"}})
	{
		SCOPED_TRACE(c.name);
		log.clear();
		launch();
		bool const framework = c.framework;
		app()->onUpdate = [framework](test::RecordingApp& a, float, gr::Context*) {
			if (a.dts.size() == 2)
			{
				if (framework)
					lang::throwError(lang::Exception(lang::Format("level {0}", "broken")));
				// Reached when framework is false.
				throw 42;
			}
		};
		test::captureStdout();
		ticks(5);
		std::string const out = test::capturedStdout();
		EXPECT_NE(out.find(c.message), std::string::npos) << out;
		EXPECT_EQ(out.find(c.framework ? "Unknown" : "Exception from"), std::string::npos) << out;
		// The run stops at the throwing second frame.
		EXPECT_EQ(host->ticks(), 2);
		EXPECT_EQ(app()->dts.size(), 2u);
		size_t const mark = log.size();
		send("0 touch-begin 1 2 3\n0 key-down A\n0 deactivate\n0 url x:y");
		// Exit code 1, and the input and lifecycle commands sent after the throw reach the app not
		// at all.
		EXPECT_EQ(finish(), 1);
		EXPECT_EQ(logFrom(mark), (Lines{"destroyed"})); // nothing but its destruction
		host.reset();
	}
}

TEST_F(ShellFrames, ExceptionsOutOfInputAndLifecycleCountToo)
{
	struct Thrower : test::RecordingApp
	{
		using RecordingApp::RecordingApp;
		void keyDown(KeyType) override { lang::throwError(lang::Exception(lang::Format("bad key"))); }
	};
	// Replaces the fixture's app factory so the launched app throws from keyDown.
	makeApp = [this](framework::OSInterface* os, gr::Context*) -> App* { return new Thrower(os, &log); };
	launch();
	test::captureStdout();
	send("0 key-down B");
	std::string const out = test::capturedStdout();
	EXPECT_NE(out.find("Exception from game: bad key\n"), std::string::npos) << out;
	ticks(3);
	// An exception from input ends frames as well, so none are recorded.
	EXPECT_TRUE(app()->dts.empty());
	EXPECT_EQ(finish(), 1);
}

TEST_F(ShellFrames, UrlBeforeLaunchRunsTheLaunchFirst)
{
	// Builds the controller without launching, so openURL must launch first.
	create();
	test::captureStdout();
	controller().openURL("game://level/3");
	std::string const out = test::capturedStdout();
	EXPECT_NE(out.find("UIApplication invoked via URL...\n"), std::string::npos);
	ASSERT_NE(app(), nullptr);
	EXPECT_EQ(log, (Lines{"loadFromUrl game://level/3"}));
	send("0 url game://again");
	EXPECT_EQ(log.back(), "loadFromUrl game://again");
}

TEST_F(ShellFrames, UrlFlagLaunchesThenOpens)
{
	options.url = "game://start";
	launch();
	// The URL is loaded during launch, before the first activation.
	EXPECT_EQ(log, (Lines{"loadFromUrl game://start", "activate 1", "touchCancel", "activateAudio 1"}));
}

struct NotificationRecorder : pf::LocalNotificationsListener
{
	std::vector<std::string>* log;
	explicit NotificationRecorder(std::vector<std::string>* l) : log(l) {}
	void notificationReceived(std::string const& name) override { log->push_back("notification " + name); }
};

TEST_F(ShellFrames, NotificationsReachTheListeners)
{
	NotificationRecorder listener(&log);
	pf::LocalNotificationsImpl::addListener(&listener);
	options.notification = "daily-bonus";
	test::captureStdout();
	launch();
	std::string const out = test::capturedStdout();
	EXPECT_NE(out.find("Received Notification while launching: daily-bonus\n"), std::string::npos) << out;
	// Logged while launching, delivered once the application exists.
	EXPECT_EQ(log, (Lines{"notification daily-bonus", "activate 1", "touchCancel", "activateAudio 1"}));
	send("0 notification refill");
	EXPECT_EQ(log.back(), "notification refill");
	pf::LocalNotificationsImpl::removeListener(&listener);
}

TEST_F(ShellFrames, SleepSwitchReachesTheHost)
{
	launch();
	// Sleep is allowed until the game turns it off.
	EXPECT_TRUE(host->sleepAllowed());
	app()->os()->allowSleep(false);
	EXPECT_FALSE(host->sleepAllowed());
	app()->os()->allowSleep(true);
	EXPECT_TRUE(host->sleepAllowed());
}

} // namespace
