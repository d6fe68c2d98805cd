#pragma once

#include <string>

namespace pf
{

/**
 * Whether the page engine can start under the user's limit of processes
 * and threads (RLIMIT_NPROC, "ulimit -u"): the engine's libraries start
 * processes and threads as they go and end the program (abort) when one
 * cannot start. The limit counts every process and thread of the user's
 * (real user id), of every program, so the room left is the limit less the
 * user's running count (read from /proc), which must hold the engine's own
 * (PageLimits::engineTasks). The kernel does not apply the limit to the
 * superuser of the system, nor to a process with the capability to pass
 * resource limits or administer the system: then there is no check.
 * "" when there is room (or no limit), else why not, in words with the
 * figures; the answer of the first call is kept. Main thread only.
 */
std::string const& processLimitShort();

/**
 * The answer of processLimitShort for the figures: the limit, the user's
 * running processes and threads, and the engine's need. "" when the room
 * left holds the need. Any thread.
 */
std::string processLimitLine(unsigned long long limit, unsigned long long running, unsigned long long need);

} // pf
