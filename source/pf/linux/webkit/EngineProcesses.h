#pragma once

#include <string>
#include <sys/types.h>

namespace pf
{

/**
 * The watch over every process of the page engine: the children of this
 * process that WebKit started (named "WebKit..."; its web processes, its
 * network process and any other helper). The engine bounds a web process's
 * memory itself (PageLimits::webProcessMemoryMb); nothing of its own bounds
 * the others' memory (a page's Blobs are held by the network process) or
 * any process's processor time (a page's workers run beside its own
 * thread, which the engine's watch of answers does not see). So every
 * PageLimits::processPollMs each process is looked at in /proc, and one is
 * killed (SIGKILL) that holds more memory than helperProcessMemoryMb (a web
 * process apart) or took more than processCores of processor time over
 * cpuWindowMs. The engine starts a new one when a page needs it. A web
 * process's page is told as ended (GtkPageEngine), with the cause the watch
 * gives (endingCause). The network process's end is a line of the watch's
 * own, and every web process goes with it: a page made it grow (its Blobs)
 * and would grow the next one alike, and the loads it served fail anyway.
 *
 * A process is judged from the look after the one that first saw it: by
 * then WebKit has read the new process's identifier, a read it cannot
 * survive failing. The limits are read at each look. Main thread only (the
 * GLib loop's).
 */
class EngineProcesses
{
public:
	/** Starts the watch (the first call; the others do nothing). */
	static void start();

	/**
	 * Why the watch killed the web process pid ("it kept ... busy"; the
	 * network process's end, which the pages went with), told once; "" when
	 * it did not kill it (or pid is 0: the view's process is not known).
	 * The engine asks when it hears that its view's web process ended by a
	 * signal: the cause of one view's process never reaches another's.
	 */
	static std::string endingCause(pid_t pid);
};

} // pf
