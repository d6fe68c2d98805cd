/*
 * Keeps time-ordered samples of wall and processor time; add drops old ones, and over takes the
 * last sample's difference from the newest one a full window earlier.
 */
#include "CpuWindow.h"
#include <unistd.h>

namespace pf
{

void CpuWindow::add(long long nowMicros, long long cpuMicros, long long windowMicros)
{
	m_samples.push_back(Sample{nowMicros, cpuMicros});
	// One sample at or before the window's start is kept, for the span.
	while (m_samples.size() > 2 && m_samples[1].wall <= nowMicros - windowMicros)
		m_samples.pop_front();
}

long long CpuWindow::over(long long windowMicros, long long* spanMicros) const
{
	if (m_samples.size() < 2)
		return -1;
	Sample const& last = m_samples.back();
	// From the newest, the first match gives the shortest span covering the window: samples at 0,
	// 4 and 9 s with a 5 s window pick 4 s, a span of 5 s.
	for (auto it = m_samples.rbegin(); it != m_samples.rend(); ++it)
		if (it->wall <= last.wall - windowMicros)
		{
			if (spanMicros)
				*spanMicros = last.wall - it->wall;
			return last.cpu - it->cpu;
		}
	return -1;
}

long long CpuWindow::ticksToMicros(unsigned long long ticks)
{
	long const perSecond = sysconf(_SC_CLK_TCK);
	return perSecond > 0 ? (long long)(ticks * 1000000ULL / (unsigned long long)perSecond) : -1;
}

} // pf
