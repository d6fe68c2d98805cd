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

} // pf
