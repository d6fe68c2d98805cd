#include "ProcessWatch.h"
#include "ProcessStat.h"
#include <string>
#include <unistd.h>

namespace pf
{

void ProcessWatch::setProcess(pid_t pid)
{
	if (pid == m_pid)
		return;
	m_pid = pid;
	m_samples.clear();
}

void ProcessWatch::processEnded()
{
	m_pid = 0;
	m_samples.clear();
}

void ProcessWatch::sample(long long nowMicros, long long windowMicros)
{
	if (m_pid <= 0)
		return;
	long long const cpu = cpuOf(m_pid);
	if (cpu < 0)
	{
		processEnded();
		return;
	}
	m_samples.push_back(Sample{nowMicros, cpu});
	// One sample at or before the window's start is kept, for the span.
	while (m_samples.size() > 2 && m_samples[1].wall <= nowMicros - windowMicros)
		m_samples.pop_front();
}

long long ProcessWatch::cpuOver(long long windowMicros) const
{
	if (m_samples.size() < 2)
		return -1;
	Sample const& last = m_samples.back();
	for (auto it = m_samples.rbegin(); it != m_samples.rend(); ++it)
		if (it->wall <= last.wall - windowMicros)
			return last.cpu - it->cpu;
	return -1;
}

long long ProcessWatch::cpuOf(pid_t pid)
{
	std::string name;
	pid_t parent = 0;
	unsigned long long used = 0;
	if (!readProcessStat(pid, name, parent, used) || name.rfind("WebKitWebProces", 0) != 0)
		return -1;
	long const ticks = sysconf(_SC_CLK_TCK);
	if (ticks <= 0)
		return -1;
	return (long long)(used * 1000000ULL / (unsigned long long)ticks);
}

} // pf
