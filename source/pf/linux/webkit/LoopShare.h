#pragma once

#include <deque>

namespace pf
{

/**
 * The watch over the page engine's share of the game's frames: each frame
 * the loop turns for its share of time (PageLimits::frameShareMicros) and
 * tells the watch whether the share ran out with work still coming, the
 * loop's thread having worked through at least half of it (on a busy
 * machine the thread also waits for a core, which is no page's doing), and
 * how long the loop ran past it, working through how many of the pages'
 * events (one turn works through all a process sent meanwhile, which on a
 * busy machine can take a tenth of a second). The events come faster than
 * the share takes them when, over a whole window (PageLimits::outrunMs),
 * the share ran out in at least three frames of four, or when the loop ran
 * past it, in frames whose share ran out working through a flood of the
 * pages' events (FLOOD_EVENTS at least), for a quarter of the last window:
 * the page that makes them is ended. A turn past the share with few of the
 * pages' events is the engine's own work, or a machine that kept the
 * thread waiting, which is no page's doing. A frame
 * now and then that finds the loop empty (the page's events come in
 * bursts) does not hide that, nor do the many short frames between bursts
 * that each take a long one; nor does a script of the game's whose wait for
 * its answer works through them (turnedPastTheShare).
 * Main thread only.
 */
class LoopShare
{
public:
	/**
	 * A frame's turns ended at nowMicros (g_get_monotonic_time), its share
	 * run out with work left or not, the loop having run pastMicros past
	 * it through pageEvents of the pages' events; frames older than
	 * windowMicros are forgotten.
	 */
	void frameEnded(long long nowMicros, bool workLeft, long long pastMicros, unsigned long pageEvents, long long windowMicros);

	/**
	 * The pages' events in a frame's turns that make a flood: a page's
	 * flood brings hundreds to each long turn, an ordinary page a few in a
	 * second.
	 */
	static constexpr unsigned long FLOOD_EVENTS = 10;

	/** The loop's thread worked past the share between frames (a script of the game's waiting for its answer, behind the pages' events): the frame that ends next counts as one whose share ran out. */
	void turnedPastTheShare() { m_pastTheShare = true; }

	/** Whether the frames told span windowMicros and the share ran out in at least three of four of them, or the loop ran past the share of the frames kept whose share ran out in a flood of the pages' events for a quarter of windowMicros. */
	bool outrun(long long nowMicros, long long windowMicros) const;

	/** Starts watching afresh (the page that outran it was ended). */
	void reset()
	{
		m_frames.clear();
		m_pastTheShare = false;
		m_pastMicros = 0;
	}

private:
	struct Frame
	{
		long long micros;
		bool full;
		/** How long the loop ran past the share, when it ran out in a flood of the pages' events. */
		long long pastMicros;
	};

	std::deque<Frame> m_frames;
	/** The frames kept whose share ran out. */
	unsigned long m_full = 0;
	/** How long the loop ran past the share in the frames kept whose share ran out in a flood of the pages' events. */
	long long m_pastMicros = 0;
	/** Whether the loop's thread worked past the share since the last frame ended. */
	bool m_pastTheShare = false;
};

} // pf
