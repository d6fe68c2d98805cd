#pragma once

#include <string>

typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitSettings WebKitSettings;
typedef struct _WebKitWebsitePolicies WebKitWebsitePolicies;
typedef void (*GCallback)(void);

namespace pf
{

/** What the rules' handlers tell the page engine they act for. Main thread. */
class PageRuleHost
{
public:
	virtual ~PageRuleHost() {}

	/** Logs line (without "\n"), something the page asked for and did not get: once per page, then counted. */
	virtual void pageRefused(std::string const& line) = 0;

	/**
	 * The certificate of the view's load at uri does not hold: the load
	 * fails, and its line (once per page, then counted) is the only one it
	 * gets.
	 */
	virtual void certificateRefused(std::string const& uri) = 0;
};

/**
 * One decision the page engine (WebKitGTK 4.1) offers, and the engine's
 * choice: a setting, a feature, a signal of the view or of its context, or
 * one that needs no answer (said why). Every decision by which a page could
 * show something over the game, ask the player something, hold the view or
 * reach the system is a row of the one table (pageRules()); none is left to
 * the page engine's default.
 */
struct PageRule
{
	enum Kind
	{
		/** A property of WebKitSettings, set to on (a boolean) or to value (any other). */
		SETTING,
		/** A feature of WebKitSettings by its identifier, set to on (skipped where the engine has no such feature). */
		FEATURE,
		/** A signal of the view, connected to handler with the host as data. */
		VIEW_SIGNAL,
		/** A signal of the view the page engine answers itself (GtkPageEngine), connected to its handler. */
		ENGINE_SIGNAL,
		/** A choice of the shared context, taken once where the context is made. */
		CONTEXT,
		/** Taken in each web process by the guard loaded there (webkit-files/LocalFileGuard.cpp). */
		WEB_PROCESS,
		/** A signal or value that lets a page do nothing here: nothing to connect (the row says why). */
		NOTHING,
	};
	Kind kind;
	/** The property, feature identifier or signal. */
	char const* name;
	/** SETTING, FEATURE: the value set. */
	bool on;
	/** VIEW_SIGNAL: its handler. */
	GCallback handler;
	/** What the game's own pages (those with the bridge) get; null: what other pages get. */
	char const* gamePages;
	/** What every other page gets. */
	char const* otherPages;
	char const* why;
	/**
	 * SETTING that is not a boolean: its value as text (a number, an
	 * enumeration's nick, a string; "" for a string the engine fills
	 * itself); null for a boolean.
	 */
	char const* value = nullptr;
};

/** The rules, and their count. */
PageRule const* pageRules(unsigned& count);

/**
 * Sets every SETTING and FEATURE of the rules on settings. Fails (logs the
 * rule and returns false) when a value of the table does not fit its
 * property.
 */
bool applyPageSettings(WebKitSettings* settings);

/**
 * Applies every rule to a new view: its settings and features, its
 * signals (the engine's own through engineHandler, with engine as their
 * data; the others with host), its autoplay policy. Fails (logs the rule
 * and returns false) when a signal of the table has no handler: the view
 * must not show pages then.
 */
bool applyPageRules(WebKitWebView* view, PageRuleHost* host, GCallback (*engineHandler)(char const* signal), void* engine);

/**
 * The shared context of every view, made with the context's rules: nothing
 * kept on disk, one web process a view, the memory of a web process
 * bounded (PageLimits), TLS errors fail, no automation. Made once, with GTK.
 */
WebKitWebContext* newPageContext();

/** The view's autoplay policy (its construct property "website-policies", a row of the table): the caller's reference. */
WebKitWebsitePolicies* newWebsitePolicies();

} // pf
