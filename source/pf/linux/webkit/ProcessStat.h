#pragma once

#include <string>
#include <sys/types.h>

namespace pf
{

/**
 * Reads the name (the kernel's first 15 bytes of it), parent and processor
 * time (user and system, in clock ticks, of all its threads together) of
 * the process pid from /proc/<pid>/stat. False when it is gone or its line
 * cannot be read. Any thread.
 */
bool readProcessStat(pid_t pid, std::string& name, pid_t& parent, unsigned long long& ticks);

/**
 * Reads the name and processor time (user and system, in clock ticks) of
 * thread tid of process pid alone, from /proc/<pid>/task/<tid>/stat (the
 * thread whose id is pid is the process's main thread). False when the
 * thread ended (gone, or a zombie whose figures no longer move), or its
 * line cannot be read (/proc hidden or missing). Any thread.
 */
bool readThreadStat(pid_t pid, pid_t tid, std::string& name, unsigned long long& ticks);

/**
 * Parses a line of /proc/<pid>/stat or /proc/<pid>/task/<tid>/stat: the
 * name (which may hold spaces and parentheses: it ends at the last ")"),
 * state (field 3: 'R', 'S', 'Z'...), parent (4) and user plus system time
 * (14 and 15, in clock ticks). False when the line is cut short or is not
 * such a line. Any thread.
 */
bool parseStatLine(char const* text, std::string& name, char& state, pid_t& parent, unsigned long long& ticks);

/**
 * The time, in nanoseconds, thread tid of process pid has waited for a
 * core while it could run (the second figure of
 * /proc/<pid>/task/<tid>/schedstat); -1 when the kernel keeps no such
 * figure or the thread is gone. Any thread.
 */
long long readRunQueueWaitNanos(pid_t pid, pid_t tid);

/**
 * Reads the time, in nanoseconds, thread tid of process pid has run on a
 * core and waited for one while it could run (the first two figures of
 * /proc/<pid>/task/<tid>/schedstat: exact, where the clock ticks of its
 * stat line are sampled). False when the kernel keeps no such figures or
 * the thread is gone. Any thread.
 */
bool readSchedStat(pid_t pid, pid_t tid, long long& ranNanos, long long& waitedNanos);

/**
 * Whether a thread that ran ranMicros on a core, and waited waitedMicros
 * for one while it could run, over spanMicros kept busy: ran and waited
 * together at least percent of the span, and ran at least a sixteenth of
 * that. A thread that could run all along gets a core's share of one in n
 * beside n - 1 others of its policy; one that got less than a sixteenth
 * was kept from its cores by more than the machine's load (a policy below
 * the others', the kernel), took no core from the game, and is slow, not
 * busy. False when ran is not known (-1); a wait not known (-1) counts as
 * none. Any thread.
 */
bool threadKeptBusy(long long ranMicros, long long waitedMicros, long long spanMicros, long percent);

/** Whether name (as readProcessStat gives it, 15 bytes at most) is the page engine's web process's ("WebKitWebProcess"). Any thread. */
bool isWebProcessName(std::string const& name);

/**
 * The figure in kB of the line field ("VmRSS", "VmSize") of
 * /proc/<process>/status (process: a pid, or "self"); 0 when it cannot be
 * read. Any thread.
 */
unsigned long long processStatusKb(std::string const& process, char const* field);

} // pf
