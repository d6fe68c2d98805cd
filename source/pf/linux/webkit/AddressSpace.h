#pragma once

#include <string>

namespace pf
{

/**
 * Whether the page engine can start under the process's limit of address
 * space (RLIMIT_AS, "ulimit -v"): its script engine reserves a large range
 * of addresses when it starts, in this process and in each of its own, and
 * ends the process (abort) when it cannot. "" when the limit leaves room
 * (or there is none), else why not, in words with the figures; the answer
 * of the first call is kept. Main thread only.
 */
std::string const& addressSpaceShort();

/**
 * The rule addressSpaceShort applies: under a limit of limitMb, of which
 * the process takes usedMb, the page engine needing needMb of free room;
 * "" when there is room, else why not. Any thread.
 */
std::string addressSpaceShortFor(unsigned long long limitMb, unsigned long long usedMb, unsigned long long needMb);

} // pf
