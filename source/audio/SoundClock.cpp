/*
 * Keeps the process-wide clock state in file-level variables. start resets the time and records
 * the wave file. advance adds exact time and tells each registered listener. stop tells and
 * forgets the listeners, then clears the time and file. Listeners can join only while the clock
 * runs.
 */
#include "SoundClock.h"
#include <algorithm>
#include <vector>

namespace audio
{

namespace
{

bool s_running = false;
lang::ExactTime s_now;
std::string s_waveFile;
std::vector<SoundClock::Listener*> s_listeners;

} // namespace

void SoundClock::start(std::string const& waveFile)
{
	stop();
	s_running = true;
	s_now = lang::ExactTime();
	s_waveFile = waveFile;
}

void SoundClock::stop()
{
	if (!s_running)
		return;
	s_running = false;
	// Moves the list out before telling anyone. A listener that calls remove during
	// soundClockStopped then changes an empty list, and add does nothing because s_running is
	// already false.
	std::vector<Listener*> const told = std::move(s_listeners);
	s_listeners.clear();
	for (Listener* listener : told)
		listener->soundClockStopped();
	s_now = lang::ExactTime();
	s_waveFile.clear();
}

bool SoundClock::running()
{
	return s_running;
}

int64_t SoundClock::now()
{
	return s_now.micros();
}

lang::ExactTime SoundClock::time()
{
	return s_now;
}

std::string SoundClock::waveFile()
{
	return s_waveFile;
}

void SoundClock::advance(int64_t micros)
{
	advance(micros, 1000000);
}

void SoundClock::advance(int64_t count, int64_t perSecond)
{
	if (!s_running || count <= 0 || perSecond < 1)
		return;
	s_now.add(count, perSecond);
	// A listener may remove itself (or another) while told: tell a copy,
	// skipping the ones gone.
	std::vector<Listener*> const told = s_listeners;
	for (Listener* listener : told)
	{
		// A listener removed by an earlier one in this round is not told.
		if (std::find(s_listeners.begin(), s_listeners.end(), listener) != s_listeners.end())
			listener->soundClockMoved(s_now);
	}
}

void SoundClock::add(Listener* listener)
{
	if (s_running && std::find(s_listeners.begin(), s_listeners.end(), listener) == s_listeners.end())
		s_listeners.push_back(listener);
}

void SoundClock::remove(Listener* listener)
{
	s_listeners.erase(std::remove(s_listeners.begin(), s_listeners.end(), listener), s_listeners.end());
}

} // audio
