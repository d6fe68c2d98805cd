#include "PageLoad.h"
#include <glib.h>
#include <cstring>

namespace pf
{

namespace
{

/** A row of the table: event moves from to to. ANY_STATE as from: every state but ENDING. */
struct Move
{
	int from;
	PageLoad::Event event;
	PageLoad::State to;
};

int const ANY_STATE = -1;

/**
 * Which event moves which state; an event in a state without a row here is
 * ignored. The README's section on web pages says the same in words.
 */
Move const TABLE[] = {
	// The game asks for a load: whatever the view did, the new one is the load.
	{ANY_STATE, PageLoad::ASK, PageLoad::SENT},
	{PageLoad::ENDING, PageLoad::ASK, PageLoad::SENT},
	// Its navigation is seen: from now on what the view does is the game's load's.
	{PageLoad::SENT, PageLoad::DECIDE, PageLoad::DECIDED},
	{PageLoad::DECIDED, PageLoad::DECIDE, PageLoad::DECIDED},
	{PageLoad::STARTED, PageLoad::DECIDE, PageLoad::STARTED},
	{PageLoad::REFUSED, PageLoad::DECIDE, PageLoad::REFUSED},
	// A start before the navigation was seen is the leaving page's (SENT has no row).
	{PageLoad::DECIDED, PageLoad::START, PageLoad::STARTED},
	{PageLoad::STARTED, PageLoad::START, PageLoad::STARTED},
	{PageLoad::REFUSED, PageLoad::START, PageLoad::REFUSED},
	// A navigation of the game's page before its end: the game's load goes on in it.
	{PageLoad::COMMITTED, PageLoad::START, PageLoad::COMMITTED},
	{PageLoad::IDLE, PageLoad::START, PageLoad::PAGES},
	{PageLoad::PAGES, PageLoad::START, PageLoad::PAGES},
	{PageLoad::LOADED, PageLoad::START, PageLoad::PAGES},
	{PageLoad::FAILED, PageLoad::START, PageLoad::PAGES},
	// A decision of ours refused the game's load once it was seen.
	{PageLoad::DECIDED, PageLoad::REFUSE, PageLoad::REFUSED},
	{PageLoad::STARTED, PageLoad::REFUSE, PageLoad::REFUSED},
	// The game's document commits (any other commit moves nothing).
	{PageLoad::DECIDED, PageLoad::COMMIT, PageLoad::COMMITTED},
	{PageLoad::STARTED, PageLoad::COMMIT, PageLoad::COMMITTED},
	{PageLoad::REFUSED, PageLoad::COMMIT, PageLoad::COMMITTED},
	// Before the game's load commits, what finishes is the load it replaced.
	{PageLoad::IDLE, PageLoad::FINISH, PageLoad::LOADED},
	{PageLoad::COMMITTED, PageLoad::FINISH, PageLoad::LOADED},
	{PageLoad::PAGES, PageLoad::FINISH, PageLoad::LOADED},
	// A failure before the game's load started is the replaced load's; one
	// told is not told again, nor one of a load told as loaded.
	{PageLoad::IDLE, PageLoad::FAIL, PageLoad::FAILED},
	{PageLoad::STARTED, PageLoad::FAIL, PageLoad::FAILED},
	{PageLoad::REFUSED, PageLoad::FAIL, PageLoad::FAILED},
	{PageLoad::COMMITTED, PageLoad::FAIL, PageLoad::FAILED},
	{PageLoad::PAGES, PageLoad::FAIL, PageLoad::FAILED},
	// The bound of the game's load passes while it waits for its end.
	{PageLoad::SENT, PageLoad::BOUND, PageLoad::FAILED},
	{PageLoad::DECIDED, PageLoad::BOUND, PageLoad::FAILED},
	{PageLoad::STARTED, PageLoad::BOUND, PageLoad::FAILED},
	{PageLoad::REFUSED, PageLoad::BOUND, PageLoad::FAILED},
	{PageLoad::COMMITTED, PageLoad::BOUND, PageLoad::FAILED},
	// A process being ended while the load waited, whose end the engine
	// never reports (it had no process running): the load fails at its
	// bound (bound() lets no other ENDING through).
	{PageLoad::ENDING, PageLoad::BOUND, PageLoad::FAILED},
	// The engine ends the web process for a cause; then the game's load is sent again, or fails.
	{ANY_STATE, PageLoad::END, PageLoad::ENDING},
	{PageLoad::ENDING, PageLoad::RESEND, PageLoad::SENT},
	{ANY_STATE, PageLoad::PROCESS_ENDED, PageLoad::FAILED},
	{PageLoad::ENDING, PageLoad::PROCESS_ENDED, PageLoad::FAILED},
	// The page engine stops for good: the load waiting for its end fails, and so does one whose process was being ended.
	{PageLoad::SENT, PageLoad::STOP, PageLoad::FAILED},
	{PageLoad::DECIDED, PageLoad::STOP, PageLoad::FAILED},
	{PageLoad::STARTED, PageLoad::STOP, PageLoad::FAILED},
	{PageLoad::REFUSED, PageLoad::STOP, PageLoad::FAILED},
	{PageLoad::COMMITTED, PageLoad::STOP, PageLoad::FAILED},
	{PageLoad::ENDING, PageLoad::STOP, PageLoad::FAILED},
};

bool isFileAddress(char const* uri)
{
	return uri && g_ascii_strncasecmp(uri, "file:", 5) == 0;
}

} // namespace

char const* PageLoad::name(State state)
{
	static char const* const names[STATE_COUNT] = {"idle", "sent", "decided", "started", "refused", "committed", "the page's own",
		"loaded", "failed", "ending"};
	return state >= 0 && state < STATE_COUNT ? names[state] : "?";
}

bool PageLoad::moves(State state, Event event)
{
	for (Move const& m : TABLE)
		if (m.event == event && (m.from == state || (m.from == ANY_STATE && state != ENDING)))
			return true;
	return false;
}

PageLoad::State PageLoad::next(State state, Event event)
{
	for (Move const& m : TABLE)
		if (m.event == event && (m.from == state || (m.from == ANY_STATE && state != ENDING)))
			return m.to;
	return state;
}

bool PageLoad::move(Event event)
{
	if (!moves(m_state, event))
		return false;
	m_state = next(m_state, event);
	return true;
}

bool PageLoad::pending() const
{
	return m_state == SENT || m_state == DECIDED || m_state == STARTED || m_state == REFUSED || m_state == COMMITTED;
}

void PageLoad::ask(Request const& r)
{
	move(ASK);
	m_request = r;
	++m_requests;
	++m_sends;
	m_sendsOfRequest = 1;
}

void PageLoad::sentTo(std::string const& address)
{
	m_address = address;
	m_leavingPageNavigated = false;
	m_committedStarted = false;
}

bool PageLoad::start(char const* uri)
{
	++m_viewLoads;
	m_startedOffFiles = !isFileAddress(uri);
	m_certificateRefused = false;
	return move(START);
}

bool PageLoad::refuseCertificate()
{
	m_certificateRefused = true;
	return move(REFUSE);
}

bool PageLoad::commit()
{
	bool const started = m_state == STARTED || m_state == REFUSED;
	if (!move(COMMIT))
		return false;
	m_committedStarted = started;
	return true;
}

bool PageLoad::blankedCommitFails(char const* uri) const
{
	return m_state == COMMITTED && m_committedStarted && m_request.kind != Request::HTML && uri && std::strcmp(uri, "about:blank") == 0 &&
		m_address != uri;
}

void PageLoad::redirected(std::string const& uri)
{
	if (m_state != STARTED && m_state != REFUSED)
		return;
	m_address = uri;
}

bool PageLoad::bound(Ticket const& t)
{
	// A process ended after the load's end was told ends no load at the bound.
	return current(t, false) && (m_state != ENDING || endedWaiting()) && move(BOUND);
}

bool PageLoad::end(Cause cause)
{
	State const from = m_state;
	if (!move(END))
		return false;
	m_endedFrom = from;
	m_cause = cause;
	return true;
}

bool PageLoad::endedWaiting() const
{
	return m_endedFrom == SENT || m_endedFrom == DECIDED || m_endedFrom == STARTED || m_endedFrom == REFUSED || m_endedFrom == COMMITTED;
}

bool PageLoad::endTold() const
{
	return m_cause == QUIETLY || m_endedFrom == FAILED;
}

PageLoad::AfterEnd PageLoad::processEnded()
{
	if (m_state == ENDING)
	{
		// A load refused by a decision of ours is not sent again: its
		// failure is the refusal (told here when the refusal's own turn
		// found the process being ended).
		bool const waited = endedWaiting() && m_endedFrom != REFUSED;
		if (m_cause != QUIETLY && waited && m_sendsOfRequest == 1)
		{
			move(RESEND);
			++m_sends;
			++m_sendsOfRequest;
			return SEND_AGAIN;
		}
		bool const told = endTold();
		move(PROCESS_ENDED);
		return told ? SAY_NOTHING : TELL_FAILURE;
	}
	bool const told = m_state == FAILED;
	move(PROCESS_ENDED);
	return told ? SAY_NOTHING : TELL_FAILURE;
}

bool PageLoad::stop()
{
	bool const told = m_state == ENDING && endTold();
	return move(STOP) && !told;
}

} // pf
