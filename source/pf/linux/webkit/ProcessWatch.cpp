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
	long long const cpu = cpuOf(m_pid);
	// A process gone (or another's under its id) is not judged; its id is
	// kept until the engine hears of its end, which asks for its cause.
	if (cpu < 0)
	{
		stop();
		return;
	}
	m_window.add(nowMicros, cpu, windowMicros);
	long long const waited = readRunQueueWaitNanos(m_pid);
	if (waited >= 0)
		m_waits.add(nowMicros, waited / 1000, windowMicros);
}

long long ProcessWatch::cpuOver(long long windowMicros) const
{
	return m_window.over(windowMicros);
}

long long ProcessWatch::cpuOf(pid_t pid)
{
	std::string name;
	pid_t parent = 0;
	unsigned long long used = 0;
	if (!readProcessStat(pid, name, parent, used) || !isWebProcessName(name))
		return -1;
	return CpuWindow::ticksToMicros(used);
}

} // pf
