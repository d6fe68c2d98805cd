#pragma once

#include <TallyReport.h>
#include <TallySessionRecord.h>
#include <lang/Ptr.h>
#include <optional>
#include <string>

/**
 * Sending reports: the saved sessions (and the current one, when asked)
 * in one body POSTed to the server URL of the settings it is handed, one
 * send at a time (a send that finds another running is dropped). The
 * request runs without any session or list lock held. Never throws; each
 * send blocks for its request.
 *
 * What it needs from above comes with each call: the current session as a
 * function, the facade's sending settings as a value, and the hook that
 * stops a background task; it calls nothing above it.
 */
class TallyTransport
{
public:
	/** Answers the current session (a counted reference), or null. */
	using CurrentSession = lang::Ptr<TallySessionRecord> (*)();

	/** Called when a send at a pause is done, to end the background task that ran it. */
	using StopHook = void (*)();

	/** What the facade sets for sending, copied whole into each send. */
	struct Settings
	{
		/** Where reports are POSTed. */
		std::string serverUrl;
		/** An answer file read in place of sending (none: send). */
		std::optional<std::string> savedResponseUrl;
		/** The ad requests of a session's first report, and the parsers their answers go to. */
		bool adGridEnabled = false;
		bool videoAdsEnabled = false;
		bool adSlotEnabled = false;
		bool reEngageEnabled = false;
	};

	/**
	 * The report at a session's start: the saved sessions with the four ad
	 * requests of the settings, 20 s; on success the sent sessions leave the
	 * saved list and the sent marker is made; answer blocks go to the
	 * parsers. Then, when any ad switch is on, the saved ad-state callbacks
	 * are sent.
	 */
	static void sendSessionsToServerForAdGrid(CurrentSession current, Settings const& settings);

	/** The saved sessions and the current one, 5 s; nothing changes afterwards; then stop (may be null). */
	static void sendSessionsToServerForSessionPause(CurrentSession current, Settings const& settings, StopHook stop);

	/** As sendSessionsToServerForSessionPause() with no hook, at a session's end. */
	static void sendSessionsToServerForEndOfSession(CurrentSession current, Settings const& settings);

	/** The saved sessions, 5 s, the web-view way; nothing changes afterwards. */
	static void sendSessionsToServerForAdditionalInfo(CurrentSession current, Settings const& settings);

	/** How one send goes; each false by default. */
	struct Send
	{
		/** 5 s and nothing changes afterwards (else 20 s, and the outcome is recorded). */
		bool shortTimeout = false;
		/** The web-view way of the HTTP request. */
		bool useWebView = false;
		/** The ads the report asks for; their answers go to the parsers. */
		TallyReport::AdRequests ads = {};
		/** The current session goes after the saved ones. */
		bool sendCurrentSession = false;
	};

	/**
	 * Sends a report, unless another send runs (then it logs "Could not
	 * acquire network lock. Skipping" and returns). The current session is
	 * asked for once the send holds the network lock; with a long timeout
	 * its internetAvailable records the outcome.
	 */
	static void sendSessionsToServerWithTimeout(CurrentSession current, Settings const& settings, Send const& send);

	/**
	 * Hands the answer blocks to the parsers whose switch in the settings
	 * is on: tag 0x201 to the ad-slot parser (at the position), 0x102 to
	 * the ad-grid, video and re-engagement parsers (at the start of the
	 * body). Stops at another tag, at a missing parser, with fewer than 2
	 * bytes left, and when a parser's answer does not advance or passes
	 * the end.
	 */
	static void parseResponseBlocks(std::string const& body, Settings const& settings);
};
