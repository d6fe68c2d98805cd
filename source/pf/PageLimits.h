#pragma once

namespace pf
{

/**
 * How long a page may keep the web view waiting. Every wait of the page
 * engine on a page has its limit here, so that no page (a busy loop, a
 * dialog, a server that never answers) holds the view or the game.
 *
 * The page engine gives its requests no time-out of its own: a server that
 * takes the connection and never answers holds a load for as long as the
 * connection lives. The engine's own downloads give a connection 10 s and a
 * transfer that stalls 30 s (net/HttpLimits.h); a page the game loads gets
 * those 40 s, and 5 s more for its own scripts to run to its end.
 * Tests shorten them through setPageLimits.
 */
struct PageLimits
{
	/** From the game's load call (loadPage, loadLocalPage, reload) to the page's end, in milliseconds (45 s). */
	long loadMs = 45000;
	/**
	 * From the game's load call to the start of its load, in milliseconds:
	 * what comes between is the leaving page's handlers (beforeunload), run
	 * in a moment by a page that answers. The engine's own watch takes a
	 * page that does not answer a message for 3 s as not responsive; so
	 * does this. Past it the page's web process is looked at (busyCpuPercent):
	 * ended when busy, and the load starts anew; waited for when only slow.
	 */
	long startMs = 3000;
	/**
	 * A script the game runs in the page, to its answer, in milliseconds:
	 * a page that answers at all answers within a frame or two. Past it the
	 * script answers "", and the page's web process is ended when it was
	 * busy (busyCpuPercent).
	 */
	long evaluateMs = 5000;
	/**
	 * The window over which a web process that does not answer is looked
	 * at, in milliseconds: its main thread's CPU time (utime and stime in
	 * /proc/<pid>/task/<pid>/stat) over the last 2 s. Long enough that the
	 * work a process does once, as it starts (it reports itself only once
	 * it has a page), is past or a small part of it; short enough that a
	 * busy page, looked at from the game's load call, is ended at startMs.
	 */
	long busyWindowMs = 2000;
	/**
	 * The share of one core, in percent, that the main thread of a web
	 * process that does not answer (the page's thread: its workers and the
	 * engine's helper threads are not counted) must have used, or waited for
	 * a core to use, over busyWindowMs to be taken as busy (and ended):
	 * 10 %. A busy loop takes a whole core on a quiet machine, and its fair
	 * share on a busy one, waiting for a core the rest of the time (the
	 * kernel's run-queue time of the page's thread,
	 * /proc/<pid>/task/<pid>/schedstat): it counts a whole core however
	 * over-booked the machine is (at eight times over-booking with the
	 * page tests' own load beside, its share alone fell below a tenth), as
	 * long as it ran a sixteenth of that time: a thread kept from every
	 * core (by a policy below the others', or the kernel) waits too, takes
	 * no core from the game, and is slow. A process that is stopped, or
	 * whose main thread waits for the disk or a message, neither runs nor
	 * waits for a core: it is slow, not stuck, and is waited for up to
	 * loadMs. Without the run-queue figure only the
	 * time used counts.
	 */
	unsigned busyCpuPercent = 10;
	/**
	 * The memory a web process may hold, in MiB, past which its page is
	 * ended (the listener hears a failure): far above what a page of the
	 * game's takes (some tens of MiB), and well below what would starve the
	 * game on a machine of 4 GiB. Read when the first page engine starts.
	 */
	unsigned webProcessMemoryMb = 1536;
	/** How often a web process looks at its memory, in milliseconds: a page that grows is ended this long after its limit at most. */
	long memoryPollMs = 5000;
	/**
	 * The memory any other process of the page engine may hold, in MiB (its
	 * network process: the pages' Blobs, and their cookies and caches, kept
	 * in memory as pages keep nothing on disk), past which it is ended (the
	 * engine starts a new one; the loads it served fail): far above the few
	 * tens of MiB the game's pages make it hold, and well below what would
	 * starve the game on a machine of 4 GiB beside a web process at its own
	 * bound.
	 */
	unsigned helperProcessMemoryMb = 1024;
	/**
	 * The processor time any process of the page engine may take, in cores
	 * averaged over cpuWindowMs: a page's own thread takes one core at most
	 * (and is ended when it stops answering); past one and a half, for that
	 * long, its workers (or another of the engine's threads it keeps busy)
	 * take the game's cores. 64 busy workers take all of them.
	 */
	double processCores = 1.5;
	/** The time over which processCores is averaged, in milliseconds: longer than a page's start or a collection of its garbage. */
	long cpuWindowMs = 5000;
	/** How often the page engine's processes are looked at (their memory and processor time), in milliseconds. */
	long processPollMs = 1000;
	/**
	 * The address space, in MiB, that must be free under the process's
	 * limit (ulimit -v) for the page engine to start. Its script engine
	 * reserves some 5 GiB of addresses at its start, in this process and in
	 * each of the engine's own (which inherit the limit), and aborts the
	 * process when it cannot (measured: it starts with 5264 MiB free, not
	 * with 5117); 6 GiB leaves room for what the engine maps beside. Without
	 * that room no page engine starts: every load fails, with a line. Read
	 * when the first page engine starts.
	 */
	unsigned long engineAddressSpaceMb = 6144;
	/**
	 * How long the page engine's loop may turn on the game's thread in each
	 * of its frames, in microseconds: 4 ms. A frame at 60 Hz has 16.7 ms;
	 * the game's own work (its scripts, physics and drawing) keeps the
	 * rest, and a frame that also waits its turn for a core on a busy
	 * machine stays well inside 50 ms. The engine's usual work of a frame
	 * (a load's reports, a page's drawing handed over) takes a fraction of
	 * a millisecond; what is left past the share waits for the next frame.
	 * The loop is bounded by this time, not by a count of its turns: one
	 * turn of a page's flood of events can take as long as a thousand
	 * quiet ones.
	 */
	long frameShareMicros = 4000;
	/**
	 * The window over which the page engine's loop is looked at, in
	 * milliseconds: 2 s. When its share ran out in three frames of four
	 * over it, the thread having worked through half of it at least (a
	 * script of the game's waiting for its answer counts what the loop
	 * worked through meanwhile), or when in such frames the loop ran past
	 * the share for a quarter of it (one turn works through all a process
	 * sent meanwhile: on a busy machine a flood's turns take tens of
	 * milliseconds each, and the short frames between them would hide
	 * them from a count of frames), the page whose events fill the loop is
	 * ended, with a line, as a busy page is; so is a page that keeps the
	 * game's scripts waiting on its own work past the share for half the
	 * time and this window at least, in waits within this window of each
	 * other (HeldScripts). A page's load fills
	 * the share for a few frames at most; a page whose events come faster
	 * than the share takes them (frames that navigate, thousands a second)
	 * only grows the queue, in memory and in the delay of every page's
	 * events.
	 */
	long outrunMs = 2000;
	/**
	 * The processes and threads the page engine adds to the user's count
	 * (RLIMIT_NPROC, "ulimit -u"), which the limit must leave room for
	 * before the engine starts: past the limit the engine's libraries end
	 * the program (they cannot start a thread or a process and abort).
	 * Measured with one view on the game's sample page (8 cores): this
	 * process gains some 22 threads, the network process has 8, the web
	 * process 25 to 35 (the script engine's collector starts threads by the
	 * cores): about 60. 96 leaves room for a second view's web process.
	 * Read when the first page engine starts.
	 */
	unsigned engineTasks = 96;
};

/** The limits the page engines apply now. Main thread only. */
PageLimits pageLimits();

/** Replaces the limits (tests shorten them); applies to the loads and scripts started after. Main thread only. */
void setPageLimits(PageLimits const& limits);

} // pf
