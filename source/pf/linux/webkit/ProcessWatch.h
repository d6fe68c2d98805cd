#pragma once

#include "CpuWindow.h"
#include <sys/types.h>

namespace pf
{

/**
 * The CPU time a view's web process uses (its utime and stime, from
 * /proc/<pid>/stat), sampled while the engine looks at a page that does
 * not answer: a page that keeps its process busy uses a share of a core
 * however busy the machine is, a process that waits for a core or for the
 * disk uses next to none. The pid comes from the guard in the web process
 * once the process has a page; until then no process is watched (a process
 * without a page runs nothing of one). The samples of a pid whose process
 * is gone, or is not named as the engine's web processes are, are
 * forgotten; the pid is kept until the engine hears of its end. Main thread
 * only.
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
	 * The CPU time, in microseconds, the process used over the windowMicros
	 * before the last sample; -1 when the samples of the same process do
	 * not yet span that long.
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

	/** The CPU time, in microseconds, process pid used so far; -1 when it cannot be read or is not a web process. */
	static long long cpuOf(pid_t pid);

private:
	pid_t m_pid = 0;
	CpuWindow m_window;
	CpuWindow m_waits;
};

} // pf
