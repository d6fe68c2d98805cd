/*
 * Runs blocking GET requests over one libcurl easy handle that Impl owns and reuses for each call.
 * perform applies the rule table, then the options that belong to one request, then runs the
 * transfer. The callbacks write into a Transfer on perform's stack and never throw: they record a
 * limit breach or a failed allocation as a flag and return 0. perform turns those flags and
 * libcurl's result into exceptions afterwards. The process-wide default limits sit behind a mutex
 * and are copied into each request when it is made.
 */
#include "HttpRequest.h"
#include "CurlRules.h"
#include "GlobalInit.h"
#include "HttpRequestException.h"
#include <lang/Format.h>
#include <curl/curl.h>
#include <algorithm>
#include <map>
#include <mutex>

namespace net
{

namespace
{

// Guards s_limits, which any thread may read or replace through defaultLimits and
// setDefaultLimits.
std::mutex s_limitsMutex;
HttpLimits s_limits;

/** What the callbacks write into; they never throw through libcurl. */
struct Transfer
{
	CURL* curl;
	HttpResponse* response;
	size_t maxBody;
	size_t maxHeaders;
	std::atomic<bool> const* cancel;
	size_t headerBytes = 0;
	bool overLimit = false;
	bool headersOverLimit = false;
	bool outOfMemory = false;
};

size_t receiveBody(char* data, size_t size, size_t count, void* user)
{
	Transfer& transfer = *static_cast<Transfer*>(user);
	size_t bytes = size * count;
	std::string& body = transfer.response->body;
	// Written as a subtraction so that a huge chunk cannot wrap the sum; body.size() never exceeds
	// maxBody, because a chunk is appended only when it fits.
	if (bytes > transfer.maxBody - body.size())
	{
		transfer.overLimit = true;
		return 0;
	}
	try
	{
		// One allocation of the announced size, else growth that never
		// reserves past the limit: the body is the only copy held.
		size_t const needed = body.size() + bytes;
		if (needed > body.capacity())
		{
			curl_off_t length = -1;
			// Doubling keeps appends amortised and is capped at maxBody: with a capacity of 1000
			// and 1500 needed, 2000 is reserved.
			size_t grown = std::max(needed, body.capacity() * 2);
			// Only the first chunk uses Content-Length, and only when it is within maxBody: an
			// announced 300000 bytes is reserved once, so the body never has to be copied to grow.
			if (body.empty() && curl_easy_getinfo(transfer.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0 &&
				static_cast<curl_off_t>(transfer.maxBody) >= length)
				grown = std::max(needed, static_cast<size_t>(length));
			body.reserve(std::min(grown, transfer.maxBody));
		}
		body.append(data, bytes);
	}
	catch (...)
	{
		transfer.outOfMemory = true;
		return 0;
	}
	return bytes;
}

size_t receiveHeader(char* data, size_t size, size_t count, void* user)
{
	Transfer& transfer = *static_cast<Transfer*>(user);
	size_t bytes = size * count;
	// headerBytes lives in the Transfer for the whole perform, so the heads of redirects and
	// interim answers all count against one limit.
	if (bytes > transfer.maxHeaders - transfer.headerBytes)
	{
		transfer.headersOverLimit = true;
		return 0;
	}
	transfer.headerBytes += bytes;
	try
	{
		transfer.response->headers.emplace_back(data, bytes);
	}
	catch (...)
	{
		transfer.outOfMemory = true;
		return 0;
	}
	return bytes;
}

int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
	Transfer& transfer = *static_cast<Transfer*>(user);
	// A nonzero return makes libcurl abort the transfer with CURLE_ABORTED_BY_CALLBACK.
	return transfer.cancel && transfer.cancel->load() ? 1 : 0;
}

/** Frees a header list on every path. */
struct HeaderList
{
	curl_slist* list = nullptr;
	~HeaderList() { curl_slist_free_all(list); }
};

} // namespace

/** The easy handle with the request's header lines and limits. */
class HttpRequest::Impl : public lang::Object
{
public:
	CURL* m_curl;
	/** Header name to value, each sent as one "name: value" line. */
	std::map<std::string, std::string> m_headers;
	HttpLimits m_limits;
	std::atomic<bool> const* m_cancel;

	// The defaults are copied once here, so a later setDefaultLimits leaves existing requests
	// unchanged.
	Impl() : m_curl(nullptr), m_limits(defaultLimits()), m_cancel(nullptr)
	{
		globalInit();
		m_curl = curl_easy_init();
		if (!m_curl)
			lang::throwError(HttpRequestException(lang::Format("Creating HttpRequest failed")));
	}

	~Impl() override { curl_easy_cleanup(m_curl); }

	HttpResponse perform(std::string const& url)
	{
		HttpResponse response;
		// The limits are fixed for this transfer when it starts; setLimits takes effect on the
		// next get.
		Transfer transfer{m_curl, &response, m_limits.maxBodyBytes, m_limits.maxHeaderBytes, m_cancel};

		// Every choice of the library is a row of the rules (CurlRules.cpp);
		// the rows set by the caller follow.
		std::string const refused = applyCurlRules(m_curl, CURL_DOWNLOADS, m_limits);
		if (!refused.empty())
			lang::throwError(HttpRequestException(lang::Format("Setting up the request for {0} failed: {1}", url, refused)));

		curl_easy_setopt(m_curl, CURLOPT_URL, url.c_str());
		HeaderList headers;
		for (auto const& [name, value] : m_headers)
		{
			// On failure curl_slist_append returns null and leaves the old list as it was, so
			// headers.list is replaced only on success and still gets freed.
			curl_slist* next = curl_slist_append(headers.list, (name + ": " + value).c_str());
			if (!next)
				lang::throw_OutOfMemoryException();
			headers.list = next;
		}
		curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, headers.list);
		curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, &receiveBody);
		curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, &transfer);
		curl_easy_setopt(m_curl, CURLOPT_HEADERFUNCTION, &receiveHeader);
		curl_easy_setopt(m_curl, CURLOPT_HEADERDATA, &transfer);
		curl_easy_setopt(m_curl, CURLOPT_XFERINFOFUNCTION, &progress);
		curl_easy_setopt(m_curl, CURLOPT_XFERINFODATA, &transfer);
		// libcurl calls the progress callback only when NOPROGRESS is 0, so without a flag there
		// is no callback.
		curl_easy_setopt(m_curl, CURLOPT_NOPROGRESS, m_cancel ? 0L : 1L);

		// A flag that is already set skips the transfer entirely.
		CURLcode result = m_cancel && m_cancel->load() ? CURLE_ABORTED_BY_CALLBACK : curl_easy_perform(m_curl);
		// HeaderList frees the list when this method ends, and the reused handle must not keep
		// pointing at it.
		curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));

		// A callback that returns 0 gives a generic write error, so the flags are checked before
		// the result to report the real cause.
		if (transfer.outOfMemory)
			lang::throw_OutOfMemoryException();
		// libcurl's own size refusal gets the same message as a limit hit while reading.
		if (transfer.overLimit || result == CURLE_FILESIZE_EXCEEDED)
			lang::throwError(HttpRequestException(lang::Format("Body of {0} exceeds {1} bytes", url, std::to_string(m_limits.maxBodyBytes))));
		if (transfer.headersOverLimit)
			lang::throwError(
				HttpRequestException(lang::Format("Header lines of {0} exceed {1} bytes", url, std::to_string(m_limits.maxHeaderBytes))));
		if (result == CURLE_ABORTED_BY_CALLBACK)
			lang::throwError(HttpRequestException(lang::Format("Request for {0} was cancelled", url)));
		if (result != CURLE_OK)
			lang::throwError(HttpRequestException(lang::Format("{0}", curl_easy_strerror(result))));

		// An HTTP error status is still a response; status stays 0 if libcurl has none to report.
		long status = 0;
		curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &status);
		response.status = static_cast<int>(status);
		char* effective = nullptr;
		if (curl_easy_getinfo(m_curl, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
			response.effectiveUrl = effective;
		curl_slist* cookies = nullptr;
		if (curl_easy_getinfo(m_curl, CURLINFO_COOKIELIST, &cookies) == CURLE_OK)
		{
			// The cookie list that libcurl returns belongs to the caller; owner frees it even if
			// an emplace_back throws.
			HeaderList owner{cookies};
			for (curl_slist* c = cookies; c; c = c->next)
				response.cookies.emplace_back(c->data);
		}
		return response;
	}
};

HttpRequest::HttpRequest() : m_impl(new Impl) {}

HttpRequest::~HttpRequest() {}

HttpResponse HttpRequest::get(std::string const& url)
{
	// The handle is reused, so the method is reset to GET on every call.
	curl_easy_setopt(m_impl->m_curl, CURLOPT_POST, 0L);
	curl_easy_setopt(m_impl->m_curl, CURLOPT_HTTPGET, 1L);
	return m_impl->perform(url);
}

void HttpRequest::setLimits(HttpLimits const& limits)
{
	m_impl->m_limits = limits;
}

void HttpRequest::setCancelFlag(std::atomic<bool> const* cancel)
{
	m_impl->m_cancel = cancel;
}

HttpLimits HttpRequest::defaultLimits()
{
	std::lock_guard<std::mutex> lock(s_limitsMutex);
	return s_limits;
}

void HttpRequest::setDefaultLimits(HttpLimits const& limits)
{
	std::lock_guard<std::mutex> lock(s_limitsMutex);
	s_limits = limits;
}

} // net
