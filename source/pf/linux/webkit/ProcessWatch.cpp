#include "ProcessWatch.h"
#include "ProcessStat.h"

namespace pf
{

void ProcessWatch::setProcess(pid_t pid)
{
	if (pid == m_pid)
		return;
	m_pid = pid;
	stop();
}

void ProcessWatch::processEnded()
{
	m_pid = 0;
	stop();
}

void ProcessWatch::sample(long long nowMicros, long long windowMicros)
{
	if (m_pid <= 0)
		return;
	long long const cpu = pageThreadCpuOf(m_pid);
	// A process gone (or another's under its id, or one /proc does not show)
	// is not judged; its id is kept until the engine hears of its end, which
	// asks for its cause.
	if (cpu < 0)
	{
		stop();
		return;
	}
	m_window.add(nowMicros, cpu, windowMicros);
	long long const waited = readRunQueueWaitNanos(m_pid, m_pid);
	if (waited >= 0)
		m_waits.add(nowMicros, waited / 1000, windowMicros);
}

long long ProcessWatch::cpuOver(long long windowMicros) const
{
	return m_window.over(windowMicros);
}

long long ProcessWatch::pageThreadCpuOf(pid_t pid)
{
	// The main thread's name is the process's.
	std::string name;
	unsigned long long used = 0;
	if (!readThreadStat(pid, pid, name, used) || !isWebProcessName(name))
		return -1;
	return CpuWindow::ticksToMicros(used);
}

} // pf
