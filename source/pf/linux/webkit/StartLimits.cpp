/*
 * Reports the address-space shortfall first, else the process-limit one.
 */
#include "StartLimits.h"
#include "AddressSpace.h"
#include "ProcessLimit.h"

namespace pf
{

std::string const& startLimitShort()
{
	// The process limit is only checked when the address space leaves room.
	return !addressSpaceShort().empty() ? addressSpaceShort() : processLimitShort();
}

} // pf
