#pragma once

namespace pf
{

/**
 * The watch over a page that keeps the game's scripts waiting on its own
 * work. The game's thread waits for each answer; a page whose thread is
 * busy with its own work (threadKeptBusy) answers when it is done, and the
 * time the game waited past the page engine's share of its frame is held.
 * Held waits that come within a window of each other make one run; the
 * page is holding the game when its run holds waits in two frames or more,
 * and held for half the run's time and a whole window at least: it takes
 * the game's frames however it spaces its work (waits longer than the
 * window, or held and quick answers in turn). One long wait (a page's work
 * as it starts), the scripts of one frame (the engine's own as a page
 * loads: its title, the game's bridge), or work that holds the game a
 * third of the time, is not. Main thread only.
 */
class HeldScripts
{
public:
	/** A wait for a script's answer in the game's frame `frame` ended at nowMicros (g_get_monotonic_time), waitedMicros long, heldMicros of it past the share by the page's own work (0: none). */
	void waited(long long nowMicros, long long waitedMicros, long long heldMicros, long long windowMicros, unsigned long frame);

	/** Whether the page is holding the game (above), over windows of windowMicros. */
	bool holding(long long windowMicros) const;

	/** The time held in the run, in microseconds. */
	long long heldMicros() const { return m_held; }

	/** The time from the start of the run's first wait to the end of its last, in microseconds. */
	long long runMicros() const { return m_lastEnd - m_since; }

	/** Starts afresh (a new page, or its process ended). */
	void reset() { *this = HeldScripts(); }

private:
	long long m_since = 0;
	long long m_lastEnd = 0;
	long long m_held = 0;
	/** The frames with held waits in the run, and the last of them. */
	unsigned m_waits = 0;
	unsigned long m_frame = 0;
};

} // pf
