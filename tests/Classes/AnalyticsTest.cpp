/*
 * Drives the analytics facade end to end against a loopback HTTP server and checks what reaches
 * the session and the wire. Before each test the fixture clears the current session, resets the
 * facade, points reports at the server and records alert text. Each test then starts a session and
 * steers time with advance(), which counts in microseconds. pauseFor() is the common step: it
 * pauses, moves the clock, resumes, waits for background work and answers whether the same session
 * object is still current. TearDown waits for the background threads before resetting, so no send
 * outlives the test.
 */
#include "ReportDecoder.h"
#include "TallyFixture.h"
#include <support/LoopbackHttpServer.h>
#include <TallyAnalytics.h>
#include <TallyNotificationCenter.h>
#include <TallyThreads.h>
#include <lang/Exception.h>
#include <climits>

using test::LoopbackHttpServer;

namespace
{

/** The facade, reset, reporting to a loopback server; alerts recorded. */
class TallyAnalyticsTest : public TallyTest
{
protected:
	void SetUp() override
	{
		TallyTest::SetUp();
		// The current session is cleared before reset() so each test begins with none; the server
		// URL is set after reset() because reset() puts the default URL back, as the settings test
		// checks.
		TallySession::setCurrentSession(nullptr);
		TallyAnalytics::reset();
		TallyAnalytics::setServerURL(m_server.url("/aas.do"));
		// Each alert is kept as one "title|message|button" string, so a test compares all three
		// parts at once.
		TallyPlatform::setAlertHook([this](std::string const& title, std::string const& message, std::string const& button) {
			std::lock_guard<std::mutex> lock(m_linesMutex);
			m_alerts.push_back(title + "|" + message + "|" + button);
		});
	}

	void TearDown() override
	{
		// Waiting first lets every queued send and save finish before reset() clears the state
		// they use; a false here means work was still running after 30 seconds.
		EXPECT_TRUE(TallyThreads::waitUntilIdle(std::chrono::seconds(30)));
		TallyAnalytics::reset();
		TallyPlatform::setAlertHook(nullptr);
		TallyTest::TearDown();
	}

	/** The id of the current session's last event. */
	int lastEventId()
	{
		// Event ids count within one session, so 0 means an empty log and the first event of a new
		// session reads 1.
		std::vector<lang::Ptr<TallyEvent>> log = current()->read(&TallySessionState::eventLog);
		return log.empty() ? 0 : log.back()->eventLogId();
	}

	/** Pauses for ms milliseconds and resumes; answers whether the session went on. */
	bool pauseFor(int64_t ms)
	{
		// The held pointer keeps the old session alive, so a new session cannot take its address
		// and fool the comparison at the end.
		lang::Ptr<TallySession> before = current();
		TallyAnalytics::pauseSession();
		// advance() takes microseconds, so ms * 1000 turns the pause into clock time.
		advance(ms * 1000);
		TallyAnalytics::resumeSession();
		// A resume after a long pause may create and report a new session in the background;
		// waiting makes that visible before the check.
		EXPECT_TRUE(TallyThreads::waitUntilIdle(std::chrono::seconds(30)));
		return current().get() == before.get();
	}

	LoopbackHttpServer m_server;
	std::vector<std::string> m_alerts;
};

} // namespace

TEST_F(TallyAnalyticsTest, StartsOnceWithTheKeyWithoutSpaces)
{
	EXPECT_EQ("89", TallyAnalytics::getTallyAgentVersion());
	// Spaces around and inside the key are removed while the tab stays: " A B\tC " becomes
	// "AB\tC".
	TallyAnalytics::startSession(" A B\tC ");
	ASSERT_TRUE(current());
	EXPECT_EQ("AB\tC", current()->apiKey());
	lang::Ptr<TallySession> first = current();
	ASSERT_TRUE(TallyThreads::waitUntilIdle(std::chrono::seconds(30)));
	// Starting the session sends exactly one report.
	EXPECT_EQ(1u, m_server.requests().size());

	// A second start keeps the first session and only raises an alert with an empty title.
	TallyAnalytics::startSession("OTHER");
	EXPECT_EQ(first.get(), current().get());
	EXPECT_EQ((std::vector<std::string>{"|startSession has been called already. It should only be called once.|Cancel"}), m_alerts);

	// The version is set only before the start.
	TallyAnalytics::setAppVersion("9.9");
	EXPECT_EQ(std::nullopt, TallyAnalytics::appVersion());
}

TEST_F(TallyAnalyticsTest, ContinueLimitDecidesBetweenResumeAndNewSession)
{
	// With reports on pause off, a pause sends nothing, so the only requests here come from
	// session starts.
	TallyAnalytics::setSessionReportsOnPauseEnabled(false);
	TallyAnalytics::startSession("KEY");
	TallyAnalytics::logEvent("e");
	TallyAnalytics::logEvent("e");
	EXPECT_EQ(2, lastEventId());

	// No pause recorded yet: elapsed 0, the session goes on.
	lang::Ptr<TallySession> first = current();
	TallyAnalytics::resumeSession();
	EXPECT_EQ(first.get(), current().get());

	// The default limit keeps a session through a 10000 ms pause and ends it at 10001 ms: the
	// elapsed time must exceed the limit for a new session.
	EXPECT_TRUE(pauseFor(10000));
	EXPECT_FALSE(pauseFor(10001));
	// The new session's report carried the one before.
	ASSERT_EQ(2u, m_server.requests().size());
	EXPECT_EQ(1u, reportcheck::readReport(m_server.requests()[1].body).sessions.size());
	// No saved session is left on disk after the new session's report.
	EXPECT_TRUE(TallySessionFiles::savedSessions().empty());
	TallyAnalytics::logEvent("e");
	EXPECT_EQ(1, lastEventId());

	// With a zero limit, a 0 ms pause still continues and 1 ms already starts a new session.
	TallyAnalytics::setSessionContinueSeconds(0);
	EXPECT_TRUE(pauseFor(0));
	EXPECT_FALSE(pauseFor(1));

	// The limit in 64 bits: INT_MAX seconds never wraps into "always new".
	TallyAnalytics::setSessionContinueSeconds(INT_MAX);
	// 2147484 s is 2147484000 ms, just past INT_MAX as a millisecond count, while the limit is
	// INT_MAX * 1000 ms; only 64-bit arithmetic holds both values.
	EXPECT_TRUE(pauseFor(2147484LL * 1000));
}

TEST_F(TallyAnalyticsTest, SettingsCarryIntoNewSessionsButLocationDoesNot)
{
	TallyAnalytics::setUserID("user");
	TallyAnalytics::setSessionReportsOnPauseEnabled(false);
	TallyAnalytics::setLatitude(1.5, 2.5, 1, 1); // before the start: dropped
	TallyAnalytics::logEvent("dropped");
	TallyAnalytics::startSession("KEY");
	EXPECT_EQ("user", current()->userID());
	EXPECT_EQ(0.0, current()->read(&TallySessionState::latitude));
	EXPECT_TRUE(current()->read(&TallySessionState::eventLog).empty());
	EXPECT_FALSE(current()->read(&TallySessionState::sessionReportsOnPauseEnabled));

	TallyAnalytics::setLatitude(1.5, 2.5, 1, 1);
	EXPECT_EQ(1.5, current()->read(&TallySessionState::latitude));
	// A 20000 ms pause passes the default limit, so a new session is made: the user ID comes along
	// and the location starts over at 0.0.
	EXPECT_FALSE(pauseFor(20000));
	EXPECT_EQ("user", current()->userID());
	EXPECT_EQ(0.0, current()->read(&TallySessionState::latitude));

	EXPECT_EQ(TallyAnalytics::nonSecureServerURL().substr(0, 7), "http://");
	// With secure transport on, the active URL becomes the secure one, which keeps the "/aas.do"
	// path; an explicit setServerURL() afterwards wins again.
	TallyAnalytics::setSecureTransportEnabled(true);
	EXPECT_EQ(TallyAnalytics::secureServerURL(), TallyAnalytics::serverURL());
	EXPECT_EQ("https://", TallyAnalytics::serverURL().substr(0, 8));
	EXPECT_EQ("/aas.do", TallyAnalytics::serverURL().substr(TallyAnalytics::serverURL().size() - 7));
	TallyAnalytics::setServerURL(m_server.url("/aas.do"));
	EXPECT_EQ(m_server.url("/aas.do"), TallyAnalytics::serverURL());
}

// Every session setting reaches the current session at once and each new
// one whole; reset() forgets them and the sending settings alike.
TEST_F(TallyAnalyticsTest, EverySettingCarriesIntoNewSessionsUntilReset)
{
	TallyAnalytics::setSessionReportsOnPauseEnabled(false);
	TallyAnalytics::startSession("KEY");
	TallyAnalytics::setUserID("user");
	TallyAnalytics::setGender("m");
	TallyAnalytics::setAge(30);
	TallyAnalytics::setEventLoggingEnabled(false);
	TallyAnalytics::setSessionReportsOnCloseEnabled(false);
	// Gender "m" is stored as 1, and age is kept as an optional that is set.
	auto expectSettings = [](TallySessionState const& s) {
		EXPECT_EQ("user", s.userID.value_or(""));
		EXPECT_EQ(1, s.gender);
		EXPECT_TRUE(s.age);
		EXPECT_FALSE(s.eventLoggingEnabled);
		EXPECT_FALSE(s.sessionReportsOnCloseEnabled);
		EXPECT_FALSE(s.sessionReportsOnPauseEnabled);
	};
	current()->read([&](TallySessionState const& s) { expectSettings(s); });
	// The same checks on the session created by the pause show that every setting made after the
	// start reached it.
	EXPECT_FALSE(pauseFor(20000));
	current()->read([&](TallySessionState const& s) { expectSettings(s); });

	TallyAnalytics::setAdGridEnabled(true);
	TallyAnalytics::setVideoAdsEnabled(true);
	TallyAnalytics::setAdSlotEnabled(true);
	TallyAnalytics::setReEngageEnabled(true);
	TallyAnalytics::setSavedResponseURL("file:///nowhere");
	// Background sends finish before reset() so none of them runs with half-cleared settings.
	ASSERT_TRUE(TallyThreads::waitUntilIdle(std::chrono::seconds(30)));
	TallyAnalytics::reset();
	EXPECT_EQ(TallyAnalytics::nonSecureServerURL(), TallyAnalytics::serverURL());
	EXPECT_EQ(std::nullopt, TallyAnalytics::savedResponseURL());
	EXPECT_FALSE(TallyAnalytics::adGridEnabled() || TallyAnalytics::videoAdsEnabled() || TallyAnalytics::adSlotEnabled() ||
	             TallyAnalytics::reEngageEnabled());
	// The current session is cleared by hand before the fresh start, as in SetUp.
	TallySession::setCurrentSession(nullptr);
	TallyAnalytics::setServerURL(m_server.url("/aas.do"));
	TallyAnalytics::startSession("KEY");
	current()->read([](TallySessionState const& s) {
		EXPECT_EQ(std::nullopt, s.userID);
		// The defaults after reset: no user, gender -1, no age, and event logging and both kinds
		// of reports on.
		EXPECT_EQ(-1, s.gender);
		EXPECT_FALSE(s.age);
		EXPECT_TRUE(s.eventLoggingEnabled);
		EXPECT_TRUE(s.sessionReportsOnCloseEnabled);
		EXPECT_TRUE(s.sessionReportsOnPauseEnabled);
	});
}

// The application's notifications drive the session; a pause send runs
// when reports on pause are on and leaves the saved sessions alone.
TEST_F(TallyAnalyticsTest, NotificationsPauseResumeAndEnd)
{
	// Reports on close are off, so ending the application saves the session to disk instead of
	// sending it.
	TallyAnalytics::setSessionReportsOnCloseEnabled(false);
	TallyAnalytics::startSession("KEY");
	ASSERT_TRUE(TallyThreads::waitUntilIdle(std::chrono::seconds(30)));
	TallyNotificationCenter& center = TallyNotificationCenter::defaultCenter();
	center.post("UIApplicationWillResignActiveNotification");
	ASSERT_TRUE(TallyThreads::waitUntilIdle(std::chrono::seconds(30)));
	EXPECT_EQ(2u, m_server.requests().size()); // the start's and the pause's
	EXPECT_TRUE(current()->read(&TallySessionState::pauseTime));
	// 5000000 µs is 5 s, which the resume adds to the paused total as 5000 ms.
	advance(5000000);
	center.post("UIApplicationDidBecomeActiveNotification");
	EXPECT_FALSE(current()->read(&TallySessionState::pauseTime));
	EXPECT_EQ(5000, current()->read(&TallySessionState::totalPauseIntervalMillis));
	center.post("UIApplicationWillTerminateNotification");
	// Termination ends the session: none is current, one saved session is on disk, and no third
	// request was made.
	EXPECT_FALSE(current());
	EXPECT_EQ(1u, TallySessionFiles::savedSessions().size());
	EXPECT_EQ(2u, m_server.requests().size());
}

namespace
{

// A parser that throws on every call, to check that failures inside ad parsing stay within the
// agent.
class ThrowingParser : public TallyAdParser
{
public:
	unsigned char const* parseData(unsigned char const*, int) override { throw std::runtime_error("parser failure"); }
};

} // namespace

// Unusable folders, a garbage server and a throwing parser: every operation
// returns and the session keeps counting.
TEST_F(TallyAnalyticsTest, NoExceptionLeavesTheAgent)
{
	TallyPlatform::Values v = values();
	// A regular file named "file" makes every folder below it impossible to create, so all three
	// platform paths fail when used.
	m_folder.write("file", "x");
	v.libraryPath = m_folder / "file/Library";
	v.cachesPath = m_folder / "file/Caches";
	v.userDataPath = m_folder / "file/share";
	TallyPlatform::set(v);
	TallyUtil::setShowErrorInLogEnabled(true);
	ThrowingParser thrower;
	TallyAdParsers::setAdSlotAdParser(&thrower);
	TallyAnalytics::setAdSlotEnabled(true);
	// Every request gets this short 200 answer by default.
	m_server.setDefault(LoopbackHttpServer::respond(200, std::string("\x02\x01\x00\x00", 4)));

	TallyAnalytics::startSession("KEY");
	ASSERT_TRUE(current());
	TallyAnalytics::logEvent("a", TallyAnalytics::Parameters(std::map<std::string, std::string>{{"k", "v"}}));
	TallyAnalytics::logEvent("b", true);
	TallyAnalytics::endTimedEvent("b", std::nullopt);
	lang::Exception failure{lang::Format("failure {0}", 1)};
	// Both a library exception and a TallyError pass through logError.
	TallyAnalytics::logError("id", "message", &failure);
	TallyError error{3, "domain", "text", "reason"};
	TallyAnalytics::logError("id", "message", &error);
	TallyAnalytics::logPageView();
	TallyAnalytics::logAllPageViews(nullptr);
	TallyAnalytics::setGender("f");
	TallyAnalytics::setAge(30);
	TallyAnalytics::setLatitude(1, 2, 3, 4);
	EXPECT_FALSE(pauseFor(20000));
	TallyAnalytics::logEvent("c");
	TallyAnalytics::setServerURL(m_server.url("/aas.do"));
	// The next session's report gets an answer that is not HTTP at all.
	m_server.setDefault(LoopbackHttpServer::raw("junk"));
	EXPECT_FALSE(pauseFor(20000));
	TallyAnalytics::logEvent("d");
	// The counts belong to the session made by the last pause, so "d" is counted once.
	EXPECT_EQ(1, current()->read(&TallySessionState::eventCounts)["d"]);
	TallyAnalytics::endSession();
	EXPECT_TRUE(TallyThreads::waitUntilIdle(std::chrono::seconds(30)));
	// Reports on pause are left on here, so pauses send as well and only a lower bound is checked.
	EXPECT_GE(m_server.requests().size(), 3u);
	// The parser lives on this stack frame, so its registration is removed before it goes away.
	TallyAdParsers::setAdSlotAdParser(nullptr);
}
