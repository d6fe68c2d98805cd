/*
 * Keeps, as one table, a rule for each libcurl easy option that matters to the two kinds of users,
 * and applies the rules that give a fixed value. Each row names an option without its CURLOPT_
 * prefix, gives the users it concerns as a bit mask, and states its reason. A row is either a
 * number, a text or an HttpLimits figure to set; an option the caller sets itself; or an option
 * left at the library's default. applyCurlRules walks the rows in order, finds each settable
 * option by name at run time and sets it according to the option's type. curlRules gives out the
 * whole table with its count.
 */
#include "CurlRules.h"
#include <curl/curl.h>
#include <cstring>

namespace net
{

namespace
{

using R = CurlRule;

/** A row that sets a number for users. */
constexpr CurlRule number(char const* name, unsigned users, long value, char const* why)
{
	// A NUMBER row's value is passed as a long or as a curl_off_t, depending on the option's type.
	// The text and figure fields stay null, and a NUMBER row that names a string option fails in
	// applyCurlRules.
	return {name, users, R::NUMBER, value, nullptr, nullptr, why};
}

constexpr CurlRule text(char const* name, unsigned users, char const* value, char const* why)
{
	// A TEXT row's pointer is handed to libcurl as it is, and only for an option of string type.
	// It may be null, as in the COOKIEJAR row.
	return {name, users, R::TEXT, 0, value, nullptr, why};
}

constexpr CurlRule limit(char const* name, long long (*figure)(HttpLimits const&), char const* why)
{
	// A LIMIT row always concerns both users. Its figure is read from the HttpLimits passed to
	// each applyCurlRules call, so one table serves any set of limits. Example: with maxRedirects
	// 5, the MAXREDIRS row sets 5.
	return {name, CURL_BOTH, R::LIMIT, 0, nullptr, figure, why};
}

constexpr CurlRule caller(char const* name, unsigned users, char const* why)
{
	// A CALLER row is never set here: applyCurlRules skips it, and the row only records an option
	// the user sets for itself.
	return {name, users, R::CALLER, 0, nullptr, nullptr, why};
}

constexpr CurlRule left(char const* names, unsigned users, char const* why)
{
	// A LEFT row is skipped too, so its names may list several options separated by spaces. The
	// rows that get set each name exactly one option, because the name is looked up whole.
	return {names, users, R::LEFT, 0, nullptr, nullptr, why};
}

// Rows are applied in this order. An option may have a different row for each user: POSTREDIR is a
// number for the agent and left for downloads, and COOKIEJAR is a text for downloads and left for
// the agent.
CurlRule const s_rules[] = {
	// What is fetched, and from where.
	caller("URL", CURL_BOTH, "The address asked for, set for each request."),
	text("PROTOCOLS_STR", CURL_BOTH, "http,https",
		"Only HTTP and HTTPS: an address of another scheme (file, ftp, smb, ...) fails with \"Unsupported protocol\"."),
	text("REDIR_PROTOCOLS_STR", CURL_BOTH, "http,https", "A redirect to another scheme fails the same way."),
	left("PROTOCOLS REDIR_PROTOCOLS", CURL_BOTH, "The older bit masks of the two rows above, which are set."),
	left("DEFAULT_PROTOCOL", CURL_BOTH,
		"An address without a scheme is taken as http (the library's guess); only http and https are allowed either way."),
	left("CURLU", CURL_BOTH, "The address is given as text (URL)."),
	left("PATH_AS_IS", CURL_BOTH, "Off: \"/../\" in a path is squashed as every browser does."),
	left("DISALLOW_USERNAME_IN_URL", CURL_BOTH,
		"Off: a name and password written in an address are the address's own; nothing else adds credentials."),
	left("PORT", CURL_BOTH, "The address's port, else the scheme's."),
	left("REQUEST_TARGET", CURL_BOTH, "The path of the address."),
	left("CONNECT_TO RESOLVE", CURL_BOTH, "Names resolve as the system resolves them; no host is pinned to an address."),
	left("UNIX_SOCKET_PATH ABSTRACT_UNIX_SOCKET", CURL_BOTH, "Requests go over TCP to the address's host."),

	// Redirects.
	number("FOLLOWLOCATION", CURL_BOTH, 1, "Redirects are followed, within MAXREDIRS and the two protocol lists."),
	limit("MAXREDIRS", [](HttpLimits const& l) -> long long { return l.maxRedirects; }, "HttpLimits::maxRedirects."),
	number("POSTREDIR", CURL_AGENT, CURL_REDIR_POST_ALL,
		"A redirected report stays a POST with its body (libcurl would send a GET without it after 301, 302 and 303, and "
		"that GET's answer would count for a report the server never got)."),
	left("POSTREDIR", CURL_DOWNLOADS, "Downloads are GETs only: nothing to keep over a redirect."),
	number("AUTOREFERER", CURL_BOTH, 0, "Off: no Referer line tells a redirect's target where the request came from."),
	left("REFERER", CURL_BOTH, "No Referer line."),
	number("UNRESTRICTED_AUTH", CURL_BOTH, 0,
		"Off: credentials of an address (there are no others) are never sent on to a redirect's other host."),

	// Time and size: a hostile or broken server ends within these.
	limit("CONNECTTIMEOUT_MS", [](HttpLimits const& l) -> long long { return l.connectTimeoutMs; },
		"HttpLimits::connectTimeoutMs. It bounds the name look-up too: the library resolves on a thread of its own "
		"(CURL_VERSION_ASYNCHDNS, checked by the tests), so NOSIGNAL does not leave a look-up unbounded."),
	limit("TIMEOUT_MS", [](HttpLimits const& l) -> long long { return l.totalTimeoutMs; },
		"HttpLimits::totalTimeoutMs: the whole request, redirects included (the agent gives its own, 20 s)."),
	left("CONNECTTIMEOUT TIMEOUT", CURL_BOTH, "The same settings in seconds: the _MS rows above are set."),
	limit("LOW_SPEED_LIMIT", [](HttpLimits const& l) -> long long { return l.lowSpeedBytes; }, "HttpLimits::lowSpeedBytes."),
	limit("LOW_SPEED_TIME", [](HttpLimits const& l) -> long long { return l.lowSpeedSeconds; }, "HttpLimits::lowSpeedSeconds."),
	limit("MAXFILESIZE_LARGE", [](HttpLimits const& l) -> long long { return static_cast<long long>(l.maxBodyBytes); },
		"HttpLimits::maxBodyBytes (the agent's 16 MiB): a body that announces more fails before it is read. One without a "
		"length, or chunked, is stopped at the limit by the user's write function."),
	left("MAXFILESIZE", CURL_BOTH, "The same limit as a long: MAXFILESIZE_LARGE is set."),
	left("EXPECT_100_TIMEOUT_MS", CURL_BOTH,
		"1 s, never waited: the agent sends \"Expect:\" empty (no 100-continue round trip), downloads send no body."),
	left("SERVER_RESPONSE_TIMEOUT ACCEPTTIMEOUT_MS", CURL_BOTH, "FTP, SFTP, IMAP, POP3, SMTP only: not used, protocols are http,https."),
	left("MAX_RECV_SPEED_LARGE MAX_SEND_SPEED_LARGE", CURL_BOTH, "No throttling: as fast as the line goes."),

	// The answer: headers and body go to the user's own functions, raw.
	caller("WRITEFUNCTION", CURL_BOTH, "The user's body function, which stops the body at the limit (over the write function's return)."),
	caller("WRITEDATA", CURL_BOTH, "The user's transfer state."),
	caller("HEADERFUNCTION", CURL_BOTH, "The user's header function, which stops a header section past HttpLimits::maxHeaderBytes."),
	caller("HEADERDATA", CURL_BOTH, "The user's transfer state."),
	number("HEADER", CURL_BOTH, 0, "Off: headers go to the header function only, never into the body."),
	number("NOBODY", CURL_BOTH, 0, "Off: every request wants the body (no HEAD)."),
	number("FAILONERROR", CURL_BOTH, 0, "Off: an error status comes back to the caller with its body; the caller decides."),
	number("IGNORE_CONTENT_LENGTH", CURL_BOTH, 0, "Off: a Content-Length is kept to, and one over the limit fails at once."),
	left("ACCEPT_ENCODING", CURL_BOTH,
		"None: no Accept-Encoding is sent and nothing is decompressed, so a small compressed answer cannot grow past what "
		"the limits see; a body comes as its bytes were sent."),
	number("HTTP_CONTENT_DECODING", CURL_BOTH, 0,
		"Off: a Content-Encoding the server sends unasked is not undone either (the bytes come as sent)."),
	number("HTTP_TRANSFER_DECODING", CURL_BOTH, 1, "On: chunked bodies are read as their chunks' data."),
	number("TRANSFER_ENCODING", CURL_BOTH, 0, "Off: no compressed Transfer-Encoding is asked for."),
	number("HTTP09_ALLOWED", CURL_BOTH, 0, "Off: an answer without a status line fails, it is not taken as a body."),
	left("HTTP200ALIASES", CURL_BOTH, "None: only \"HTTP/\" status lines are answers."),
	left("TRAILERFUNCTION TRAILERDATA", CURL_BOTH, "No chunked upload: nothing to add trailers to."),
	left("BUFFERSIZE", CURL_BOTH, "16 KiB, the library's: the most handed to the write function at once."),
	left("UPLOAD_BUFFERSIZE", CURL_BOTH, "64 KiB, the library's: not used, nothing is uploaded through a read function."),
	caller("ERRORBUFFER", CURL_AGENT, "The agent's text of a failure."),
	left("ERRORBUFFER", CURL_DOWNLOADS, "A failure's text is curl_easy_strerror's."),

	// What is sent.
	caller("HTTPGET", CURL_BOTH, "The method: set for a GET."),
	caller("POST", CURL_DOWNLOADS, "Turned off before each GET (the handle is reused)."),
	left("POST", CURL_AGENT, "Made a POST by its fields (POSTFIELDSIZE_LARGE, COPYPOSTFIELDS)."),
	caller("CUSTOMREQUEST", CURL_AGENT, "A method other than GET and POST."),
	left("CUSTOMREQUEST", CURL_DOWNLOADS, "GET only."),
	caller("POSTFIELDSIZE_LARGE", CURL_AGENT, "The report's size."),
	caller("COPYPOSTFIELDS", CURL_AGENT, "The report, copied in (no read function, nothing to keep alive)."),
	left("POSTFIELDSIZE", CURL_AGENT, "The same as a long: POSTFIELDSIZE_LARGE is set."),
	left("POSTFIELDSIZE POSTFIELDS COPYPOSTFIELDS POSTFIELDSIZE_LARGE", CURL_DOWNLOADS, "GET only."),
	left("POSTFIELDS", CURL_AGENT, "COPYPOSTFIELDS is used, which owns its copy."),
	left("HTTPPOST MIMEPOST MIME_OPTIONS", CURL_BOTH, "No form uploads."),
	left("UPLOAD PUT INFILESIZE INFILESIZE_LARGE READFUNCTION READDATA SEEKFUNCTION SEEKDATA IOCTLFUNCTION IOCTLDATA "
		"KEEP_SENDING_ON_ERROR",
		CURL_BOTH, "Nothing is uploaded through a read function: a body is given whole (COPYPOSTFIELDS)."),
	caller("HTTPHEADER", CURL_BOTH, "The caller's header lines; the agent adds an empty \"Expect:\"."),
	left("HEADEROPT PROXYHEADER", CURL_BOTH, "Proxies are the player's (below); the header lines go to the server."),
	left("USERAGENT", CURL_BOTH, "None of ours: a caller's header lines may carry one."),
	left("COOKIE", CURL_BOTH, "No Cookie line of ours: the cookie engine sends what its host set."),
	left("HTTP_VERSION", CURL_BOTH, "The library's: HTTP/2 over TLS where the server offers it, else HTTP/1.1."),
	left("RANGE RESUME_FROM RESUME_FROM_LARGE", CURL_BOTH, "The whole body, from its start."),
	left("TIMECONDITION TIMEVALUE TIMEVALUE_LARGE FILETIME", CURL_BOTH, "No conditional requests, no file times."),
	left("PIPEWAIT STREAM_WEIGHT STREAM_DEPENDS STREAM_DEPENDS_E", CURL_BOTH,
		"HTTP/2 stream priorities and waiting for a multiplexed connection: one request at a time per handle."),
	left("AWS_SIGV4", CURL_BOTH, "No request signing."),
	left("WS_OPTIONS CONNECT_ONLY", CURL_BOTH, "No WebSockets, no bare connections: requests only."),

	// Cookies.
	text("COOKIEJAR", CURL_DOWNLOADS, nullptr,
		"Turns the cookie engine on without a file to write: cookies set by a host go back to it on later requests and "
		"redirects of the same HttpRequest, and are handed to the caller (CURLINFO_COOKIELIST). The engine keeps a host's "
		"cookies to that host and bounds how many one answer sets."),
	left("COOKIEJAR", CURL_AGENT, "No cookie engine: each report is a handle of its own, nothing is kept."),
	left("COOKIEFILE COOKIELIST", CURL_BOTH, "No cookies read from a file or given: only those the servers set."),
	left("COOKIESESSION", CURL_BOTH, "Off, nothing to drop: no cookies are read from a file."),
	left("SHARE", CURL_BOTH, "Nothing shared between handles (cookies, names, connections stay each handle's)."),

	// Stored state: nothing written, nothing that changes later requests.
	number("HSTS_CTRL", CURL_BOTH, 0,
		"Off: a Strict-Transport-Security header changes no later request, and nothing is read or written."),
	left("HSTS HSTSREADFUNCTION HSTSREADDATA HSTSWRITEFUNCTION HSTSWRITEDATA", CURL_BOTH, "HSTS is off (HSTS_CTRL)."),
	left("ALTSVC_CTRL ALTSVC", CURL_BOTH,
		"Not set, so the Alt-Svc engine never starts (setting either starts it; 0 is refused): an Alt-Svc header sends "
		"no later request elsewhere, and nothing is read or written."),

	// Credentials: none are ever sent but those written in an address.
	number("NETRC", CURL_BOTH, CURL_NETRC_IGNORED, "Ignored: the player's ~/.netrc is never read, a server asking for a login gets none."),
	left("NETRC_FILE", CURL_BOTH, "Not read (NETRC)."),
	left("USERNAME PASSWORD USERPWD LOGIN_OPTIONS XOAUTH2_BEARER SASL_AUTHZID SASL_IR", CURL_BOTH,
		"No credentials: a 401 or a login request comes back to the caller as it is."),
	left("HTTPAUTH", CURL_BOTH, "Basic, the library's: without credentials nothing is sent."),
	left("SERVICE_NAME GSSAPI_DELEGATION KRBLEVEL", CURL_BOTH, "No Kerberos or Negotiate login: no credentials."),

	// TLS: the system's certificates, always checked.
	number("SSL_VERIFYPEER", CURL_BOTH, 1, "On: the server's certificate must chain to the system's certificates."),
	number("SSL_VERIFYHOST", CURL_BOTH, 2, "2: the certificate must name the host asked for."),
	left("SSL_VERIFYSTATUS", CURL_BOTH, "Off: a stapled certificate status is not required (few servers send one)."),
	left("CAINFO CAPATH CAINFO_BLOB CA_CACHE_TIMEOUT", CURL_BOTH, "The system's certificates, as the TLS library finds them."),
	left("CRLFILE ISSUERCERT ISSUERCERT_BLOB PINNEDPUBLICKEY", CURL_BOTH, "No lists or pins of our own: the game's servers may change certificates."),
	left("SSLVERSION SSL_CIPHER_LIST TLS13_CIPHERS SSL_EC_CURVES SSL_OPTIONS", CURL_BOTH,
		"The TLS library's and the system's choices of versions and ciphers."),
	left("SSL_ENABLE_ALPN SSL_ENABLE_NPN SSL_FALSESTART SSL_SESSIONID_CACHE", CURL_BOTH,
		"The library's: ALPN on (for HTTP/2), session reuse on; NPN and false start have no effect here."),
	left("SSLCERT SSLCERTTYPE SSLCERT_BLOB SSLKEY SSLKEYTYPE SSLKEY_BLOB KEYPASSWD SSLENGINE SSLENGINE_DEFAULT", CURL_BOTH,
		"No client certificate."),
	left("TLSAUTH_USERNAME TLSAUTH_PASSWORD TLSAUTH_TYPE", CURL_BOTH, "No TLS-SRP login."),
	left("CERTINFO", CURL_BOTH, "Off: the certificate chain is not collected."),
	left("SSL_CTX_FUNCTION SSL_CTX_DATA", CURL_BOTH, "The TLS library's context as the library sets it up."),
	left("RANDOM_FILE EGDSOCKET", CURL_BOTH, "No effect in this version."),
	left("USE_SSL FTPSSLAUTH FTP_SSL_CCC", CURL_BOTH, "STARTTLS of FTP, SMTP, IMAP, POP3 and LDAP: not used, protocols are http,https."),

	// Proxies: the player's environment.
	left("PROXY NOPROXY PRE_PROXY PROXYTYPE PROXYPORT HTTPPROXYTUNNEL PROXYAUTH PROXYUSERNAME PROXYPASSWORD PROXYUSERPWD "
		"PROXY_SERVICE_NAME SUPPRESS_CONNECT_HEADERS SOCKS5_AUTH SOCKS5_GSSAPI_NEC SOCKS5_GSSAPI_SERVICE HAPROXYPROTOCOL "
		"PROXY_TRANSFER_MODE",
		CURL_BOTH,
		"The player's environment: http_proxy, https_proxy, ALL_PROXY and no_proxy are read by the library as the player "
		"set them, as for every other program of theirs."),
	left("PROXY_CAINFO PROXY_CAINFO_BLOB PROXY_CAPATH PROXY_CRLFILE PROXY_ISSUERCERT PROXY_ISSUERCERT_BLOB PROXY_KEYPASSWD "
		"PROXY_PINNEDPUBLICKEY PROXY_SSLCERT PROXY_SSLCERTTYPE PROXY_SSLCERT_BLOB PROXY_SSLKEY PROXY_SSLKEYTYPE "
		"PROXY_SSLKEY_BLOB PROXY_SSLVERSION PROXY_SSL_CIPHER_LIST PROXY_SSL_OPTIONS PROXY_SSL_VERIFYHOST "
		"PROXY_SSL_VERIFYPEER PROXY_TLS13_CIPHERS PROXY_TLSAUTH_PASSWORD PROXY_TLSAUTH_TYPE PROXY_TLSAUTH_USERNAME",
		CURL_BOTH, "TLS to a proxy of the player's: the library's defaults, a proxy's certificate checked."),

	// Names and connections.
	number("NOSIGNAL", CURL_BOTH, 1,
		"On: no signal handlers and no alarm; requests run on several threads of the game. Look-ups stay bounded (CONNECTTIMEOUT_MS)."),
	left("DNS_CACHE_TIMEOUT DNS_SHUFFLE_ADDRESSES DNS_USE_GLOBAL_CACHE", CURL_BOTH,
		"The library's: names kept 60 s on the handle, addresses in the order given."),
	left("DNS_SERVERS DNS_INTERFACE DNS_LOCAL_IP4 DNS_LOCAL_IP6", CURL_BOTH,
		"The system's resolver (these take effect with another resolver library only)."),
	left("DOH_URL DOH_SSL_VERIFYHOST DOH_SSL_VERIFYPEER DOH_SSL_VERIFYSTATUS", CURL_BOTH, "No DNS over HTTPS: the system's resolver."),
	left("RESOLVER_START_FUNCTION RESOLVER_START_DATA", CURL_BOTH, "Nothing to do before a look-up."),
	left("IPRESOLVE HAPPY_EYEBALLS_TIMEOUT_MS", CURL_BOTH, "IPv4 and IPv6 both, tried as the library races them."),
	left("INTERFACE LOCALPORT LOCALPORTRANGE ADDRESS_SCOPE", CURL_BOTH, "The system chooses the outgoing interface and port."),
	left("TCP_NODELAY TCP_KEEPALIVE TCP_KEEPIDLE TCP_KEEPINTVL TCP_FASTOPEN", CURL_BOTH,
		"The library's: no Nagle delay, no keep-alive probes (a stalled line is ended by the speed limit), no fast open."),
	left("FRESH_CONNECT FORBID_REUSE MAXCONNECTS MAXAGE_CONN MAXLIFETIME_CONN UPKEEP_INTERVAL_MS", CURL_BOTH,
		"The library's: a connection is reused by the next request of the same handle where it may be."),
	left("OPENSOCKETFUNCTION OPENSOCKETDATA CLOSESOCKETFUNCTION CLOSESOCKETDATA SOCKOPTFUNCTION SOCKOPTDATA "
		"PREREQFUNCTION PREREQDATA",
		CURL_BOTH, "Sockets as the library makes them; every address and port may be asked for (a redirect to another port is followed)."),
	left("QUICK_EXIT", CURL_BOTH, "Off: a look-up thread still running is waited for when the handle goes, nothing is leaked."),

	// Progress and what the library prints.
	caller("NOPROGRESS", CURL_DOWNLOADS, "Off where the caller gave a cancel flag, so the progress function can stop the transfer."),
	caller("XFERINFOFUNCTION", CURL_DOWNLOADS, "Reads the cancel flag."),
	caller("XFERINFODATA", CURL_DOWNLOADS, "The transfer state."),
	left("NOPROGRESS XFERINFOFUNCTION XFERINFODATA", CURL_AGENT, "No progress function (on by default, nothing to cancel)."),
	left("PROGRESSFUNCTION", CURL_BOTH, "The older form of XFERINFOFUNCTION."),
	number("VERBOSE", CURL_BOTH, 0, "Off: nothing printed; failures come back as codes."),
	left("DEBUGFUNCTION DEBUGDATA STDERR", CURL_BOTH, "Nothing printed (VERBOSE off)."),
	left("PRIVATE", CURL_BOTH, "Each user keeps its own state."),
	left("CONV_FROM_NETWORK_FUNCTION CONV_TO_NETWORK_FUNCTION CONV_FROM_UTF8_FUNCTION", CURL_BOTH, "No effect in this version."),

	// Other protocols' options: not used, protocols are http,https.
	left("FTPPORT FTP_ACCOUNT FTP_ALTERNATIVE_TO_USER FTP_CREATE_MISSING_DIRS FTP_FILEMETHOD FTP_SKIP_PASV_IP FTP_USE_EPRT "
		"FTP_USE_EPSV FTP_USE_PRET DIRLISTONLY APPEND TRANSFERTEXT CRLF QUOTE PREQUOTE POSTQUOTE WILDCARDMATCH "
		"CHUNK_BGN_FUNCTION CHUNK_END_FUNCTION CHUNK_DATA FNMATCH_FUNCTION FNMATCH_DATA NEW_FILE_PERMS NEW_DIRECTORY_PERMS",
		CURL_BOTH, "FTP, SFTP and FILE only: not used, protocols are http,https."),
	left("MAIL_FROM MAIL_RCPT MAIL_RCPT_ALLLOWFAILS MAIL_AUTH", CURL_BOTH, "SMTP only: not used, protocols are http,https."),
	left("RTSP_CLIENT_CSEQ RTSP_REQUEST RTSP_SERVER_CSEQ RTSP_SESSION_ID RTSP_STREAM_URI RTSP_TRANSPORT INTERLEAVEFUNCTION "
		"INTERLEAVEDATA",
		CURL_BOTH, "RTSP only: not used, protocols are http,https."),
	left("SSH_AUTH_TYPES SSH_COMPRESSION SSH_HOSTKEYFUNCTION SSH_HOSTKEYDATA SSH_HOST_PUBLIC_KEY_MD5 SSH_HOST_PUBLIC_KEY_SHA256 "
		"SSH_KEYFUNCTION SSH_KEYDATA SSH_KNOWNHOSTS SSH_PRIVATE_KEYFILE SSH_PUBLIC_KEYFILE",
		CURL_BOTH, "SCP and SFTP only: not used, protocols are http,https."),
	left("TELNETOPTIONS TFTP_BLKSIZE TFTP_NO_OPTIONS", CURL_BOTH, "TELNET and TFTP only: not used, protocols are http,https."),
};

} // namespace

CurlRule const* curlRules(unsigned& count)
{
	// The element count of the static array is fixed at compile time, and the returned pointer
	// stays valid for the whole program.
	count = static_cast<unsigned>(sizeof s_rules / sizeof s_rules[0]);
	return s_rules;
}

std::string applyCurlRules(CURL* curl, CurlUser user, HttpLimits const& limits)
{
	// The loop stops at the first row that fails and returns its line. Options of earlier rows
	// stay set on the handle, and later rows are not tried.
	for (CurlRule const& rule : s_rules)
	{
		// A row is tried only when its users share a bit with user; CALLER and LEFT rows are never
		// set.
		if (!(rule.users & user) || rule.kind == CurlRule::CALLER || rule.kind == CurlRule::LEFT)
			continue;
		// curl_easy_option_by_name takes the name without its CURLOPT_ prefix and returns null
		// when the linked libcurl lacks the option. The message then names it, as
		// "CURLOPT_HSTS_CTRL: not known to this libcurl".
		curl_easyoption const* option = curl_easy_option_by_name(rule.names);
		if (!option)
			return std::string("CURLOPT_") + rule.names + ": not known to this libcurl";
		// A TEXT row's figure is 0 and goes unused. A LIMIT row calls its function on limits, so
		// MAXFILESIZE_LARGE gets maxBodyBytes and CONNECTTIMEOUT_MS gets connectTimeoutMs.
		long long const figure = rule.kind == CurlRule::LIMIT ? rule.limit(limits) : rule.number;
		// The result stays CURLE_UNKNOWN_OPTION when the row's kind does not suit the option's
		// type. A mismatch then fails in the same way as a rejected setopt, with
		// curl_easy_strerror's text.
		CURLcode result = CURLE_UNKNOWN_OPTION;
		switch (option->type)
		{
		// Long options, and options that take a range of named values, get the figure narrowed to
		// long, which is how curl_easy_setopt reads them.
		case CURLOT_LONG:
		case CURLOT_VALUES:
			if (rule.kind != CurlRule::TEXT)
				result = curl_easy_setopt(curl, option->id, static_cast<long>(figure));
			break;
		// A curl_off_t option, such as MAXFILESIZE_LARGE among these rows, must get that exact
		// type, because setopt reads its variable argument according to the option's type.
		case CURLOT_OFF_T:
			if (rule.kind != CurlRule::TEXT)
				result = curl_easy_setopt(curl, option->id, static_cast<curl_off_t>(figure));
			break;
		case CURLOT_STRING:
			// Only a TEXT row sets a string option, and it passes rule.text.
			if (rule.kind == CurlRule::TEXT)
				result = curl_easy_setopt(curl, option->id, rule.text);
			break;
		// Any other type (an object pointer, a function, a blob) is never set by a row and gives
		// the mismatch error.
		default:
			break;
		}
		if (result != CURLE_OK)
			return std::string("CURLOPT_") + rule.names + ": " + curl_easy_strerror(result);
	}
	// An empty string means that every settable row for this user was set on the handle.
	return std::string();
}

} // net
