// Requests against servers that misbehave: each ends within its limits,
// holds no more than the body limit and tells the caller why it failed.
#include "NetFixture.h"
#include <net/HttpRequestException.h>
#include <io/ThrownMessage.h>
#include <support/ScopedVariable.h>
#include <support/TempFolder.h>
#include <chrono>
#include <filesystem>
#include <string>

using test::LoopbackHttpServer;
using namespace std::chrono_literals;

namespace
{

class HostileServer : public NetFixture
{
protected:
	/** Limits a test waits out in seconds: 3 s in all, a 1 s stall window, 1 MiB of body. */
	void SetUp() override
	{
		NetFixture::SetUp();
		net::HttpLimits limits = shortLimits();
		limits.totalTimeoutMs = 3000;
		limits.lowSpeedSeconds = 1;
		limits.maxBodyBytes = size_t(1) << 20;
		net::HttpRequest::setDefaultLimits(limits);
	}

	LoopbackHttpServer other;
};

/** 1 MiB of zero bytes, gzip-compressed: 1051 bytes. */
std::string gzipOfZeros()
{
	std::string const head("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\xed\xc1\x31\x01\x00\x00\x00\xc2\xa0\xf5\x4f\x6d\x08\x5f\xa0", 25);
	std::string const tail("\x3e\x03\x1c\xea\x38\xa7\x00\x00\x10\x00", 10);
	return head + std::string(1016, '\0') + tail;
}

} // namespace

TEST_F(HostileServer, EachCaseEndsWithinItsLimitAndTellsTheCaller)
{
	other.setDefault(LoopbackHttpServer::respond(200, "from the other port"));
	struct Case
	{
		char const* name;
		LoopbackHttpServer::Answer answer;
		/** The start of the failure's message; empty: an answer with status and body. */
		std::string message;
		int status;
		std::string body;
		/** The longest the request may take. */
		std::chrono::milliseconds within;
	};
	std::string const slowHead = "HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n";
	std::string const openHead = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
	std::string const chunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
	std::string const gzip = gzipOfZeros();
	std::string padLines;
	for (int i = 0; i < 1000; ++i)
		padLines += "X-Pad: 0123456789abcdef\r\n";
	LoopbackHttpServer notHttp;
	notHttp.setDefault(LoopbackHttpServer::raw("SSH-2.0-OpenSSH_9.2\r\n"));
	Case const cases[] = {
		{"silent", LoopbackHttpServer::never(), "Timeout was reached", 0, "", 2500ms},
		{"one byte a second", LoopbackHttpServer::stream(slowHead, "x", 1000ms), "Timeout was reached", 0, "", 2500ms},
		{"steady but past the whole limit", LoopbackHttpServer::stream(slowHead, std::string(2048, 'x'), 500ms), "Timeout was reached", 0, "",
			4500ms},
		{"endless body", LoopbackHttpServer::stream(openHead, std::string(65536, 'x'), 0ms), "Body of " + server.url() + " exceeds 1048576 bytes", 0,
			"", 2500ms},
		{"endless chunked body", LoopbackHttpServer::stream(chunkedHead, "10000\r\n" + std::string(65536, 'x') + "\r\n", 0ms),
			"Body of " + server.url() + " exceeds 1048576 bytes", 0, "", 2500ms},
		{"endless header lines", LoopbackHttpServer::stream("HTTP/1.1 200 OK\r\n", padLines, 0ms),
			"Header lines of " + server.url() + " exceed 262144 bytes", 0, "", 2500ms},
		// The library refuses a line over 100 KiB itself, in its own words.
		{"one header line of 1 MiB", LoopbackHttpServer::raw("HTTP/1.1 200 OK\r\nX-Pad: " + std::string(1 << 20, 'h') + "\r\n\r\n"),
			"Out of memory", 0, "", 2500ms},
		// Compressed bodies come as they were sent: nothing is inflated.
		{"gzip", LoopbackHttpServer::respond(200, gzip, {{"Content-Encoding", "gzip"}}), "", 200, gzip, 1000ms},
		{"deflate, br, zstd", LoopbackHttpServer::respond(200, gzip, {{"Content-Encoding", "deflate, br, zstd"}}), "", 200, gzip, 1000ms},
		{"gzip transfer coding", LoopbackHttpServer::raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\nConnection: close\r\n\r\n" + gzip), "", 200,
			gzip, 1000ms},
		// Its first body byte would come after 10 s: the refusal comes from the head.
		{"10 GB Content-Length", LoopbackHttpServer::stream("HTTP/1.1 200 OK\r\nContent-Length: 10000000000\r\n\r\n", "x", 10000ms),
			"Body of " + server.url() + " exceeds 1048576 bytes", 0, "", 1000ms},
		{"redirect loop", LoopbackHttpServer::respond(302, "", {{"Location", "/"}}), "Number of redirects hit maximum amount", 0, "", 2500ms},
		{"redirect to file://", LoopbackHttpServer::respond(302, "", {{"Location", "file:///etc/hostname"}}), "Unsupported protocol", 0, "", 1000ms},
		{"redirect to another port", LoopbackHttpServer::respond(307, "", {{"Location", other.url("/there")}}), "", 200, "from the other port",
			1000ms},
		{"redirect to a port that speaks no HTTP", LoopbackHttpServer::respond(302, "", {{"Location", notHttp.url("/")}}), "Unsupported protocol",
			0, "", 1000ms},
		{"garbage status line", LoopbackHttpServer::raw("HTTP/1.1 two hundred\r\n\r\n"), "Unsupported protocol", 0, "", 1000ms},
		{"500", LoopbackHttpServer::respond(500, "broken"), "", 500, "broken", 1000ms},
		{"close mid-body", LoopbackHttpServer::raw("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789"), "Transferred a partial file", 0, "",
			1000ms},
	};
	for (Case const& c : cases)
	{
		SCOPED_TRACE(c.name);
		server.setDefault(c.answer);
		net::HttpResponse response;
		auto const start = std::chrono::steady_clock::now();
		std::string const text = message<net::HttpRequestException>([&] {
			net::HttpRequest request;
			response = request.get(server.url());
		});
		auto const took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
		EXPECT_LE(took.count(), c.within.count());
		if (c.message.empty())
		{
			EXPECT_EQ("no exception", text);
			EXPECT_EQ(c.status, response.status);
			EXPECT_EQ(c.body, response.body);
		}
		else
		{
			EXPECT_EQ(0u, text.find(c.message)) << text;
			EXPECT_TRUE(response.body.empty());
		}
	}
}

// What one answer sets (cookies, HSTS, Alt-Svc) reaches no other host and
// changes nothing on disk; a login request gets no credentials, not even
// those of the player's ~/.netrc.
TEST_F(HostileServer, AnAnswerSetsNothingBeyondItsHost)
{
	test::TempFolder home;
	home.write(".netrc", "machine 127.0.0.1 login player password secret\ndefault login player password secret\n");
	test::ScopedVariable homeVariable("HOME", home.path().c_str());

	std::vector<std::pair<std::string, std::string>> flood;
	for (int i = 0; i < 1000; ++i)
		flood.emplace_back("Set-Cookie", "c" + std::to_string(i) + "=" + std::string(100, 'v') + "; Path=/");
	flood.emplace_back("Strict-Transport-Security", "max-age=31536000; includeSubDomains");
	flood.emplace_back("Alt-Svc", "h2=\":" + std::to_string(other.port()) + "\"; ma=86400, h3=\":443\"");
	flood.emplace_back("Location", "http://localhost:" + std::to_string(other.port()) + "/elsewhere");
	server.enqueue(LoopbackHttpServer::respond(302, "", flood));
	server.enqueue(LoopbackHttpServer::respond(401, "who are you", {{"WWW-Authenticate", "Basic realm=\"game\""}}));
	other.setDefault(LoopbackHttpServer::respond(200, "other host"));

	net::HttpRequest request;
	net::HttpResponse const redirected = request.get(server.url("/first"));
	EXPECT_EQ(200, redirected.status);
	EXPECT_EQ("other host", redirected.body);
	// The engine keeps a bounded number of an answer's cookies.
	EXPECT_GE(50u, redirected.cookies.size());
	ASSERT_EQ(1u, other.requests().size());
	EXPECT_EQ(0u, other.requests()[0].headers.count("cookie"));

	// The next request goes where it is sent, over plain HTTP, with the first
	// host's cookies (bounded) and no credentials; the 401 comes back as it is.
	net::HttpResponse const refused = request.get(server.url("/second"));
	EXPECT_EQ(401, refused.status);
	EXPECT_EQ("who are you", refused.body);
	ASSERT_EQ(2u, server.requests().size());
	LoopbackHttpServer::Request second = server.requests()[1];
	EXPECT_EQ("/second", second.path);
	EXPECT_EQ(0u, second.headers.count("authorization"));
	EXPECT_GE(size_t(8192), second.headers["cookie"].size());
	EXPECT_NE(std::string::npos, second.headers["cookie"].find("=vvv"));
	EXPECT_EQ(1u, other.requests().size());

	// Only the .netrc written above is in the home folder.
	size_t files = 0;
	for (auto const& entry : std::filesystem::recursive_directory_iterator(home.path()))
		files += entry.is_regular_file() ? 1 : 0;
	EXPECT_EQ(1u, files);
}
