#pragma once

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/types.h>

namespace pf
{

/**
 * Puts every thread of process pid (0: this one) below the game: in the
 * scheduling policy SCHED_BATCH, at nice value nice (PageLimits::engineNice).
 * Linux keeps both per thread, and a thread or process starts with those of
 * the thread that made it, so a process set before its threads start (the
 * guard in each web process sets its own at its start) keeps every thread
 * it makes below the game; a process set later (the watch of the engine's
 * processes sets each it sees) has each thread set that exists then.
 *
 * The choices sched_setscheduler(2) and setpriority(2) offer: SCHED_OTHER
 * would let a woken worker take a core from the game's thread at once;
 * SCHED_IDLE gives the threads next to no share beside any other program
 * (pages would not load on a busy machine); SCHED_BATCH keeps the share of
 * the nice value and takes no core from a running thread when it wakes.
 * SCHED_RESET_ON_FORK is not set: the processes and threads the engine
 * makes keep the policy (a thread the engine marked so itself keeps its
 * mark). The engine starts some of its threads in SCHED_OTHER explicitly,
 * whatever the thread that made them: their nice value is still inherited,
 * and the watch's next look sets their policy. The real-time policies lie above the game, and
 * need privilege. A thread may always lower its own priority and that of
 * its user's threads, so this needs no privilege; a nice value below the
 * thread's own is never set (that would need RLIMIT_NICE). A thread that
 * ends meanwhile, or cannot be set, is passed over. Any thread; uses only
 * the C library (the guard in the web process links nothing else).
 */
inline void putBelowTheGame(pid_t pid, int nice)
{
	char path[64];
	if (pid == 0)
		std::snprintf(path, sizeof path, "/proc/self/task");
	else
		std::snprintf(path, sizeof path, "/proc/%d/task", int(pid));
	DIR* tasks = opendir(path);
	if (!tasks)
		return;
	while (dirent* entry = readdir(tasks))
	{
		char* after = nullptr;
		long const tid = std::strtol(entry->d_name, &after, 10);
		if (tid <= 0 || *after)
			continue;
		// A thread the engine marked to reset its children's policy keeps that mark.
		int const policy = sched_getscheduler(pid_t(tid));
		if (policy >= 0 && (policy & ~SCHED_RESET_ON_FORK) == SCHED_OTHER)
		{
			sched_param const none = {};
			sched_setscheduler(pid_t(tid), SCHED_BATCH | (policy & SCHED_RESET_ON_FORK), &none);
		}
		errno = 0;
		int const now = getpriority(PRIO_PROCESS, id_t(tid));
		if (errno == 0 && now < nice)
			setpriority(PRIO_PROCESS, id_t(tid), nice);
	}
	closedir(tasks);
}

} // pf
