#include "EngineLoop.h"
#include <lang/Debug.h>
#include <glib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <vector>

namespace pf
{

namespace
{

std::string s_stopped;

/** Whether socket option name of fd reads as value. */
bool hasOption(int fd, int name, int value)
{
	int got = 0;
	socklen_t size = sizeof got;
	return getsockopt(fd, SOL_SOCKET, name, &got, &size) == 0 && got == value;
}

/**
 * Whether one of the polled fds that the poll found ended (its other end
 * gone) is a socket on which the engine waits for a new process's word (a
 * Unix socket of packets passing credentials) with nothing sent on it: that
 * process ended as it started.
 */
bool unannouncedEnd(std::vector<GPollFD> const& fds, gint n)
{
	for (gint i = 0; i < n; ++i)
	{
		int const fd = fds[size_t(i)].fd;
		struct stat st;
		if (!(fds[size_t(i)].revents & G_IO_HUP) || fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode))
			continue;
		if (!hasOption(fd, SO_DOMAIN, AF_UNIX) || !hasOption(fd, SO_TYPE, SOCK_SEQPACKET) || !hasOption(fd, SO_PASSCRED, 1))
			continue;
		char byte = 0;
		if (recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0)
			return true;
	}
	return false;
}

} // namespace

bool turnEngineLoop(bool block)
{
	if (!s_stopped.empty())
		return false;
	GMainContext* context = g_main_context_default();
	if (!g_main_context_acquire(context))
		return false;
	gint priority = 0;
	g_main_context_prepare(context, &priority);
	std::vector<GPollFD> fds(16);
	gint timeout = 0;
	gint n = 0;
	while ((n = g_main_context_query(context, priority, &timeout, fds.data(), gint(fds.size()))) > gint(fds.size()))
		fds.resize(size_t(n));
	g_main_context_get_poll_func(context)(fds.data(), guint(n), block ? timeout : 0);
	bool const ready = g_main_context_check(context, priority, fds.data(), n);
	if (ready && unannouncedEnd(fds, n))
	{
		s_stopped = "a process of the page engine ended as it started, before it told the engine who it is, which the engine cannot go on from: "
			"web pages are off until the game starts again";
		lang::Debug::printf("WebView: %s\n", s_stopped.c_str());
	}
	else if (ready)
		g_main_context_dispatch(context);
	g_main_context_release(context);
	return ready && s_stopped.empty();
}

std::string const& engineStopped()
{
	return s_stopped;
}

} // pf
