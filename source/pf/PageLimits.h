#pragma once

namespace pf
{

/**
 * How long a page may keep the web view waiting. Every wait of the page
 * engine on a page has its limit here, so that no page (a busy loop, a
 * dialog, a server that never answers) holds the view or the game.
 *
 * The page engine gives its requests no time-out of its own: a server that
 * takes the connection and never answers holds a load for as long as the
 * connection lives. The engine's own downloads give a connection 10 s and a
 * transfer that stalls 30 s (net/HttpLimits.h); a page the game loads gets
 * those 40 s, and 5 s more for its own scripts to run to its end.
 * Tests shorten them through setPageLimits.
 */
struct PageLimits
{
	/** From the game's load call (loadPage, loadLocalPage, reload) to the page's end, in milliseconds (45 s). */
	long loadMs = 45000;
	/**
	 * A script the game runs in the page, to its answer, in milliseconds:
	 * a page that answers at all answers within a frame or two. Its web
	 * process is ended sooner when the engine finds it stopped answering
	 * (after 3 s without a reply, the engine's own watch).
	 */
	long evaluateMs = 5000;
};

/** The limits the page engines apply now. Main thread only. */
PageLimits pageLimits();

/** Replaces the limits (tests shorten them); applies to the loads and scripts started after. Main thread only. */
void setPageLimits(PageLimits const& limits);

} // pf
