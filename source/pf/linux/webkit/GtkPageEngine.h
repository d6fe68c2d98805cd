#pragma once

#include "HeldScripts.h"
#include "PageLoad.h"
#include "PageRules.h"
#include "PageWindow.h"
#include "PlayerClicks.h"
#include "UnansweredWatch.h"
#include <pf/LaterPageFailure.h>
#include <pf/PageEngine.h>
#include <pf/PageLines.h>
#include <memory>
#include <string>

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _GError GError;

namespace pf
{

struct ScriptAnswer;

/**
 * The page engine over WebKitGTK: an undecorated window that never takes
 * the keyboard focus (so the game keeps running), kept above the game's
 * window at the view's rectangle, holding a WebKit view with a clear
 * background. GTK starts with the first engine, on the X11 back end when
 * there is one; without a display every load fails at the next turn of the
 * main-thread queue with one line saying that web pages need a display.
 * A load whose main resource fails without the load failing (a redirect
 * from the web to a file: address, which the engine refuses) fails too.
 * Every request for a local file, by the page or by a load, is judged in
 * the web process by the guard beside the plugin ("webkit-files/"): a file
 * that does not resolve to one below pageDataRoot() is refused. Without
 * the guard every load fails, with one line saying it is missing.
 *
 * Nothing is left to the engine's defaults where a page could act for the
 * player: every decision the engine offers is a row of one table
 * (PageRules.cpp), applied to each view. Among them: no download starts (an
 * attachment, a type the engine cannot show or a link with a download
 * attribute, at the top or in a frame: each is refused before any file
 * exists, and told to the listener); no new window opens; no dialog of a
 * page shows (each is answered as dismissed, with a line); every permission
 * is denied; the clipboard, the full screen and the player's devices are
 * out of reach; the pages keep no cookies, storage or cache on disk.
 *
 * No page holds the view: a load the game asks for (loadUrl, loadHtml,
 * reload) ends within PageLimits::loadMs, loaded or failed; past it, the
 * listener hears a failure, with a line. Its states and the events that
 * move them are PageLoad's table. Until it commits, the page it replaces
 * cannot navigate (its navigations are refused; one that stops the load
 * so, or holds up its start past PageLimits::startMs, goes with its web
 * process and the load starts again), and what that page's loads do is
 * not told. A page is ended for what it does, never for how
 * busy the machine is: a web process that does not answer (a load that
 * has not started within PageLimits::startMs, a script not answered within
 * PageLimits::evaluateMs, the engine's own notice) is looked at, and ended
 * only when it kept a core busy meanwhile (PageLimits::busyCpuPercent); a
 * load of the game's that waited on it starts once more, in a new one. One
 * that is only slow is waited for, up to the load's bound. A web process
 * that ends is told to the listener as a failure, with a line naming the
 * page and why, and the next load starts a new one. A
 * navigation is the player's click only when the player's own click on a
 * link of the main frame's document started it (a watcher in a script
 * world of its own, which the page cannot reach, reports such clicks).
 * Main thread only.
 */
class GtkPageEngine : public PageEngine, private PageRuleHost, private UnansweredHost
{
public:
	/** A page over the rectangle (points of the game's window), invisible. */
	GtkPageEngine(int x, int y, int width, int height);

	/** Closes the window; a pending evaluation answers "" to nobody. */
	~GtkPageEngine() override;

	void setListener(PageEngineListener* listener) override;
	void loadUrl(std::string const& url) override;
	void loadHtml(std::string const& html, std::string const& baseUrl) override;
	void reload() override;

	/**
	 * Runs GLib's loop until the answer arrives or PageLimits::evaluateMs
	 * have passed: then "", and the page's web process, when it kept a core
	 * busy meanwhile, is ended (the listener hears a failure). One that was
	 * only slow goes on; until it answers that script, the game's next ones
	 * are sent without waiting (they run when the page gets to them; past
	 * 64 waiting there, they are not run) and answer "" at once, with a
	 * line: the page runs its scripts in turn, so it would hold each of them
	 * too, and a page that does not answer costs the game one wait, not one
	 * for each script. A page that answers, but keeps the game waiting on
	 * its own work past the loop's share in most of its time (HeldScripts),
	 * is ended, with a line.
	 */
	std::string evaluate(std::string const& script) override;

	void bringToFront() override;
	void fadeTo(float alpha, float seconds) override;

	/** The page's opacity now (0 hidden, 1 shown). */
	double opacity() const { return m_window.opacity(); }

	/** True when GTK could start (starts it on the first call). */
	static bool hasDisplay();

	/**
	 * Runs GLib's pending events for the page engine's share of the frame
	 * (PageLimits::frameShareMicros; what is left waits for the next turn)
	 * and keeps the visible pages over the game's window. When the share ran
	 * out in most frames over PageLimits::outrunMs (LoopShare.h), the page
	 * whose events fill the loop has its web process ended, with a line
	 * naming the page and the cause.
	 */
	static void turn();


private:
	struct Signals;

	PageEngineListener* m_listener;
	/** A load that cannot start (no display, guard or room, or the engine stopped) fails at the next turn. */
	LaterPageFailure m_later;
	/** The window the view shows in. */
	PageWindow m_window;
	WebKitWebView* m_view;
	/** The view's scripts of the engine's own (the click watcher). */
	WebKitUserContentManager* m_content = nullptr;
	/** The watcher of the player's clicks on links in the main frame. */
	PlayerClicks m_clicks;
	/** Reset when the engine goes: failures reported later check it. */
	std::shared_ptr<GtkPageEngine*> m_self;
	/** The lines a page can make at will (a refused dialog, permission...), once per page the game loads. */
	PageLines m_lines;
	/** The address of the main frame's document committed last. */
	std::string m_shownUrl;
	/** The load under way, the game's or the page's. */
	PageLoad m_load;
	/** The watch of the page when it does not answer: busy or slow. */
	UnansweredWatch m_unanswered{*this};
	/** The answer to the game's last script sent to a page that did not answer one within PageLimits::evaluateMs (null when none is awaited). */
	std::shared_ptr<ScriptAnswer> m_lateAnswer;
	/** The game's scripts sent since, without waiting. */
	unsigned m_scriptsUnanswered = 0;
	/** The engine's events of this view (its navigations, its loads' reports) over the last window of PageLimits::outrunMs or so. */
	unsigned long m_events = 0;
	/** The watch over the page when it keeps the game's scripts waiting on its own work. */
	HeldScripts m_held;
	/** Why the engine ends the web process ("stopped answering"); what it measured is the watch's detail. */
	std::string m_endingWhy;

	void pageRefused(std::string const& line) override;
	void certificateRefused(std::string const& uri) override;
	/** Sends script to the page; its answer comes with the engine's loop. */
	std::shared_ptr<ScriptAnswer> send(std::string const& script);
	/** Forgets what the page made of the game's scripts (a script it has not answered, the waits it held): the game loaded another page, or the page's process ended. */
	void forgetScripts();
	/** Whether a load that failed (at uri, why) is the one the game's load under way replaced: not told. */
	bool replaced(char const* uri, GError const* error) const;
	/** A decision of ours refused the game's load (at url) before it started: it fails, with a line. */
	void failRefused(std::string const& url);
	/** Starts the game's load r, with its bound. */
	void start(PageLoad::Request const& r);
	/** Sends the game's load to the view. */
	void send();
	/** The load of ticket t runs past its bound: it fails. */
	void loadTooLong(PageLoad::Ticket const& t);
	/** Ends the web process for cause, why said in its line ("stopped answering"). */
	void endProcess(PageLoad::Cause cause, char const* why);
	/** Ends the view's web process now (SIGKILL), and lets its threads end whatever their policy. */
	void endWebProcess();
	/** The web process ended (why; crashed: the engine said it crashed). */
	void processEnded(std::string const& why, bool crashed);
	/** What the lines call the page: "the page at <address>", or the view's load when no page was shown yet. */
	std::string pageName() const;
	bool processAnswers() const override;
	PageLoad const& watchedLoad() const override;
	void endUnanswered(PageLoad::Cause cause, char const* why) override;
	/** The events every view's page made in this window (m_events). */
	static unsigned long allEvents();
	/** The loop's share ran out over micros (LoopShare::outrun): the web process of the view with the most events is ended. */
	static void endOutrunning(long long micros);
	/** The page engine stopped for good (EngineLoop.h): every page is hidden, and each load under way fails with a line. */
	static void stopAll();
	/** Fails a load that cannot start (no display, no guard of local files) at the next turn, with a line naming what. */
	void failWithoutDisplay(std::string const& what);
	/** Tells the listener (or the log, without one) of a download at url that was refused. */
	void refuseDownload(std::string const& url);
	/** Fails the current load, whose main resource at url failed (why) without the load failing. */
	void failUnanswered(std::string const& url, std::string const& why);

	GtkPageEngine(GtkPageEngine const&) = delete;
	GtkPageEngine& operator=(GtkPageEngine const&) = delete;
};

} // pf
