#pragma once

#include <sys/types.h>

namespace pf
{

/**
 * Puts every worker thread of process pid (the engine names them "WebCore:
 * Worker") below the game: in the scheduling policy SCHED_IDLE, which runs
 * a thread only on a core that no thread of another policy wants. A page's
 * own thread takes one core at most (and is ended when it stops answering);
 * its workers are how it takes more, and however it shapes their work
 * (spinning together for a moment of every second, under the bound of the
 * engine's processor time) they never take a core from the game's thread.
 *
 * The choices sched_setscheduler(2) and setpriority(2) offer, for the
 * workers and for the rest of the engine's threads:
 * - a nice value or SCHED_IDLE on every thread of the engine's processes
 *   (the page's own thread, the engine's threads that answer the game):
 *   the engine's share of a busy machine would shrink with it, and with a
 *   nice value of 10 a page's first load did not land within its 45 s on
 *   a machine whose cores are three times over-booked; a page that keeps
 *   its thread busy would no longer be told from a slow one by its
 *   processor time. So those threads keep the game's policy.
 * - SCHED_BATCH on the workers: their share stays that of the game's
 *   thread; it only keeps a woken worker from taking a core at once.
 * - a nice value of 19 on the workers: a fiftieth of the game's share
 *   each, but 64 of them still weigh as much as the game's thread.
 * - SCHED_IDLE on the workers (chosen): a worker runs on a core no one
 *   else wants; on a busy machine a page's workers wait, which only the
 *   page sees.
 * - SCHED_RESET_ON_FORK: not set on a thread that lacks it (a thread the
 *   engine marked so keeps its mark); the engine starts each new thread in
 *   the policy it names itself, whatever the thread that made it, so each
 *   look sets the workers started since.
 * - the real-time policies lie above the game and need privilege.
 * A thread may always move its user's threads to SCHED_IDLE: this needs no
 * privilege. A thread that ends meanwhile, or cannot be set, is passed
 * over. Main thread only (the watch of the engine's processes calls it at
 * each look).
 */
void putWorkersBelowTheGame(pid_t pid);

/**
 * Puts every worker thread of process pid back in the game's policy
 * (SCHED_OTHER), once the process is ending: each thread of a process runs
 * its own end, and on a busy machine a thread of the idle policy may wait
 * a minute for a core, so the ended process (and the output it shares
 * with the game, and the memory it holds) would outlive its page, and the
 * game itself. Call it after the process was sent SIGKILL: a killed thread
 * runs none of the page's code again, only its end, so the page gains no
 * share of the machine by it. A thread that ended meanwhile is passed
 * over. Main thread only.
 */
void letWorkersEnd(pid_t pid);

} // pf
