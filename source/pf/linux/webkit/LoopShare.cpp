#include "LoopShare.h"
#include <algorithm>

namespace pf
{

void LoopShare::frameEnded(long long nowMicros, bool workLeft, long long pastMicros, unsigned long pageEvents, long long windowMicros)
{
	if (m_frames.empty())
	{
		m_full = 0;
		m_pastMicros = 0;
	}
	bool const full = workLeft || m_pastTheShare;
	m_pastTheShare = false;
	long long const past = workLeft && pageEvents >= FLOOD_EVENTS ? std::max(0LL, pastMicros) : 0;
	m_frames.push_back(Frame{nowMicros, full, past});
	m_full += full ? 1 : 0;
	m_pastMicros += past;
	// The oldest frame kept is the last one at least a window old.
	while (m_frames.size() > 2 && m_frames[1].micros <= nowMicros - windowMicros)
	{
		m_full -= m_frames.front().full ? 1 : 0;
		m_pastMicros -= m_frames.front().pastMicros;
		m_frames.pop_front();
	}
}

bool LoopShare::outrun(long long nowMicros, long long windowMicros) const
{
	if (m_frames.empty())
		return false;
	// The oldest frame kept ended before the window: its turns are not in it.
	bool const spans = m_frames.front().micros <= nowMicros - windowMicros;
	long long const past = m_pastMicros - (spans ? m_frames.front().pastMicros : 0);
	return past * 4 >= windowMicros || (spans && m_full * 4 >= m_frames.size() * 3);
}

} // pf
