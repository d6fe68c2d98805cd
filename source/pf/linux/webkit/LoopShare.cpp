#include "LoopShare.h"

namespace pf
{

void LoopShare::frameEnded(long long nowMicros, bool workLeft, long long windowMicros)
{
	if (m_frames.empty())
		m_full = 0;
	bool const full = workLeft || m_pastTheShare;
	m_pastTheShare = false;
	m_frames.push_back(Frame{nowMicros, full});
	m_full += full ? 1 : 0;
	// The oldest frame kept is the last one at least a window old.
	while (m_frames.size() > 2 && m_frames[1].micros <= nowMicros - windowMicros)
	{
		m_full -= m_frames.front().full ? 1 : 0;
		m_frames.pop_front();
	}
}

bool LoopShare::outrun(long long nowMicros, long long windowMicros) const
{
	return !m_frames.empty() && m_frames.front().micros <= nowMicros - windowMicros && m_full * 4 >= m_frames.size() * 3;
}

} // pf
