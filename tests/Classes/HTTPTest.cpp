/*
 * Exercises the HTTP layer: URL building, the success rule, responses saved to and read from disk,
 * and real requests against a loopback server. The server is queued with one answer per request,
 * including malformed, oversized, redirecting and silent ones. Each test checks that the request
 * ends in a response with the expected status, success and error. The server also records every
 * request, so tests can count them and inspect method, path, headers and body.
 */
#include "TallyFixture.h"
#include <support/DamagedCopies.h>
#include <support/LoopbackHttpServer.h>
#include <support/ScopedVariable.h>
#include <Networking/TallyHTTPEater.h>
#include <TallyArchiver.h>

using test::LoopbackHttpServer;
using Answer = LoopbackHttpServer::Answer;

namespace
{

class TallyHTTP : public TallyTest
{
protected:
	LoopbackHttpServer m_server;
};

} // namespace

TEST(TallyHTTPUrl, BuiltFromItsParts)
{
	using F = TallyHTTPEater::Fields;
	// Port 80 is left out of the URL, and a missing protocol defaults to http.
	EXPECT_EQ("http://example.test/a/b", TallyHTTPEater::urlWithProtocol(std::nullopt, "example.test", 80, "a/b", std::nullopt));
	EXPECT_EQ("http://example.test:8080/a", TallyHTTPEater::urlWithProtocol(std::nullopt, "example.test", 8080, "a", std::nullopt));
	// Query fields are sorted by key; port 443 is written out even with https.
	EXPECT_EQ("https://h:443/p?a=1&b=2", TallyHTTPEater::urlWithProtocol("https", "h", 443, "p", F{{"b", "2"}, {"a", "1"}}));
	// Port 0 means no port, a missing path leaves just the host, and a query given as text is
	// appended as it is.
	EXPECT_EQ("http://h?q=1", TallyHTTPEater::urlWithProtocol(std::nullopt, "h", 0, std::nullopt, std::string("q=1")));
	// A host name with spaces yields no URL.
	EXPECT_EQ(std::nullopt, TallyHTTPEater::urlWithProtocol("http", "bad host name", 0, std::nullopt, std::nullopt));
	EXPECT_EQ("", TallyHTTPEater::queryDictionaryToString({}));
	EXPECT_EQ("a=1&b=2", TallyHTTPEater::queryDictionaryToString({{"b", "2"}, {"a", "1"}}));
}

TEST(TallyHTTPResponseRule, SuccessIsStatus200To399)
{
	for (auto [status, success] : {std::pair{0, false}, {199, false}, {200, true}, {302, true}, {399, true}, {400, false}, {500, false}})
	{
		// Only the status matters here; body, headers and error are absent.
		TallyHTTPResponse response(std::nullopt, status, std::nullopt, std::nullopt);
		EXPECT_EQ(success, response.isSuccess()) << status;
		EXPECT_NE(success, response.isError()) << status;
	}
	// An absent error is printed as "(null)".
	EXPECT_EQ("status:404 error:(null) body:gone", TallyHTTPResponse(std::string("gone"), 404, std::nullopt, std::nullopt).description());
}

TEST_F(TallyHTTP, SavedResponseReadsBackAndDamageGivesStatusZero)
{
	TallyHTTPResponse saved(std::string("\x01\x02 body", 7), 201, TallyHTTPResponse::Headers{{"x-a", "1"}}, std::nullopt);
	saved.saveToDisk();
	// TEST_EPOCH divided by 1000000 gives the second the saved file is named after.
	std::string path = TallyHTTPResponse::filePath(TEST_EPOCH / 1000000);
	for (std::string address : {path, "file://" + path})
	{
		TallyHTTPResponse read = TallyHTTPResponse::readFromURL(address);
		EXPECT_EQ(201, read.statusCode());
		EXPECT_EQ(saved.body(), read.body());
		EXPECT_EQ(saved.headers(), read.headers());
	}

	// Without "statusCode": status 0, the rest kept.
	TallyArchiver coder;
	coder.encodeData("body", "x");
	m_folder.write("nostatus", coder.text());
	TallyHTTPResponse noStatus = TallyHTTPResponse::readFromURL(m_folder / "nostatus");
	EXPECT_EQ(0, noStatus.statusCode());
	EXPECT_EQ(std::optional<std::string>("x"), noStatus.body());
	// A missing file also gives status 0.
	EXPECT_EQ(0, TallyHTTPResponse::readFromURL(m_folder / "missing").statusCode());

	std::string text = m_folder.read(path.substr(m_folder.path().size() + 1));
	// Damaged copies of the saved file must never yield a body longer than the file.
	forEachDamagedCopy(std::vector<unsigned char>(text.begin(), text.end()), 300, 30, [&](std::vector<unsigned char> const& copy) {
		m_folder.write("damaged", std::string(copy.begin(), copy.end()));
		TallyHTTPResponse read = TallyHTTPResponse::readFromURL(m_folder / "damaged");
		// Read whole or not at all: a body only with the rest of the file readable.
		if (!read.body())
		{
			EXPECT_FALSE(read.headers() && read.statusCode() == 201 && copy.size() == text.size() - 1);
		}
		EXPECT_LE(read.body().value_or("").size(), copy.size());
	});
}

TEST_F(TallyHTTP, RequestCarriesMethodHeadersAndBody)
{
	m_server.enqueue(LoopbackHttpServer::respond(200, "answer", {{"X-Reply", "yes"}}));
	std::string body("\x00\x01\xFFreport", 9);
	// The body holds a zero byte and 0xFF, so it must be sent by its length and not as C text.
	TallyHTTPResponse response = TallyHTTPEater::post(m_server.url("/aas.do"), body, {{"Content-Type", "application/octet-stream"}});
	ASSERT_EQ(1u, m_server.requests().size());
	LoopbackHttpServer::Request request = m_server.requests()[0];
	EXPECT_EQ("POST", request.method);
	EXPECT_EQ("/aas.do", request.path);
	// The server stores header names in lowercase.
	EXPECT_EQ("application/octet-stream", request.headers["content-type"]);
	EXPECT_EQ(0u, request.headers.count("cookie"));
	EXPECT_EQ(body, request.body);
	EXPECT_TRUE(response.isSuccess());
	EXPECT_EQ(std::optional<std::string>("answer"), response.body());
	// Response header names are looked up in lowercase too, though the server sent "X-Reply".
	EXPECT_EQ("yes", response.headers()->at("x-reply"));
	EXPECT_FALSE(response.error());

	// The web-view way sends the same and answers none.
	EXPECT_FALSE(TallyHTTPEater::sendMethod("GET", m_server.url("/web"), std::nullopt, {}, 5, true));
	EXPECT_EQ(2u, m_server.requests().size());
	// Text that is not a URL and the ftp scheme both end in a failed response.
	EXPECT_FALSE(TallyHTTPEater::get("not a url").isSuccess());
	EXPECT_FALSE(TallyHTTPEater::get("ftp://127.0.0.1/").isSuccess());
}

// Every answer a broken or hostile server can give ends in a response
// judged by its status, never in a crash or a hang.
TEST_F(TallyHTTP, GarbageAnswers)
{
	std::string big(1 << 20, 'h');
	struct Case
	{
		char const* name;
		Answer answer;
		int status;      // -1: 0 or 200 (a reset may beat the head)
		bool success;
		bool error;
	};
	Case cases[] = {
		{"not HTTP", LoopbackHttpServer::raw("garbage garbage\r\n\r\n"), 0, false, true},
		{"status line only", LoopbackHttpServer::raw("HTTP/1.1 200 OK\r\n"), 0, false, true},
		{"199", LoopbackHttpServer::raw("HTTP/1.1 199 Odd\r\nContent-Length: 0\r\n\r\n"), 0, false, true},
		{"200", LoopbackHttpServer::respond(200, "fine"), 200, true, false},
		{"399", LoopbackHttpServer::respond(399), 399, true, false},
		{"400", LoopbackHttpServer::respond(400), 400, false, false},
		{"500", LoopbackHttpServer::respond(500, "oops"), 500, false, false},
		{"short body then close", LoopbackHttpServer::raw("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort"), 200, true, true},
		{"reset mid-body", LoopbackHttpServer::reset("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npart"), -1, false, true},
		{"bad chunking", LoopbackHttpServer::raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nZZ\r\nxx\r\n"), 200, true, true},
		{"1 MB header", LoopbackHttpServer::raw("HTTP/1.1 200 OK\r\nX-Big: " + big + "\r\n\r\n"), 0, false, true},
		{"redirect to a file", LoopbackHttpServer::respond(302, "", {{"Location", "file:///etc/passwd"}}), 0, false, true},
		{"body over 16 MiB", LoopbackHttpServer::respond(200, std::string((16 << 20) + 1, 'b')), 0, false, true},
		{"no answer", LoopbackHttpServer::never(), 0, false, true},
	};
	for (Case const& c : cases)
	{
		m_server.enqueue(c.answer);
		// A 1-second time-out keeps the silent case short.
		std::optional<TallyHTTPResponse> response = TallyHTTPEater::sendMethod("GET", m_server.url("/x"), std::nullopt, {}, 1, false);
		ASSERT_TRUE(response) << c.name;
		// For "reset mid-body" the reset can arrive before or after the head is read, so either
		// status is allowed.
		if (c.status >= 0)
		{
			EXPECT_EQ(c.status, response->statusCode()) << c.name;
			EXPECT_EQ(c.success, response->isSuccess()) << c.name;
		}
		else
			EXPECT_TRUE(response->statusCode() == 0 || response->statusCode() == 200) << c.name;
		// An error is reported whenever the exchange broke, even when a status of 200 was read.
		EXPECT_EQ(c.error, response->error().has_value()) << c.name;
		if (response->body())
		{
			EXPECT_EQ(std::string::npos, response->body()->find("root:")) << c.name;
		}
	}

	// A redirect loop stops after 10 redirects.
	size_t before = m_server.requests().size();
	m_server.setResponder([&](LoopbackHttpServer::Request const&) { return LoopbackHttpServer::respond(302, "", {{"Location", "/loop"}}); });
	TallyHTTPResponse loop = TallyHTTPEater::get(m_server.url("/loop"));
	EXPECT_EQ(0, loop.statusCode());
	EXPECT_TRUE(loop.error());
	// One first request plus 10 redirects gives 11 requests before the client stops with status 0.
	EXPECT_EQ(before + 11, m_server.requests().size());
}

// A server that sends header lines without end is stopped at 256 KiB of
// them, long before the request's time-out; a login request gets no
// credentials, not even those of the player's ~/.netrc.
TEST_F(TallyHTTP, HostileHeadsEndTheRequestAndGetNoLogin)
{
	std::string lines;
	// Each line is 25 bytes, so the 256 KiB limit is passed after about 10486 lines.
	for (int i = 0; i < 1000; ++i)
		lines += "X-Pad: 0123456789abcdef\r\n";
	m_server.enqueue(LoopbackHttpServer::stream("HTTP/1.1 200 OK\r\n", lines, std::chrono::milliseconds(0)));
	auto const start = std::chrono::steady_clock::now();
	std::optional<TallyHTTPResponse> endless = TallyHTTPEater::sendMethod("POST", m_server.url("/x"), std::string("report"), {}, 20, false);
	// The request's time-out is 20 s; ending in under 5 s shows that the size limit stopped it,
	// not the time-out.
	EXPECT_GT(std::chrono::seconds(5), std::chrono::steady_clock::now() - start);
	ASSERT_TRUE(endless);
	EXPECT_EQ(0, endless->statusCode());
	ASSERT_TRUE(endless->error());
	EXPECT_EQ("the answer's header lines are larger than 256 KiB", endless->error()->localizedDescription);

	m_folder.write(".netrc", "machine 127.0.0.1 login player password secret\ndefault login player password secret\n");
	// HOME points at the test folder for this scope, so a client that read ~/.netrc would find the
	// credentials there.
	test::ScopedVariable home("HOME", m_folder.path().c_str());
	m_server.enqueue(LoopbackHttpServer::respond(401, "who are you", {{"WWW-Authenticate", "Basic realm=\"game\""}}));
	TallyHTTPResponse refused = TallyHTTPEater::post(m_server.url("/y"), "report");
	EXPECT_EQ(401, refused.statusCode());
	// Only one request for /y arrived: the 401 was not retried with a login.
	ASSERT_EQ(2u, m_server.requests().size());
	// Index 1 is the /y request; index 0 is the endless one.
	EXPECT_EQ(0u, m_server.requests()[1].headers.count("authorization"));
}
