#include "AddressSpace.h"
#include <pf/PageLimits.h>
#include <cstdio>
#include <sys/resource.h>

namespace pf
{

namespace
{

/** The address space this process takes now (its VmSize), in KiB; 0 when it cannot be read. */
unsigned long long usedKb()
{
	FILE* in = std::fopen("/proc/self/status", "re");
	if (!in)
		return 0;
	char line[256];
	unsigned long long kb = 0;
	while (std::fgets(line, sizeof line, in))
		if (std::sscanf(line, "VmSize: %llu kB", &kb) == 1)
			break;
	std::fclose(in);
	return kb;
}

} // namespace

std::string const& addressSpaceShort()
{
	static std::string const why = [] {
		rlimit limit{};
		if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
			return std::string();
		unsigned long long const limitMb = (unsigned long long)(limit.rlim_cur) / (1024 * 1024);
		unsigned long long const usedMb = usedKb() / 1024;
		unsigned long long const freeMb = limitMb > usedMb ? limitMb - usedMb : 0;
		unsigned long long const needMb = pageLimits().engineAddressSpaceMb;
		if (freeMb >= needMb)
			return std::string();
		char text[300];
		std::snprintf(text, sizeof text,
			"the process's limit of address space (ulimit -v) is %llu MiB, of which %llu MiB are free, and the page engine needs %llu MiB to start",
			limitMb, freeMb, needMb);
		return std::string(text);
	}();
	return why;
}

} // pf
