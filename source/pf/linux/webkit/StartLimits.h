#pragma once

#include <string>

namespace pf
{

/**
 * Whether every limit of the process that the page engine needs room under
 * to start leaves it that room: its address space (AddressSpace.h), then
 * the user's processes and threads (ProcessLimit.h). Past either, the
 * engine's libraries would end the program as they start; so no engine
 * starts, and each load fails with this line. "" when all leave room, else
 * the first that does not, in words with its figures. Main thread only.
 */
std::string const& startLimitShort();

} // pf
