#include "GtkPageEngine.h"
#include "EngineLoop.h"
#include "EngineProcesses.h"
#include "LoopShare.h"
#include "ProcessStat.h"
#include "StartLimits.h"
#include "WorkerPriority.h"
#include "files/GuardAddress.h"
#include <pf/MainThread.h>
#include <pf/PageLimits.h>
#include <pf/linux/PagePlugin.h>
#include <lang/Debug.h>
#include <webkit2/webkit2.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <ctime>
#include <set>
#include <sys/stat.h>
#include <vector>

namespace pf
{

/** What an evaluation hands back: filled by its callback, which may come after the caller stopped waiting (when the page answers, or its process ends). */
struct ScriptAnswer
{
	bool done = false;
	std::string text;
};

namespace
{

/**
 * How long a load whose main resource failed may take to report that
 * itself before it is failed here: the engine's own report, when it comes,
 * follows within a turn or two of its loop.
 */
unsigned const UNANSWERED_LOAD_GRACE_MS = 250;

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

/** The processor time this thread has used, in microseconds. */
long long threadCpuMicros()
{
	timespec t{};
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
	return (long long)t.tv_sec * 1000000 + t.tv_nsec / 1000;
}

/**
 * The game's scripts sent to a page that has not answered an earlier one,
 * past which they are not run: a second of frames of a game that asks its
 * page in each, and the few the game's bridge sends as a page loads. A page
 * held for good (waiting on a server that never answers) would otherwise
 * gather the game's scripts without end.
 */
unsigned const SCRIPTS_UNANSWERED = 64;

/** The watch over the page loop's share of the game's frames. */
LoopShare s_share;
/** The game's frames so far (the loop's turns). */
unsigned long s_frames = 0;
/** When the engines' counts of events began (g_get_monotonic_time). */
long long s_eventsSince = 0;

/** The engines that exist, for the page loop's turn. */
std::set<GtkPageEngine*>& engines()
{
	static std::set<GtkPageEngine*> all;
	return all;
}

void evaluated(GObject* object, GAsyncResult* result, gpointer data)
{
	std::shared_ptr<ScriptAnswer>* answer = static_cast<std::shared_ptr<ScriptAnswer>*>(data);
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
 * when reset), the view's load and the send it belonged to, and its address.
 */
struct ResourceFailure
{
	std::weak_ptr<GtkPageEngine*> engine;
	unsigned viewLoad;
	/** The send it belonged to: a load sent again since is not the one that failed. */
	unsigned send;
	std::string url;
	std::string why;
};

/** A bound of a load of the game's: the engine (gone when reset) and the load's ticket. */
struct Bound
{
	std::weak_ptr<GtkPageEngine*> engine;
	PageLoad::Ticket ticket;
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
		++self->m_events;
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
					self->m_load.refuse();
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
		bool const redirect = webkit_navigation_action_is_redirect(action);
		// Until the game's load commits, the page it replaces sends the
		// view nowhere: its navigations would cancel the game's load.
		if (self->m_load.beforeCommit() && !redirect && !window && uri && self->m_load.address() == uri)
			self->m_load.decide();
		else if (self->m_load.beforeCommit() && !redirect)
		{
			webkit_policy_decision_ignore(decision);
			g_object_unref(decision);
			self->m_load.leavingPageNavigates();
			self->pageRefused("WebView: a page's navigation while the game's load was under way was refused");
			return TRUE;
		}
		bool player = false;
		if (webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED)
		{
			player = self->m_clicks.isPlayers(uri, window, webkit_navigation_action_is_user_gesture(action));
		}
		bool const allow = self->m_listener ? self->m_listener->allowNavigation(uri ? uri : "", player) : true;
		if (allow && !window)
			webkit_policy_decision_use(decision);
		else
		{
			// A refused redirect of the game's load, or the load itself:
			// refused before it starts, the engine tells no failure of it.
			if (!window && !redirect && self->m_load.refusesLoad(uri))
			{
				self->m_load.refuse();
				self->failRefused(uri);
			}
			else if (!window && redirect && self->m_load.refusesRedirect())
			{
				self->m_load.refuse();
				lang::Debug::printf("WebView: the load of %s was refused at its redirect to %s\n",
					pageText(self->m_load.request().url).c_str(), pageText(uri ? uri : "").c_str());
			}
			webkit_policy_decision_ignore(decision);
		}
		g_object_unref(decision);
		return TRUE;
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
		++self->m_events;
		char const* const now = webkit_web_view_get_uri(self->m_view);
		if (event == WEBKIT_LOAD_STARTED)
		{
			// What comes once the game's load was let go is the game's
			// load's (the load it replaced may still start or commit a
			// moment after the call, with the view's address already the
			// game's).
			self->m_load.start(now);
			return;
		}
		if (event == WEBKIT_LOAD_REDIRECTED)
		{
			self->m_load.redirected(now ? now : "");
			return;
		}
		if (event == WEBKIT_LOAD_COMMITTED)
		{
			bool const ours = self->m_load.commit();
			// The lines of a page are counted until the game loads another,
			// however the page navigates meanwhile; a script the page it
			// replaced did not answer no longer holds the game's.
			if (ours)
			{
				self->m_lines.endPage();
				self->forgetScripts();
			}
			self->m_shownUrl = now ? now : "";
			self->m_clicks.clear();
			bool const blanked = ours && self->m_load.blankedCommitFails(now);
			lang::Ptr<GtkPageEngine> keep(self);
			if (self->m_listener)
				self->m_listener->pageCommitted(now ? now : "");
			// The listener may have loaded again meanwhile: the question is asked again.
			if (blanked && self->m_load.blankedCommitFails(now) && self->m_load.fail())
			{
				lang::Debug::printf("WebView: the load of %s failed: the page engine showed a blank page in its place\n",
					pageText(self->m_load.address()).c_str());
				if (self->m_listener)
					self->m_listener->pageFailed(false);
			}
			return;
		}
		if (event != WEBKIT_LOAD_FINISHED || !self->m_load.finish() || !self->m_listener)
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
		ResourceFailure* failure = new ResourceFailure{alive, (*alive)->m_load.viewLoad(), (*alive)->m_load.ticket().send, uri ? uri : "",
			error ? error->message : ""};
		g_timeout_add_full(G_PRIORITY_DEFAULT, UNANSWERED_LOAD_GRACE_MS, &Signals::checkUnanswered, failure,
			[](gpointer f) { delete static_cast<ResourceFailure*>(f); });
	}

	static gboolean checkUnanswered(gpointer data)
	{
		ResourceFailure const& failure = *static_cast<ResourceFailure*>(data);
		std::shared_ptr<GtkPageEngine*> alive = failure.engine.lock();
		if (alive && *alive && (*alive)->m_load.viewLoad() == failure.viewLoad && (*alive)->m_load.ticket().send == failure.send)
			(*alive)->failUnanswered(failure.url, failure.why);
		return G_SOURCE_REMOVE;
	}

	static gboolean failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data)
	{
		GtkPageEngine* self = static_cast<GtkPageEngine*>(data);
		// A load failed here already was reported.
		if (self->m_load.failureTold() || self->replaced(uri, error))
			return TRUE;
		// The page the game's load replaces can still stop it, before it
		// commits, by navigating (its navigation is refused after): that
		// page goes, and the load starts again in a new web process.
		if (self->m_load.cancelIsTheLeavingPages() && !isFile(uri) &&
			(g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
				g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)))
		{
			lang::Ptr<GtkPageEngine> keep(self);
			self->endProcess(PageLoad::STOPPED_LOAD, "stopped the game's load");
			return TRUE;
		}
		// The game's load gets one line: a refusal of ours, and the guard
		// of local files, said theirs already.
		if (self->m_load.failureNeedsALine() && !isFile(uri) && !(uri && std::strcmp(uri, REFUSED_FILE_ADDRESS) == 0))
			lang::Debug::printf("WebView: the load of %s failed: %s\n", pageText(uri ? uri : "").c_str(),
				error ? pageText(error->message).c_str() : "no reason given");
		bool const refusal = self->m_load.failureIsARefusal();
		if (!self->m_load.fail())
			return TRUE;
		if (self->m_listener)
		{
			lang::Ptr<GtkPageEngine> keep(self);
			// The engine stops a redirect from the web to a file as a
			// cancelled load, which would pass for one a new load replaced;
			// so may it stop a load we refused.
			bool const redirectedToFile = self->m_load.startedOffFiles() && isFile(uri);
			self->m_listener->pageFailed(!refusal && !redirectedToFile && g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED));
		}
		// No error page of the engine's own.
		return TRUE;
	}

	/** The web process ended: by the engine's hand, a crash or its memory. */
	static void terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data)
	{
		GtkPageEngine* self = static_cast<GtkPageEngine*>(data);
		lang::Ptr<GtkPageEngine> keep(self);
		// A process ended by the watch of the engine's processes (EngineProcesses.h) is told with its cause, not as a crash.
		std::string const cause = reason == WEBKIT_WEB_PROCESS_CRASHED ? EngineProcesses::endingCause(self->m_unanswered.process()) : std::string();
		self->processEnded(!cause.empty() ? cause
			: reason == WEBKIT_WEB_PROCESS_CRASHED ? "it crashed"
			: reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "it used more memory than it may" : "it was ended",
			reason == WEBKIT_WEB_PROCESS_CRASHED && cause.empty());
	}

	/** The engine's notice that the web process does not answer: a hint to look at it, not a verdict. */
	static void responsiveness(WebKitWebView* view, GParamSpec*, gpointer data)
	{
		if (webkit_web_view_get_is_web_process_responsive(view))
			return;
		GtkPageEngine* self = static_cast<GtkPageEngine*>(data);
		lang::Ptr<GtkPageEngine> keep(self);
		self->m_unanswered.look();
	}

	/** The guard's report of the view's web process: its process id, once its page exists. */
	static gboolean message(WebKitWebView*, WebKitUserMessage* message, gpointer data)
	{
		GtkPageEngine* self = static_cast<GtkPageEngine*>(data);
		GVariant* parameters = webkit_user_message_get_parameters(message);
		if (std::strcmp(webkit_user_message_get_name(message), WEB_PROCESS_MESSAGE) != 0 || !parameters ||
			!g_variant_is_of_type(parameters, G_VARIANT_TYPE_INT32))
			return FALSE;
		self->m_unanswered.setProcess(pid_t(g_variant_get_int32(parameters)));
		return TRUE;
	}

	/** The bound of a load of the game's has passed. */
	static gboolean loadBound(gpointer data)
	{
		Bound const* bound = static_cast<Bound*>(data);
		std::shared_ptr<GtkPageEngine*> alive = bound->engine.lock();
		if (alive && *alive)
		{
			lang::Ptr<GtkPageEngine> keep(*alive);
			(*alive)->loadTooLong(bound->ticket);
		}
		return G_SOURCE_REMOVE;
	}

	static void deleteBound(gpointer bound)
	{
		delete static_cast<Bound*>(bound);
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
		if (name == "user-message-received")
			return G_CALLBACK(&Signals::message);
		return nullptr;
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
		if (s_gtk > 0 && startLimitShort().empty())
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
		engine->m_window.fadeTo(0.f, 0.f);
		if (engine->m_load.stop())
			engine->failWithoutDisplay(engine->m_load.request().url);
	}
	if (GdkDisplay* display = gdk_display_get_default())
		gdk_display_flush(display);
}

unsigned long GtkPageEngine::allEvents()
{
	unsigned long events = 0;
	for (GtkPageEngine* engine : engines())
		events += engine->m_events;
	return events;
}

void GtkPageEngine::turn()
{
	if (s_gtk <= 0)
		return;
	++s_frames;
	// Bounded by time, not by a count of turns: one turn of a page's flood
	// of events can take as long as a thousand quiet ones. What is left
	// waits for the next frame.
	PageLimits const limits = pageLimits();
	long long const start = g_get_monotonic_time();
	long long const cpuStart = threadCpuMicros();
	unsigned long const eventsBefore = allEvents();
	bool left = true;
	while (left && g_get_monotonic_time() - start < limits.frameShareMicros)
		left = turnEngineLoop(false);
	// A view deleted meanwhile takes its events with it.
	unsigned long const eventsAfter = allEvents();
	unsigned long const events = eventsAfter > eventsBefore ? eventsAfter - eventsBefore : 0;
	// The share is full when the loop worked through most of it: on a busy
	// machine the thread waits for a core meanwhile, which is no page's doing.
	bool const full = left && (threadCpuMicros() - cpuStart) * 2 >= limits.frameShareMicros;
	if (!engineStopped().empty())
		return stopAll();
	long long const now = g_get_monotonic_time();
	long long const window = (long long)limits.outrunMs * 1000;
	s_share.frameEnded(now, full, now - start - limits.frameShareMicros, events, window);
	if (s_share.outrun(now, window))
		endOutrunning(window);
	// The events counted are those of the last window or so.
	else if (now - s_eventsSince >= window)
	{
		s_eventsSince = now;
		for (GtkPageEngine* engine : engines())
			engine->m_events = 0;
	}
	for (GtkPageEngine* engine : engines())
		engine->m_window.place();
}

void GtkPageEngine::endOutrunning(long long micros)
{
	s_share.reset();
	unsigned long most = 0;
	for (GtkPageEngine* engine : engines())
		if (engine->m_view)
			most = std::max(most, engine->m_events);
	if (most == 0)
		return;
	// The page whose events fill the loop: the one the engine heard most
	// from while the work was left (its navigations, its loads' reports).
	for (GtkPageEngine* engine : std::vector<GtkPageEngine*>(engines().begin(), engines().end()))
		if (engine->m_view && engine->m_events == most)
		{
			lang::Ptr<GtkPageEngine> keep(engine);
			char detail[160];
			std::snprintf(detail, sizeof detail, " (%lu of its events in %.1f s or so, past the %.1f ms of each frame the page engine may take)",
				most, double(micros) / 1e6, double(pageLimits().frameShareMicros) / 1000.0);
			engine->m_unanswered.setDetail(detail);
			engine->endProcess(PageLoad::BUSY, "kept the page engine's loop past its share of the game's frames");
			engine->m_events = 0;
		}
}

GtkPageEngine::GtkPageEngine(int x, int y, int width, int height) :
	m_listener(nullptr), m_later(m_listener), m_window(x, y, width, height), m_view(nullptr), m_self(std::make_shared<GtkPageEngine*>(this))
{
	engines().insert(this);
	if (!hasDisplay() || !guardMissing().empty() || !startLimitShort().empty())
		return;
	WebKitUserContentManager* content = webkit_user_content_manager_new();
	m_clicks.install(content);
	m_content = content;
	WebKitWebsitePolicies* policies = newWebsitePolicies();
	m_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", s_context, "user-content-manager", content,
		"website-policies", policies, nullptr));
	g_object_unref(policies);
	GdkRGBA const clear = {0.0, 0.0, 0.0, 0.0};
	webkit_web_view_set_background_color(m_view, &clear);
	m_window.make(GTK_WIDGET(m_view));
	if (!applyPageRules(m_view, this, &Signals::engineHandler, this))
	{
		// A view whose decisions are not all taken shows no page.
		m_window.destroy();
		m_view = nullptr;
		return;
	}
	gtk_widget_show(GTK_WIDGET(m_view));
	m_window.fadeTo(0.f, 0.f);
}

GtkPageEngine::~GtkPageEngine()
{
	*m_self = nullptr;
	engines().erase(this);
	if (m_view)
	{
		g_signal_handlers_disconnect_by_data(m_view, this);
		g_signal_handlers_disconnect_by_data(m_view, static_cast<PageRuleHost*>(this));
		webkit_web_view_stop_loading(m_view);
		// The view's page goes with it: its web process ends now, not when
		// the engine gets to it (or after the game, on a busy machine).
		pid_t const pid = m_unanswered.process();
		bool const shared = std::any_of(engines().begin(), engines().end(), [&](GtkPageEngine* other) {
			return other->m_unanswered.process() == pid;
		});
		if (pid > 0 && !shared)
			endWebProcess();
	}
	if (m_content)
	{
		m_clicks.uninstall(m_content);
		g_object_unref(m_content);
	}
	m_window.destroy();
}

void GtkPageEngine::setListener(PageEngineListener* listener)
{
	m_listener = listener;
}

void GtkPageEngine::failWithoutDisplay(std::string const& what)
{
	std::string const why = !hasDisplay() ? "web pages need a display" : !startLimitShort().empty() ? startLimitShort()
		: !engineStopped().empty() ? engineStopped() : guardMissing();
	m_later.fail("WebView: cannot load " + what + ": " + why);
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

void GtkPageEngine::failRefused(std::string const& url)
{
	lang::Debug::printf("WebView: the load of %s was refused\n", pageText(url).c_str());
	// Told once the decision is taken: the scripts may load again at once.
	std::weak_ptr<GtkPageEngine*> self = m_self;
	PageLoad::Ticket const ticket = m_load.ticket();
	postToMainThread([self, ticket]() {
		std::shared_ptr<GtkPageEngine*> alive = self.lock();
		GtkPageEngine* engine = alive ? *alive : nullptr;
		if (!engine || !engine->m_load.refusalFails(ticket) || !engine->m_load.fail())
			return;
		lang::Ptr<GtkPageEngine> keep(engine);
		if (engine->m_listener)
			engine->m_listener->pageFailed(false);
	});
}

void GtkPageEngine::failUnanswered(std::string const& url, std::string const& why)
{
	if (!m_load.fail())
		return;
	lang::Debug::printf("WebView: the load of %s was stopped: %s\n", pageText(url).c_str(), pageText(why).c_str());
	if (!m_listener)
		return;
	lang::Ptr<GtkPageEngine> keep(this);
	m_listener->pageFailed(false);
}

void GtkPageEngine::loadUrl(std::string const& url)
{
	if (!m_view || !engineStopped().empty())
		return failWithoutDisplay(url);
	start(PageLoad::Request{PageLoad::Request::URL, url, ""});
}

void GtkPageEngine::loadHtml(std::string const& html, std::string const& baseUrl)
{
	if (!m_view || !engineStopped().empty())
		return failWithoutDisplay(baseUrl);
	start(PageLoad::Request{PageLoad::Request::HTML, baseUrl, html});
}

void GtkPageEngine::reload()
{
	if (!m_view || !engineStopped().empty())
		return failWithoutDisplay("the page");
	char const* uri = webkit_web_view_get_uri(m_view);
	start(PageLoad::Request{PageLoad::Request::RELOAD, uri ? uri : "the page", ""});
}

void GtkPageEngine::start(PageLoad::Request const& r)
{
	m_load.ask(r);
	g_timeout_add_full(G_PRIORITY_DEFAULT, guint(std::max(1L, pageLimits().loadMs)), &Signals::loadBound, new Bound{m_self, m_load.ticket()},
		&Signals::deleteBound);
	send();
}

void GtkPageEngine::send()
{
	PageLoad::Request const& r = m_load.request();
	// The address as the engine's parser writes it, which the load's
	// navigation carries (the view's own address may still be the one of a
	// navigation of the page that this load replaces).
	if (r.kind == PageLoad::Request::RELOAD)
		m_load.sentTo(m_shownUrl);
	else
	{
		WebKitURIRequest* request = webkit_uri_request_new(r.url.c_str());
		char const* uri = webkit_uri_request_get_uri(request);
		m_load.sentTo(uri ? uri : r.url);
		g_object_unref(request);
	}
	m_unanswered.sent();
	if (r.kind == PageLoad::Request::URL)
		webkit_web_view_load_uri(m_view, r.url.c_str());
	else if (r.kind == PageLoad::Request::HTML)
	{
		GBytes* bytes = g_bytes_new(r.html.data(), r.html.size());
		webkit_web_view_load_bytes(m_view, bytes, "text/html", "UTF-8", r.url.c_str());
		g_bytes_unref(bytes);
	}
	else
		webkit_web_view_reload(m_view);
}

void GtkPageEngine::loadTooLong(PageLoad::Ticket const& t)
{
	if (!m_load.bound(t))
		return;
	lang::Debug::printf("WebView: the load of %s did not end within %ld s: stopped\n", pageText(m_load.request().url).c_str(),
		pageLimits().loadMs / 1000);
	if (!webkit_web_view_get_is_web_process_responsive(m_view) && m_load.end(PageLoad::QUIETLY))
		endWebProcess();
	else
		webkit_web_view_stop_loading(m_view);
	if (m_listener)
		m_listener->pageFailed(false);
}

void GtkPageEngine::endProcess(PageLoad::Cause cause, char const* why)
{
	if (!m_load.end(cause))
		return;
	m_endingWhy = why;
	if (cause != PageLoad::BUSY)
		m_unanswered.clearDetail();
	endWebProcess();
}

void GtkPageEngine::endWebProcess()
{
	pid_t const pid = m_unanswered.process();
	webkit_web_view_terminate_web_process(m_view);
	if (pid > 0)
		letWorkersEnd(pid);
}

std::string GtkPageEngine::pageName() const
{
	if (!m_shownUrl.empty())
		return "the page at " + pageText(m_shownUrl);
	return "the view's first page (" + pageText(m_load.request().url) + ")";
}

void GtkPageEngine::processEnded(std::string const& why, bool crashed)
{
	m_unanswered.processEnded();
	forgetScripts();
	bool const byUs = m_load.ending();
	bool const startedUncommitted = m_load.startedUncommitted();
	std::string const page = pageName();
	PageLoad::AfterEnd const after = m_load.processEnded();
	m_lines.endPage();
	if (after == PageLoad::SEND_AGAIN)
	{
		// The game's load waited on a page that stopped answering: it goes
		// on in a new web process, once.
		lang::Debug::printf("WebView: %s %s: its web process was ended, and the load of %s starts again%s\n", page.c_str(), m_endingWhy.c_str(),
			pageText(m_load.request().url).c_str(), m_unanswered.detail().c_str());
		send();
		return;
	}
	if (byUs && m_load.cause() == PageLoad::QUIETLY)
		return;
	if (!byUs && crashed && startedUncommitted && m_load.startedOffFiles())
		// The engine ends the web process, as a crash, the moment a load
		// from the web is redirected to a file: address, before any
		// report of the redirect reaches the view. A load that started
		// and ends so before its page came is taken for that.
		lang::Debug::printf("WebView: the load of %s failed: the page engine ended its web process before the page came, as it does when a "
			"load from the web is redirected to a local file, which pages cannot reach\n",
			pageText(m_load.request().url).c_str());
	else
		lang::Debug::printf("WebView: the web process of %s ended: %s%s\n", page.c_str(), byUs ? ("it " + m_endingWhy).c_str() : why.c_str(),
			byUs ? m_unanswered.detail().c_str() : "");
	if (m_listener && after == PageLoad::TELL_FAILURE)
		m_listener->pageFailed(false);
}

bool GtkPageEngine::replaced(char const* uri, GError const* error) const
{
	if (!m_load.beforeCommit())
		return false;
	if (m_load.beforeStart())
		return true;
	// A redirect of the game's load to a file fails as cancelled too.
	return g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) && uri && !isFile(uri) && m_load.address() != uri;
}

void GtkPageEngine::pageRefused(std::string const& line)
{
	m_lines.log(line);
}

void GtkPageEngine::certificateRefused(std::string const& uri)
{
	m_load.refuseCertificate();
	m_lines.log("WebView: the certificate of " + pageText(uri) + " does not hold: not loaded");
}

bool GtkPageEngine::processAnswers() const
{
	return webkit_web_view_get_is_web_process_responsive(m_view);
}

PageLoad const& GtkPageEngine::watchedLoad() const
{
	return m_load;
}

void GtkPageEngine::endUnanswered(PageLoad::Cause cause, char const* why)
{
	lang::Ptr<GtkPageEngine> keep(this);
	endProcess(cause, why);
}

void GtkPageEngine::forgetScripts()
{
	m_lateAnswer.reset();
	m_scriptsUnanswered = 0;
	m_held.reset();
}

std::shared_ptr<ScriptAnswer> GtkPageEngine::send(std::string const& script)
{
	std::shared_ptr<ScriptAnswer> answer = std::make_shared<ScriptAnswer>();
	webkit_web_view_evaluate_javascript(m_view, script.data(), gssize(script.size()), nullptr, nullptr, nullptr, &evaluated,
		new std::shared_ptr<ScriptAnswer>(answer));
	return answer;
}

std::string GtkPageEngine::evaluate(std::string const& script)
{
	if (!m_view || !engineStopped().empty())
		return "";
	if (m_lateAnswer && !m_lateAnswer->done)
	{
		// The page runs the game's scripts in turn: it holds this one too.
		// It is sent, and runs when the page gets to it, unless too many
		// wait there already.
		if (m_scriptsUnanswered >= SCRIPTS_UNANSWERED)
		{
			m_lines.log("WebView: a script of the game's was not run in " + pageName() + ": " + std::to_string(SCRIPTS_UNANSWERED) +
				" of the game's scripts wait there for the page to answer");
			return "";
		}
		++m_scriptsUnanswered;
		m_lateAnswer = send(script);
		m_lines.log("WebView: a script of the game's was sent to " + pageName() +
			" without waiting for its answer: the page has not answered the game's last one yet, and the game's scripts answer \"\" until it does");
		return "";
	}
	m_lateAnswer.reset();
	m_scriptsUnanswered = 0;
	lang::Ptr<GtkPageEngine> keep(this);
	std::shared_ptr<ScriptAnswer> const answer = send(script);
	bool late = false;
	guint const timer = g_timeout_add(guint(std::max(1L, pageLimits().evaluateMs)), &timedOut, &late);
	m_unanswered.evaluationStarts();
	pid_t const page = m_unanswered.process();
	long long pageRan = -1;
	long long pageQueued = 0;
	bool const pageKnown = page && readSchedStat(page, page, pageRan, pageQueued);
	long long const start = g_get_monotonic_time();
	long long const cpuStart = threadCpuMicros();
	while (!answer->done && !late)
		if (!turnEngineLoop(true) && !engineStopped().empty())
			break;
	m_unanswered.evaluationEnds();
	// The answer comes after the pages' events sent before it, and once
	// the page's own thread is free: what the loop worked through meanwhile
	// counts in the frame's share, and a wait on the page's own work is the
	// page's.
	long long const waited = g_get_monotonic_time() - start;
	long long ranAfter = 0;
	long long queuedAfter = 0;
	bool const pageBusy = pageKnown && readSchedStat(page, page, ranAfter, queuedAfter) && ranAfter >= pageRan &&
		threadKeptBusy((ranAfter - pageRan) / 1000, (queuedAfter - pageQueued) / 1000, waited, 50);
	long long const share = pageLimits().frameShareMicros;
	if (threadCpuMicros() - cpuStart > share)
		s_share.turnedPastTheShare();
	long long const window = (long long)pageLimits().outrunMs * 1000;
	m_held.waited(g_get_monotonic_time(), waited, pageBusy ? std::max(0LL, waited - share) : 0, window, s_frames);
	if (!late)
		g_source_remove(timer);
	// A page that did not answer at all is judged below (busy or slow).
	if (answer->done && m_held.holding(window) && m_view && engineStopped().empty())
	{
		char detail[160];
		std::snprintf(detail, sizeof detail, " (the game waited %.1f s in %.1f s past the %.1f ms of each frame the page engine may take)",
			double(m_held.heldMicros()) / 1e6, double(m_held.runMicros()) / 1e6, double(share) / 1000.0);
		m_unanswered.setDetail(detail);
		endProcess(PageLoad::BUSY, "kept the game's scripts waiting on its own work");
		return answer->text;
	}
	// A page that does not answer within the bound and kept its process
	// busy meanwhile stopped answering: the engine's own watch does not
	// look at scripts run in it. One that is only slow stays.
	if (!answer->done && m_view && engineStopped().empty())
	{
		if (m_unanswered.busy())
			endProcess(PageLoad::BUSY, "stopped answering");
		else
		{
			m_lines.log("WebView: a script of the game's run in " + pageName() + " was not answered within " +
				std::to_string(pageLimits().evaluateMs / 1000) + " s: its web process was slow, not busy, and goes on");
			m_lateAnswer = answer;
		}
	}
	return answer->done ? answer->text : std::string();
}

void GtkPageEngine::bringToFront()
{
	m_window.raise();
}

void GtkPageEngine::fadeTo(float alpha, float seconds)
{
	m_window.fadeTo(alpha, seconds);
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
