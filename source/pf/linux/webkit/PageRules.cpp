/*
 * Holds the rules by which a WebKitGTK view keeps a page inside the game's rectangle, as one
 * table, RULES, whose rows each name a setting, feature, signal, context property or engine
 * behaviour, with the choice made and its reason. applyPageRules first sets every SETTING and
 * FEATURE row on the view's settings through applyPageSettings, then connects each VIEW_SIGNAL
 * row's handler with the PageRuleHost as data and each ENGINE_SIGNAL row's handler, asked of
 * engineHandler by signal name, with engine as data. The handlers here refuse what a page asks and
 * report it through the host's pageRefused, or certificateRefused for a bad certificate. Several
 * CONTEXT rows are carried out by hand in newPageContext and newWebsitePolicies, and pageRules
 * hands out the whole table. A false answer from either apply function means some row could not be
 * carried out; each such row is logged.
 */
#include "PageRules.h"
#include <lang/Debug.h>
#include <pf/PageLimits.h>
#include <pf/PageLines.h>
#include <webkit2/webkit2.h>
#include <cstdlib>
#include <cstring>

namespace pf
{

namespace
{

/** text in quotes, cut to 200 bytes: a page chooses it. */
std::string quoted(char const* text)
{
	// A null text from the engine is read as empty, so the line shows a pair of empty quotes
	// instead of building a std::string from a null pointer.
	return "\"" + pageText(text ? text : "") + "\"";
}

// Valid only in the VIEW_SIGNAL handlers: applyPageRules connects those with the PageRuleHost as
// their data, while ENGINE_SIGNAL handlers get the engine pointer instead.
PageRuleHost* hostOf(gpointer data)
{
	return static_cast<PageRuleHost*>(data);
}

/**
 * A script dialog never shows: each is answered as the player who does not
 * read it would (alert dismissed, confirm "no", prompt nothing, the question
 * before a page is left "leave"), and its text goes to the log.
 */
gboolean scriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer host)
{
	// Read once before the switch; every kind but the question before leaving puts it in its line.
	std::string const message = quoted(webkit_script_dialog_get_message(dialog));
	// No default case: a dialog type not listed gets no answer set and no line, and is still
	// reported as handled by the TRUE below.
	switch (webkit_script_dialog_get_dialog_type(dialog))
	{
	case WEBKIT_SCRIPT_DIALOG_ALERT:
		// An alert needs no answer; handling the signal is enough to dismiss it.
		hostOf(host)->pageRefused("WebView: a page's alert was not shown: " + message);
		break;
	case WEBKIT_SCRIPT_DIALOG_CONFIRM:
		// FALSE is the answer a player who pressed cancel would give.
		webkit_script_dialog_confirm_set_confirmed(dialog, FALSE);
		hostOf(host)->pageRefused("WebView: a page's question was not shown, answered no: " + message);
		break;
	case WEBKIT_SCRIPT_DIALOG_PROMPT:
		// Nothing is set on the dialog, so the page's prompt gets no text from the player.
		hostOf(host)->pageRefused("WebView: a page's prompt was not shown, answered with nothing: " + message);
		break;
	case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
		// TRUE lets the page go, so the page cannot hold up a load of the game's that replaces it.
		webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
		hostOf(host)->pageRefused("WebView: a page asked to be kept when left: it was left");
		break;
	}
	// TRUE tells the engine the dialog was handled, so its own dialog window is never shown.
	return TRUE;
}

/** What a permission request is for, in words. */
char const* permissionName(WebKitPermissionRequest* request)
{
	// The first type that matches gives the words; each request is of one kind, so the order of
	// the checks changes nothing.
	if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request))
		return "the player's place";
	if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request))
		return "notifications";
	if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request))
		return "the camera, the microphone or the screen";
	if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request))
		return "the list of cameras and microphones";
	if (WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request))
		return "the pointer lock";
	if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request))
		return "the clipboard";
	if (WEBKIT_IS_MEDIA_KEY_SYSTEM_PERMISSION_REQUEST(request))
		return "encrypted media";
	if (WEBKIT_IS_WEBSITE_DATA_ACCESS_PERMISSION_REQUEST(request))
		return "storage across sites";
	if (WEBKIT_IS_INSTALL_MISSING_MEDIA_PLUGINS_PERMISSION_REQUEST(request))
		return "installing media plugins";
	// A request of a kind not listed is still named in the line, by its GObject type name.
	return G_OBJECT_TYPE_NAME(request);
}

gboolean permission(WebKitWebView*, WebKitPermissionRequest* request, gpointer host)
{
	// Denied before the line is written, so a host that fails or takes long to log cannot leave
	// the request open.
	webkit_permission_request_deny(request);
	// One line per request: a page that asks again and again writes a line each time.
	hostOf(host)->pageRefused(std::string("WebView: a page asked for ") + permissionName(request) + ": refused");
	return TRUE;
}

gboolean permissionState(WebKitWebView*, WebKitPermissionStateQuery* query, gpointer)
{
	// Every query is answered at once, so a page asking for a permission's state never waits on a
	// prompt that will not come.
	webkit_permission_state_query_finish(query, WEBKIT_PERMISSION_STATE_DENIED);
	return TRUE;
}

gboolean fullscreen(WebKitWebView*, gpointer host)
{
	// Returning TRUE stops the engine from entering full screen; the view keeps the rectangle the
	// game gave it.
	hostOf(host)->pageRefused("WebView: a page asked for the full screen: refused");
	return TRUE;
}

// TRUE means handled, so the engine shows no menu of its own.
gboolean noContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer)
{
	return TRUE;
}

// A null view tells the engine no new window was made; the navigation itself still reaches the
// policy decision.
GtkWidget* noNewView(WebKitWebView*, WebKitNavigationAction*, gpointer)
{
	return nullptr;
}

void closeAsked(WebKitWebView*, gpointer host)
{
	// The signal gives no way to refuse, and nothing here destroys the view, so only the line is
	// left to do.
	hostOf(host)->pageRefused("WebView: a page asked to close the view: it stays");
}

void submitForm(WebKitWebView*, WebKitFormSubmissionRequest* request, gpointer)
{
	// Submitted at once, with no look at its fields; where it navigates to is judged afterwards as
	// any other navigation.
	webkit_form_submission_request_submit(request);
}

gboolean authenticate(WebKitWebView*, WebKitAuthenticationRequest* request, gpointer host)
{
	// The host may be null, in which case the line names "a server".
	char const* where = webkit_authentication_request_get_host(request);
	// Without credentials the server's answer shows as it is; a request
	// cancelled would end the load as one a new load replaced.
	webkit_authentication_request_authenticate(request, nullptr);
	// The host name comes from the network, so it goes through pageText as page text does.
	hostOf(host)->pageRefused("WebView: " + (where ? pageText(where) : std::string("a server")) + " asked for a login: refused");
	return TRUE;
}

gboolean notification(WebKitWebView*, WebKitNotification* notification, gpointer host)
{
	// A notification with no title gives empty quotes (see quoted).
	hostOf(host)->pageRefused("WebView: a page's notification was not shown: " + quoted(webkit_notification_get_title(notification)));
	return TRUE;
}

gboolean colorChooser(WebKitWebView*, WebKitColorChooserRequest* request, gpointer)
{
	// Cancelled rather than left pending, so the page's colour input is not left waiting on a
	// dialog that never shows.
	webkit_color_chooser_request_cancel(request);
	return TRUE;
}

gboolean optionMenu(WebKitWebView*, WebKitOptionMenu*, GdkEvent*, GdkRectangle*, gpointer)
{
	// FALSE leaves the select's list to the engine's own handling, the one request in this group
	// that is not refused.
	return FALSE;
}

gboolean fileChooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer)
{
	// Cancelled so no file dialog opens and the page gets no file.
	webkit_file_chooser_request_cancel(request);
	return TRUE;
}

gboolean print(WebKitWebView*, WebKitPrintOperation*, gpointer)
{
	// TRUE means handled: neither the print dialog nor the printing takes place.
	return TRUE;
}

gboolean tlsErrors(WebKitWebView*, gchar* uri, GTlsCertificate*, GTlsCertificateFlags, gpointer host)
{
	// A null address is passed as empty so the host always gets a string.
	hostOf(host)->certificateRefused(uri ? uri : "");
	// FALSE lets the signal go on to the engine, so the load still ends in its failure rather than
	// being held here.
	return FALSE;
}

// The cast erases the handler's signature: each handler must take the exact arguments and return
// type of its signal, since g_signal_connect cannot check them.
#define HANDLER(f) reinterpret_cast<GCallback>(&f)

/** Said of a row whose choice is the same for every page. */
char const* const SAME = nullptr;

// A SETTING row that ends with a value string has it parsed by setValue against the property's
// type; one with no value is boolean and takes its third field. So default-font-size "16" is set
// as the unsigned 16, hardware-acceleration-policy "always" by the enum's nick, and user-agent ""
// resets the property to the engine's own. FEATURE rows are matched by identifier against the
// engine's feature list. Signal rows are connected in table order.
PageRule const RULES[] = {
	// What a page may show or ask of the player.
	{PageRule::VIEW_SIGNAL, "script-dialog", false, HANDLER(scriptDialog), SAME,
		"no dialog: alert dismissed, confirm answered no, prompt nothing, the question before leaving answered leave; one line each",
		"a dialog is a window over the game that holds the page (and a load) until the player answers it"},
	{PageRule::SETTING, "allow-modal-dialogs", false, nullptr, SAME, "no modal window", "it would hold the page as a dialog does"},
	{PageRule::VIEW_SIGNAL, "authenticate", false, HANDLER(authenticate), SAME, "a server's login is answered without credentials (its answer shows), with a line",
		"the login dialog would show over the game; the game's pages need none"},
	{PageRule::VIEW_SIGNAL, "run-file-chooser", false, HANDLER(fileChooser), SAME, "cancelled", "pages do not reach the player's files"},
	{PageRule::VIEW_SIGNAL, "run-color-chooser", false, HANDLER(colorChooser), SAME, "cancelled", "its dialog would show over the game"},
	{PageRule::VIEW_SIGNAL, "print", false, HANDLER(print), SAME, "no print dialog", "its dialog may print to a file"},
	{PageRule::VIEW_SIGNAL, "context-menu", false, HANDLER(noContextMenu), SAME, "no menu",
		"its items (back, reload, open in a new window, save a link) act outside the game's choice"},
	{PageRule::VIEW_SIGNAL, "show-option-menu", false, HANDLER(optionMenu), SAME, "a select's list shows as the engine shows it",
		"it opens only on the player's own click on the page's control, and chooses within the page"},
	{PageRule::VIEW_SIGNAL, "show-notification", false, HANDLER(notification), SAME, "not shown, with a line", "notifications are the game's"},
	{PageRule::FEATURE, "Notifications", false, nullptr, SAME, "no Notification API", "as above"},
	{PageRule::FEATURE, "NotificationEvent", false, nullptr, SAME, "no notification events", "as above"},
	{PageRule::FEATURE, "PushAPI", false, nullptr, SAME, "no push messages", "they would reach the player outside the game"},
	{PageRule::FEATURE, "WebShare", false, nullptr, SAME, "no share sheet", "it would show over the game and hand data to other programs"},
	{PageRule::FEATURE, "WebShareFileAPI", false, nullptr, SAME, "as above", "as above"},
	{PageRule::FEATURE, "ContactPickerAPI", false, nullptr, SAME, "no contact picker", "pages do not reach the player's data"},
	{PageRule::SETTING, "enable-developer-extras", false, nullptr, SAME, "no inspector", "it opens a window and runs code in any page"},
	{PageRule::SETTING, "enable-write-console-messages-to-stdout", false, nullptr, SAME, "the console stays inside",
		"a page would write the game's log at will"},
	{PageRule::NOTHING, "mouse-target-changed", false, nullptr, SAME, "nothing shown", "there is no status bar to show a link in"},
	{PageRule::NOTHING, "insecure-content-detected", false, nullptr, SAME, "the engine's blocking of mixed scripts holds",
		"the signal only tells; it shows nothing"},

	// The view's place on the screen: the game's alone.
	{PageRule::VIEW_SIGNAL, "enter-fullscreen", false, HANDLER(fullscreen), SAME, "refused, with a line", "the view keeps the rectangle the game gave it"},
	{PageRule::SETTING, "enable-fullscreen", false, nullptr, SAME, "requestFullscreen fails", "as above"},
	{PageRule::FEATURE, "FullScreen", false, nullptr, SAME, "as above", "as above"},
	{PageRule::FEATURE, "InWindowFullscreen", false, nullptr, SAME, "as above", "as above"},
	{PageRule::NOTHING, "leave-fullscreen", false, nullptr, SAME, "never in full screen", "enter-fullscreen is refused"},
	{PageRule::FEATURE, "AllowsPictureInPictureMediaPlayback", false, nullptr, SAME, "no picture in picture",
		"it would open a window of its own over the game"},
	{PageRule::FEATURE, "ScreenOrientationLockingAPI", false, nullptr, SAME, "no orientation lock", "the screen is the game's"},
	{PageRule::FEATURE, "ScreenWakeLockAPI", false, nullptr, SAME, "no wake lock", "the screen's sleep is the player's"},
	{PageRule::FEATURE, "PointerLock", false, nullptr, SAME, "no pointer lock", "the pointer is the game's and the player's"},
	{PageRule::FEATURE, "WindowFocusRestricted", true, nullptr, SAME, "window.focus does nothing", "the view never takes the keyboard focus"},
	{PageRule::NOTHING, "window moves and resizes", false, nullptr, SAME, "window.moveTo, resizeTo and the like do nothing",
		"the engine changes a window's place only for a window a page opened, and pages open none; the view's window keeps the game's rectangle"},
	{PageRule::VIEW_SIGNAL, "close", false, HANDLER(closeAsked), SAME, "window.close does nothing, with a line", "only the game closes its view"},
	{PageRule::VIEW_SIGNAL, "create", false, HANDLER(noNewView), SAME, "no new window (the listener still hears of the navigation)",
		"a new window would show over the game"},
	{PageRule::SETTING, "javascript-can-open-windows-automatically", false, nullptr, SAME, "no window.open without a click", "as above"},
	{PageRule::NOTHING, "ready-to-show", false, nullptr, SAME, "never emitted", "only for a view made by create, and none is"},
	{PageRule::NOTHING, "run-as-modal", false, nullptr, SAME, "never emitted", "as above"},
	{PageRule::SETTING, "enable-back-forward-navigation-gestures", false, nullptr, SAME, "no swipe back", "the game chooses the view's page"},

	// What a page may hold: the view, a load, the player's attention.
	{PageRule::ENGINE_SIGNAL, "decide-policy", false, nullptr, SAME,
		"the listener allows each navigation; while a load of the game's has not committed, the page it replaces navigates nowhere; no new "
		"window; a response the engine cannot show, or an attachment, is refused as a download",
		"the web view decides which page the view shows"},
	{PageRule::ENGINE_SIGNAL, "load-changed", false, nullptr, SAME, "a load the game asked for ends within pf/PageLimits.h's bound",
		"a page cannot hold the view"},
	{PageRule::ENGINE_SIGNAL, "load-failed", false, nullptr, SAME, "the listener hears it; no error page of the engine's", "as above"},
	{PageRule::ENGINE_SIGNAL, "resource-load-started", false, nullptr, SAME, "a main resource that fails without its load failing fails the load",
		"as above"},
	{PageRule::ENGINE_SIGNAL, "web-process-terminated", false, nullptr, SAME,
		"the listener hears a failure, with a line; the next load starts a new web process", "as above"},
	{PageRule::ENGINE_SIGNAL, "notify::is-web-process-responsive", false, nullptr, SAME,
		"a hint: the web process is looked at, and ended only when it kept a core busy (a busy loop); a load of the game's that waited on "
		"it starts again in a new one",
		"as above; a machine that is only busy ends no page"},
	{PageRule::VIEW_SIGNAL, "load-failed-with-tls-errors", false, HANDLER(tlsErrors), SAME, "the load fails, with a line",
		"the player cannot judge a certificate, and no exception is made"},
	{PageRule::VIEW_SIGNAL, "submit-form", false, HANDLER(submitForm), SAME, "submitted; its navigation is judged as any other",
		"a form is the page's own"},
	{PageRule::SETTING, "enable-page-cache", false, nullptr, SAME, "a page left is gone", "a page kept for the back button would live on, held"},
	{PageRule::NOTHING, "enable-hyperlink-auditing", false, nullptr, SAME, "no ping requests",
		"the engine sends none whatever the setting (which it says does nothing)"},
	{PageRule::SETTING, "enable-dns-prefetching", false, nullptr, SAME, "no name look-ups ahead", "the view reaches only what pages load"},

	// What a page may reach: the system, the player's devices and data.
	{PageRule::VIEW_SIGNAL, "permission-request", false, HANDLER(permission), SAME,
		"every request denied (place, notifications, camera, microphone, screen, devices, pointer lock, clipboard, encrypted media, storage "
		"across sites, media plugins), with a line",
		"the player is never asked, and the game's pages need none of them"},
	{PageRule::VIEW_SIGNAL, "query-permission-state", false, HANDLER(permissionState), SAME, "every permission reads as denied",
		"as above: a page does not wait for an answer that never comes"},
	{PageRule::FEATURE, "PermissionsAPI", false, nullptr, SAME, "no navigator.permissions",
		"the engine answers some of its queries itself (\"prompt\"), past query-permission-state"},
	{PageRule::SETTING, "javascript-can-access-clipboard", false, nullptr, SAME, "no clipboard from scripts",
		"the system clipboard is the player's: a click on a page must not replace it"},
	{PageRule::FEATURE, "AsyncClipboardAPI", false, nullptr, SAME, "no navigator.clipboard", "as above"},
	{PageRule::WEB_PROCESS, "document.execCommand copy and cut", false, nullptr, SAME, "do nothing, answer false (the guard, webkit-files/)",
		"the engine lets a script copy during the player's click, and its copy event writes what the page chooses"},
	{PageRule::FEATURE, "GeolocationAPI", false, nullptr, SAME, "no navigator.geolocation", "the player's place is the player's"},
	{PageRule::SETTING, "enable-media-stream", false, nullptr, SAME, "no camera, microphone or screen capture", "the player's devices"},
	{PageRule::FEATURE, "MediaDevices", false, nullptr, SAME, "as above", "as above"},
	{PageRule::FEATURE, "ScreenCapture", false, nullptr, SAME, "as above", "as above"},
	{PageRule::FEATURE, "SpeechRecognition", false, nullptr, SAME, "no speech recognition", "it listens through the microphone"},
	{PageRule::FEATURE, "SpeechSynthesisAPI", false, nullptr, SAME, "no speech", "it talks over the game without the player's click"},
	{PageRule::SETTING, "enable-mock-capture-devices", false, nullptr, SAME, "none", "as above"},
	{PageRule::SETTING, "enable-webrtc", false, nullptr, SAME, "no peer connections", "they reach the local network and tell its addresses"},
	{PageRule::SETTING, "enable-encrypted-media", false, nullptr, SAME, "no encrypted media", "it loads the system's decryption modules"},
	{PageRule::FEATURE, "Gamepads", false, nullptr, SAME, "no navigator.getGamepads", "the player's controllers are the game's input"},
	{PageRule::FEATURE, "MediaSession", false, nullptr, SAME, "no media session",
		"it would take the media keys and show on the desktop's media controls"},
	{PageRule::CONTEXT, "website-policies (autoplay)", false, nullptr, SAME, "media start muted; sound needs the player's click",
		"a page does not talk over the game by itself"},
	{PageRule::SETTING, "media-playback-requires-user-gesture", false, nullptr, SAME, "muted video starts by itself", "as above: the policy above holds sound back"},
	{PageRule::SETTING, "allow-file-access-from-file-urls", false, nullptr, SAME, "a local page reaches local files only by its loads",
		"every local file is judged by the guard (webkit-files/)"},
	{PageRule::SETTING, "allow-universal-access-from-file-urls", false, nullptr, SAME, "no", "as above"},
	{PageRule::SETTING, "allow-top-navigation-to-data-urls", false, nullptr, SAME, "no", "a data: page has no origin the game chose"},
	{PageRule::SETTING, "disable-web-security", false, nullptr, SAME, "no", "origins stay apart"},
	{PageRule::SETTING, "enable-javascript", true, nullptr, "needed by the bridge", "the same (one view shows both kinds)", "the bridge is script"},
	{PageRule::SETTING, "enable-html5-local-storage", true, nullptr, SAME, "kept in memory until the program ends", "the context keeps nothing on disk"},
	{PageRule::ENGINE_SIGNAL, "user-message-received", false, nullptr, SAME,
		"the guard's report of the view's web process (its id, whose CPU time tells a busy page from a slow machine); any other is ignored",
		"see notify::is-web-process-responsive"},
	{PageRule::CONTEXT, "download-started", false, nullptr, SAME, "cancelled before a file exists, with a line", "pages never save files"},
	{PageRule::CONTEXT, "website-data-manager, local-storage-directory", false, nullptr, SAME, "ephemeral: no cookies, storage or cache on disk",
		"pages never write to the player's disk"},
	{PageRule::CONTEXT, "memory-pressure-settings", false, nullptr, SAME,
		"a web process past PageLimits::webProcessMemoryMb is ended (see web-process-terminated)", "a page cannot take the game's memory"},
	{PageRule::CONTEXT, "process-swap-on-cross-site-navigation-enabled", false, nullptr, SAME, "off: one web process a view",
		"the view's process is the one the engine watches and replaces"},
	{PageRule::NOTHING, "time-zone-override", false, nullptr, SAME, "the system's time zone", "pages show the player's time"},
	{PageRule::NOTHING, "use-system-appearance-for-scrollbars", false, nullptr, SAME, "the engine's scrollbars", "how a page looks"},
	{PageRule::CONTEXT, "tls-errors-policy", false, nullptr, SAME, "fail", "see load-failed-with-tls-errors"},
	{PageRule::CONTEXT, "automation-allowed, automation-started", false, nullptr, SAME, "not allowed", "no other program drives the view"},
	{PageRule::CONTEXT, "initialize-notification-permissions", false, nullptr, SAME, "none allowed", "see show-notification"},
	{PageRule::CONTEXT, "initialize-web-extensions", false, nullptr, SAME, "the guard of local files, with the data root", "see webkit-files/"},
	{PageRule::CONTEXT, "user-message-received (context)", false, nullptr, SAME, "ignored", "the guard sends its reports to the view"},
	{PageRule::NOTHING, "geolocation manager start", false, nullptr, SAME, "never started", "every place request is denied first"},
	{PageRule::NOTHING, "context-menu-dismissed", false, nullptr, SAME, "never emitted", "no context menu shows"},
	{PageRule::NOTHING, "web-process-crashed", false, nullptr, SAME, "see web-process-terminated", "emitted with it, which says why the process ended"},
	// How a page looks and runs inside its rectangle: set as the engine has
	// them, where nothing shows outside the rectangle, asks the player,
	// holds the view or reaches the system; off where it would, and the
	// game's pages (the bridge, the player's link clicks, frames of their
	// origin, srcdoc, messages passed on) do without it.
	{PageRule::SETTING, "auto-load-images", true, nullptr, SAME, "images load", "a page's own loads, judged as any other"},
	{PageRule::SETTING, "enable-javascript-markup", true, nullptr, "needed by the bridge page's scripts", "the same", "scripts in the page are script"},
	{PageRule::SETTING, "default-font-family", false, nullptr, SAME, "sans-serif", "the system's fonts, by their fontconfig names", "sans-serif"},
	{PageRule::SETTING, "sans-serif-font-family", false, nullptr, SAME, "sans-serif", "as above", "sans-serif"},
	{PageRule::SETTING, "serif-font-family", false, nullptr, SAME, "serif", "as above", "serif"},
	{PageRule::SETTING, "monospace-font-family", false, nullptr, SAME, "monospace", "as above", "monospace"},
	{PageRule::SETTING, "cursive-font-family", false, nullptr, SAME, "serif", "as above", "serif"},
	{PageRule::SETTING, "fantasy-font-family", false, nullptr, SAME, "serif", "as above", "serif"},
	{PageRule::SETTING, "pictograph-font-family", false, nullptr, SAME, "serif", "as above", "serif"},
	{PageRule::SETTING, "default-font-size", false, nullptr, SAME, "16 pixels", "the size pages are made for", "16"},
	{PageRule::SETTING, "default-monospace-font-size", false, nullptr, SAME, "13 pixels", "as above", "13"},
	{PageRule::SETTING, "minimum-font-size", false, nullptr, SAME, "none", "a page's text as the page sizes it", "0"},
	{PageRule::SETTING, "default-charset", false, nullptr, SAME, "ISO-8859-1 for a page that names none",
		"the web's default; the game's pages name theirs (UTF-8)", "iso-8859-1"},
	{PageRule::SETTING, "enable-resizable-text-areas", true, nullptr, SAME, "a text area's grip resizes it inside the page", "it stays in the rectangle"},
	{PageRule::SETTING, "enable-tabs-to-links", true, nullptr, SAME, "the tab key reaches links", "inside the page"},
	{PageRule::SETTING, "enable-caret-browsing", false, nullptr, SAME, "no caret", "pages are not edited by the keyboard"},
	{PageRule::SETTING, "enable-spatial-navigation", false, nullptr, SAME, "no arrow-key navigation", "the arrows are the game's"},
	{PageRule::SETTING, "print-backgrounds", true, nullptr, SAME, "as the engine has it", "nothing prints (see print)"},
	{PageRule::SETTING, "zoom-text-only", false, nullptr, SAME, "the page zooms as a whole", "the game zooms nothing"},
	{PageRule::SETTING, "draw-compositing-indicators", false, nullptr, SAME, "none", "a debugging aid that draws over pages"},
	{PageRule::SETTING, "enable-site-specific-quirks", true, nullptr, SAME, "the engine's fixes for known sites",
		"foreign pages show as in a browser; they change nothing outside a page"},
	{PageRule::SETTING, "user-agent", false, nullptr, SAME, "the engine's own", "servers see a browser: nothing of the game or its version is told", ""},
	{PageRule::SETTING, "enable-smooth-scrolling", true, nullptr, SAME, "smooth", "inside the page"},
	{PageRule::SETTING, "enable-2d-canvas-acceleration", true, nullptr, SAME, "canvas drawn on the GPU", "as the page's rectangle is composited"},
	{PageRule::SETTING, "hardware-acceleration-policy", false, nullptr, SAME, "always composited",
		"the view is drawn over the game's window; a change of mode would reload the page", "always"},
	{PageRule::SETTING, "enable-webgl", false, nullptr, SAME, "no WebGL",
		"it hands a page the GPU driver (and its name); the game's pages draw without it"},
	{PageRule::FEATURE, "WebGL", false, nullptr, SAME, "as above", "as above"},
	{PageRule::SETTING, "enable-webaudio", true, nullptr, SAME, "WebAudio, suspended until the player's click",
		"sound waits for the player's click (website-policies)"},
	{PageRule::FEATURE, "WebAudio", true, nullptr, SAME, "as above", "as above"},
	{PageRule::SETTING, "enable-media", true, nullptr, SAME, "audio and video in the page", "sound waits for the player's click (website-policies)"},
	{PageRule::SETTING, "enable-mediasource", true, nullptr, SAME, "streamed video in the page", "it plays inside the rectangle, as video does"},
	{PageRule::SETTING, "enable-media-capabilities", true, nullptr, SAME, "a page may ask what it can play", "it only answers"},
	{PageRule::SETTING, "media-playback-allows-inline", true, nullptr, SAME, "video plays inside the page", "otherwise it would play full screen"},
	{PageRule::SETTING, "media-content-types-requiring-hardware-support", false, nullptr, SAME, "none", "the engine's own choice of decoders", ""},
	{PageRule::SETTING, "enable-html5-database", false, nullptr, SAME, "no indexed database",
		"it is kept outside the web process, past the memory bound that ends a page; the game's pages store nothing there"},
	{PageRule::FEATURE, "IndexedDBAPI", false, nullptr, SAME, "as above", "as above"},
	{PageRule::FEATURE, "Databases", false, nullptr, SAME, "as above", "as above"},
	{PageRule::FEATURE, "CacheAPI", false, nullptr, SAME, "no caches", "as above"},
	{PageRule::SETTING, "webrtc-udp-ports-range", false, nullptr, SAME, "none used", "peer connections are off (enable-webrtc)", ""},

	// Features of the engine, on by default, by which a page could reach
	// the network or the system, or show something.
	{PageRule::FEATURE, "BeaconAPI", false, nullptr, SAME, "no navigator.sendBeacon",
		"its requests are sent after the page is gone, which nothing bounds; the game's pages send none"},
	{PageRule::FEATURE, "PrivateClickMeasurement", false, nullptr, SAME, "none", "it reports to servers after the page is gone"},
	{PageRule::FEATURE, "LinkPreconnect", false, nullptr, SAME, "no connections ahead", "the view reaches only what pages load (see enable-dns-prefetching)"},
	{PageRule::FEATURE, "LinkPreconnectEarlyHints", false, nullptr, SAME, "as above", "as above"},
	{PageRule::FEATURE, "LinkDNSPrefetch", false, nullptr, SAME, "no name look-ups ahead", "as above"},
	{PageRule::FEATURE, "ServiceWorkers", false, nullptr, SAME, "no service workers",
		"a worker lives on after its page and answers its loads; the game's pages need none"},
	{PageRule::FEATURE, "ServiceWorkerNavigationPreload", false, nullptr, SAME, "as above", "as above"},
	{PageRule::FEATURE, "SharedWorker", false, nullptr, SAME, "no shared workers", "a worker shared between pages lives on after the page"},
	{PageRule::NOTHING, "Worker (a dedicated worker of the page)", false, nullptr, SAME,
		"on; a process of the engine that keeps more than 1.5 cores busy for 5 s is ended (EngineProcesses, pf/PageLimits.h)",
		"the engine has no setting or feature that turns them off, and its watch of answers sees only the page's own thread; a worker "
		"lives and ends with its page, so its processor time is bounded with its web process's"},
	{PageRule::FEATURE, "WebLocksAPI", false, nullptr, SAME, "no navigator.locks", "a lock one page holds makes another wait; the game's pages need none"},
	{PageRule::FEATURE, "MediaRecorder", false, nullptr, SAME, "no MediaRecorder", "it records what a page plays into data it may offer as a file"},
	{PageRule::FEATURE, "DownloadAttribute", true, nullptr, SAME, "a link with download is a download, refused (download-started) with a line",
		"without the attribute the same link would show the file as a page"},
	{PageRule::FEATURE, "PDFJSViewer", false, nullptr, SAME, "no PDF viewer: a PDF is a type the engine cannot show, refused as a download",
		"its toolbar prints and saves"},
	{PageRule::FEATURE, "DirectoryUpload", false, nullptr, SAME, "no folder upload", "pages do not reach the player's files"},
	{PageRule::FEATURE, "DOMPasteAccessRequests", false, nullptr, SAME, "no paste menu", "it would show over the game and hand the clipboard to the page"},
	{PageRule::FEATURE, "VideoPresentationModeAPI", false, nullptr, SAME, "no presentation modes", "picture in picture and full screen by another name"},
	{PageRule::FEATURE, "WirelessPlaybackTargetAPI", false, nullptr, SAME, "no playback on other devices", "the player's devices"},
	{PageRule::FEATURE, "EnumeratingVisibleNetworkInterfaces", false, nullptr, SAME, "none", "it tells the local network's addresses"},
	{PageRule::FEATURE, "BackspaceKeyNavigation", false, nullptr, SAME, "the back key goes nowhere", "the game chooses the view's page"},
	{PageRule::FEATURE, "WebSocket", true, nullptr, SAME, "connections the page opens", "they end with the page, as its loads do"},
	{PageRule::FEATURE, "WebSecurity", true, nullptr, SAME, "on", "origins stay apart (see disable-web-security)"},
	{PageRule::FEATURE, "SecureContextChecks", true, nullptr, SAME, "on", "what needs a secure page stays off elsewhere"},
	{PageRule::FEATURE, "ICECandidateFiltering", true, nullptr, SAME, "on", "the local addresses stay hidden (see enable-webrtc)"},
	{PageRule::NOTHING,
		"ignored by the engine: load-icons-ignoring-image-load-setting, enable-offline-web-application-cache, enable-xss-auditor, "
		"enable-frame-flattening, enable-plugins, enable-java, enable-private-browsing, enable-accelerated-2d-canvas",
		false, nullptr, SAME, "nothing", "the engine no longer has what they switched (the context is ephemeral in any case)"},
};

#undef HANDLER

// FALSE leaves a message sent to the context unhandled, so it is dropped.
gboolean noContextUserMessage(WebKitWebContext*, WebKitUserMessage*, gpointer)
{
	return FALSE;
}

/** Sets the rule's SETTING on settings: false when its value does not fit the property. */
bool setValue(WebKitSettings* settings, PageRule const& rule)
{
	// The property is looked up by the row's name on the settings class; a name the engine does
	// not have yields false, which applyPageSettings logs.
	GParamSpec* spec = g_object_class_find_property(G_OBJECT_GET_CLASS(settings), rule.name);
	if (!spec)
		return false;
	GType const type = G_PARAM_SPEC_VALUE_TYPE(spec);
	// A row without a value string can only be a boolean setting; any other property type rejects
	// it.
	if (!rule.value)
	{
		if (type != G_TYPE_BOOLEAN)
			return false;
		// The cast gives the variadic call a gboolean-sized argument, which g_object_set needs for
		// a boolean property.
		g_object_set(settings, rule.name, gboolean(rule.on), nullptr);
		return true;
	}
	if (type == G_TYPE_STRING)
	{
		// An empty string is set as null, which puts the engine's default back: user-agent ""
		// leaves the engine's own agent.
		g_object_set(settings, rule.name, *rule.value ? rule.value : nullptr, nullptr);
		return true;
	}
	if (type == G_TYPE_UINT)
	{
		char* end = nullptr;
		// Base ten; end marks where parsing stopped.
		unsigned long const n = std::strtoul(rule.value, &end, 10);
		// Rejects an empty string, trailing text ("16px" stops at 'p') and any number past guint's
		// range; "13" passes as 13.
		if (!*rule.value || *end || n > G_MAXUINT)
			return false;
		g_object_set(settings, rule.name, guint(n), nullptr);
		return true;
	}
	if (G_TYPE_IS_ENUM(type))
	{
		// The enum class is referenced for the nick lookup and released just after, whether or not
		// the nick was found.
		GEnumClass* values = G_ENUM_CLASS(g_type_class_ref(type));
		// The value is matched by nick, so "always" finds the member whose nick is always; an
		// unknown nick leaves the setting as it was and returns false.
		GEnumValue const* value = g_enum_get_value_by_nick(values, rule.value);
		if (value)
			g_object_set(settings, rule.name, value->value, nullptr);
		g_type_class_unref(values);
		return value != nullptr;
	}
	// A property of any other type (double, flags, object) is never set from a row and is reported
	// as not taking its value.
	return false;
}

void noNotificationPermissions(WebKitWebContext* context, gpointer)
{
	// Both lists empty: no origin starts out allowed or denied, so the engine has nothing to grant
	// notifications by.
	webkit_web_context_initialize_notification_permissions(context, nullptr, nullptr);
}

} // namespace

PageRule const* pageRules(unsigned& count)
{
	// The count follows the array, so a row added to RULES needs no other change.
	count = unsigned(sizeof RULES / sizeof RULES[0]);
	return RULES;
}

bool applyPageSettings(WebKitSettings* settings)
{
	// Fetched once for all FEATURE rows and released at the end.
	WebKitFeatureList* features = webkit_settings_get_all_features();
	bool complete = true;
	for (PageRule const& rule : RULES)
		if (rule.kind == PageRule::SETTING && !setValue(settings, rule))
		{
			// The loop goes on after a failure, so every setting that fails is logged, not only
			// the first.
			lang::Debug::printf("WebView: the page engine's setting %s does not take %s: no page is shown\n", rule.name, rule.value ? rule.value : "a boolean");
			complete = false;
		}
		else if (rule.kind == PageRule::FEATURE)
			for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i)
			{
				// A linear search per FEATURE row; an identifier the engine does not list matches
				// nothing and changes nothing, and complete stays as it was.
				WebKitFeature* feature = webkit_feature_list_get(features, i);
				// Compared exactly, case included, to the engine's identifier.
				if (std::strcmp(webkit_feature_get_identifier(feature), rule.name) == 0)
					webkit_settings_set_feature_enabled(settings, feature, rule.on);
			}
	webkit_feature_list_unref(features);
	return complete;
}

bool applyPageRules(WebKitWebView* view, PageRuleHost* host, GCallback (*engineHandler)(char const* signal), void* engine)
{
	// Settings and features are applied before any signal is connected; complete starts from their
	// result and can only turn false below.
	bool complete = applyPageSettings(webkit_web_view_get_settings(view));
	for (PageRule const& rule : RULES)
		switch (rule.kind)
		{
		case PageRule::SETTING:
		case PageRule::FEATURE:
			break;
		case PageRule::VIEW_SIGNAL:
		case PageRule::ENGINE_SIGNAL:
		{
			// A view signal uses the row's own handler; an engine signal's handler comes from
			// engineHandler, which answers null for a signal it does not handle.
			GCallback const handler = rule.kind == PageRule::VIEW_SIGNAL ? rule.handler : engineHandler(rule.name);
			if (!handler)
			{
				// The missing handler is logged and the loop goes on to the next row.
				lang::Debug::printf("WebView: the page engine has no answer to its signal %s: no page is shown\n", rule.name);
				complete = false;
				break;
			}
			// The data differs by kind: the host for this file's handlers, the engine pointer for
			// the engine's own.
			g_signal_connect(view, rule.name, handler, rule.kind == PageRule::VIEW_SIGNAL ? static_cast<gpointer>(host) : engine);
			break;
		}
		case PageRule::CONTEXT:
		case PageRule::WEB_PROCESS:
		// These rows are not applied to the view here; several CONTEXT rows are carried out in
		// newPageContext and newWebsitePolicies.
		case PageRule::NOTHING:
			break;
		}
	// True only when every setting took its value and every signal row got a handler.
	return complete;
}

WebKitWebContext* newPageContext()
{
	// One read of the limits, used for both the memory bound and how often it is checked.
	PageLimits const limits = pageLimits();
	WebKitMemoryPressureSettings* memory = webkit_memory_pressure_settings_new();
	// The bound is given in megabytes as PageLimits holds it.
	webkit_memory_pressure_settings_set_memory_limit(memory, limits.webProcessMemoryMb);
	// A threshold of 1.0 ends the web process once it reaches the whole limit rather than a
	// fraction of it.
	webkit_memory_pressure_settings_set_kill_threshold(memory, 1.0);
	// Milliseconds turned into the seconds the engine takes: a memoryPollMs of 500 gives 0.5.
	webkit_memory_pressure_settings_set_poll_interval(memory, double(limits.memoryPollMs) / 1000.0);
	WebKitWebsiteDataManager* data = webkit_website_data_manager_new_ephemeral();
	// These are set as construct properties of the new context, so no process is ever made with
	// swapping on or without the memory bound.
	WebKitWebContext* context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data,
		"process-swap-on-cross-site-navigation-enabled", FALSE, "memory-pressure-settings", memory, nullptr));
	// The context keeps its own reference to the data manager, so ours is dropped here.
	g_object_unref(data);
	// Setting the boxed property gave the context its own copy, so this one can be freed.
	webkit_memory_pressure_settings_free(memory);
	webkit_web_context_set_automation_allowed(context, FALSE);
	// Set on the context's data manager, the one actually in use, instead of the local data
	// pointer released above.
	webkit_website_data_manager_set_tls_errors_policy(webkit_web_context_get_website_data_manager(context), WEBKIT_TLS_ERRORS_POLICY_FAIL);
	// Without a handler returning FALSE the message would go unhandled just the same; the
	// connection keeps the choice explicit.
	g_signal_connect(context, "user-message-received", G_CALLBACK(&noContextUserMessage), nullptr);
	// Run when the engine asks the context for its initial notification permissions.
	g_signal_connect(context, "initialize-notification-permissions", G_CALLBACK(&noNotificationPermissions), nullptr);
	// The caller owns the returned reference.
	return context;
}

WebKitWebsitePolicies* newWebsitePolicies()
{
	// A new object at each call: muted media may start by itself, sound waits for the player's
	// click; the caller owns it.
	return webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW_WITHOUT_SOUND, nullptr);
}

} // pf
