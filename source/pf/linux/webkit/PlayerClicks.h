#pragma once

#include <string>

typedef struct _WebKitUserContentManager WebKitUserContentManager;

namespace pf
{

/**
 * The watcher of the player's clicks on links: a script, run in the main
 * frame's every document before the page's own scripts, in a script world
 * of the engine's own that the page cannot reach, reports each click of
 * the player's (the page cannot make one whose isTrusted is true) on a
 * link. A navigation is the player's click only when such a click on a
 * link to its address started it, within a moment of the click. Main
 * thread only.
 */
class PlayerClicks
{
public:
	/** Installs the watcher in content (the view's scripts of the engine's own), which reports to this; it must outlive content's use. */
	void install(WebKitUserContentManager* content);

	/** Stops listening to content (this is going). */
	void uninstall(WebKitUserContentManager* content);

	/**
	 * Whether a navigation to uri, of a link clicked, as a user gesture
	 * (userGesture), into a new window or not (window), is the player's
	 * click: the click waiting is used up by the first link's navigation.
	 */
	bool isPlayers(char const* uri, bool window, bool userGesture);

	/** A document committed: a click waiting is another document's. */
	void clear() { m_click.clear(); }

private:
	/** The player's last click on a link in the main frame ("top <url>" or "named <url>"), waiting for its navigation; "" none. */
	std::string m_click;
	/** When m_click came (g_get_monotonic_time). */
	long long m_clickTime = 0;

	struct Signals;
};

} // pf
