#pragma once

#include <support/ChildProcess.h>
#include <support/TempFolder.h>
#include <memory>
#include <string>

namespace test
{

/**
 * A TLS server of the test's own on 127.0.0.1 whose certificate no client
 * trusts: a self-signed one made for it in a temporary folder, served by
 * the openssl program (s_server, its status page for every request) as a
 * child process on a free port. The constructor returns once the port takes
 * connections; the server is killed and its folder removed when the object
 * goes, whatever the test did.
 */
class LoopbackTlsServer
{
public:
	/** Starts the server. Fails the test (ADD_FAILURE) when it cannot; the port is then 0. */
	LoopbackTlsServer();
	~LoopbackTlsServer();

	/** "https://127.0.0.1:<port><path>". */
	std::string url(std::string const& path = "/") const;
	int port() const { return m_port; }

	LoopbackTlsServer(LoopbackTlsServer const&) = delete;
	LoopbackTlsServer& operator=(LoopbackTlsServer const&) = delete;

private:
	TempFolder m_folder;
	std::unique_ptr<ChildProcess> m_server;
	int m_port = 0;
};

} // namespace test
