#pragma once

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <lang/LogOutput.h>
#include <string>
#include <sys/mman.h>
#include <fcntl.h>
#include <unistd.h>

namespace test
{

/**
 * Captures what is written to one file descriptor (standard output or
 * standard error) from its making until text(): by printf, by std::cout,
 * by write(2), by the log (lang::LogOutput's queue is written out at both
 * ends), and by a child process started meanwhile, which inherits
 * the descriptor. The bytes go to an anonymous file in memory
 * (memfd_create), never to a file in a folder, so a test that crashes or
 * is killed mid-capture leaves nothing behind, nor does a child that keeps
 * the descriptor after the capture ends. Main thread; one capture of a
 * descriptor at a time. A capture that cannot be set up aborts the test
 * program with a message.
 */
class OutputCapture
{
public:
	/** Flushes stdio, then sends fd into the capture. */
	explicit OutputCapture(int fd) : m_fd(fd)
	{
		flushAll();
		m_original = fcntl(fd, F_DUPFD_CLOEXEC, 0);
		// Close-on-exec for the capture's own descriptor only: the copy at
		// fd, made by dup2, stays open in the programs a test starts.
		m_file = memfd_create("captured-output", MFD_CLOEXEC);
		if (m_original < 0 || m_file < 0 || dup2(m_file, fd) < 0)
			fail("cannot capture the output");
	}

	/**
	 * Flushes stdio, gives fd back its original file and returns every
	 * byte written to it since the capture began. Once only; later calls
	 * return the empty string.
	 */
	std::string text()
	{
		if (m_file < 0)
			return {};
		flushAll();
		dup2(m_original, m_fd);
		close(m_original);
		m_original = -1;
		std::string captured;
		char buffer[4096];
		for (off_t at = 0;;)
		{
			ssize_t const got = pread(m_file, buffer, sizeof buffer, at);
			if (got < 0 && errno == EINTR)
				continue;
			if (got <= 0)
				break;
			captured.append(buffer, static_cast<size_t>(got));
			at += got;
		}
		close(m_file);
		m_file = -1;
		return captured;
	}

	/** Ends a capture that text() did not end, the output returned to fd. */
	~OutputCapture() { text(); }

	OutputCapture(OutputCapture const&) = delete;
	OutputCapture& operator=(OutputCapture const&) = delete;

private:
	int m_fd;
	int m_original = -1;
	int m_file = -1;

	/** Seconds the log's queue is given to reach the capture (a file in memory: milliseconds). */
	static constexpr double LOG_SECONDS = 60;

	static void flushAll()
	{
		lang::LogOutput::drain(LOG_SECONDS);
		std::cout.flush();
		std::cerr.flush();
		fflush(nullptr);
	}

	[[noreturn]] void fail(char const* what) const
	{
		int const error = errno;
		if (m_original >= 0)
			dup2(m_original, m_fd);
		fprintf(stderr, "OutputCapture: %s of descriptor %d: %s\n", what, m_fd, strerror(error));
		abort();
	}
};

namespace detail
{

/** The running capture of fd 1 or 2, if any; captureStdout() and the like keep it. */
inline OutputCapture*& runningCapture(int fd)
{
	static OutputCapture* captures[2] = {nullptr, nullptr};
	return captures[fd == STDERR_FILENO ? 1 : 0];
}

inline void beginCapture(int fd)
{
	OutputCapture*& running = runningCapture(fd);
	if (running)
	{
		fprintf(stderr, "OutputCapture: descriptor %d is already captured\n", fd);
		abort();
	}
	running = new OutputCapture(fd);
}

inline std::string endCapture(int fd)
{
	OutputCapture*& running = runningCapture(fd);
	if (!running)
		return {};
	std::string text = running->text();
	delete running;
	running = nullptr;
	return text;
}

} // namespace detail

/** Starts capturing standard output (see OutputCapture); capturedStdout() ends it. Main thread. */
inline void captureStdout() { detail::beginCapture(STDOUT_FILENO); }

/** Starts capturing standard error (see OutputCapture); capturedStderr() ends it. Main thread. */
inline void captureStderr() { detail::beginCapture(STDERR_FILENO); }

/** Ends the capture captureStdout() began and returns what was written; empty when none ran. Main thread. */
inline std::string capturedStdout() { return detail::endCapture(STDOUT_FILENO); }

/** Ends the capture captureStderr() began and returns what was written; empty when none ran. Main thread. */
inline std::string capturedStderr() { return detail::endCapture(STDERR_FILENO); }

} // namespace test
