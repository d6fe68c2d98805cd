#pragma once

#include <cstdint>

namespace lang
{

/**
 * A time kept exactly as a whole count of units of 1 / perSecond seconds,
 * so that adding n ticks of 1/60 s gives n/60 s however many there are
 * (no rounded step is accumulated). Adding a step of another unit moves
 * the count to the least common unit. A value type; not thread safe.
 */
class ExactTime
{
public:
	/** Zero. */
	ExactTime() = default;

	/**
	 * Adds count / perSecond seconds (nothing for a count of 0 or less or a
	 * perSecond below 1). The unit stays exact while the least common unit
	 * fits 2^40 units a second; past that the step is rounded down to
	 * microseconds.
	 */
	void add(int64_t count, int64_t perSecond);

	/** Whole periods of 1 / rate seconds in the time (frames of a sample rate), rounded down. */
	int64_t periods(int64_t rate) const;

	/** The time in microseconds, rounded down. */
	int64_t micros() const { return periods(1000000); }

	int64_t count() const { return m_count; }
	int64_t perSecond() const { return m_perSecond; }

private:
	int64_t m_count = 0;
	int64_t m_perSecond = 1;
};

} // lang
