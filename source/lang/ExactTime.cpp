#include "ExactTime.h"
#include <numeric>

namespace lang
{

namespace
{

// The largest unit kept: a second of 2^40 units leaves 2^23 seconds (97
// days) before a count of 2^63, and periods() multiplies in 128 bits.
int64_t const MAX_PER_SECOND = int64_t(1) << 40;

} // namespace

void ExactTime::add(int64_t count, int64_t perSecond)
{
	if (count <= 0 || perSecond < 1)
		return;
	int64_t const g = std::gcd(count, perSecond);
	count /= g;
	perSecond /= g;
	if (perSecond != m_perSecond)
	{
		int64_t const common = m_perSecond / std::gcd(m_perSecond, perSecond);
		if (common > MAX_PER_SECOND / perSecond)
		{
			// No exact common unit: the time and the step in whole microseconds.
			m_count = micros();
			m_perSecond = 1000000;
			count = int64_t(static_cast<__int128>(count) * 1000000 / perSecond);
		}
		else
		{
			int64_t const unit = common * perSecond;
			m_count *= unit / m_perSecond;
			count *= unit / perSecond;
			m_perSecond = unit;
		}
	}
	m_count += count;
}

int64_t ExactTime::periods(int64_t rate) const
{
	return int64_t(static_cast<__int128>(m_count) * rate / m_perSecond);
}

} // lang
