// Sending reports and the ad-state notices.

#include "TallyTransport.h"
#include "TallyAdParsers.h"
#include "TallyAdStateCallbacks.h"
#include "TallyGuard.h"
#include "TallyLog.h"
#include "TallyReport.h"
#include "TallySessionFiles.h"
#include <Networking/TallyHTTPEater.h>
#include <algorithm>
#include <mutex>

namespace
{

/** Tried, never waited for: one send at a time, the others are dropped. Never destroyed. */
std::mutex& networkLock()
{
	static std::mutex* s_lock = new std::mutex;
	return *s_lock;
}

/**
 * Whether the report arrived: a 2xx answer to the POST itself (redirects
 * keep the POST and its body). A 3xx that ends the chain (no Location, or
 * one not followed) is no delivery, though it counts as a success of the
 * HTTP classes.
 */
bool delivered(std::optional<TallyHTTPResponse> const& response)
{
	return response && response->statusCode() >= 200 && response->statusCode() <= 299;
}

// One ad parser's turn: whether its setting is on, the parser (null when not available), whether
// it gets the answer from its start rather than the current position, and its log lines (a null
// about or missing logs nothing).
struct Parser
{
	bool enabled;
	TallyAdParser* parser;
	bool fromStart;
	char const* about;
	char const* missing;
	char const* found;
	char const* finished;
};

} // namespace

void TallyTransport::sendSessionsToServerForAdGrid(CurrentSession current, Settings const& settings)
{
	// Only this sender fills in ads; the other senders leave it as Send's default.
	TallyReport::AdRequests const ads{
		.adGrid = settings.adGridEnabled, .video = settings.videoAdsEnabled, .adSlot = settings.adSlotEnabled, .reEngage = settings.reEngageEnabled};
	sendSessionsToServerWithTimeout(current, settings, {.ads = ads});
	// Saved ad-state notices go out only when at least one ad kind was asked for.
	if (ads.any())
		TallyAdStateCallbacks::sendSavedAdStateCallbacks();
}

void TallyTransport::sendSessionsToServerForSessionPause(CurrentSession current, Settings const& settings, StopHook stop)
{
	sendSessionsToServerWithTimeout(current, settings, {.shortTimeout = true, .sendCurrentSession = true});
	// The hook runs even when the send was dropped because another send held the network lock.
	if (stop)
		stop();
}

void TallyTransport::sendSessionsToServerForEndOfSession(CurrentSession current, Settings const& settings)
{
	sendSessionsToServerWithTimeout(current, settings, {.shortTimeout = true, .sendCurrentSession = true});
}

void TallyTransport::sendSessionsToServerForAdditionalInfo(CurrentSession current, Settings const& settings)
{
	sendSessionsToServerWithTimeout(current, settings, {.shortTimeout = true, .useWebView = true});
}

void TallyTransport::sendSessionsToServerWithTimeout(CurrentSession current, Settings const& settings, Send const& send)
{
	bool const shortTimeout = send.shortTimeout;
	// try_to_lock drops a concurrent send instead of queueing it; the lock stays held for the
	// whole request and the answer's parsing.
	std::unique_lock<std::mutex> held(networkLock(), std::try_to_lock);
	if (!held)
	{
		tallyLog("Could not acquire network lock. Skipping");
		return;
	}
	tallyGuard([&] {
		tallyLog("TallyAnalytics: Sending sessions to server withTimeout[%d]", {shortTimeout ? 1 : 0});
		// Copies: the request runs with no lock held.
		std::vector<std::string> saved = TallySessionFiles::savedSessions();
		// Saved blocks are copied before the request, and the current session is added as fresh
		// sessionData only for sends that ask for it.
		std::vector<TallyReport::Entry> sessions(saved.begin(), saved.end());
		lang::Ptr<TallySessionRecord> session = current();
		if (send.sendCurrentSession && session)
			sessions.emplace_back(std::in_place_index<0>, TallyReport::sessionData(*session));

		std::optional<TallyHTTPResponse> response;
		// With a saved response URL, the answer is read from it and nothing is posted.
		if (settings.savedResponseUrl)
			response = TallyHTTPResponse::readFromURL(*settings.savedResponseUrl);
		else
		{
			std::string body = TallyReport::dataForSessions(session, sessions, send.ads);
			response = TallyHTTPEater::sendMethod("POST", settings.serverUrl, body, {{"Content-Type", "application/octet-stream"}},
			                                      shortTimeout ? 5 : 20, send.useWebView);
			if (response && TallyUtil::isDebugLogEnabled())
				response->saveToDisk();
		}
		// Short-timeout sends (pause, end of session, additional info) stop here: saved sessions
		// stay saved, internetAvailable is left alone and no ad blocks are parsed.
		if (shortTimeout)
			return;
		if (delivered(response))
		{
			if (session)
				session->update([](TallySessionState& s) { s.internetAvailable = true; });
			// Only the blocks read before the request are removed, so sessions saved while it ran
			// wait for the next send.
			TallySessionFiles::removeFromSavedSessions(saved);
			TallySessionFiles::setSentSession();
			tallyLog("TallyAnalytics: Sent %d session(s).", {static_cast<int64_t>(sessions.size())});
		}
		else
		{
			if (session)
				session->update([](TallySessionState& s) { s.internetAvailable = false; });
			tallyLog("TallyAnalytics: Could not connect to server.");
		}
		// Ad blocks are parsed only from a delivered, non-empty answer to a send that asked for
		// ads.
		if (send.ads.any() && delivered(response) && response->body() && !response->body()->empty())
			parseResponseBlocks(*response->body(), settings);
	});
}

void TallyTransport::parseResponseBlocks(std::string const& body, Settings const& settings)
{
	// Unsigned bytes keep the tag arithmetic non-negative: 0xFF stays 255 when shifted.
	unsigned char const* start = reinterpret_cast<unsigned char const*>(body.data());
	unsigned char const* end = start + body.size();
	unsigned char const* position = start;
	// parseData takes an int length, so an answer over INT32_MAX bytes is reported as INT32_MAX.
	auto remaining = [&] { return static_cast<int>(std::min<std::ptrdiff_t>(end - position, INT32_MAX)); };
	tallyLog("TallyAnalytics: about to invoke Parser(s). bufferLength [%d] remainingBufferLength [%d]", {static_cast<int64_t>(body.size()), remaining()});

	// One parser's turn: false stops the parse.
	auto run = [&](Parser const& p) {
		if (p.about)
			tallyLog(p.about);
		if (!p.parser)
		{
			if (p.missing)
				tallyLog(p.missing);
			return false;
		}
		tallyLog(p.found, {"TallyAdParser", static_cast<void const*>(p.parser)});
		unsigned char const* next = p.parser->parseData(p.fromStart ? start : position, remaining());
		// A parser must move strictly past the current position without passing the end. With
		// position at 10, an answer of 10, of null or of one past end stops the whole parse, so a
		// parser cannot loop on the same bytes.
		if (!next || next <= position || next > end)
		{
			tallyLog("TallyAnalytics: parser answer does not advance within the answer; stopping");
			return false;
		}
		position = next;
		tallyLog(p.finished, {static_cast<int64_t>(position - start)});
		return true;
	};

	// A single trailing byte cannot hold a tag and is ignored.
	while (end - position >= 2)
	{
		// Tags are two bytes, high byte first: bytes 0x02 0x01 give 0x201, an AdSlot block; 0x01
		// 0x02 give 0x102, the AdGrid, video and ReEngage block.
		int tag = (position[0] << 8) | position[1];
		unsigned char const* before = position;
		if (tag == 0x201)
		{
			// With AdSlot off, nothing is parsed and position stays where it was.
			if (settings.adSlotEnabled &&
			    !run({.enabled = true,
			          .parser = TallyAdParsers::adSlotAdParser(),
			          .fromStart = false,
			          .about = "TallyAnalytics: about to invoke AdSlot ad parser",
			          .missing = "TallyAnalytics: AdSlot ad parser is not available.",
			          .found = "TallyAnalytics: gAdSlotAdParser class [%@] address [%p]",
			          .finished = "TallyAnalytics: AdSlot ad parser finished. aggregate bytes scanned [%d]"}))
				return;
		}
		else if (tag == 0x102)
		{
			// Enabled parsers run in this order, a disabled one is skipped, and the first that
			// fails ends the parse.
			Parser parsers[] = {
				{.enabled = settings.adGridEnabled,
				 .parser = TallyAdParsers::adGridAdParser(),
				 .fromStart = true,
				 .about = "TallyAnalytics: about to invoke AdGrid ad parser",
				 .missing = "TallyAnalytics: AdGrid ad parser is not available.",
				 .found = "TallyAnalytics: gAdGridAdParser class [%@] address [%p]",
				 .finished = "TallyAnalytics: AdGrid ad parser finished. aggregate bytes scanned [%d]"},
				{.enabled = settings.videoAdsEnabled,
				 .parser = TallyAdParsers::videoAdParser(),
				 .fromStart = true,
				 .about = "TallyAnalytics: about to invoke Clips ad parser",
				 .missing = "TallyAnalytics: Clips ad parser is not available.",
				 .found = "TallyAnalytics: gVideoAdParser class [%@] address [%p]",
				 .finished = "TallyAnalytics: Clips ad parser finished. aggregate bytes scanned [%d]"},
				{.enabled = settings.reEngageEnabled,
				 .parser = TallyAdParsers::reEngageAdParser(),
				 .fromStart = true,
				 .about = nullptr,
				 .missing = nullptr,
				 .found = "TallyAnalytics: gReEngageAdParser class [%@] address [%p]",
				 .finished = "TallyAnalytics: ReEngage ad parser finished. aggregate bytes scanned [%d]"},
			};
			for (Parser const& p : parsers)
				if (p.enabled && !run(p))
					return;
		}
		else
		{
			// An unknown tag ends the parse; no later block is read.
			tallyLog("TallyAnalytics: unrecognized block tag [%d].", {tag});
			return;
		}
		tallyLog("TallyAnalytics: buffer length [%d] remaining buffer length [%d].", {static_cast<int64_t>(body.size()), remaining()});
		// When no parser ran (all disabled), position has not moved, and looping again would read
		// the same tag forever.
		if (position == before)
			return;
	}
}
