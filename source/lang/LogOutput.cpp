#include "LogOutput.h"
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

namespace lang
{

namespace
{

using Clock = std::chrono::steady_clock;

/** Writes all of text to descriptor 1; stops at a failure other than an interruption or a full non-blocking output. */
void put(std::string const& text)
{
	char const* at = text.data();
	size_t left = text.size();
	while (left > 0)
	{
		ssize_t const n = ::write(STDOUT_FILENO, at, left);
		if (n > 0)
		{
			at += n;
			left -= static_cast<size_t>(n);
			continue;
		}
		if (n < 0 && errno == EINTR)
			continue;
		// Another program made the shared description non-blocking: wait
		// for room as a blocking write would (this is the writer's thread).
		if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
		{
			pollfd out = {STDOUT_FILENO, POLLOUT, 0};
			if (poll(&out, 1, -1) >= 0 || errno == EINTR)
				continue;
		}
		return;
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
		if (!m_running && !start())
		{
			// No thread can be had: written here, as a log without one is.
			lock.unlock();
			put(text);
			return;
		}
		// A text larger than the bound alone still goes, on its own.
		if (m_queuedBytes > 0 && m_queuedBytes + text.size() > LogOutput::MAX_QUEUED)
		{
			++m_dropped;
			return;
		}
		m_queue.push_back(text);
		m_queuedBytes += text.size();
		++m_given;
		m_wake.notify_one();
		if (m_exiting)
			m_done.wait_until(lock, m_exitDeadline, [&] { return m_written >= m_given; });
	}

	bool drain(Clock::time_point deadline)
	{
		std::unique_lock<std::mutex> lock(m_mutex);
		if (!m_running)
			return true;
		unsigned long long const target = m_given;
		return m_done.wait_until(lock, deadline, [&] { return m_written >= target; });
	}

private:
	std::mutex m_mutex;
	/** The writer has texts to write. */
	std::condition_variable m_wake;
	/** The writer wrote a batch. */
	std::condition_variable m_done;
	std::deque<std::string> m_queue;
	size_t m_queuedBytes = 0;
	/** Texts queued, and written (or dropped by a failed write), since the process (or its fork) began. */
	unsigned long long m_given = 0;
	unsigned long long m_written = 0;
	/** Texts dropped since the writer last took the queue. */
	unsigned long long m_dropped = 0;
	/** A writer thread runs in this process. */
	bool m_running = false;
	/** The exit and fork handlers are in place (a fork's child inherits them). */
	bool m_handlers = false;
	/** The exit began: a text waits for its writing until m_exitDeadline. */
	bool m_exiting = false;
	Clock::time_point m_exitDeadline;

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

	void run()
	{
		std::unique_lock<std::mutex> lock(m_mutex);
		for (;;)
		{
			m_wake.wait(lock, [&] { return !m_queue.empty() || m_dropped > 0; });
			std::string batch;
			batch.reserve(m_queuedBytes + 200);
			for (std::string const& text : m_queue)
				batch += text;
			m_queue.clear();
			m_queuedBytes = 0;
			unsigned long long const taken = m_given;
			// The dropped texts came after those queued before them, and
			// before any queued from now on.
			if (m_dropped > 0)
			{
				batch += "The log dropped " + std::to_string(m_dropped) + (m_dropped == 1 ? " line" : " lines") +
					" here: its output took nothing while " + std::to_string(LogOutput::MAX_QUEUED / 1024) + " KiB of lines waited\n";
				m_dropped = 0;
			}
			lock.unlock();
			put(batch);
			lock.lock();
			m_written = taken;
			m_done.notify_all();
		}
	}

	static void atExit()
	{
		Writer& writer = instance();
		std::unique_lock<std::mutex> lock(writer.m_mutex);
		writer.m_exiting = true;
		writer.m_exitDeadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(LogOutput::EXIT_SECONDS));
		writer.m_done.wait_until(lock, writer.m_exitDeadline, [&] { return !writer.m_running || writer.m_written >= writer.m_given; });
	}

	static void beforeFork() { instance().m_mutex.lock(); }

	static void afterForkInParent() { instance().m_mutex.unlock(); }

	/**
	 * The child has no writer thread: what waited is the parent's to write.
	 * The lock and the conditions are made afresh, as the parent's writer
	 * may have been waiting on them, a waiter the child's copies would
	 * wait for (the lock, held since beforeFork, is no one's here).
	 */
	static void afterForkInChild()
	{
		Writer& writer = instance();
		new (&writer.m_mutex) std::mutex;
		new (&writer.m_wake) std::condition_variable;
		new (&writer.m_done) std::condition_variable;
		writer.m_queue.clear();
		writer.m_queuedBytes = 0;
		writer.m_given = 0;
		writer.m_written = 0;
		writer.m_dropped = 0;
		writer.m_running = false;
		writer.m_exiting = false;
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
