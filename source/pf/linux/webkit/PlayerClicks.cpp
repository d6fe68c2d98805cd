#include "PlayerClicks.h"
#include <webkit2/webkit2.h>

namespace pf
{

namespace
{

/**
 * How long the player's click on a link stays waiting for the navigation
 * it starts: the engine asks about that navigation right after the click's
 * report, within a turn or two of its loop.
 */
long long const PLAYER_CLICK_MICROS = 2000000;

/** The script world, of the engine's own, that watches the player's clicks in the main frame: the page's scripts cannot reach it. */
char const CLICK_WORLD[] = "engine-player-clicks";

/** The name under which the click watcher reports. */
char const CLICK_HANDLER[] = "playerClick";

/**
 * The click watcher: it reports each click of the player on a link as
 * "top <address>" when the link sends the main frame there, "named
 * <address>" when it names another target (a new window, or a frame), and
 * "" for a click elsewhere.
 */
char const CLICK_WATCHER[] = "window.addEventListener('click', function(e) {"
	"  if (!e.isTrusted) return;"
	"  var path = e.composedPath ? e.composedPath() : [e.target], report = '';"
	"  for (var i = 0; i < path.length; ++i) {"
	"    var a = path[i];"
	"    if (a && (a.localName === 'a' || a.localName === 'area') && typeof a.href === 'string' && a.hasAttribute('href')) {"
	"      var base = document.querySelector('base[target]');"
	"      var target = String(a.target || (base ? base.target : '')).toLowerCase();"
	"      var top = target === '' || target === '_self' || target === '_top' || target === '_parent';"
	"      report = (top ? 'top ' : 'named ') + a.href;"
	"      break;"
	"    }"
	"  }"
	"  window.webkit.messageHandlers.playerClick.postMessage(report);"
	"}, true);";

} // namespace

struct PlayerClicks::Signals
{
	/** The click watcher's report: the player's click waits for the navigation it starts. */
	static void clicked(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data)
	{
		PlayerClicks* self = static_cast<PlayerClicks*>(data);
		JSCValue* value = result ? webkit_javascript_result_get_js_value(result) : nullptr;
		self->m_click.clear();
		if (!value || !jsc_value_is_string(value))
			return;
		char* text = jsc_value_to_string(value);
		if (text)
			self->m_click = text;
		g_free(text);
		self->m_clickTime = g_get_monotonic_time();
	}
};

void PlayerClicks::install(WebKitUserContentManager* content)
{
	g_signal_connect(content, (std::string("script-message-received::") + CLICK_HANDLER).c_str(), G_CALLBACK(&Signals::clicked), this);
	webkit_user_content_manager_register_script_message_handler_in_world(content, CLICK_HANDLER, CLICK_WORLD);
	WebKitUserScript* watcher = webkit_user_script_new_for_world(CLICK_WATCHER, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
		WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, CLICK_WORLD, nullptr, nullptr);
	webkit_user_content_manager_add_script(content, watcher);
	webkit_user_script_unref(watcher);
}

void PlayerClicks::uninstall(WebKitUserContentManager* content)
{
	g_signal_handlers_disconnect_by_data(content, this);
}

bool PlayerClicks::isPlayers(char const* uri, bool window, bool userGesture)
{
	std::string const click = m_click;
	bool const recent = g_get_monotonic_time() - m_clickTime < PLAYER_CLICK_MICROS;
	m_click.clear();
	return recent && uri && userGesture && (click == std::string("top ") + uri ? !window : click == std::string("named ") + uri && window);
}

} // pf
