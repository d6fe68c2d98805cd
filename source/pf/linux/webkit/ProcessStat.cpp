#include "ProcessStat.h"
#include <algorithm>
#include <cstdio>
#include <cstring>

namespace pf
{

namespace
{

/** Reads the file at path (a line of /proc) into text; false when it cannot be opened or read. */
bool readLine(char const* path, char* text, size_t size)
{
	FILE* in = std::fopen(path, "re");
	if (!in)
		return false;
	size_t const n = std::fread(text, 1, size - 1, in);
	std::fclose(in);
	text[n] = '\0';
	return n > 0;
}

} // namespace

bool parseStatLine(char const* text, std::string& name, char& state, pid_t& parent, unsigned long long& ticks)
{
	// The name may hold spaces and parentheses: it ends at the last ")".
	char const* open = std::strchr(text, '(');
	char const* close = std::strrchr(text, ')');
	if (!open || !close || close < open)
		return false;
	char s = 0;
	int up = 0;
	unsigned long long user = 0;
	unsigned long long system = 0;
	// Fields 3 on: state, parent, ... then user time (14) and system time (15).
	if (std::sscanf(close + 1, " %c %d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &s, &up, &user, &system) != 4)
		return false;
	name.assign(open + 1, close);
	state = s;
	parent = pid_t(up);
	ticks = user + system;
	return true;
}

bool readProcessStat(pid_t pid, std::string& name, pid_t& parent, unsigned long long& ticks)
{
	char path[64];
	std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
	char text[1024];
	char state = 0;
	return readLine(path, text, sizeof text) && parseStatLine(text, name, state, parent, ticks);
}

bool readThreadStat(pid_t pid, pid_t tid, std::string& name, unsigned long long& ticks)
{
	char path[96];
	std::snprintf(path, sizeof path, "/proc/%d/task/%d/stat", int(pid), int(tid));
	char text[1024];
	char state = 0;
	pid_t parent = 0;
	if (!readLine(path, text, sizeof text) || !parseStatLine(text, name, state, parent, ticks))
		return false;
	// A main thread that ended while other threads of its process run is a
	// zombie until they end too ('Z'; 'X' dead): its figures are its last.
	return state != 'Z' && state != 'X';
}

bool readSchedStat(pid_t pid, pid_t tid, long long& ranNanos, long long& waitedNanos)
{
	char path[96];
	std::snprintf(path, sizeof path, "/proc/%d/task/%d/schedstat", int(pid), int(tid));
	char text[128];
	unsigned long long ran = 0;
	unsigned long long waited = 0;
	if (!readLine(path, text, sizeof text) || std::sscanf(text, "%llu %llu", &ran, &waited) != 2)
		return false;
	ranNanos = (long long)ran;
	waitedNanos = (long long)waited;
	return true;
}

long long readRunQueueWaitNanos(pid_t pid, pid_t tid)
{
	long long ran = 0;
	long long waited = 0;
	return readSchedStat(pid, tid, ran, waited) ? waited : -1;
}

bool threadKeptBusy(long long ranMicros, long long waitedMicros, long long spanMicros, long percent)
{
	waitedMicros = std::max(0LL, waitedMicros);
	if (ranMicros < 0 || (ranMicros + waitedMicros) * 100 < spanMicros * (long long)percent)
		return false;
	return ranMicros * 16 >= ranMicros + waitedMicros;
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
