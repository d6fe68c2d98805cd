#pragma once

#include "CpuWindow.h"
#include <sys/types.h>

namespace pf
{

/**
 * The CPU time a view's web process gives its page, sampled while the
 * engine looks at a page that does not answer: the user and system time of
 * the process's main thread (/proc/<pid>/task/<pid>/stat), which runs the
 * page's scripts, layout and the engine's messages, and its wait for a
 * core (/proc/<pid>/task/<pid>/schedstat). The process's other threads
 * (the page's workers, which run below the game and do not keep the page
 * from answering; the engine's helpers) are not counted: a page that keeps
 * its main thread busy uses a share of a core however busy the machine is,
 * and waits for a core the rest; a main thread that waits for the disk or
 * a message, or is stopped, does neither, whatever its workers do. The pid
 * comes from the guard in the web process once the process has a page;
 * until then no process is watched (a process without a page runs nothing
 * of one). The samples of a pid whose main thread is gone or ended, is not
 * named as the engine's web processes are, or cannot be read (/proc hidden
 * or missing) are forgotten: not known, never busy; the pid is kept until
 * the engine hears of its end. Main thread only.
 */
class ProcessWatch
{
public:
	/** The view's web process is pid: the samples of an earlier one are forgotten. */
	void setProcess(pid_t pid);

	/** The view's web process ended: none is watched until the next one is set. */
	void processEnded();

	/** The process watched, 0 none. */
	pid_t process() const { return m_pid; }

	/** Takes a sample at nowMicros (g_get_monotonic_time) while the engine looks; keeps the samples of the last windowMicros or so. */
	void sample(long long nowMicros, long long windowMicros);

	/** The engine stops looking: the samples are forgotten. */
	void stop()
	{
		m_window.clear();
		m_waits.clear();
	}

	/**
	 * The CPU time, in microseconds, the process's main thread used over the
	 * windowMicros before the last sample; -1 when the samples of the same
	 * process do not yet span that long.
	 */
	long long cpuOver(long long windowMicros) const;

	/**
	 * The time, in microseconds, the process's main thread (the page's)
	 * waited for a core while it could run, over the windowMicros before the
	 * last sample; -1 when not known (the kernel keeps no such figure, or
	 * the samples do not yet span that long). A busy page on a busy machine
	 * waits for a core the time it does not run; a stopped process, or one
	 * that waits for the disk or a message, does neither.
	 */
	long long waitOver(long long windowMicros) const { return m_waits.over(windowMicros); }

	/** The CPU time, in microseconds, the main thread of process pid used so far; -1 when it cannot be read, ended, or is not a web process's. */
	static long long pageThreadCpuOf(pid_t pid);

private:
	pid_t m_pid = 0;
	CpuWindow m_window;
	CpuWindow m_waits;
};

} // pf
