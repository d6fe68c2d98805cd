/*
 * Starts Xvfb through posix_spawnp with the write end of a pipe as its fd 3 and its output sent to
 * /dev/null. It then reads the display number the server writes there, for up to 30 seconds. The
 * destructor sends SIGTERM and reaps the process.
 */
#include "PrivateDisplay.h"
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace test
{

PrivateDisplay::PrivateDisplay()
{
	int fds[2];
	// Both ends are close-on-exec; the dup2 to fd 3 in the child clears that flag, so the server
	// keeps only fd 3.
	if (pipe2(fds, O_CLOEXEC) != 0)
		return;
	// The server writes its display number on the pipe's end, as fd 3.
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
	posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
	posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
	std::vector<char const*> const args = {"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-nolisten", "unix", "-nolock", "-screen",
		"0", "1280x1024x24", nullptr};
	int const error = posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, const_cast<char* const*>(args.data()), environ);
	posix_spawn_file_actions_destroy(&actions);
	// Closing the parent's write end lets read see end-of-file if the server exits without
	// writing.
	close(fds[1]);
	if (error != 0)
	{
		m_pid = -1;
		close(fds[0]);
		return;
	}
	std::string number;
	auto const end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
	while (number.find('\n') == std::string::npos)
	{
		// The time left is recomputed each round, so retries after EINTR or short reads never
		// stretch the 30 seconds.
		auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
		pollfd p = {fds[0], POLLIN, 0};
		if (left <= 0 || poll(&p, 1, int(left)) <= 0)
			break;
		char buffer[16];
		ssize_t const n = read(fds[0], buffer, sizeof buffer);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			break;
		number.append(buffer, size_t(n));
	}
	close(fds[0]);
	// Only digits followed by a newline are accepted, for example "42\n" gives ":42"; otherwise
	// the name stays empty.
	if (number.find('\n') != std::string::npos && number.find_first_not_of("0123456789\n") == std::string::npos && number[0] != '\n')
		m_name = ":" + number.substr(0, number.find('\n'));
}

PrivateDisplay::~PrivateDisplay()
{
	if (m_pid <= 0)
		return;
	kill(m_pid, SIGTERM);
	int status = 0;
	// waitpid is retried on EINTR so the server is always reaped before the object goes.
	while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR)
	{
	}
}

} // namespace test
