#pragma once

#include "PageRules.h"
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
 * listener hears a failure, with a line. Until it commits, the page it
 * replaces cannot navigate (its navigations are refused), and what that
 * page's loads do is not told; a load that has not started within
 * PageLimits::startMs waits on a page that stopped answering. A web process that stops
 * answering is ended (a load of the game's that waited on it starts once
 * more, in a new one); one that ends is told to the listener as a failure,
 * with a line, and the next load starts a new one. A
 * navigation is the player's click only when the player's own click on a
 * link of the main frame's document started it (a watcher in a script
 * world of its own, which the page cannot reach, reports such clicks).
 * Main thread only.
 */
class GtkPageEngine : public PageEngine, private PageRuleHost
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
	 * have passed: then "", and the page's web process, which stopped
	 * answering, is ended (the listener hears a failure).
	 */
	std::string evaluate(std::string const& script) override;

	void bringToFront() override;
	void fadeTo(float alpha, float seconds) override;

	/** The page's opacity now (0 hidden, 1 shown). */
	double opacity() const { return m_alpha; }

	/** True when GTK could start (starts it on the first call). */
	static bool hasDisplay();

	/** Runs GLib's pending events and keeps the visible pages over the game's window. */
	static void turn();


private:
	struct Signals;

	/** A load the game asked for, kept to start it again in a new web process. */
	struct Request
	{
		enum Kind
		{
			URL,
			HTML,
			RELOAD,
		};
		Kind kind = URL;
		/** The address (URL), or the base address (HTML). */
		std::string url;
		std::string html;
	};

	int m_x;
	int m_y;
	int m_width;
	int m_height;
	PageEngineListener* m_listener;
	GtkWidget* m_window;
	WebKitWebView* m_view;
	/** The view's scripts of the engine's own (the click watcher). */
	WebKitUserContentManager* m_content = nullptr;
	/** The player's last click on a link in the main frame ("top <url>" or "named <url>"), waiting for its navigation; "" none. */
	std::string m_click;
	/** When m_click came (g_get_monotonic_time). */
	long long m_clickTime;
	bool m_loadFailed;
	/** The load finished (a failed one too). */
	bool m_loadEnded;
	/** The load under way started at an address that is not a file: one. */
	bool m_startedOffFiles;
	/** Counts the loads started, so that a check of an older one stays quiet. */
	unsigned m_load;
	bool m_shown;
	int m_placedX;
	int m_placedY;
	double m_alpha;
	double m_fadeFrom;
	double m_fadeTo;
	long long m_fadeStart;
	long long m_fadeMicros;
	unsigned m_fadeSource;
	/** Reset when the engine goes: failures reported later check it. */
	std::shared_ptr<GtkPageEngine*> m_self;
	/** The lines a page can make at will (a refused dialog, permission...), once per page. */
	PageLines m_lines;
	/** The address of the main frame's document committed last. */
	std::string m_shownUrl;
	/** The game's last load, and whether it is waiting for its end. */
	Request m_request;
	bool m_pending = false;
	/** The address the engine took for the game's load; whether it was let go, started, and a document of it committed. */
	std::string m_requestUri;
	bool m_requestDecided = false;
	bool m_requestStarted = false;
	bool m_requestCommitted = false;
	/**
	 * A decision of ours refused the game's load under way (its response
	 * or a redirect): its failure is that refusal, told at once, never
	 * taken for the page it replaces stopping it.
	 */
	bool m_requestRefused = false;
	/** Counts the game's loads, so that the bound of an older one stays quiet. */
	unsigned m_requests = 0;
	/**
	 * The loads handed to the engine, a load sent again after its web
	 * process was ended counted anew: a failure of its main resource that
	 * comes from an earlier send does not end it (the new web process may
	 * take longer to start the load than the failure's grace).
	 */
	unsigned m_sends = 0;
	/** The pending load was started again once already, after its web process stopped answering. */
	bool m_retried = false;
	/** The engine is ending the web process itself: because it stopped answering (true), or after it told the failure (quiet). */
	bool m_ending = false;
	bool m_endingQuietly = false;
	/** Why the engine ends the web process ("stopped answering"). */
	std::string m_endingWhy;

	void pageRefused(std::string const& line) override;
	/** Whether a load that failed (at uri, why) is the one the game's load under way replaced: not told. */
	bool replaced(char const* uri, GError const* error) const;
	/** Notes that a decision of ours refused the game's load under way, if one is. */
	void refusedOwnLoad();
	/** A decision of ours refused the game's load (at url) before it started: it fails, with a line. */
	void failRefused(std::string const& url);
	/** Starts the game's load r, with its bound. */
	void start(Request const& r);
	/** Sends r to the view. */
	void send(Request const& r);
	/** The game's pending load ends (reported to the listener). */
	void endRequest() { m_pending = false; }
	/** The pending load runs past its bound: it fails. */
	void loadTooLong(unsigned request);
	/** The web process is ended for why ("stopped answering"); a load of the game's waiting on it starts again (once). */
	void unresponsive(char const* why);
	/** The web process ended (why). */
	void processEnded(std::string const& why);
	void place();
	void setOpacity(double alpha);
	bool stepFade();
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
