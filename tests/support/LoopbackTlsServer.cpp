/*
 * Makes a self-signed EC key and certificate with the openssl program in the object's temporary
 * folder, then starts openssl s_server on a port chosen by freePort and polls accepts() until a
 * connection succeeds. A failed start is tried again on a new port, up to TRIES times, because the
 * port is free only when freePort looks. On success m_port is set; on any failure the test gets an
 * ADD_FAILURE with the program's output and the port stays 0.
 */
#include "LoopbackTlsServer.h"
#include <gtest/gtest.h>
#include <chrono>
#include <thread>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test
{

namespace
{

/** Making the certificate takes a moment; the server's start a moment more. */
constexpr double CERTIFICATE_SECONDS = 20;
// Bound on the polling for each try, not for the whole constructor.
constexpr std::chrono::seconds READY{10};
/** A port another program took between our look and the server's start is tried again, a few times. */
constexpr int TRIES = 3;

sockaddr_in loopback(int port)
{
	sockaddr_in address{};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	address.sin_port = htons(static_cast<uint16_t>(port));
	return address;
}

/** A port of the loopback free now (the system's pick); 0 when none is given. */
int freePort()
{
	// Binds to port 0 and reads back the port the system chose with getsockname. The socket is
	// closed at once, so another program may take the port before the server binds it.
	int const s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	sockaddr_in address = loopback(0);
	socklen_t length = sizeof(address);
	int port = 0;
	if (s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
		::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
		port = ntohs(address.sin_port);
	if (s >= 0)
		::close(s);
	return port;
}

// Plain TCP connect with no TLS handshake: success only shows that something listens on the port.
bool accepts(int port)
{
	int const s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	sockaddr_in const address = loopback(port);
	bool const connected = s >= 0 && ::connect(s, reinterpret_cast<sockaddr const*>(&address), sizeof(address)) == 0;
	if (s >= 0)
		::close(s);
	return connected;
}

} // namespace

LoopbackTlsServer::LoopbackTlsServer()
{
	if (m_folder.path().empty())
	{
		ADD_FAILURE() << "TLS server: no temporary folder";
		return;
	}
	std::string const key = m_folder / "key.pem";
	std::string const certificate = m_folder / "certificate.pem";
	ChildProcess request({OPENSSL_PROGRAM, "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
							 "-keyout", key, "-out", certificate, "-days", "1", "-subj", "/CN=127.0.0.1"},
		{});
	// Any result other than a normal exit with status 0, including -1, fails the test and leaves
	// m_port 0.
	int const made = request.wait(CERTIFICATE_SECONDS);
	if (made == -1 || !WIFEXITED(made) || WEXITSTATUS(made) != 0)
	{
		ADD_FAILURE() << "TLS server: openssl req failed:\n" << request.output();
		return;
	}
	std::string said;
	for (int attempt = 0; attempt < TRIES; ++attempt)
	{
		int const port = freePort();
		if (port == 0)
			continue;
		m_server = std::make_unique<ChildProcess>(std::vector<std::string>{OPENSSL_PROGRAM, "s_server", "-quiet", "-accept",
													  "127.0.0.1:" + std::to_string(port), "-cert", certificate, "-key", key, "-www"},
			std::vector<std::string>{});
		auto const end = std::chrono::steady_clock::now() + READY;
		bool ready = false;
		// running() is checked first, so a server that has already exited is not probed. The loop
		// then stops on the first accepted connection or at the READY bound, sleeping 20 ms
		// between probes.
		while (m_server->running() && !(ready = accepts(port)) && std::chrono::steady_clock::now() < end)
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
		if (ready)
		{
			m_port = port;
			return;
		}
		// The server's output from this try is kept for the failure message, in case no try
		// succeeds.
		m_server->wait(1);
		said = m_server->output();
		m_server.reset();
	}
	ADD_FAILURE() << "TLS server: openssl s_server did not take connections:\n" << said;
}

LoopbackTlsServer::~LoopbackTlsServer()
{
	// The server is killed (and reaped) before its folder goes.
	m_server.reset();
}

std::string LoopbackTlsServer::url(std::string const& path) const
{
	return "https://127.0.0.1:" + std::to_string(m_port) + path;
}

} // namespace test
