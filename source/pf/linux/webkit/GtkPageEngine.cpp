#include "GtkPageEngine.h"
#include "AddressSpace.h"
#include "EngineLoop.h"
#include "EngineProcesses.h"
#include "files/GuardAddress.h"
#include <pf/MainThread.h>
#include <pf/PageLimits.h>
#include <pf/linux/PagePlugin.h>
#include <lang/Debug.h>
#include <webkit2/webkit2.h>
#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <set>
#include <sys/stat.h>
#include <vector>

namespace pf
{

namespace
{

/**
 * How long a load whose main resource failed may take to report that
 * itself before it is failed here: the engine's own report, when it comes,
 * follows within a turn or two of its loop.
 */
unsigned const UNANSWERED_LOAD_GRACE_MS = 250;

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
 * The click watcher, run in the main frame's every document before the
 * page's own scripts: it reports each click of the player (the page cannot
 * make one whose isTrusted is true) on a link as "top <address>" when the
 * link sends the main frame there, "named <address>" when it names another
 * target (a new window, or a frame), and "" for a click elsewhere.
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

/** Whether uri is a file: address. */
bool isFile(char const* uri)
{
	return uri && g_ascii_strncasecmp(uri, "file:", 5) == 0;
}

/** 0 before GTK was asked to start, 1 when it started, -1 when it could not. */
int s_gtk = 0;

/** The folder of the guard of local files (LocalFileGuard.cpp): "webkit-files" beside this plugin. */
std::string guardFolder()
{
	Dl_info info;
	if (!dladdr(reinterpret_cast<void*>(&guardFolder), &info) || !info.dli_fname)
		return "";
	std::string const plugin = info.dli_fname;
	size_t const slash = plugin.rfind('/');
	return (slash == std::string::npos ? std::string(".") : plugin.substr(0, slash)) + "/webkit-files";
}

/** Why pages cannot be shown without their guard ("" when it is there). */
std::string const& guardMissing()
{
	static std::string const why = [] {
		std::string const file = guardFolder() + "/libeng_pf_linux_webkit_files.so";
		struct stat st;
		return stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? std::string() : "the guard of local files " + file + " is missing";
	}();
	return why;
}

/**
 * The engine's own context: the guard of local files goes into each of its
 * web processes, and it keeps nothing on disk (no cookies, storage or
 * cache): pages never write to the player's disk. Made with GTK.
 */
WebKitWebContext* s_context = nullptr;

/** Whether the Content-Disposition header value asks for an attachment (its type before any ";"). */
bool isAttachment(char const* disposition)
{
	if (!disposition)
		return false;
	while (g_ascii_isspace(*disposition))
		++disposition;
	size_t n = 0;
	while (disposition[n] && disposition[n] != ';' && !g_ascii_isspace(disposition[n]))
		++n;
	return n == 10 && g_ascii_strncasecmp(disposition, "attachment", 10) == 0;
}

/** Hands each new web process the guard and the data root of the moment. */
void initializeWebProcess(WebKitWebContext* context, gpointer)
{
	webkit_web_context_set_web_extensions_directory(context, guardFolder().c_str());
	webkit_web_context_set_web_extensions_initialization_user_data(context, g_variant_new_string(pf::pageDataRoot().c_str()));
}

/** The engines that exist, for the page loop's turn. */
std::set<GtkPageEngine*>& engines()
{
	static std::set<GtkPageEngine*> all;
	return all;
}

/** What an evaluation hands back: filled by its callback, which may come after the caller stopped waiting. */
struct Answer
{
	bool done = false;
	std::string text;
};

void evaluated(GObject* object, GAsyncResult* result, gpointer data)
{
	std::shared_ptr<Answer>* answer = static_cast<std::shared_ptr<Answer>*>(data);
	GError* error = nullptr;
	JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(object), result, &error);
	if (value)
	{
		if (jsc_value_is_string(value) || jsc_value_is_number(value) || jsc_value_is_boolean(value))
		{
			char* text = jsc_value_to_string(value);
			if (text)
				(*answer)->text = text;
			g_free(text);
		}
		g_object_unref(value);
	}
	if (error)
		g_error_free(error);
	(*answer)->done = true;
	delete answer;
}

/**
 * What a failed main resource leaves for the later check: the engine (gone
 * when reset), the load it belonged to and its address.
 */
struct ResourceFailure
{
	std::weak_ptr<GtkPageEngine*> engine;
	unsigned load;
	/** The send it belonged to: a load sent again since is not the one that failed. */
	unsigned send;
	std::string url;
	std::string why;
};

gboolean timedOut(gpointer data)
{
	*static_cast<bool*>(data) = true;
	return G_SOURCE_REMOVE;
}

} // namespace

/** The GTK and WebKit signal handlers, with the engine as their data. */
struct GtkPageEngine::Signals
{
	/**
	 * Every decision is taken here, none left to the engine's defaults:
	 * a navigation is the listener's to allow; a new window is never made
	 * (the listener still hears of it: the player's click may be meant to
	 * open outside); a response is shown when the engine can show it and
	 * it asks for no attachment, else refused as a download.
	 */
	static gboolean decide(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data)
	{
		GtkPageEngine* self = static_cast<GtkPageEngine*>(data);
		// The listener may let the engine go while it decides.
		lang::Ptr<GtkPageEngine> keep(self);
		g_object_ref(decision);
		if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
		{
			WebKitResponsePolicyDecision* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
			WebKitURIResponse* answer = webkit_response_policy_decision_get_response(response);
			SoupMessageHeaders* headers = answer ? webkit_uri_response_get_http_headers(answer) : nullptr;
			bool const attachment = headers && isAttachment(soup_message_headers_get_one(headers, "Content-Disposition"));
			if (attachment || !webkit_response_policy_decision_is_mime_type_supported(response))
			{
				if (webkit_response_policy_decision_is_main_frame_main_resource(response))
					self->refusedOwnLoad();
				webkit_policy_decision_ignore(decision);
				char const* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
				self->refuseDownload(uri ? uri : "");
			}
			else
				webkit_policy_decision_use(decision);
			g_object_unref(decision);
			return TRUE;
		}
		WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
		char const* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
		bool const window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
		// Until the game's load commits, the page it replaces sends the
		// view nowhere: its navigations would cancel the game's load.
		if (self->m_pending && !self->m_requestCommitted && !webkit_navigation_action_is_redirect(action) && !window && uri &&
			self->m_requestUri == uri)
			self->m_requestDecided = true;
		else if (self->m_pending && !self->m_requestCommitted && !webkit_navigation_action_is_redirect(action))
		{
			webkit_policy_decision_ignore(decision);
			g_object_unref(decision);
			self->pageRefused("WebView: a page's navigation while the game's load was under way was refused");
			return TRUE;
		}
		bool player = false;
		if (webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED)
		{
			// The click waiting is used up by the first link's navigation.
			std::string const click = self->m_click;
			bool const recent = g_get_monotonic_time() - self->m_clickTime < PLAYER_CLICK_MICROS;
			self->m_click.clear();
			player = recent && uri && webkit_navigation_action_is_user_gesture(action) &&
				(click == std::string("top ") + uri ? !window : click == std::string("named ") + uri && window);
		}
		bool const allow = self->m_listener ? self->m_listener->allowNavigation(uri ? uri : "", player) : true;
		if (allow && !window)
			webkit_policy_decision_use(decision);
		else
		{
			// A refused redirect of the game's load, or the load itself:
			// refused before it starts, the engine tells no failure of it.
			if (!window && self->m_requestDecided)
			{
				self->refusedOwnLoad();
				bool const redirect = webkit_navigation_action_is_redirect(action);
				if (!self->m_requestStarted && !redirect && uri && self->m_requestUri == uri)
					self->failRefused(uri);
				else if (redirect && self->m_pending && !self->m_requestCommitted)
					lang::Debug::printf("WebView: the load of %s was refused at its redirect to %s\n",
						pageText(self->m_request.url).c_str(), pageText(uri ? uri : "").c_str());
			}
			webkit_policy_decision_ignore(decision);
		}
		g_object_unref(decision);
		return TRUE;
	}

	/** The click watcher's report (see CLICK_WATCHER): the player's click waits for the navigation it starts. */
	static void clicked(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data)
	{
		GtkPageEngine* self = static_cast<GtkPageEngine*>(data);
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

	/**
	 * A download the engine started anyway (a link with a download
	 * attribute): stopped before it has a file. Without a destination of
	 * ours none is ever made.
	 */
	static void downloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer)
	{
		g_signal_connect(download, "decide-destination", G_CALLBACK(&Signals::noDestination), nullptr);
		webkit_download_set_allow_overwrite(download, FALSE);
		WebKitURIRequest* request = webkit_download_get_request(download);
		char const* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
		std::string const url = uri ? uri : "";
		WebKitWebView* view = webkit_download_get_web_view(download);
		webkit_download_cancel(download);
		for (GtkPageEngine* engine : engines())
			if (view && engine->m_view == view)
			{
				lang::Ptr<GtkPageEngine> keep(engine);
				engine->refuseDownload(url);
				return;
			}
		lang::Debug::printf("WebView: a download of %s was refused: pages cannot save files\n", pageText(url).c_str());
	}

	static gboolean noDestination(WebKitDownload* download, gchar*, gpointer)
	{
		webkit_download_cancel(download);
		return TRUE;
	}

	static void changed(WebKitWebView*, WebKitLoadEvent event, gpointer data)
	{
		GtkPageEngine* self = static_cast<GtkPageEngine*>(data);
		char const* const now = webkit_web_view_get_uri(self->m_view);
		// What comes once the game's load was let go is the game's load's
		// (the load it replaced may still start or commit a moment after
		// the call, with the view's address already the game's).
		bool const ours = self->m_pending && self->m_requestDecided && !self->m_requestCommitted;
		if (event == WEBKIT_LOAD_COMMITTED)
		{
			self->m_requestCommitted = self->m_requestCommitted || ours;
			self->m_lines.endPage();
			self->m_shownUrl = now ? now : "";
		}
		if (event == WEBKIT_LOAD_STARTED)
		{
			self->m_requestStarted = self->m_requestStarted || ours;
			self->m_loadFailed = false;
			self->m_loadEnded = false;
			char const* uri = webkit_web_view_get_uri(self->m_view);
			self->m_startedOffFiles = !isFile(uri);
			++self->m_load;
		}
		if (event == WEBKIT_LOAD_COMMITTED)
		{
			self->m_click.clear();
			// The engine shows a blank page in place of an address it will
			// not load (a port it keeps pages away from): the game's load
			// did not show what it asked for.
			bool const blanked = ours && self->m_requestStarted && self->m_request.kind != Request::HTML && now &&
				std::strcmp(now, "about:blank") == 0 && self->m_requestUri != now;
			lang::Ptr<GtkPageEngine> keep(self);
			if (self->m_listener)
				self->m_listener->pageCommitted(now ? now : "");
			if (blanked && self->m_pending)
			{
				lang::Debug::printf("WebView: the load of %s failed: the page engine showed a blank page in its place\n",
					pageText(self->m_requestUri).c_str());
				self->m_loadFailed = true;
				self->endRequest();
				if (self->m_listener)
					self->m_listener->pageFailed(false);
			}
			return;
		}
		if (event == WEBKIT_LOAD_REDIRECTED && self->m_pending && self->m_requestStarted && !self->m_requestCommitted)
			self->m_requestUri = now ? now : "";
		if (event != WEBKIT_LOAD_FINISHED)
			return;
		// Before the game's load commits, what ends is the load it replaced.
		if (self->m_pending && !self->m_requestCommitted)
			return;
		bool const reported = self->m_loadEnded;
		self->m_loadEnded = true;
		// A failed load finishes too, after its failure.
		if (reported || self->m_loadFailed)
			return;
		self->endRequest();
		if (!self->m_listener)
			return;
		lang::Ptr<GtkPageEngine> keep(self);
		self->m_listener->pageLoaded();
	}

	/** Watches the main resource of each load: its failure must end the load. */
	static void resourceStarted(WebKitWebView* view, WebKitWebResource* resource, WebKitURIRequest*, gpointer data)
	{
		GtkPageEngine* self = static_cast<GtkPageEngine*>(data);
		if (resource != webkit_web_view_get_main_resource(view))
			return;
		g_signal_connect_data(resource, "failed", G_CALLBACK(&Signals::resourceFailed), new std::weak_ptr<GtkPageEngine*>(self->m_self),
			[](gpointer engine, GClosure*) { delete static_cast<std::weak_ptr<GtkPageEngine*>*>(engine); }, GConnectFlags(0));
	}

	/**
	 * The engine stops a load whose main resource it refuses (a redirect
	 * from the web to a file: address) without reporting the load's
	 * failure. A moment later, a load that has neither finished nor failed
	 * nor given way to a new one fails here.
	 */
	static void resourceFailed(WebKitWebResource* resource, GError* error, gpointer data)
	{
		std::shared_ptr<GtkPageEngine*> alive = static_cast<std::weak_ptr<GtkPageEngine*>*>(data)->lock();
		if (!alive || !*alive)
			return;
		char const* uri = webkit_web_resource_get_uri(resource);
		if ((*alive)->replaced(uri, error))
			return;
		ResourceFailure* failure = new ResourceFailure{alive, (*alive)->m_load, (*alive)->m_sends, uri ? uri : "", error ? error->message : ""};
		g_timeout_add_full(G_PRIORITY_DEFAULT, UNANSWERED_LOAD_GRACE_MS, &Signals::checkUnanswered, failure,
			[](gpointer f) { delete static_cast<ResourceFailure*>(f); });
	}

	static gboolean checkUnanswered(gpointer data)
	{
		ResourceFailure const& failure = *static_cast<ResourceFailure*>(data);
		std::shared_ptr<GtkPageEngine*> alive = failure.engine.lock();
		if (alive && *alive && (*alive)->m_load == failure.load && (*alive)->m_sends == failure.send && !(*alive)->m_loadEnded &&
			!(*alive)->m_loadFailed)
			(*alive)->failUnanswered(failure.url, failure.why);
		return G_SOURCE_REMOVE;
	}

	static gboolean failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data)
	{
		GtkPageEngine* self = static_cast<GtkPageEngine*>(data);
		// A load failed here already was reported.
		if (self->m_loadFailed || self->replaced(uri, error))
			return TRUE;
		// The page the game's load replaces can still stop it, before it
		// commits, by navigating (its navigation is refused after): that
		// page goes, and the load starts again in a new web process.
		if (self->m_pending && self->m_requestDecided && !self->m_requestCommitted && !self->m_retried && !self->m_requestRefused &&
			!isFile(uri) &&
			(g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
				g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)))
		{
			lang::Ptr<GtkPageEngine> keep(self);
			self->unresponsive("stopped the game's load");
			return TRUE;
		}
		// The game's load gets one line: a refusal of ours, and the guard
		// of local files, said theirs already.
		if (self->m_pending && !self->m_requestRefused && !isFile(uri) && !(uri && std::strcmp(uri, REFUSED_FILE_ADDRESS) == 0))
			lang::Debug::printf("WebView: the load of %s failed: %s\n", pageText(uri ? uri : "").c_str(),
				error ? pageText(error->message).c_str() : "no reason given");
		self->m_loadFailed = true;
		self->endRequest();
		if (self->m_listener)
		{
			lang::Ptr<GtkPageEngine> keep(self);
			// The engine stops a redirect from the web to a file as a
			// cancelled load, which would pass for one a new load replaced.
			bool const redirectedToFile = self->m_startedOffFiles && isFile(uri);
			self->m_listener->pageFailed(!redirectedToFile && g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED));
		}
		// No error page of the engine's own.
		return TRUE;
	}

	/** The web process ended: by the engine's hand, a crash or its memory. */
	static void terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data)
	{
		GtkPageEngine* self = static_cast<GtkPageEngine*>(data);
		lang::Ptr<GtkPageEngine> keep(self);
		std::string const cause = reason == WEBKIT_WEB_PROCESS_CRASHED ? EngineProcesses::endingCause() : std::string();
		self->processEnded(!cause.empty() ? cause : reason == WEBKIT_WEB_PROCESS_CRASHED ? "it crashed"
			: reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "it used more memory than it may" : "it was ended");
	}

	static void responsiveness(WebKitWebView* view, GParamSpec*, gpointer data)
	{
		if (webkit_web_view_get_is_web_process_responsive(view))
			return;
		GtkPageEngine* self = static_cast<GtkPageEngine*>(data);
		lang::Ptr<GtkPageEngine> keep(self);
		self->unresponsive("stopped answering");
	}

	/** The bound of a load of the game's (its number as data) has passed. */
	static gboolean loadBound(gpointer data)
	{
		auto const* bound = static_cast<std::pair<std::weak_ptr<GtkPageEngine*>, unsigned>*>(data);
		std::shared_ptr<GtkPageEngine*> alive = bound->first.lock();
		if (alive && *alive)
		{
			lang::Ptr<GtkPageEngine> keep(*alive);
			(*alive)->loadTooLong(bound->second);
		}
		return G_SOURCE_REMOVE;
	}

	/** The time for a load of the game's (its number as data) to start has passed. */
	static gboolean startBound(gpointer data)
	{
		auto const* bound = static_cast<std::pair<std::weak_ptr<GtkPageEngine*>, unsigned>*>(data);
		std::shared_ptr<GtkPageEngine*> alive = bound->first.lock();
		GtkPageEngine* self = alive ? *alive : nullptr;
		if (self && self->m_requests == bound->second && self->m_pending && !self->m_requestStarted && !self->m_retried)
		{
			lang::Ptr<GtkPageEngine> keep(self);
			self->unresponsive("stopped answering");
		}
		return G_SOURCE_REMOVE;
	}

	static void deleteBound(gpointer bound)
	{
		delete static_cast<std::pair<std::weak_ptr<GtkPageEngine*>, unsigned>*>(bound);
	}

	/** The handlers of the table's rows that are the engine's own (PageRule::ENGINE_SIGNAL). */
	static GCallback engineHandler(char const* signal)
	{
		std::string const name = signal;
		if (name == "decide-policy")
			return G_CALLBACK(&Signals::decide);
		if (name == "load-changed")
			return G_CALLBACK(&Signals::changed);
		if (name == "load-failed")
			return G_CALLBACK(&Signals::failed);
		if (name == "resource-load-started")
			return G_CALLBACK(&Signals::resourceStarted);
		if (name == "web-process-terminated")
			return G_CALLBACK(&Signals::terminated);
		if (name == "notify::is-web-process-responsive")
			return G_CALLBACK(&Signals::responsiveness);
		return nullptr;
	}

	static gboolean fade(gpointer data)
	{
		GtkPageEngine* self = static_cast<GtkPageEngine*>(data);
		if (self->stepFade())
			return G_SOURCE_CONTINUE;
		self->m_fadeSource = 0;
		return G_SOURCE_REMOVE;
	}
};

bool GtkPageEngine::hasDisplay()
{
	if (s_gtk == 0)
	{
		// The game's window is an X11 one; the process keeps the C locale.
		gdk_set_allowed_backends("x11,*");
		gtk_disable_setlocale();
		s_gtk = gtk_init_check(nullptr, nullptr) ? 1 : -1;
		if (s_gtk > 0 && addressSpaceShort().empty())
		{
			s_context = newPageContext();
			g_signal_connect(s_context, "initialize-web-extensions", G_CALLBACK(&initializeWebProcess), nullptr);
			g_signal_connect(s_context, "download-started", G_CALLBACK(&Signals::downloadStarted), nullptr);
			EngineProcesses::start();
		}
	}
	return s_gtk > 0;
}

void GtkPageEngine::stopAll()
{
	static bool done = false;
	if (done)
		return;
	done = true;
	// Nothing of GLib's loop runs again: the pages are hidden at once, and
	// each load under way fails, with its line.
	for (GtkPageEngine* engine : std::vector<GtkPageEngine*>(engines().begin(), engines().end()))
	{
		lang::Ptr<GtkPageEngine> keep(engine);
		engine->setOpacity(0.0);
		if (engine->m_pending)
		{
			engine->endRequest();
			engine->failWithoutDisplay(engine->m_request.url);
		}
	}
	if (GdkDisplay* display = gdk_display_get_default())
		gdk_display_flush(display);
}

void GtkPageEngine::turn()
{
	if (s_gtk <= 0)
		return;
	// Bounded, so that a busy source cannot hold up the frame.
	for (int i = 0; i < 1000 && turnEngineLoop(false); ++i)
	{
	}
	if (!engineStopped().empty())
		return stopAll();
	for (GtkPageEngine* engine : engines())
		if (engine->m_shown)
			engine->place();
}

GtkPageEngine::GtkPageEngine(int x, int y, int width, int height) :
	m_x(x), m_y(y), m_width(std::max(1, width)), m_height(std::max(1, height)), m_listener(nullptr), m_window(nullptr),
	m_view(nullptr), m_clickTime(0), m_loadFailed(false), m_loadEnded(false), m_startedOffFiles(false), m_load(0), m_shown(false), m_placedX(0), m_placedY(0), m_alpha(0.0), m_fadeFrom(0.0),
	m_fadeTo(0.0), m_fadeStart(0), m_fadeMicros(0), m_fadeSource(0), m_self(std::make_shared<GtkPageEngine*>(this))
{
	engines().insert(this);
	if (!hasDisplay() || !guardMissing().empty() || !addressSpaceShort().empty())
		return;
	m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
	GtkWindow* window = GTK_WINDOW(m_window);
	gtk_window_set_decorated(window, FALSE);
	gtk_window_set_skip_taskbar_hint(window, TRUE);
	gtk_window_set_skip_pager_hint(window, TRUE);
	gtk_window_set_keep_above(window, TRUE);
	gtk_window_set_accept_focus(window, FALSE);
	gtk_window_set_focus_on_map(window, FALSE);
	gtk_window_set_default_size(window, m_width, m_height);
	gtk_widget_set_app_paintable(m_window, TRUE);
	if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(m_window)))
		gtk_widget_set_visual(m_window, visual);

	WebKitUserContentManager* content = webkit_user_content_manager_new();
	g_signal_connect(content, (std::string("script-message-received::") + CLICK_HANDLER).c_str(), G_CALLBACK(&Signals::clicked), this);
	webkit_user_content_manager_register_script_message_handler_in_world(content, CLICK_HANDLER, CLICK_WORLD);
	WebKitUserScript* watcher = webkit_user_script_new_for_world(CLICK_WATCHER, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
		WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, CLICK_WORLD, nullptr, nullptr);
	webkit_user_content_manager_add_script(content, watcher);
	webkit_user_script_unref(watcher);
	m_content = content;
	WebKitWebsitePolicies* policies = newWebsitePolicies();
	m_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", s_context, "user-content-manager", content,
		"website-policies", policies, nullptr));
	g_object_unref(policies);
	GdkRGBA const clear = {0.0, 0.0, 0.0, 0.0};
	webkit_web_view_set_background_color(m_view, &clear);
	gtk_container_add(GTK_CONTAINER(m_window), GTK_WIDGET(m_view));
	if (!applyPageRules(m_view, this, &Signals::engineHandler, this))
	{
		// A view whose decisions are not all taken shows no page.
		gtk_widget_destroy(m_window);
		m_window = nullptr;
		m_view = nullptr;
		return;
	}
	gtk_widget_show(GTK_WIDGET(m_view));
	setOpacity(0.0);
}

GtkPageEngine::~GtkPageEngine()
{
	*m_self = nullptr;
	engines().erase(this);
	if (m_fadeSource)
		g_source_remove(m_fadeSource);
	if (m_view)
	{
		g_signal_handlers_disconnect_by_data(m_view, this);
		g_signal_handlers_disconnect_by_data(m_view, static_cast<PageRuleHost*>(this));
		webkit_web_view_stop_loading(m_view);
	}
	if (m_content)
	{
		g_signal_handlers_disconnect_by_data(m_content, this);
		g_object_unref(m_content);
	}
	if (m_window)
		gtk_widget_destroy(m_window);
}

void GtkPageEngine::setListener(PageEngineListener* listener)
{
	m_listener = listener;
}

void GtkPageEngine::failWithoutDisplay(std::string const& what)
{
	std::string const why = !hasDisplay() ? "web pages need a display" : !addressSpaceShort().empty() ? addressSpaceShort()
		: !engineStopped().empty() ? engineStopped() : guardMissing();
	lang::Debug::printf("WebView: cannot load %s: %s\n", what.c_str(), why.c_str());
	std::weak_ptr<GtkPageEngine*> self = m_self;
	postToMainThread([self]() {
		std::shared_ptr<GtkPageEngine*> alive = self.lock();
		if (alive && *alive && (*alive)->m_listener)
			(*alive)->m_listener->pageFailed(false);
	});
}

void GtkPageEngine::refuseDownload(std::string const& url)
{
	if (m_listener)
	{
		lang::Ptr<GtkPageEngine> keep(this);
		m_listener->downloadRefused(url);
	}
	else
		lang::Debug::printf("WebView: a download of %s was refused: pages cannot save files\n", pageText(url).c_str());
}

void GtkPageEngine::refusedOwnLoad()
{
	if (m_pending && !m_requestCommitted)
		m_requestRefused = true;
}

void GtkPageEngine::failRefused(std::string const& url)
{
	lang::Debug::printf("WebView: the load of %s was refused\n", pageText(url).c_str());
	// Told once the decision is taken: the scripts may load again at once.
	std::weak_ptr<GtkPageEngine*> self = m_self;
	unsigned const send = m_sends;
	postToMainThread([self, send]() {
		std::shared_ptr<GtkPageEngine*> alive = self.lock();
		GtkPageEngine* engine = alive ? *alive : nullptr;
		if (!engine || engine->m_sends != send || !engine->m_pending || engine->m_requestStarted)
			return;
		lang::Ptr<GtkPageEngine> keep(engine);
		engine->m_loadFailed = true;
		engine->endRequest();
		if (engine->m_listener)
			engine->m_listener->pageFailed(false);
	});
}

void GtkPageEngine::failUnanswered(std::string const& url, std::string const& why)
{
	lang::Debug::printf("WebView: the load of %s was stopped: %s\n", pageText(url).c_str(), pageText(why).c_str());
	m_loadFailed = true;
	endRequest();
	if (!m_listener)
		return;
	lang::Ptr<GtkPageEngine> keep(this);
	m_listener->pageFailed(false);
}

void GtkPageEngine::loadUrl(std::string const& url)
{
	if (!m_view || !engineStopped().empty())
		return failWithoutDisplay(url);
	start(Request{Request::URL, url, ""});
}

void GtkPageEngine::loadHtml(std::string const& html, std::string const& baseUrl)
{
	if (!m_view || !engineStopped().empty())
		return failWithoutDisplay(baseUrl);
	start(Request{Request::HTML, baseUrl, html});
}

void GtkPageEngine::reload()
{
	if (!m_view || !engineStopped().empty())
		return failWithoutDisplay("the page");
	char const* uri = webkit_web_view_get_uri(m_view);
	start(Request{Request::RELOAD, uri ? uri : "the page", ""});
}

void GtkPageEngine::start(Request const& r)
{
	m_request = r;
	m_pending = true;
	m_retried = false;
	unsigned const request = ++m_requests;
	g_timeout_add_full(G_PRIORITY_DEFAULT, guint(std::max(1L, pageLimits().loadMs)), &Signals::loadBound,
		new std::pair<std::weak_ptr<GtkPageEngine*>, unsigned>(m_self, request), &Signals::deleteBound);
	g_timeout_add_full(G_PRIORITY_DEFAULT, guint(std::max(1L, pageLimits().startMs)), &Signals::startBound,
		new std::pair<std::weak_ptr<GtkPageEngine*>, unsigned>(m_self, request), &Signals::deleteBound);
	send(r);
}

void GtkPageEngine::send(Request const& r)
{
	++m_sends;
	m_requestCommitted = false;
	m_requestStarted = false;
	m_requestDecided = false;
	m_requestRefused = false;
	// The address as the engine's parser writes it, which the load's
	// navigation carries (the view's own address may still be the one of a
	// navigation of the page that this load replaces).
	if (r.kind == Request::RELOAD)
		m_requestUri = m_shownUrl;
	else
	{
		WebKitURIRequest* request = webkit_uri_request_new(r.url.c_str());
		char const* uri = webkit_uri_request_get_uri(request);
		m_requestUri = uri ? uri : r.url;
		g_object_unref(request);
	}
	if (r.kind == Request::URL)
		webkit_web_view_load_uri(m_view, r.url.c_str());
	else if (r.kind == Request::HTML)
	{
		GBytes* bytes = g_bytes_new(r.html.data(), r.html.size());
		webkit_web_view_load_bytes(m_view, bytes, "text/html", "UTF-8", r.url.c_str());
		g_bytes_unref(bytes);
	}
	else
		webkit_web_view_reload(m_view);
}

void GtkPageEngine::loadTooLong(unsigned request)
{
	if (request != m_requests || !m_pending)
		return;
	lang::Debug::printf("WebView: the load of %s did not end within %ld s: stopped\n", pageText(m_request.url).c_str(),
		pageLimits().loadMs / 1000);
	m_pending = false;
	m_loadFailed = true;
	m_loadEnded = true;
	if (!webkit_web_view_get_is_web_process_responsive(m_view))
	{
		m_endingQuietly = true;
		webkit_web_view_terminate_web_process(m_view);
	}
	else
		webkit_web_view_stop_loading(m_view);
	if (m_listener)
		m_listener->pageFailed(false);
}

void GtkPageEngine::unresponsive(char const* why)
{
	if (m_ending || m_endingQuietly)
		return;
	m_ending = true;
	m_endingWhy = why;
	webkit_web_view_terminate_web_process(m_view);
}

void GtkPageEngine::processEnded(std::string const& why)
{
	bool const unanswered = m_ending;
	bool const quiet = m_endingQuietly;
	m_ending = m_endingQuietly = false;
	m_lines.endPage();
	if (quiet)
		return;
	std::string const page = pageText(m_shownUrl);
	if (unanswered && m_pending && !m_retried)
	{
		// The game's load waited on a page that stopped answering: it goes
		// on in a new web process, once.
		lang::Debug::printf("WebView: the page at %s %s: its web process was ended, and the load of %s starts again\n",
			page.c_str(), m_endingWhy.c_str(), pageText(m_request.url).c_str());
		m_retried = true;
		send(m_request);
		return;
	}
	lang::Debug::printf("WebView: the web process of the page at %s ended: %s\n", page.c_str(),
		unanswered ? ("it " + m_endingWhy).c_str() : why.c_str());
	// The failure of the last load was told already: the page it left ends.
	bool const told = !m_pending && m_loadFailed;
	m_pending = false;
	m_loadFailed = true;
	m_loadEnded = true;
	if (m_listener && !told)
		m_listener->pageFailed(false);
}

bool GtkPageEngine::replaced(char const* uri, GError const* error) const
{
	if (!m_pending || m_requestCommitted)
		return false;
	if (!m_requestStarted)
		return true;
	// A redirect of the game's load to a file fails as cancelled too.
	return g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) && uri && !isFile(uri) && m_requestUri != uri;
}

void GtkPageEngine::pageRefused(std::string const& line)
{
	m_lines.log(line);
}

std::string GtkPageEngine::evaluate(std::string const& script)
{
	if (!m_view || !engineStopped().empty())
		return "";
	lang::Ptr<GtkPageEngine> keep(this);
	std::shared_ptr<Answer> answer = std::make_shared<Answer>();
	GCancellable* cancellable = g_cancellable_new();
	webkit_web_view_evaluate_javascript(m_view, script.data(), gssize(script.size()), nullptr, nullptr, cancellable,
		&evaluated, new std::shared_ptr<Answer>(answer));
	bool late = false;
	guint const timer = g_timeout_add(guint(std::max(1L, pageLimits().evaluateMs)), &timedOut, &late);
	while (!answer->done && !late)
		if (!turnEngineLoop(true) && !engineStopped().empty())
			break;
	if (!late)
		g_source_remove(timer);
	if (!answer->done)
		g_cancellable_cancel(cancellable);
	g_object_unref(cancellable);
	// A page that does not answer within the bound stopped answering: the
	// engine's own watch does not look at scripts run in it.
	if (!answer->done && m_view && engineStopped().empty())
		unresponsive("stopped answering");
	return answer->done ? answer->text : std::string();
}

void GtkPageEngine::bringToFront()
{
	if (m_window && m_shown && gtk_widget_get_window(m_window))
		gdk_window_raise(gtk_widget_get_window(m_window));
}

void GtkPageEngine::place()
{
	PageWindowPlace const game = pageWindowPlace();
	int const x = int(std::clamp((long long)game.x + m_x, -1000000LL, 1000000LL));
	int const y = int(std::clamp((long long)game.y + m_y, -1000000LL, 1000000LL));
	if (x == m_placedX && y == m_placedY)
		return;
	m_placedX = x;
	m_placedY = y;
	gtk_window_move(GTK_WINDOW(m_window), x, y);
}

void GtkPageEngine::setOpacity(double alpha)
{
	m_alpha = alpha;
	if (!m_window)
		return;
	gtk_widget_set_opacity(m_window, alpha);
	if (alpha <= 0.0 && m_shown)
	{
		gtk_widget_hide(m_window);
		m_shown = false;
	}
	else if (alpha > 0.0 && !m_shown)
	{
		m_placedX = m_placedY = -1;
		m_shown = true;
		place();
		gtk_widget_show(m_window);
		gtk_window_resize(GTK_WINDOW(m_window), m_width, m_height);
		bringToFront();
	}
}

bool GtkPageEngine::stepFade()
{
	long long const elapsed = g_get_monotonic_time() - m_fadeStart;
	if (elapsed >= m_fadeMicros)
	{
		setOpacity(m_fadeTo);
		return false;
	}
	setOpacity(m_fadeFrom + (m_fadeTo - m_fadeFrom) * double(elapsed) / double(m_fadeMicros));
	return true;
}

void GtkPageEngine::fadeTo(float alpha, float seconds)
{
	if (m_fadeSource)
	{
		g_source_remove(m_fadeSource);
		m_fadeSource = 0;
	}
	double const target = std::clamp(double(alpha), 0.0, 1.0);
	if (!(seconds > 0.f) || !m_window)
	{
		setOpacity(target);
		return;
	}
	m_fadeFrom = m_alpha;
	m_fadeTo = target;
	m_fadeStart = g_get_monotonic_time();
	m_fadeMicros = (long long)(std::min(seconds, 60.f) * 1e6f);
	// A fade in shows the window at once (at alpha 0 it is hidden).
	if (m_alpha <= 0.0 && target > 0.0)
		setOpacity(0.01);
	m_fadeSource = g_timeout_add(16, &Signals::fade, this);
}

} // pf

// The plugin's entry points, which the program finds by name once it
// opens the plugin (pf/linux/PagePlugin.h).
extern "C"
{

__attribute__((visibility("default"))) pf::PageEngine* engCreatePageEngine(int x, int y, int width, int height)
{
	return new pf::GtkPageEngine(x, y, width, height);
}

__attribute__((visibility("default"))) void engTurnPageLoop()
{
	pf::GtkPageEngine::turn();
}

} // extern "C"
