#pragma once

#include <string>

namespace pf
{

/**
 * The load under way in a page engine's view, as one state that the
 * engine's events move (the table in PageLoad.cpp, the only place that
 * says which event moves which state). A load the game asks for is
 * counted, and so is each time it is handed to the engine (it is sent
 * again, once, when the page it replaces kept its web process busy): a
 * timer or a late report of an earlier load or send carries its ticket,
 * which no longer matches. An event the table has no row for leaves the
 * state as it is and is answered false: it belongs to another load (the
 * page the game's load replaces, or a web process being ended). Holds no
 * reference to the engine. Main thread only.
 */
class PageLoad
{
public:
	enum State
	{
		/** No load yet. */
		IDLE,
		/** The game's load was handed to the engine; its navigation was not seen yet: what the view does is the leaving page's. */
		SENT,
		/** Its navigation was seen and let go: what the view does from now on is the game's load's. */
		DECIDED,
		/** It started. */
		STARTED,
		/** A decision of ours refused it (its answer as a download, a redirect, its address): its failure is that refusal. */
		REFUSED,
		/** A document of it committed: the page may navigate from now on; its end is the game's load's end. */
		COMMITTED,
		/** A load the page started itself, after the game's load ended. */
		PAGES,
		/** The last load finished: told. */
		LOADED,
		/** The last load failed: told. */
		FAILED,
		/** The engine is ending the web process, for a cause (see Cause). */
		ENDING,
		STATE_COUNT
	};

	enum Event
	{
		ASK,
		DECIDE,
		START,
		REFUSE,
		COMMIT,
		FINISH,
		FAIL,
		BOUND,
		END,
		RESEND,
		PROCESS_ENDED,
		/** The page engine stopped for good (EngineLoop.h): no event of the engine's comes after it. */
		STOP,
		EVENT_COUNT
	};

	/** Why the engine ends the web process. */
	enum Cause
	{
		/** The page kept its web process busy while it did not answer. */
		BUSY,
		/** The page the game's load replaces stopped that load, or held up its start, by navigating. */
		STOPPED_LOAD,
		/** The load's bound passed (told already): the process goes without a word. */
		QUIETLY,
	};

	/** What the game asked for, kept to send it again. */
	struct Request
	{
		enum Kind
		{
			URL,
			HTML,
			RELOAD,
		};
		Kind kind = URL;
		/** The address (URL), or the base address (HTML), or the page reloaded (RELOAD). */
		std::string url;
		std::string html;
	};

	/** Which load and which send of it a timer or a late report belongs to. */
	struct Ticket
	{
		unsigned request = 0;
		unsigned send = 0;
	};

	/** What the engine does once the web process ended. */
	enum AfterEnd
	{
		/** The game's load goes on in a new web process: send it again. */
		SEND_AGAIN,
		/** The load fails: tell the listener. */
		TELL_FAILURE,
		/** The failure was told already (or the process was ended quietly after it). */
		SAY_NOTHING,
	};

	State state() const { return m_state; }

	/** The state's name, for lines and tests ("sent", "committed"...). */
	static char const* name(State state);

	/** The state an event moves state to, or state itself when the table has no row for it (then the event is ignored). */
	static State next(State state, Event event);

	/** Whether the table has a row for event in state. */
	static bool moves(State state, Event event);

	/** Whether a load of the game's waits for its end. */
	bool pending() const;

	/** Whether the game's load is under way and no document of it committed yet (the leaving page cannot navigate). */
	bool beforeCommit() const { return m_state == SENT || m_state == DECIDED || m_state == STARTED || m_state == REFUSED; }

	/** Whether the game's load has not started yet (its start is what the leaving page may hold up). */
	bool beforeStart() const { return m_state == SENT || m_state == DECIDED; }

	// The questions the engine asks before it acts on an event; the
	// answers follow the state, which only the table moves.

	/** Whether a navigation to uri that we refuse is the game's load itself, seen and not started: the load fails (refuse, then the refusal's fail). */
	bool refusesLoad(char const* uri) const { return m_state == DECIDED && uri && m_address == uri; }

	/** Whether a redirect that we refuse is one of the game's load, before it committed: the load is refused. */
	bool refusesRedirect() const { return m_state == DECIDED || m_state == STARTED || m_state == REFUSED; }

	/** Whether a refusal posted for ticket t still fails the load: it is the load's and send, and nothing committed or failed meanwhile. */
	bool refusalFails(Ticket const& t) const { return current(t) && m_state == REFUSED; }

	/**
	 * Whether the game's document that committed at uri is the engine's
	 * blank page in place of an address it will not load (a port it keeps
	 * pages away from): its load did not show what it asked for, and fails.
	 */
	bool blankedCommitFails(char const* uri) const;

	/** Whether the failure of the view's load was told already: a later report of it says nothing. */
	bool failureTold() const { return m_state == FAILED; }

	/**
	 * Whether a cancel of the game's load, started and not committed, is
	 * the leaving page's doing (it navigated): the load is sent again once,
	 * in a new web process, not failed.
	 */
	bool cancelIsTheLeavingPages() const { return m_state == STARTED && !sentAgain(); }

	/**
	 * Whether a failure of the game's load needs its own line: a refusal of
	 * ours said its line already, and so did the refusal of the certificate
	 * of the view's load (a page's own included).
	 */
	bool failureNeedsALine() const { return pending() && m_state != REFUSED && !m_certificateRefused; }

	/**
	 * Whether a failure reported now is a refusal of ours (the game's load,
	 * refused): told as the load's failure, never as a load that a new one
	 * replaced, whatever error the engine gives it.
	 */
	bool failureIsARefusal() const { return m_state == REFUSED; }

	/** Whether the engine is ending the web process (the end to come is ours). */
	bool ending() const { return m_state == ENDING; }

	/** Whether the game's load started and nothing of it committed: a crash now may be the engine's end of a redirect to a file. */
	bool startedUncommitted() const { return m_state == STARTED; }

	Request const& request() const { return m_request; }

	/** The address the engine took for the game's load (it follows its redirects until it commits). */
	std::string const& address() const { return m_address; }

	/** The ticket of the load and send under way. */
	Ticket ticket() const { return Ticket{m_requests, m_sends}; }

	/** Whether t is the ticket of the load under way (any send of it when sendMatters is false). */
	bool current(Ticket const& t, bool sendMatters = true) const { return t.request == m_requests && (!sendMatters || t.send == m_sends); }

	/** Counts the view's loads started (the game's and the page's): a late report of an earlier one does not match. */
	unsigned viewLoad() const { return m_viewLoads; }

	/** Whether the view's last load started at an address that is not a file: one. */
	bool startedOffFiles() const { return m_startedOffFiles; }

	/** Whether the game's load was sent again once already. */
	bool sentAgain() const { return m_sendsOfRequest > 1; }

	/** Whether the page the game's load replaces tried to navigate since the load was last sent (its navigations are refused). */
	bool leavingPageNavigated() const { return m_leavingPageNavigated; }

	/** The page the game's load replaces tried to navigate. */
	void leavingPageNavigates() { m_leavingPageNavigated = true; }

	/** The cause of the end under way (ENDING). */
	Cause cause() const { return m_cause; }

	// One function for each event; each answers whether the table moved the
	// load (false: the event is another load's, and is ignored).

	/** The game asks for r (from any state): counted, as its first send. */
	void ask(Request const& r);
	/** The load is handed to the engine (again, after SEND_AGAIN) at address, as the engine writes it. */
	void sentTo(std::string const& address);
	/** The navigation of the game's load was let go. */
	bool decide() { return move(DECIDE); }
	/** A load started in the view at uri (the game's, or the page's own). */
	bool start(char const* uri);
	/** A decision of ours refused the game's load. */
	bool refuse() { return move(REFUSE); }
	/**
	 * The certificate of the view's load was refused (said with its line):
	 * the game's load, when it is that load, is refused; the failure the
	 * engine reports next needs no line of its own.
	 */
	bool refuseCertificate();
	/** A document committed: true when it is the game's load's first. */
	bool commit();
	/** The game's load was redirected to uri before it committed. */
	void redirected(std::string const& uri);
	/** The view's load finished: true when it is to be told. */
	bool finish() { return move(FINISH); }
	/** The view's load failed: true when it is to be told. */
	bool fail() { return move(FAIL); }
	/** The bound of the load of ticket t passed: true when it fails now. */
	bool bound(Ticket const& t);
	/** The engine ends the web process for cause: false when it is ending already. */
	bool end(Cause cause);
	/** The web process ended (by the engine's hand or not): what the engine does next. */
	AfterEnd processEnded();
	/** The page engine stopped for good: true when the game's load fails now and is to be told (none told it already). */
	bool stop();

private:
	State m_state = IDLE;
	/** The state that ENDING left, and why. */
	State m_endedFrom = IDLE;
	Cause m_cause = BUSY;
	Request m_request;
	std::string m_address;
	unsigned m_requests = 0;
	unsigned m_sends = 0;
	unsigned m_sendsOfRequest = 0;
	unsigned m_viewLoads = 0;
	bool m_startedOffFiles = false;
	bool m_leavingPageNavigated = false;
	/** Whether the certificate of the view's last load was refused. */
	bool m_certificateRefused = false;
	/** Whether the game's document committed after its load started (the engine's blank page in its place can only so). */
	bool m_committedStarted = false;

	bool move(Event event);
	/** Whether ENDING left a load of the game's that waited for its end. */
	bool endedWaiting() const;
	/** Whether the failure of the load that ENDING left was told already (or is not to be). */
	bool endTold() const;
};

} // pf
