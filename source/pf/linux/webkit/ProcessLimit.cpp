#include "ProcessLimit.h"
#include <pf/PageLimits.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

namespace pf
{

namespace
{

/** The value of the field name ("Threads:") in /proc/<pid>/status as text; "" when it cannot be read. */
std::string statusField(char const* path, char const* name)
{
	FILE* in = std::fopen(path, "re");
	if (!in)
		return "";
	char line[256];
	std::string value;
	size_t const n = std::strlen(name);
	while (std::fgets(line, sizeof line, in))
		if (std::strncmp(line, name, n) == 0)
		{
			value = line + n;
			break;
		}
	std::fclose(in);
	return value;
}

/** The processes and threads of real user uid running now, as /proc shows them. */
unsigned long long runningOf(uid_t uid)
{
	unsigned long long count = 0;
	DIR* proc = opendir("/proc");
	if (!proc)
		return 0;
	while (dirent* entry = readdir(proc))
	{
		char* after = nullptr;
		long const pid = std::strtol(entry->d_name, &after, 10);
		if (pid <= 0 || *after)
			continue;
		char path[64];
		std::snprintf(path, sizeof path, "/proc/%ld/status", pid);
		FILE* in = std::fopen(path, "re");
		if (!in)
			continue;
		char line[256];
		long real = -1;
		unsigned long long threads = 0;
		while (std::fgets(line, sizeof line, in))
			if (std::sscanf(line, "Uid: %ld", &real) != 1)
				std::sscanf(line, "Threads: %llu", &threads);
		std::fclose(in);
		if (real == long(uid))
			count += threads;
	}
	closedir(proc);
	return count;
}

/** Whether the kernel passes this process over when it applies the limit: the superuser, or a capability to pass it, in the system's own user namespace. */
bool notApplied()
{
	// The system's own user namespace maps every id to itself.
	std::string const map = statusField("/proc/self/uid_map", "");
	unsigned long long inside = 1, outside = 1, length = 0;
	if (std::sscanf(map.c_str(), "%llu %llu %llu", &inside, &outside, &length) != 3 || inside != 0 || outside != 0 || length != 4294967295ULL)
		return false;
	if (getuid() == 0)
		return true;
	unsigned long long const caps = std::strtoull(statusField("/proc/self/status", "CapEff:").c_str(), nullptr, 16);
	unsigned long long const sysAdmin = 1ULL << 21;
	unsigned long long const sysResource = 1ULL << 24;
	return (caps & (sysAdmin | sysResource)) != 0;
}

} // namespace

std::string processLimitLine(unsigned long long limit, unsigned long long running, unsigned long long need)
{
	unsigned long long const room = limit > running ? limit - running : 0;
	if (room >= need)
		return "";
	char text[300];
	std::snprintf(text, sizeof text,
		"the user's limit of processes and threads (ulimit -u) is %llu, of which %llu are running, and the page engine needs room for %llu to start",
		limit, running, need);
	return text;
}

std::string const& processLimitShort()
{
	static std::string const why = [] {
		rlimit limit{};
		if (getrlimit(RLIMIT_NPROC, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || notApplied())
			return std::string();
		return processLimitLine((unsigned long long)limit.rlim_cur, runningOf(getuid()), pageLimits().engineTasks);
	}();
	return why;
}

} // pf
