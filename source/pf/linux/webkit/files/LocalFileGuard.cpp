// Loaded by the page engine into each of its web processes: every request
// a page makes for a local file (its own load, a navigation, a frame, a
// link, a redirect, a fetch, an XHR, an image or a script) is judged by
// the file it would read, resolved (percent escapes decoded, "." and ".."
// and symbolic links followed), against the resolved data root. A request
// outside the root fails. It tells the view its process id (the engine
// reads its CPU time). It also keeps the page's scripts from the
// clipboard (a row of the page engine's rules, PageRules.cpp). Built
// without the engine's libraries and its sanitizers: the web process is
// WebKit's own.
#include "GuardAddress.h"
#include <webkit2/webkit-web-extension.h>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace
{

/** The resolved data root ("" when none: then no local file is reachable). */
std::string s_root;

/** A page's refusals: the first of each document is logged, the others counted until the next document or the page's end. */
struct Refusals
{
	unsigned long count = 0;
};

/**
 * The file a file: address reads, resolved, when it lies below the root;
 * "" when not, when it cannot be resolved or when the address is not a
 * plain local one (a host other than "localhost", an escaped "/" or zero
 * byte).
 */
std::string fileBelowRoot(char const* uri)
{
	if (s_root.empty())
		return "";
	std::string rest(uri + std::strlen("file://"));
	rest = rest.substr(0, rest.find_first_of("?#"));
	size_t const slash = rest.find('/');
	if (slash == std::string::npos)
		return "";
	std::string const host = rest.substr(0, slash);
	if (!host.empty() && g_ascii_strcasecmp(host.c_str(), "localhost") != 0)
		return "";
	// An escaped "/" would be a separator here and may not be one to the
	// loader: refused, as a zero byte is.
	char* path = g_uri_unescape_string(rest.c_str() + slash, "/");
	if (!path)
		return "";
	char resolved[PATH_MAX];
	bool const found = realpath(path, resolved) != nullptr;
	g_free(path);
	if (!found)
		return "";
	std::string const file = resolved;
	if (s_root == "/" || file.compare(0, s_root.size() + 1, s_root + "/") == 0)
		return file;
	return "";
}

gboolean sendRequest(WebKitWebPage*, WebKitURIRequest* request, WebKitURIResponse* redirected, gpointer data)
{
	char const* uri = webkit_uri_request_get_uri(request);
	if (!uri || g_ascii_strncasecmp(uri, "file:", 5) != 0)
		return FALSE;
	if (g_ascii_strncasecmp(uri, "file://", 7) == 0 && !fileBelowRoot(uri).empty())
		return FALSE;
	Refusals* refusals = static_cast<Refusals*>(data);
	// This runs in the page engine's web process, not the game's: the game's
	// log queue is not here, so the line goes to the standard error the
	// game gave the engine.
	if (refusals->count++ == 0)
		std::fprintf(stderr, "WebView: a page's request for %.200s was refused: the file is not in the data folder\n", uri);
	// A redirect is stopped, as the engine stops a redirect from the web to
	// any file; any other request is sent to an address no one serves, so
	// that it fails as a load that went wrong (a stopped one would pass for
	// one that a new load replaced).
	if (redirected)
		return TRUE;
	webkit_uri_request_set_uri(request, pf::REFUSED_FILE_ADDRESS);
	return FALSE;
}

/** Logs how many refusals went unlogged and starts counting anew. */
void reportCount(Refusals* refusals)
{
	if (refusals->count > 1)
		std::fprintf(stderr, "WebView: %lu more requests for files outside the data folder were refused\n", refusals->count - 1);
	refusals->count = 0;
}

void documentLoaded(WebKitWebPage*, gpointer data)
{
	reportCount(static_cast<Refusals*>(data));
}

void pageGone(gpointer data, GClosure*)
{
	reportCount(static_cast<Refusals*>(data));
	delete static_cast<Refusals*>(data);
}

void pageCreated(WebKitWebExtension*, WebKitWebPage* page, gpointer)
{
	// The engine reads this process's CPU time when its page does not answer.
	webkit_web_page_send_message_to_view(page, webkit_user_message_new(pf::WEB_PROCESS_MESSAGE, g_variant_new_int32(gint32(getpid()))),
		nullptr, nullptr, nullptr);
	Refusals* refusals = new Refusals;
	g_signal_connect(page, "document-loaded", G_CALLBACK(&documentLoaded), refusals);
	g_signal_connect_data(page, "send-request", G_CALLBACK(&sendRequest), refusals, &pageGone, GConnectFlags(0));
}

/**
 * Run in each frame's page world before its first script: a copy or a cut
 * by script (document.execCommand, which the engine lets a script run
 * during the player's click, its copy event then writing what the page
 * chooses) does nothing and answers false, so that no page writes the
 * system clipboard. The page cannot reach the function replaced: it is
 * kept in the closure, called through what the page cannot replace later.
 */
char const NO_CLIPBOARD[] = "(function() {"
	"  var apply = Reflect.apply, lower = String.prototype.toLowerCase, text = String, exec = Document.prototype.execCommand;"
	"  Object.defineProperty(Document.prototype, 'execCommand', {writable: false, configurable: false, enumerable: true,"
	"    value: function execCommand(command) {"
	"      var name = apply(lower, text(command), []);"
	"      return name === 'copy' || name === 'cut' ? false : apply(exec, this, arguments); }});"
	"})();";

void windowCleared(WebKitScriptWorld* world, WebKitWebPage*, WebKitFrame* frame, gpointer)
{
	JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
	if (!context)
		return;
	JSCValue* done = jsc_context_evaluate(context, NO_CLIPBOARD, -1);
	if (done)
		g_object_unref(done);
	g_object_unref(context);
}

} // namespace

extern "C" __attribute__((visibility("default"))) void webkit_web_extension_initialize_with_user_data(
	WebKitWebExtension* extension, GVariant const* data)
{
	if (data && g_variant_is_of_type(const_cast<GVariant*>(data), G_VARIANT_TYPE_STRING))
		s_root = g_variant_get_string(const_cast<GVariant*>(data), nullptr);
	g_signal_connect(extension, "page-created", G_CALLBACK(&pageCreated), nullptr);
	g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(&windowCleared), nullptr);
}
