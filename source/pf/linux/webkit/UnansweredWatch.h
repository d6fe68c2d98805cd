#pragma once

#include "PageLoad.h"
#include "ProcessWatch.h"
#include <string>
#include <sys/types.h>
#include <utility>

namespace pf
{

/** What the watch of a page that does not answer asks of its view's engine, and tells it. */
class UnansweredHost
{
public:
	virtual ~UnansweredHost() {}

	/** Whether the engine's own notice says the view's web process answers. */
	virtual bool processAnswers() const = 0;

	/** The load under way in the view. */
	virtual PageLoad const& watchedLoad() const = 0;

	/** The watch ends the view's web process for cause; why is said in its line ("stopped answering"). */
	virtual void endUnanswered(PageLoad::Cause cause, char const* why) = 0;
};

/**
 * The watch of a view's page that does not answer: busy or slow. While the
 * page does not answer (the game's load not started within
 * PageLimits::startMs, the engine's notice that the process does not
 * answer, a script of the game's waiting for its answer), the CPU time of
 * the web process's main thread (the page's: ProcessWatch) is sampled
 * every 200 ms; the process is ended when that thread used, or waited for
 * a core to use (it could run all along), at least
 * PageLimits::busyCpuPercent of a core over PageLimits::busyWindowMs
 * (busy: the host ends it). One whose main thread did less (stopped, or
 * waiting for the disk or a message, whatever its workers do) is slow, not
 * stuck, and is waited for, to the load's bound; so is one whose main
 * thread cannot be read. A page that
 * answers, and navigates while the game's load waits past startMs, is
 * ended too (it keeps that load from starting), once per load. Main thread
 * only (the GLib loop's).
 */
class UnansweredWatch
{
public:
	/** Watches for host, which must outlive this. */
	explicit UnansweredWatch(UnansweredHost& host) : m_host(host) {}

	/** Stops watching. */
	~UnansweredWatch();

	/** The view's web process is pid (the guard's report). */
	void setProcess(pid_t pid) { m_process.setProcess(pid); }

	/** The view's web process ended: none is watched until the next is set. */
	void processEnded() { m_process.processEnded(); }

	/** The view's web process, 0 when not known. */
	pid_t process() const { return m_process.process(); }

	/** The game's load was sent now: whether the page it replaces holds up its start is looked at. */
	void sent();

	/** Starts looking at the web process, when the watch does not already (the engine's notice that it does not answer). */
	void look();

	/** A script of the game's waits for its answer (looked at meanwhile) until evaluationEnds. */
	void evaluationStarts();
	void evaluationEnds() { --m_evaluating; }

	/** Whether the web process's main thread kept busy over the last window (threadKeptBusy, with PageLimits::busyCpuPercent; what it used in detail()); false when not known. */
	bool busy();

	/** What busy measured last, for the line that ends the process (" (it kept its web process busy: ...)"); "" none. */
	std::string const& detail() const { return m_detail; }

	/** The process ends for another cause than busy: nothing measured is said. */
	void clearDetail() { m_detail.clear(); }

	/** The process ends as busy for what another watch measured (the loop's share): detail is said in place of the watch's own. */
	void setDetail(std::string detail) { m_detail = std::move(detail); }

private:
	UnansweredHost& m_host;
	ProcessWatch m_process;
	/** The timer that samples m_process (0 while the watch does not look). */
	unsigned m_source = 0;
	/** When the game's load was last sent (g_get_monotonic_time). */
	long long m_sentAt = 0;
	/** Scripts of the game's waiting for their answer. */
	int m_evaluating = 0;
	std::string m_detail;

	/** Samples the web process and judges it; false once nothing is left to look at. */
	bool lookAgain();
	static int tick(void* data);

	UnansweredWatch(UnansweredWatch const&) = delete;
	UnansweredWatch& operator=(UnansweredWatch const&) = delete;
};

} // pf
