#include "LogOutput.h"
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lang
{

namespace
{

using Clock = std::chrono::steady_clock;

/** Bytes of a pipe's page: what a write may find taken beyond the bytes left unread (the first page, part read). */
constexpr size_t PIPE_PAGE = 4096;

/** How long the writer sleeps while a pipe has no room for the next line (its reader is not reading). */
constexpr auto ROOM_WAIT = std::chrono::milliseconds(20);

/**
 * Bytes a write to descriptor 1 takes now without waiting, keeping a page
 * free for the note of the run's end; SIZE_MAX when the output is no pipe
 * (or one too small to keep a page free), whose room cannot be known.
 * capacity is set to the most the pipe can take of one line.
 */
size_t pipeRoom(size_t& capacity)
{
	struct stat st;
	if (fstat(STDOUT_FILENO, &st) != 0 || !S_ISFIFO(st.st_mode))
		return SIZE_MAX;
	int const size = fcntl(STDOUT_FILENO, F_GETPIPE_SZ);
	int unread = 0;
	if (size < int(4 * PIPE_PAGE) || ioctl(STDOUT_FILENO, FIONREAD, &unread) != 0 || unread < 0)
		return SIZE_MAX;
	capacity = size_t(size) - 2 * PIPE_PAGE;
	size_t const taken = size_t(unread) + 2 * PIPE_PAGE;
	return taken >= size_t(size) ? 0 : size_t(size) - taken;
}

/**
 * How much of the text at at (left bytes) to write now, given room: all
 * when it fits, else its whole lines that fit, else (a line longer than a
 * pipe holds) as much as fits; 0 to wait for room.
 */
size_t chunkFor(char const* at, size_t left, size_t room, size_t capacity)
{
	if (left <= room)
		return left;
	if (void const* const last = room > 0 ? memrchr(at, '\n', room) : nullptr)
		return size_t(static_cast<char const*>(last) - at) + 1;
	void const* const newline = std::memchr(at, '\n', left);
	size_t const line = newline ? size_t(static_cast<char const*>(newline) - at) + 1 : left;
	return line > capacity ? room : 0;
}

/**
 * One write(2) of at most size bytes to descriptor 1: the bytes written,
 * 0 to try again (an interruption; a full output that another program made
 * non-blocking, once it has room), -1 for a failure that drops the text.
 */
ssize_t putOnce(char const* at, size_t size)
{
	ssize_t const n = ::write(STDOUT_FILENO, at, size);
	if (n > 0)
		return n;
	if (n < 0 && errno == EINTR)
		return 0;
	// Another program made the shared description non-blocking: wait
	// for room as a blocking write would (this is the writer's thread).
	if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
	{
		pollfd out = {STDOUT_FILENO, POLLOUT, 0};
		if (poll(&out, 1, -1) >= 0 || errno == EINTR)
			return 0;
	}
	return -1;
}

/** Writes all of text to descriptor 1; stops at a failure. */
void putAll(std::string const& text)
{
	for (size_t at = 0; at < text.size();)
	{
		ssize_t const n = putOnce(text.data() + at, text.size() - at);
		if (n < 0)
			return;
		at += size_t(n);
	}
}

/** The queue and its writer thread; one a process, never destroyed (texts come until the process ends). */
class Writer
{
public:
	static Writer& instance()
	{
		static Writer* const writer = new Writer;
		return *writer;
	}

	void write(std::string const& text)
	{
		std::unique_lock<std::mutex> lock(m_mutex);
		if (m_closed)
			return;
		if (!m_running && !start())
		{
			// No thread can be had: written here, as a log without one is.
			lock.unlock();
			putAll(text);
			return;
		}
		// A text larger than the bound goes whole when nothing waits.
		if (m_queuedBytes > 0 && m_queuedBytes + text.size() > LogOutput::MAX_QUEUED)
		{
			++m_dropped;
			return;
		}
		m_queue.push_back(text);
		m_queuedBytes += text.size();
		++m_given;
		m_wake.notify_all();
		if (m_exiting)
			m_done.wait_until(lock, m_exitDeadline, [&] { return m_written >= m_given; });
	}

	bool drain(Clock::time_point deadline)
	{
		std::unique_lock<std::mutex> lock(m_mutex);
		if (!m_running)
			return true;
		unsigned long long const target = m_given;
		// The count of texts dropped before the call is written too.
		return m_done.wait_until(lock, deadline, [&] { return m_written >= target && m_dropped == 0 && !m_noteTaken; });
	}

private:
	/** A text taken from the queue; a note of dropped texts is none of the texts given. */
	struct Taken
	{
		std::string text;
		bool given;
	};

	std::mutex m_mutex;
	/** The writer has texts to write, or the exit closed the output. */
	std::condition_variable m_wake;
	/** The writer wrote a text. */
	std::condition_variable m_done;
	std::deque<std::string> m_queue;
	size_t m_queuedBytes = 0;
	/** Texts queued, and written (or dropped by a failed write), since the process (or its fork) began. */
	unsigned long long m_given = 0;
	unsigned long long m_written = 0;
	/** Texts dropped since the writer last took the queue. */
	unsigned long long m_dropped = 0;
	/** The writer took a count of dropped texts and has not written it yet. */
	bool m_noteTaken = false;
	/** A writer thread runs in this process. */
	bool m_running = false;
	/** The exit and fork handlers are in place (a fork's child inherits them). */
	bool m_handlers = false;
	/** The exit began: a text waits for its writing until m_exitDeadline. */
	bool m_exiting = false;
	Clock::time_point m_exitDeadline;
	/** The exit's time is up: nothing more is written (the note of what was lost is the last). */
	bool m_closed = false;

	/**
	 * Held by whoever writes to descriptor 1 (the writer, a chunk at a
	 * time; the exit, for its note), so that their bytes never mix. A
	 * chunk for a pipe fits its room, so the writer holds it only for a
	 * write that does not wait; other outputs may hold it in a write.
	 */
	std::timed_mutex m_output;
	/** The last byte written to the output ended no line (under m_output). */
	bool m_midLine = false;

	Writer() = default;

	/** Starts the writer thread (and the handlers, once); false when no thread can be made. Under the lock. */
	bool start()
	{
		try
		{
			std::thread(&Writer::run, this).detach();
		}
		catch (std::system_error const&)
		{
			return false;
		}
		m_running = true;
		if (!m_handlers)
		{
			m_handlers = true;
			std::atexit(&Writer::atExit);
			pthread_atfork(&Writer::beforeFork, &Writer::afterForkInParent, &Writer::afterForkInChild);
		}
		return true;
	}

	bool closed()
	{
		std::lock_guard<std::mutex> lock(m_mutex);
		return m_closed;
	}

	/**
	 * Writes text to descriptor 1 (the writer's thread): to a pipe in whole
	 * lines that fit its room, so that one left unread holds no line cut
	 * short and keeps a page for the note of the end, waiting for room as
	 * the reader makes it; elsewhere as write(2) takes it. False once the
	 * exit closed the output.
	 */
	bool put(std::string const& text)
	{
		size_t at = 0;
		while (at < text.size())
		{
			std::unique_lock<std::timed_mutex> output(m_output);
			if (closed())
				return false;
			size_t capacity = 0;
			size_t const room = pipeRoom(capacity);
			size_t const left = text.size() - at;
			size_t const chunk = room == SIZE_MAX ? left : chunkFor(text.data() + at, left, room, capacity);
			if (chunk == 0)
			{
				output.unlock();
				std::unique_lock<std::mutex> lock(m_mutex);
				m_wake.wait_for(lock, ROOM_WAIT, [&] { return m_closed; });
				continue;
			}
			ssize_t const n = putOnce(text.data() + at, chunk);
			if (n < 0)
				return true;
			if (n > 0)
			{
				at += size_t(n);
				m_midLine = text[at - 1] != '\n';
			}
		}
		return true;
	}

	void run()
	{
		std::unique_lock<std::mutex> lock(m_mutex);
		for (;;)
		{
			m_wake.wait(lock, [&] { return !m_queue.empty() || m_dropped > 0; });
			std::vector<Taken> batch;
			batch.reserve(m_queue.size() + 1);
			for (std::string& text : m_queue)
				batch.push_back({std::move(text), true});
			m_queue.clear();
			m_queuedBytes = 0;
			// The dropped texts came after those queued before them, and
			// before any queued from now on.
			if (m_dropped > 0)
			{
				batch.push_back({"The log dropped " + std::to_string(m_dropped) + (m_dropped == 1 ? " line" : " lines") +
						" here: its output took nothing while " + std::to_string(LogOutput::MAX_QUEUED / 1024) + " KiB of lines waited\n",
					false});
				m_dropped = 0;
				m_noteTaken = true;
			}
			lock.unlock();
			for (Taken const& taken : batch)
			{
				bool const open = put(taken.text);
				lock.lock();
				m_written += taken.given ? 1 : 0;
				m_noteTaken = m_noteTaken && taken.given;
				m_done.notify_all();
				if (!open)
				{
					// Closed by the exit: nothing more is written.
					m_running = false;
					return;
				}
				lock.unlock();
			}
			lock.lock();
		}
	}

	/**
	 * The exit: waits up to EXIT_SECONDS for the queue. Texts still waiting
	 * then, or dropped, are lost: when the output is a pipe with room for it
	 * (the writer keeps a page free), a last line says how many, on a line
	 * of its own. Nothing is written after it.
	 */
	static void atExit()
	{
		Writer& writer = instance();
		unsigned long long lost = 0;
		{
			std::unique_lock<std::mutex> lock(writer.m_mutex);
			writer.m_exiting = true;
			writer.m_exitDeadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(LogOutput::EXIT_SECONDS));
			writer.m_done.wait_until(lock, writer.m_exitDeadline, [&] { return !writer.m_running || writer.m_written >= writer.m_given; });
			if (!writer.m_running || (writer.m_written >= writer.m_given && writer.m_dropped == 0))
				return;
			lost = writer.m_given - writer.m_written + writer.m_dropped;
			writer.m_closed = true;
			writer.m_wake.notify_all();
		}
		// A writer held in a write to an output that is no pipe keeps the
		// lock: that output takes no note either.
		std::unique_lock<std::timed_mutex> output(writer.m_output, std::chrono::milliseconds(100));
		if (!output.owns_lock())
			return;
		std::string const note = std::string(writer.m_midLine ? "\n" : "") + "The log lost its last " + std::to_string(lost) +
			(lost == 1 ? " line" : " lines") + ": its output took nothing in the " + std::to_string(int(LogOutput::EXIT_SECONDS)) +
			" s the end of the run waits for it\n";
		size_t capacity = 0;
		size_t const room = pipeRoom(capacity);
		if (room != SIZE_MAX && room + PIPE_PAGE >= note.size())
			putAll(note);
	}

	static void beforeFork()
	{
		instance().m_output.lock();
		instance().m_mutex.lock();
	}

	static void afterForkInParent()
	{
		instance().m_mutex.unlock();
		instance().m_output.unlock();
	}

	/**
	 * The child has no writer thread: what waited is the parent's to write.
	 * The locks and the conditions are made afresh, as the parent's writer
	 * may have been waiting on them, a waiter the child's copies would
	 * wait for (the locks, held since beforeFork, are no one's here).
	 */
	static void afterForkInChild()
	{
		Writer& writer = instance();
		new (&writer.m_mutex) std::mutex;
		new (&writer.m_output) std::timed_mutex;
		new (&writer.m_wake) std::condition_variable;
		new (&writer.m_done) std::condition_variable;
		writer.m_queue.clear();
		writer.m_queuedBytes = 0;
		writer.m_given = 0;
		writer.m_written = 0;
		writer.m_dropped = 0;
		writer.m_noteTaken = false;
		writer.m_running = false;
		writer.m_exiting = false;
		writer.m_closed = false;
	}
};

} // namespace

void LogOutput::write(std::string const& text)
{
	if (!text.empty())
		Writer::instance().write(text);
}

bool LogOutput::drain(double seconds)
{
	return Writer::instance().drain(Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)));
}

} // lang
