/*
 * Tells whether the process's address-space limit leaves the page engine room to start, measuring
 * the limit against the process's current VmSize, both in MiB; addressSpaceShort works this out
 * once and keeps it, and addressSpaceShortFor does the arithmetic.
 */
#include "AddressSpace.h"
#include "ProcessStat.h"
#include <pf/PageLimits.h>
#include <cstdio>
#include <sys/resource.h>

namespace pf
{

namespace
{


} // namespace

std::string const& addressSpaceShort()
{
	static std::string const why = [] {
		rlimit limit{};
		if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
			return std::string();
		return addressSpaceShortFor((unsigned long long)(limit.rlim_cur) / (1024 * 1024), processStatusKb("self", "VmSize") / 1024,
			pageLimits().engineAddressSpaceMb);
	}();
	return why;
}

std::string addressSpaceShortFor(unsigned long long limitMb, unsigned long long usedMb, unsigned long long needMb)
{
	// Use above the limit counts as no room, so with limitMb 4096 and usedMb 5000 freeMb is 0, and
	// any nonzero needMb gives the reason.
	unsigned long long const freeMb = limitMb > usedMb ? limitMb - usedMb : 0;
	if (freeMb >= needMb)
		return std::string();
	char text[300];
	std::snprintf(text, sizeof text,
		"the process's limit of address space (ulimit -v) is %llu MiB, of which %llu MiB are free, and the page engine needs %llu MiB to start",
		limitMb, freeMb, needMb);
	return std::string(text);
}

} // pf
