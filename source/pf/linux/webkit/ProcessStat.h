#pragma once

#include <string>
#include <sys/types.h>

namespace pf
{

/**
 * Reads the name (the kernel's first 15 bytes of it), parent and processor
 * time (user and system, in clock ticks) of the process pid from
 * /proc/<pid>/stat. False when it is gone or its line cannot be read. Any
 * thread.
 */
bool readProcessStat(pid_t pid, std::string& name, pid_t& parent, unsigned long long& ticks);

/**
 * The time, in nanoseconds, the main thread of process pid has waited for a
 * core while it could run (the second figure of /proc/<pid>/schedstat);
 * -1 when the kernel keeps no such figure or the process is gone. Any
 * thread.
 */
long long readRunQueueWaitNanos(pid_t pid);

/** Whether name (as readProcessStat gives it, 15 bytes at most) is the page engine's web process's ("WebKitWebProcess"). Any thread. */
bool isWebProcessName(std::string const& name);

/**
 * The figure in kB of the line field ("VmRSS", "VmSize") of
 * /proc/<process>/status (process: a pid, or "self"); 0 when it cannot be
 * read. Any thread.
 */
unsigned long long processStatusKb(std::string const& process, char const* field);

} // pf
