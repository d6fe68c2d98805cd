#pragma once

#include <deque>

namespace pf
{

/**
 * The processor time one process took, sampled now and then: how much it
 * took over the last window. Every watch of the page engine's processes
 * judges a process by this (ProcessWatch: a web process that does not
 * answer; EngineProcesses: every process of the engine). Main thread only.
 */
class CpuWindow
{
public:
	/**
	 * A sample: at nowMicros (g_get_monotonic_time) the process had taken
	 * cpuMicros of processor time. Keeps the samples of the last
	 * windowMicros, and the last one before them (the window's start).
	 */
	void add(long long nowMicros, long long cpuMicros, long long windowMicros);

	/** Forgets every sample. */
	void clear() { m_samples.clear(); }

	/** Whether no sample was taken since the last clear. */
	bool empty() const { return m_samples.empty(); }

	/**
	 * The processor time, in microseconds, taken from the last sample at or
	 * before windowMicros ahead of the last one, to the last one; its span
	 * in spanMicros (at least windowMicros). -1 when the samples do not yet
	 * span windowMicros.
	 */
	long long over(long long windowMicros, long long* spanMicros = nullptr) const;

	/** The processor time, in microseconds, of ticks clock ticks (the unit of /proc). */
	static long long ticksToMicros(unsigned long long ticks);

private:
	struct Sample
	{
		long long wall;
		long long cpu;
	};

	std::deque<Sample> m_samples;
};

} // pf
