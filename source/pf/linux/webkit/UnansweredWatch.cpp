#include "UnansweredWatch.h"
#include "ProcessStat.h"
#include <pf/PageLimits.h>
#include <glib.h>
#include <algorithm>
#include <cstdio>

namespace pf
{

namespace
{

/** How often the web process's CPU time is sampled while the watch looks, in milliseconds. */
unsigned const WATCH_MS = 200;

/** The window the web process is judged over, in microseconds. */
long long busyWindowMicros()
{
	return (long long)std::max(1L, pageLimits().busyWindowMs) * 1000;
}

} // namespace

UnansweredWatch::~UnansweredWatch()
{
	if (m_source)
		g_source_remove(m_source);
}

void UnansweredWatch::sent()
{
	m_sentAt = g_get_monotonic_time();
	look();
}

void UnansweredWatch::evaluationStarts()
{
	++m_evaluating;
	look();
}

void UnansweredWatch::look()
{
	if (m_source)
		return;
	m_process.stop();
	m_process.sample(g_get_monotonic_time(), busyWindowMicros());
	m_source = g_timeout_add(WATCH_MS, &UnansweredWatch::tick, this);
}

int UnansweredWatch::tick(void* data)
{
	UnansweredWatch* self = static_cast<UnansweredWatch*>(data);
	if (self->lookAgain())
		return G_SOURCE_CONTINUE;
	self->m_source = 0;
	return G_SOURCE_REMOVE;
}

bool UnansweredWatch::busy()
{
	PageLimits const limits = pageLimits();
	long long const window = busyWindowMicros();
	long long const used = m_process.cpuOver(window);
	long long const waited = std::max(0LL, m_process.waitOver(window));
	if (!threadKeptBusy(used, waited, window, limits.busyCpuPercent))
		return false;
	char detail[128];
	if (waited > 0)
		std::snprintf(detail, sizeof detail, " (it kept its web process busy: %.1f s of CPU, and %.1f s waiting for a core, in %.1f s)",
			double(used) / 1e6, double(waited) / 1e6, double(window) / 1e6);
	else
		std::snprintf(detail, sizeof detail, " (it kept its web process busy: %.1f s of CPU in %.1f s)", double(used) / 1e6, double(window) / 1e6);
	m_detail = detail;
	return true;
}

bool UnansweredWatch::lookAgain()
{
	PageLimits const limits = pageLimits();
	long long const now = g_get_monotonic_time();
	PageLoad const& load = m_host.watchedLoad();
	bool const silent = !m_host.processAnswers();
	bool const waiting = load.beforeStart();
	if (!silent && !waiting && m_evaluating == 0)
	{
		m_process.stop();
		return false;
	}
	m_process.sample(now, busyWindowMicros());
	bool const late = waiting && now - m_sentAt >= (long long)limits.startMs * 1000;
	if ((silent || late) && busy())
		m_host.endUnanswered(PageLoad::BUSY, "stopped answering");
	// A page that answers, and navigates while the game's load waits, can
	// keep that load from starting (the engine drops it for the page's
	// navigation, which is refused): what the page does, not the machine.
	else if (late && !silent && load.leavingPageNavigated() && !load.sentAgain())
		m_host.endUnanswered(PageLoad::STOPPED_LOAD, "kept navigating while the game's load waited");
	return true;
}

} // pf
