/*
 * Adds each held wait for a script's answer to a run of such waits, and judges from that run
 * whether the page is holding the game.
 */
#include "HeldScripts.h"

namespace pf
{

void HeldScripts::waited(long long nowMicros, long long waitedMicros, long long heldMicros, long long windowMicros, unsigned long frame)
{
	long long const start = nowMicros - waitedMicros;
	// A wait that starts more than a window after the run's last held wait ends the run, even when
	// this wait held nothing.
	if (m_waits > 0 && start - m_lastEnd > windowMicros)
		reset();
	if (heldMicros <= 0)
		return;
	if (m_waits == 0)
		m_since = start;
	m_held += heldMicros;
	m_lastEnd = nowMicros;
	// Held waits within one frame count once; the run's first always counts, even in frame 0.
	if (m_waits == 0 || frame != m_frame)
		++m_waits;
	m_frame = frame;
}

bool HeldScripts::holding(long long windowMicros) const
{
	return m_waits >= 2 && m_held >= windowMicros && m_held * 2 >= runMicros();
}

} // pf
