#include "ProcessWatch.h"
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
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
	std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
	std::string const stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	// The name is between the first "(" and the last ")", and may hold either.
	size_t const open = stat.find('(');
	size_t const close = stat.rfind(')');
	if (open == std::string::npos || close == std::string::npos || close < open)
		return -1;
	char const name[] = "WebKitWebProces";
	if (close - open - 1 < std::strlen(name) || stat.compare(open + 1, std::strlen(name), name) != 0)
		return -1;
	// Past the name: state, ppid, pgrp, session, tty, tpgid, flags, minflt,
	// cminflt, majflt, cmajflt, utime, stime (clock ticks).
	std::istringstream fields(stat.substr(close + 1));
	std::string skip;
	for (int i = 0; i < 11 && (fields >> skip); ++i)
	{
	}
	unsigned long long user = 0;
	unsigned long long system = 0;
	if (!(fields >> user >> system))
		return -1;
	long const ticks = sysconf(_SC_CLK_TCK);
	if (ticks <= 0)
		return -1;
	return (long long)((user + system) * 1000000ULL / (unsigned long long)ticks);
}

} // pf
