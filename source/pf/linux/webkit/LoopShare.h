#pragma once

#include <deque>

namespace pf
{

/**
 * The watch over the page engine's share of the game's frames: each frame
 * the loop turns for its share of time (PageLimits::frameShareMicros) and
 * tells the watch whether the share ran out with work still coming, the
 * loop's thread having worked through at least half of it (on a busy
 * machine the thread also waits for a core, which is no page's doing). When
 * it ran out in at least three frames of four over a whole window
 * (PageLimits::outrunMs), the events come faster than the share takes
 * them: the page that makes them is ended. A frame now and then that finds
 * the loop empty (the page's events come in bursts) does not hide that;
 * nor does a script of the game's whose wait for its answer works through
 * them (turnedPastTheShare).
 * Main thread only.
 */
class LoopShare
{
public:
	/** A frame's turns ended at nowMicros (g_get_monotonic_time), its share run out with work left or not; frames older than windowMicros are forgotten. */
	void frameEnded(long long nowMicros, bool workLeft, long long windowMicros);

	/** The loop's thread worked past the share between frames (a script of the game's waiting for its answer, behind the pages' events): the frame that ends next counts as one whose share ran out. */
	void turnedPastTheShare() { m_pastTheShare = true; }

	/** Whether the frames told span windowMicros, and the share ran out in at least three of four of them. */
	bool outrun(long long nowMicros, long long windowMicros) const;

	/** Starts watching afresh (the page that outran it was ended). */
	void reset()
	{
		m_frames.clear();
		m_pastTheShare = false;
	}

private:
	struct Frame
	{
		long long micros;
		bool full;
	};

	std::deque<Frame> m_frames;
	/** The frames kept whose share ran out. */
	unsigned long m_full = 0;
	/** Whether the loop's thread worked past the share since the last frame ended. */
	bool m_pastTheShare = false;
};

} // pf
