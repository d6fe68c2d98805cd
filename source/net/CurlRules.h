#pragma once

#include <net/HttpLimits.h>
#include <string>

typedef void CURL;

namespace net
{

/** The engine's users of libcurl, as bits of CurlRule::users. */
enum CurlUser : unsigned
{
	/** HttpRequest: the scripts' downloads, advertisements, the game list (GET only). */
	CURL_DOWNLOADS = 1,
	/** The analytics agent's sender (TallyHTTPEater): reports sent with POST, a few GETs. */
	CURL_AGENT = 2,
	CURL_BOTH = 3,
};

/**
 * One option of libcurl's easy interface (7.88, as curl_easy_option_next
 * lists it at run time) and the engine's choice, with the reason. Every
 * option is named by a row of the one table (curlRules()); an alias shares
 * its target's row. Where the two users choose differently, the option has
 * one row for each.
 */
struct CurlRule
{
	enum Kind
	{
		/** Set to number (a long, or a curl_off_t where the option takes one). */
		NUMBER,
		/** Set to text. */
		TEXT,
		/** Set to the figure limit reads from the request's HttpLimits. */
		LIMIT,
		/** Set by the user's own code for each request (the row says what to). */
		CALLER,
		/** Not set: libcurl's default stays (the row says what it is and why). */
		LEFT,
	};
	/** The option's name without "CURLOPT_"; LEFT rows may name several, separated by spaces. */
	char const* names;
	/** The users the row is for (CurlUser bits). */
	unsigned users;
	Kind kind;
	long number;
	/** TEXT: the text; null for none. */
	char const* text;
	/** LIMIT: the figure. */
	long long (*limit)(HttpLimits const& limits);
	char const* why;
};

/** The rules, and their count. */
CurlRule const* curlRules(unsigned& count);

/**
 * Sets every NUMBER, TEXT and LIMIT row for user on a new or reused handle,
 * limits giving the LIMIT rows' figures. @return Empty when all were taken,
 * else what failed ("CURLOPT_X: libcurl's reason").
 */
std::string applyCurlRules(CURL* curl, CurlUser user, HttpLimits const& limits);

} // net
