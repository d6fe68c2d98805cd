/*
 * Sends one HTTP request at a time through a libcurl easy handle and turns its outcome into a
 * TallyHTTPResponse, and checks and builds URLs with libcurl's own URL parser. sendMethod sets up
 * the library, checks the address, then hands the work to perform, which configures a fresh easy
 * handle and feeds header lines and body chunks through the two callbacks into a
 * TallyConnectionDelegate. The Receiver struct is the one piece of state the header callback
 * shares with perform: it counts header bytes and records that the limit was passed. Once the
 * transfer ends, sendMethod reads the delegate's flags, error and collected answer to pick the
 * response it returns.
 */
#include "TallyHTTPEater.h"
#include <Networking/TallyConnectionDelegate.h>
#include <TallyGuard.h>
#include <TallyLog.h>
#include <net/GlobalInit.h>
#include <net/CurlRules.h>
#include <lang/Throwable.h>
#include <curl/curl.h>
#include <memory>

namespace
{

/** libcurl's one set-up of the process, shared with the game's downloads. @return False when it failed (logged). */
bool initializeLibrary()
{
	// net::globalInit signals failure by throwing lang::Throwable. Here that becomes false, so
	// each caller can return its own failure instead of letting the exception escape.
	try
	{
		net::globalInit();
		return true;
	}
	catch (lang::Throwable const& e)
	{
		tallyLog("TallyAnalytics: %@", {e.getMessage().format()});
		return false;
	}
}

/** The delegate a transfer feeds, and what its header lines came to so far. */
struct Receiver
{
	// Not owned. It points at the delegate on perform's stack, which outlives the transfer.
	TallyConnectionDelegate* delegate;
	// Copied from net::HttpLimits in perform. It is the most bytes all header lines of one answer
	// may add up to.
	size_t maxHeaderBytes;
	// Running sum of the header line lengths accepted so far. It never exceeds maxHeaderBytes.
	size_t headerBytes = 0;
	// Set by onHeader when a line would pass the limit. perform returns its negation, because
	// libcurl itself reports only a write error.
	bool headersTooLarge = false;
};

// Compares the line with the room left rather than computing headerBytes + bytes, so the sum
// cannot overflow. Because headerBytes never exceeds the limit, the subtraction cannot wrap.
// Example with a limit of 262144: 262000 bytes are kept, and a 200-byte line needs 200 > 144, so
// it is refused. Returning 0, less than the line's length, makes libcurl abort the transfer with
// CURLE_WRITE_ERROR.
size_t onHeader(char* data, size_t size, size_t count, void* user)
{
	Receiver& receiver = *static_cast<Receiver*>(user);
	size_t const bytes = size * count;
	if (bytes > receiver.maxHeaderBytes - receiver.headerBytes)
	{
		receiver.headersTooLarge = true;
		return 0;
	}
	receiver.headerBytes += bytes;
	receiver.delegate->didReceiveHeaderLine(std::string(data, bytes));
	return bytes;
}

// The delegate decides whether to keep each chunk. A false answer returns 0, which makes libcurl
// stop the transfer with a write error; sendMethod later sees this through
// delegate.bodyTooLarge().
size_t onBody(char* data, size_t size, size_t count, void* user)
{
	return static_cast<Receiver*>(user)->delegate->didReceiveData(data, size * count) ? size * count : 0;
}

// Lets unique_ptr release the easy handle on every return path of perform, including a
// std::bad_alloc thrown by addHeader.
struct EasyDeleter
{
	void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};

struct ListDeleter
{
	void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// A response with no body, status 0 and no headers, carrying the CURLcode as an error in the
// "curl" domain.
TallyHTTPResponse failure(CURLcode code, std::string const& text)
{
	TallyError error;
	error.code = static_cast<int>(code);
	error.domain = "curl";
	error.localizedDescription = text;
	return TallyHTTPResponse(std::nullopt, 0, std::nullopt, error);
}

/** Runs one transfer into the delegate. @return False when the answer's header lines passed the limit (the delegate was told of a failure). */
bool perform(TallyConnectionDelegate& delegate, std::string const& method, std::string const& url, std::optional<std::string> const& body,
             TallyHTTPEater::Fields const& headerFields, int timeoutSeconds)
{
	// A new easy handle for each call, so concurrent calls share no transfer state.
	std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
	if (!easy)
	{
		delegate.didFailWithError(TallyError{static_cast<int>(CURLE_FAILED_INIT), "curl", curl_easy_strerror(CURLE_FAILED_INIT), ""});
		// Returns true because no header limit was passed; the error the delegate now holds is
		// what sendMethod maps to the response.
		return true;
	}
	CURL* e = easy.get();
	// libcurl writes its detailed message here once CURLOPT_ERRORBUFFER is set. The empty start
	// lets the code after the transfer tell whether anything was written.
	char errorText[CURL_ERROR_SIZE] = "";
	std::unique_ptr<curl_slist, ListDeleter> headers;
	// curl_slist_append returns the list's head, or null with the old list left intact. release()
	// comes before reset() because reset() with the same pointer would free the list it has just
	// kept. On the first append get() is null and a new list comes back.
	auto addHeader = [&](std::string const& line) {
		curl_slist* list = curl_slist_append(headers.get(), line.c_str());
		if (!list)
			throw std::bad_alloc();
		headers.release();
		headers.reset(list);
	};
	// One "Name: value" line per field, in the map's key order.
	for (auto const& [name, value] : headerFields)
		addHeader(name + ": " + value);
	// No "Expect: 100-continue" round trip for larger bodies.
	addHeader("Expect:");
	// Every choice of the library is a row of the rules (net/CurlRules.cpp),
	// with the limits of the game's downloads but the agent's own time-out
	// and body size; the rows set by the caller follow.
	net::HttpLimits limits;
	// Time-outs below 1 s become 1 s. For example 20 gives 20000 ms, while 0 or -5 gives 1000 ms.
	limits.totalTimeoutMs = 1000L * (timeoutSeconds < 1 ? 1 : timeoutSeconds);
	limits.maxBodyBytes = TallyConnectionDelegate::MAX_BODY_SIZE;
	// A non-empty result names a rule that could not be set. The request then fails as
	// CURLE_FAILED_INIT before anything is sent.
	std::string const refused = net::applyCurlRules(e, net::CURL_AGENT, limits);
	if (!refused.empty())
	{
		delegate.didFailWithError(TallyError{static_cast<int>(CURLE_FAILED_INIT), "curl", refused, curl_easy_strerror(CURLE_FAILED_INIT)});
		return true;
	}
	// &receiver is handed to both callbacks. This holds because curl_easy_perform runs
	// synchronously inside this function.
	Receiver receiver{&delegate, limits.maxHeaderBytes};
	curl_easy_setopt(e, CURLOPT_URL, url.c_str());
	curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorText);
	// The list must live until curl_easy_perform returns; headers is destroyed only when perform
	// exits.
	curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
	curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeader);
	curl_easy_setopt(e, CURLOPT_HEADERDATA, &receiver);
	curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
	curl_easy_setopt(e, CURLOPT_WRITEDATA, &receiver);
	// GET uses CURLOPT_HTTPGET. Any other verb except POST is sent as a custom request. A body is
	// attached when one is given or the verb is POST, so a POST without a body sends an empty one
	// of size 0, and a PUT without a body sends none.
	if (method == "GET")
		curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
	else
	{
		if (method != "POST")
			curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
		if (body || method == "POST")
		{
			std::string const& bytes = body ? *body : std::string();
			// The size is set before CURLOPT_COPYPOSTFIELDS so that libcurl copies exactly that
			// many bytes, embedded zero bytes included, instead of stopping at the first zero.
			curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(bytes.size()));
			curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, bytes.data());
		}
	}
	// Blocks until the answer ends, fails or reaches the total time-out.
	CURLcode code = curl_easy_perform(e);
	if (code == CURLE_OK)
		delegate.connectionDidFinishLoading();
	else
	{
		// Prefers libcurl's detailed text and falls back to the generic message for the code. The
		// generic message also goes into the error's last field.
		std::string text = errorText[0] ? errorText : curl_easy_strerror(code);
		delegate.didFailWithError(TallyError{static_cast<int>(code), "curl", text, curl_easy_strerror(code)});
	}
	// False only when onHeader refused a line. In that case the delegate has usually also been
	// told of the write error.
	return !receiver.headersTooLarge;
}

} // namespace

TallyHTTPResponse TallyHTTPEater::get(std::string const& address)
{
	// Passes an empty header map.
	return get(address, Fields());
}

TallyHTTPResponse TallyHTTPEater::get(std::string const& address, Fields const& headerFields)
{
	// A 20 s time-out with no web view, so sendMethod always returns a value and dereferencing it
	// is valid.
	return *sendMethod("GET", address, std::nullopt, headerFields, 20, false);
}

TallyHTTPResponse TallyHTTPEater::post(std::string const& address, std::string const& body)
{
	return post(address, body, Fields());
}

TallyHTTPResponse TallyHTTPEater::post(std::string const& address, std::string const& body, Fields const& headerFields)
{
	// Same fixed 20 s time-out as get.
	return *sendMethod("POST", address, body, headerFields, 20, false);
}

std::optional<TallyHTTPResponse> TallyHTTPEater::sendMethod(std::string const& method, std::string const& url, std::optional<std::string> const& body,
                                                            Fields const& headerFields, int timeoutSeconds, bool useWebView)
{
	// Preset to the malformed-address failure. An invalid URL returns from the guarded body
	// without changing it.
	TallyHTTPResponse response = failure(CURLE_URL_MALFORMAT, "not a valid address");
	tallyGuard([&] {
		tallyLog("TallyAnalytics: %@: %@", {method, url});
		// Library set-up runs on every request; globalInit is the process-wide set-up shared with
		// the game.
		if (!initializeLibrary())
		{
			response = failure(CURLE_FAILED_INIT, "the HTTP library could not be set up");
			return;
		}
		if (!isValidURL(url))
			return;
		TallyConnectionDelegate delegate;
		bool const headersKept = perform(delegate, method, url, body, headerFields, timeoutSeconds);
		// The checks run in order: header overflow; then body overflow, either the delegate's own
		// flag or libcurl's CURLE_FILESIZE_EXCEEDED for an answer announced as too large; then a
		// received answer, which keeps any error beside its status; then an error alone; and last,
		// no answer at all.
		if (!headersKept)
			response = failure(CURLE_WRITE_ERROR, "the answer's header lines are larger than 256 KiB");
		else if (delegate.bodyTooLarge() || (delegate.error() && delegate.error()->code == static_cast<int>(CURLE_FILESIZE_EXCEEDED)))
			response = failure(CURLE_WRITE_ERROR, "the answer's body is larger than 16 MiB");
		else if (delegate.hasResponse())
			response = TallyHTTPResponse(delegate.body(), delegate.statusCode(), delegate.headers(), delegate.error());
		else if (delegate.error())
			response = TallyHTTPResponse(std::nullopt, 0, std::nullopt, delegate.error());
		else
			response = failure(CURLE_WEIRD_SERVER_REPLY, "the server sent no complete answer");
		tallyLog("TallyAnalytics: HTTP Response[%@]", {response.description()});
	});
	// With useWebView the request has been sent and logged in full; only its answer is dropped.
	if (useWebView)
		return std::nullopt;
	return response;
}

std::string TallyHTTPEater::queryDictionaryToString(Fields const& query)
{
	std::string text;
	for (auto const& [key, value] : query)
	{
		// The separator goes before every pair except the first. For example {a:1, b:2} gives
		// "a=1&b=2" and an empty map gives "".
		if (!text.empty())
			text += "&";
		text += key + "=" + value;
	}
	return text;
}

std::optional<std::string> TallyHTTPEater::urlWithProtocol(std::optional<std::string> const& protocol, std::optional<std::string> const& host, int port,
                                                           std::optional<std::string> const& path,
                                                           std::optional<std::variant<Fields, std::string>> const& query)
{
	std::string text = (protocol ? *protocol : std::string("http")) + "://";
	if (host)
		text += *host;
	// Port 80 is left out whatever the protocol, so https with port 80 has no port in the text.
	if (port != 0 && port != 80)
		text += ":" + std::to_string(port);
	if (path)
		text += "/" + *path;
	if (query)
	{
		if (Fields const* fields = std::get_if<Fields>(&*query))
			text += "?" + queryDictionaryToString(*fields);
		else
			text += "?" + std::get<std::string>(*query);
	}
	// The assembled text goes through the same parser as request addresses, so anything returned
	// would also pass sendMethod's check.
	if (!isValidURL(text))
		return std::nullopt;
	return text;
}

bool TallyHTTPEater::isValidURL(std::string const& text)
{
	// The URL API is used only after the process-wide set-up; if set-up failed, every address
	// counts as invalid.
	if (!initializeLibrary())
		return false;
	CURLU* parsed = curl_url();
	if (!parsed)
		return false;
	// CURLU_NON_SUPPORT_SCHEME lets the parser accept schemes this libcurl build cannot fetch, so
	// the check is about syntax only. The handle is freed before the result is returned.
	bool valid = curl_url_set(parsed, CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK;
	curl_url_cleanup(parsed);
	return valid;
}
