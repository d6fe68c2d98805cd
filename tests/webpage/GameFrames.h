#pragma once

// The game's frames beside a page: what a page costs the game is measured
// as the frames the game makes, and the frames that came late, while the
// page does what it does.

#include <pf/MainThread.h>
#include <pf/PageEngine.h>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <thread>

namespace webpage
{

/** The game's frames over a time. */
struct GameFrames
{
	/** Frames made. */
	int frames = 0;
	/** Frames that began more than 50 ms after the one before. */
	int late = 0;
	/** The longest time between two frames, in milliseconds. */
	double longestMs = 0;
};

/** The time now on clock, in microseconds. */
inline long long microsOf(clockid_t clock)
{
	timespec t;
	clock_gettime(clock, &t);
	return (long long)t.tv_sec * 1000000 + t.tv_nsec / 1000;
}

/**
 * Makes the game's frames for ms milliseconds, as the game's loop does:
 * each turns the main-thread queue and the page loop, then works for
 * workMicros of this thread's processor time (the game's scripts, physics
 * and drawing), then waits for the next tick of 60 Hz, if it has not
 * passed. eachFrame, when given, is the game's call of the page in each
 * frame (after the loop's turn); until, when given, ends the frames before
 * ms once it returns true (asked after each frame). Main thread only.
 */
inline GameFrames makeFrames(long ms, long workMicros, std::function<void()> const& eachFrame = nullptr, std::function<bool()> const& until = nullptr)
{
	GameFrames counted;
	long long const tick = 1000000 / 60;
	long long const start = microsOf(CLOCK_MONOTONIC);
	long long const end = start + (long long)ms * 1000;
	long long last = start;
	long long next = start;
	for (long long now = start; now < end && !(until && counted.frames > 0 && until()); now = microsOf(CLOCK_MONOTONIC))
	{
		if (counted.frames > 0)
		{
			double const gap = double(now - last) / 1000.0;
			counted.longestMs = std::max(counted.longestMs, gap);
			if (gap > 50.0)
				++counted.late;
		}
		last = now;
		++counted.frames;
		pf::runMainThreadQueue();
		pf::turnPageLoop();
		if (eachFrame)
			eachFrame();
		long long const worked = microsOf(CLOCK_THREAD_CPUTIME_ID) + workMicros;
		while (microsOf(CLOCK_THREAD_CPUTIME_ID) < worked)
		{
		}
		next = std::max(next + tick, microsOf(CLOCK_MONOTONIC) - tick);
		long long const wait = next - microsOf(CLOCK_MONOTONIC);
		if (wait > 0)
			std::this_thread::sleep_for(std::chrono::microseconds(wait));
	}
	return counted;
}

/** "what: N frames, M over 50 ms, longest L ms" on the test's output. */
inline void printFrames(char const* what, GameFrames const& f, long ms)
{
	std::printf("frames: %s: %d frames in %.0f s, %d over 50 ms, longest %.0f ms\n", what, f.frames, double(ms) / 1000.0, f.late, f.longestMs);
	std::fflush(stdout);
}

} // webpage
