#pragma once

#include <sys/types.h>

namespace pf
{

/**
 * Puts every worker thread of process pid (the engine names them "WebCore:
 * Worker") below the game: in the scheduling policy SCHED_BATCH at the nice
 * value 19, the least share the game's policies give (a seventieth of the
 * game's thread's each), which never takes a core from a thread that wakes
 * (the game's, each frame). A page's own thread takes one core at most
 * (and is ended when it stops answering); its workers are how it takes
 * more, and however it shapes their work (spinning together for a moment
 * of every second, under the bound of the engine's processor time) the
 * game's thread runs when it wakes.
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
 * - SCHED_BATCH alone on the workers: their share stays that of the
 *   game's thread.
 * - SCHED_IDLE on the workers: a worker runs on a core no one else wants;
 *   on a busy machine it gets a moment every few seconds, so a page's own
 *   thread that waits on one of them (as a page that goes) is held past
 *   the load's bound, and an ordinary user cannot move a thread out of it
 *   again (RLIMIT_NICE, 0 by default): the workers of an ended page then
 *   take half a minute to end on a busy machine.
 * - SCHED_BATCH at nice 19 on the workers (chosen): a worker gets a share
 *   of a busy core five times the idle policy's, and 64 spinning workers,
 *   spread over the cores, leave the game's thread nine tenths of its own
 *   core and its turn when it wakes. An ordinary user cannot lower the
 *   nice value again either; at 19 an ended page's workers end within
 *   seconds.
 * - SCHED_RESET_ON_FORK: not set on a thread that lacks it (a thread the
 *   engine marked so keeps its mark); the engine starts each new thread in
 *   the policy it names itself, whatever the thread that made it, so each
 *   look sets the workers started since.
 * - the real-time policies lie above the game and need privilege.
 * A thread may always lower its user's threads so: this needs no
 * privilege. A thread that ends meanwhile, or cannot be set, is passed
 * over. Main thread only (the watch of the engine's processes calls it at
 * each look).
 */
void putWorkersBelowTheGame(pid_t pid);

/**
 * Puts every worker thread of process pid back in the game's policy
 * (SCHED_OTHER at nice 0), once the process is ending, where the user may
 * (a privileged one; an ordinary user's workers end at nice 19, within
 * seconds): each thread of a process runs its own end, and the ended
 * process (and the output it shares with the game, and the memory it
 * holds) should not outlive its page. Call it after the process was sent
 * SIGKILL: a killed thread runs none of the page's code again, only its
 * end, so the page gains no share of the machine by it. A thread that
 * ended meanwhile, or cannot be set, is passed over. Main thread only.
 */
void letWorkersEnd(pid_t pid);

} // pf
