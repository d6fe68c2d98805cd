/*
 * The agent's facade: it keeps the settings given by the application and drives session creation,
 * pause, resume and end from platform notifications. Its state lives in one heap-allocated
 * Settings object that is never freed. The main part is used from the main thread and guarded by
 * startMutex only for the started flag; the sending part sits behind sendMutex. Each report thread
 * gets a copy of the sending settings taken when it starts, plus currentRecord to look up the live
 * session. startSession must come first: session operations do nothing until a current session
 * exists.
 */
#include "TallyAnalytics.h"
#include "TallyAutoIncrement.h"
#include "TallyFileCache.h"
#include "TallyFilePaths.h"
#include "TallyGuard.h"
#include "TallyHeartBeater.h"
#include "TallyLog.h"
#include "TallyNotificationCenter.h"
#include "TallyPageViewDelegate.h"
#include "TallyProtocolData.h"
#include "TallySession.h"
#include "TallySessionFiles.h"
#include "TallyThreads.h"
#include "TallyTransport.h"
#include <linux/TallyPlatform.h>
#include <lang/Throwable.h>
#include <net/GlobalInit.h>
#include <mutex>
#include <vector>

#ifndef TALLY_ENDPOINT_HOST
// The host used when the build defines no TALLY_ENDPOINT_HOST.
#define TALLY_ENDPOINT_HOST "localhost"
#endif

namespace
{

/** What the facade keeps on the main thread; reset() puts a fresh one in whole. */
struct MainSettings
{
	// Set by startSession with every space removed.
	std::optional<std::string> apiKey;
	std::optional<std::string> appVersion;
	/** Applied at once to the current session and carried whole into every new one. */
	TallySessionSettings session;
	// The pause length resumeSession accepts before starting a new session;
	// setSessionContinueSeconds changes it.
	int pauseSecondsBeforeStartingNewSession = 10;
	// Set by each pauseSession and read by resumeSession to measure the pause.
	TallyOptionalDate pauseTime;
	// Read and written only under startMutex; reset clears it, so startSession can run again.
	bool startSessionCalled = false;
	// Tokens from TallyNotificationCenter, kept so that reset can remove each observer.
	std::vector<int> observers;
};

/** The sending settings at start: reports over http to the endpoint host. */
TallyTransport::Settings freshSending()
{
	TallyTransport::Settings sending;
	// Reports start on plain http to the endpoint host; setSecureTransportEnabled switches this.
	sending.serverUrl = TallyAnalytics::nonSecureServerURL();
	return sending;
}

/** The facade's settings. Never destroyed: agent threads may read them while the process exits. */
struct Settings
{
	MainSettings main;

	// Copied whole, under sendMutex, into each send.
	std::mutex sendMutex;
	TallyTransport::Settings sending = freshSending();
};

Settings& settings()
{
	// Allocated once and never deleted, so no static destructor runs at exit while agent threads
	// may still read it. Initialisation of a function-local static runs only once, even with
	// concurrent first calls.
	static Settings* s_settings = new Settings;
	return *s_settings;
}

MainSettings& mainSettings()
{
	return settings().main;
}

std::mutex& startMutex()
{
	// Leaked the same way as the settings, for the same reason.
	static std::mutex* s_mutex = new std::mutex;
	return *s_mutex;
}

/** A copy of the sending settings, for a send. */
TallyTransport::Settings sending()
{
	Settings& s = settings();
	std::lock_guard<std::mutex> lock(s.sendMutex);
	// Returns a copy, so the caller uses it without holding the lock.
	return s.sending;
}

/** Changes the sending settings under their lock. */
template <class F>
void changeSending(F&& change)
{
	Settings& s = settings();
	std::lock_guard<std::mutex> lock(s.sendMutex);
	change(s.sending);
}

/** The current session as the transport takes it. */
lang::Ptr<TallySessionRecord> currentRecord()
{
	// Passed to the transport as a function pointer, so a send thread looks the session up when it
	// needs it instead of holding one from its start.
	return TallySession::currentSession();
}

/** Runs body on the current session, when there is one. */
template <class F>
void withCurrent(F&& body)
{
	// With no current session the body is skipped.
	tallyGuard([&] {
		if (lang::Ptr<TallySession> session = TallySession::currentSession())
			body(*session);
	});
}

/** Changes the session settings, keeps them for later sessions and applies them whole to the current one. */
template <class F>
void changeSessionSettings(F&& change)
{
	tallyGuard([&] {
		// The kept settings change first, then the whole set is applied, so the current session
		// and later sessions see the same values.
		TallySessionSettings& kept = mainSettings().session;
		change(kept);
		withCurrent([&](TallySession& session) { session.applySettings(kept); });
	});
}

} // namespace

void TallyAnalytics::startSession(std::string const& apiKey)
{
	{
		// The check and the flag are set together under the lock, so at most one caller gets past
		// this block. The flag is set before set-up, so a set-up that fails still counts as
		// started.
		std::lock_guard<std::mutex> lock(startMutex());
		if (mainSettings().startSessionCalled)
		{
			tallyLog("TallyAnalytics: startSession called already. Returning.");
			tallyGuard([] { TallyPlatform::showAlert("", "startSession has been called already. It should only be called once.", "Cancel"); });
			return;
		}
		tallyLog("TallyAnalytics: startSession called for the first time");
		mainSettings().startSessionCalled = true;
	}
	tallyGuard([&] {
		tallyLog("TallyAnalytics: Start session called with apiKey[%@]", {apiKey});
		std::string key;
		// Only ' ' is removed, so " AB C " gives "ABC"; tabs and newlines stay.
		for (char c : apiKey)
			if (c != ' ')
				key += c;
		mainSettings().apiKey = key;
		tallyLog("TallyAnalytics: Trim white space and use apiKey[%@]", {key});
		// The heartbeat and the file cache are created before the first session, which is created
		// and sent by createAndSendSession.
		TallyHeartBeater::createAndStartInstance(1.0);
		TallyFileCache::createInstanceWithApiKey(key, TallyFilePaths::getAgentVersion());
		createAndSendSession();
		TallyNotificationCenter& center = TallyNotificationCenter::defaultCenter();
		std::vector<int>& observers = mainSettings().observers;
		// Terminate ends the session, resign-active pauses it and become-active resumes it.
		observers.push_back(center.addObserver("UIApplicationWillTerminateNotification", [] { endSession(); }));
		observers.push_back(center.addObserver("UIApplicationWillResignActiveNotification", [] { pauseSession(); }));
		observers.push_back(center.addObserver("UIApplicationDidBecomeActiveNotification", [] { resumeSession(); }));
		tallyLog("TallyAnalytics: Finish starting session with apiKey[%@]", {key});
	});
}

bool TallyAnalytics::started()
{
	std::lock_guard<std::mutex> lock(startMutex());
	return mainSettings().startSessionCalled;
}

void TallyAnalytics::reset()
{
	std::lock_guard<std::mutex> lock(startMutex());
	for (int token : mainSettings().observers)
		TallyNotificationCenter::defaultCenter().removeObserver(token);
	// Replaces every main setting at once, pause limit and session settings included; the sending
	// settings go back to the http default.
	mainSettings() = MainSettings();
	changeSending([](TallyTransport::Settings& s) { s = freshSending(); });
}

void TallyAnalytics::setAppVersion(std::string const& version)
{
	tallyGuard([&] {
		// The version is taken only while no session exists; after that it is logged nowhere and,
		// in debug mode, an alert is shown.
		if (!TallySession::currentSession())
		{
			tallyLog("TallyAnalytics: setAppVersion[%@]", {version});
			mainSettings().appVersion = version;
		}
		else if (TallyUtil::isDebugLogEnabled())
			TallyPlatform::showAlert("", "TallyAnalytics: Please call setAppVersion before startSession.", "Cancel");
	});
}

std::optional<std::string> TallyAnalytics::appVersion()
{
	return mainSettings().appVersion;
}

std::string TallyAnalytics::getTallyAgentVersion()
{
	return TallyFilePaths::getAgentVersion();
}

void TallyAnalytics::setDebugLogEnabled(bool enabled)
{
	TallyUtil::setDebugLogEnabled(enabled);
}

void TallyAnalytics::setShowErrorInLogEnabled(bool enabled)
{
	TallyUtil::setShowErrorInLogEnabled(enabled);
}

void TallyAnalytics::setAdGridEnabled(bool enabled)
{
	changeSending([&](TallyTransport::Settings& s) { s.adGridEnabled = enabled; });
}

void TallyAnalytics::setVideoAdsEnabled(bool enabled)
{
	changeSending([&](TallyTransport::Settings& s) { s.videoAdsEnabled = enabled; });
}

void TallyAnalytics::setAdSlotEnabled(bool enabled)
{
	changeSending([&](TallyTransport::Settings& s) { s.adSlotEnabled = enabled; });
}

void TallyAnalytics::setReEngageEnabled(bool enabled)
{
	changeSending([&](TallyTransport::Settings& s) { s.reEngageEnabled = enabled; });
}

bool TallyAnalytics::adGridEnabled()
{
	return sending().adGridEnabled;
}

bool TallyAnalytics::videoAdsEnabled()
{
	return sending().videoAdsEnabled;
}

bool TallyAnalytics::adSlotEnabled()
{
	return sending().adSlotEnabled;
}

bool TallyAnalytics::reEngageEnabled()
{
	return sending().reEngageEnabled;
}

void TallyAnalytics::setSessionContinueSeconds(int seconds)
{
	mainSettings().pauseSecondsBeforeStartingNewSession = seconds;
}

void TallyAnalytics::setMaxSessionsSaved(int maxSessions)
{
	TallySessionFiles::setMaxSessions(maxSessions);
}

void TallyAnalytics::createAndSendSession()
{
	tallyGuard([&] {
		MainSettings const& s = mainSettings();
		// A null result means no session was made; the settings are applied only to a session that
		// exists. A missing key is passed as "".
		if (lang::Ptr<TallySession> session = TallySession::createActiveTallySession(s.apiKey.value_or(""), s.appVersion))
			session->applySettings(s.session);
		// libcurl's (and OpenSSL's) set-up of the process on this thread, before
		// any sending thread: a worker still inside it when the process ends
		// would meet the exit handlers' teardown of the same library.
		try
		{
			net::globalInit();
		}
		catch (lang::Throwable const& e)
		{
			tallyLog("TallyAnalytics: %@", {e.getMessage().format()});
		}
		// The sending settings are copied into the lambda now, so later changes do not reach this
		// send.
		TallyThreads::start([send = sending()] { TallyTransport::sendSessionsToServerForAdGrid(&currentRecord, send); });
	});
}

void TallyAnalytics::setLatitude(double latitude, double longitude, float horizontalAccuracy, float verticalAccuracy)
{
	withCurrent([&](TallySession& session) { session.setLatitude(latitude, longitude, horizontalAccuracy, verticalAccuracy); });
}

void TallyAnalytics::endSession()
{
	withCurrent([&](TallySession& session) { session.endSession(sending()); });
}

void TallyAnalytics::pauseSession()
{
	tallyGuard([&] {
		// Recorded even when there is no session, so the next resume still measures from this
		// moment.
		mainSettings().pauseTime = TallyPlatform::now();
		lang::Ptr<TallySession> session = TallySession::currentSession();
		if (!session)
			return;
		session->pauseSession();
		session->endSessionAndSend(nullptr, false);
		// No background tasks here: the send thread runs on its own.
		if (session->read(&TallySessionState::sessionReportsOnPauseEnabled))
			TallyThreads::start([send = sending()] {
				TallyTransport::sendSessionsToServerForSessionPause(&currentRecord, send, &TallyAnalytics::stopBackgroundTask);
			});
	});
}

void TallyAnalytics::resumeSession()
{
	tallyGuard([&] {
		MainSettings const& s = mainSettings();
		// For example, a limit of 10 s gives 10000. An elapsed value of 9000 continues the
		// session; 10001 saves it and starts a new one.
		int64_t elapsed = TallyProtocolData::timeIntervalFrom(s.pauseTime, TallyPlatform::now());
		// 64 bits: a 32-bit product wraps above 2,147,483 s.
		int64_t limit = static_cast<int64_t>(s.pauseSecondsBeforeStartingNewSession) * 1000;
		lang::Ptr<TallySession> session = TallySession::currentSession();
		if (elapsed <= limit)
		{
			if (session)
				session->resumeSession();
			return;
		}
		// The old session is saved before the new one replaces it. The auto-increment counters are
		// reset only after the new session exists.
		if (session)
			session->saveSession();
		createAndSendSession();
		TallyAutoIncrement::instance()->resetAll();
	});
}

// Passed as the pause send's end callback; there is nothing to stop.
void TallyAnalytics::stopBackgroundTask() {}

void TallyAnalytics::logEvent(std::string const& name)
{
	logEvent(name, std::nullopt, false);
}

void TallyAnalytics::logEvent(std::string const& name, Parameters parameters)
{
	logEvent(name, std::move(parameters), false);
}

void TallyAnalytics::logEvent(std::string const& name, bool timed)
{
	logEvent(name, std::nullopt, timed);
}

void TallyAnalytics::logEvent(std::string const& name, Parameters parameters, bool timed)
{
	// parameters is moved into the session, so the caller's copy is given up.
	withCurrent([&](TallySession& session) { session.recordEvent(name, std::move(parameters), timed); });
}

void TallyAnalytics::endTimedEvent(std::string const& name, Parameters const& parameters)
{
	withCurrent([&](TallySession& session) { session.endTimedEvent(name, parameters); });
}

void TallyAnalytics::logError(std::string const& errorId, std::string const& message, lang::Throwable const* exception)
{
	withCurrent([&](TallySession& session) { session.recordError(errorId, message, exception); });
}

void TallyAnalytics::logError(std::string const& errorId, std::string const& message, TallyError const* error)
{
	withCurrent([&](TallySession& session) { session.recordError(errorId, message, error); });
}

void TallyAnalytics::logAllPageViews(TallyViewController* controller)
{
	tallyGuard([&] { TallyPageViewDelegate::createDelegateOnTarget(controller); });
}

void TallyAnalytics::logPageView()
{
	withCurrent([&](TallySession& session) { session.maybeIncrementPageView(); });
}

void TallyAnalytics::setUserID(std::string const& userID)
{
	changeSessionSettings([&](TallySessionSettings& s) { s.userID = userID; });
	tallyLog("TallyAnalytics: setUserID[%@]", {userID});
}

void TallyAnalytics::setGender(std::string const& gender)
{
	changeSessionSettings([&](TallySessionSettings& s) { s.gender = gender; });
	tallyLog("TallyAnalytics: setGender[%@]", {gender});
}

void TallyAnalytics::setAge(int age)
{
	changeSessionSettings([&](TallySessionSettings& s) { s.age = age; });
}

void TallyAnalytics::setEventLoggingEnabled(bool enabled)
{
	changeSessionSettings([&](TallySessionSettings& s) { s.eventLoggingEnabled = enabled; });
}

void TallyAnalytics::setSessionReportsOnCloseEnabled(bool enabled)
{
	changeSessionSettings([&](TallySessionSettings& s) { s.sessionReportsOnCloseEnabled = enabled; });
}

void TallyAnalytics::setSessionReportsOnPauseEnabled(bool enabled)
{
	changeSessionSettings([&](TallySessionSettings& s) { s.sessionReportsOnPauseEnabled = enabled; });
}

void TallyAnalytics::setServerURL(std::string const& url)
{
	// The address is stored as given, without a check.
	tallyGuard([&] { changeSending([&](TallyTransport::Settings& s) { s.serverUrl = url; }); });
}

void TallyAnalytics::setSecureTransportEnabled(bool enabled)
{
	// Overwrites any address set earlier by setServerURL.
	setServerURL(enabled ? secureServerURL() : nonSecureServerURL());
}

void TallyAnalytics::setSavedResponseURL(std::optional<std::string> const& url)
{
	tallyGuard([&] { changeSending([&](TallyTransport::Settings& s) { s.savedResponseUrl = url; }); });
}

std::string TallyAnalytics::serverURL()
{
	return sending().serverUrl;
}

std::optional<std::string> TallyAnalytics::savedResponseURL()
{
	return sending().savedResponseUrl;
}

std::string TallyAnalytics::nonSecureServerURL()
{
	return "http://" TALLY_ENDPOINT_HOST "/aas.do";
}

std::string TallyAnalytics::secureServerURL()
{
	return "https://" TALLY_ENDPOINT_HOST "/aas.do";
}
