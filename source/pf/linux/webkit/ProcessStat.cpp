#include "ProcessStat.h"
#include <cstdio>
#include <cstring>

namespace pf
{

bool readProcessStat(pid_t pid, std::string& name, pid_t& parent, unsigned long long& ticks)
{
	char path[64];
	std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
	FILE* in = std::fopen(path, "re");
	if (!in)
		return false;
	char text[1024];
	size_t const n = std::fread(text, 1, sizeof text - 1, in);
	std::fclose(in);
	text[n] = '\0';
	// The name may hold spaces and parentheses: it ends at the last ")".
	char const* open = std::strchr(text, '(');
	char const* close = std::strrchr(text, ')');
	if (!open || !close || close < open)
		return false;
	name.assign(open + 1, close);
	int up = 0;
	unsigned long long user = 0;
	unsigned long long system = 0;
	// Fields 3 on: state, parent, ... then user time (14) and system time (15).
	if (std::sscanf(close + 1, " %*c %d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &up, &user, &system) != 3)
		return false;
	parent = pid_t(up);
	ticks = user + system;
	return true;
}

long long readRunQueueWaitNanos(pid_t pid)
{
	char path[64];
	std::snprintf(path, sizeof path, "/proc/%d/schedstat", int(pid));
	FILE* in = std::fopen(path, "re");
	if (!in)
		return -1;
	unsigned long long ran = 0;
	unsigned long long waited = 0;
	bool const read = std::fscanf(in, "%llu %llu", &ran, &waited) == 2;
	std::fclose(in);
	return read ? (long long)waited : -1;
}

bool isWebProcessName(std::string const& name)
{
	// The kernel keeps 15 bytes of "WebKitWebProcess".
	return name.rfind("WebKitWebProces", 0) == 0;
}

unsigned long long processStatusKb(std::string const& process, char const* field)
{
	std::string const path = "/proc/" + process + "/status";
	FILE* in = std::fopen(path.c_str(), "re");
	if (!in)
		return 0;
	std::string const key = std::string(field) + ":";
	char line[256];
	unsigned long long kb = 0;
	while (std::fgets(line, sizeof line, in))
		if (std::strncmp(line, key.c_str(), key.size()) == 0)
		{
			if (std::sscanf(line + key.size(), " %llu kB", &kb) != 1)
				kb = 0;
			break;
		}
	std::fclose(in);
	return kb;
}

} // pf
