#include "EngineProcesses.h"
#include "CpuWindow.h"
#include "WorkerPriority.h"
#include "ProcessStat.h"
#include <pf/PageLimits.h>
#include <lang/Debug.h>
#include <glib.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <map>
#include <vector>
#include <signal.h>
#include <unistd.h>

namespace pf
{

namespace
{

/** The engine's processes seen at the last look, each with its looks within the window. */
std::map<pid_t, CpuWindow> s_seen;
bool s_started = false;

/** Why the watch killed a web process, by its id, and when (g_get_monotonic_time), until the engine asks. */
struct Cause
{
	std::string why;
	long long micros;
};
std::map<pid_t, Cause> s_causes;

/**
 * How long the cause of a killed web process is kept for the engine's
 * notice of its end: far past the notice (a turn or two of the loop), only
 * so that the causes of processes no view asks about do not pile up.
 */
long long const CAUSE_KEPT_MICROS = 60000000;

/** What a process of the engine is, by its name (its first 15 bytes): "web", "network", or the name. */
std::string kindOf(std::string const& name)
{
	if (isWebProcessName(name))
		return "web";
	if (name.rfind("WebKitNetworkP", 0) == 0)
		return "network";
	return name;
}

/** Kills the process of the engine pid (kind), for why; web processes is every web process of the engine seen so far. */
void end(pid_t pid, std::string const& kind, std::string const& why, std::vector<pid_t> const& webProcesses)
{
	if (::kill(pid, SIGKILL) != 0)
		return;
	long long const now = g_get_monotonic_time();
	if (kind == "web")
	{
		letWorkersEnd(pid);
		s_causes[pid] = Cause{why, now};
		return;
	}
	// What made it grow is held by a page, which would make the next one
	// grow alike: the pages go with it (each told as ended, with this cause).
	lang::Debug::printf("WebView: the page engine's %s process was ended: %s; the pages go with it\n", kind.c_str(), why.c_str());
	std::string const cause = "the page engine's " + kind + " process was ended: " + why;
	for (pid_t web : webProcesses)
		if (::kill(web, SIGKILL) == 0)
		{
			letWorkersEnd(web);
			s_causes[web] = Cause{cause, now};
		}
}

/** A process of the engine at this look. */
struct Process
{
	pid_t pid;
	std::string kind;
	unsigned long long ticks;
};

/** The numbered entries of the folder path (processes, threads). */
std::vector<long> numbered(char const* path)
{
	std::vector<long> found;
	DIR* folder = opendir(path);
	if (!folder)
		return found;
	while (dirent* entry = readdir(folder))
	{
		char* after = nullptr;
		long const number = std::strtol(entry->d_name, &after, 10);
		if (number > 0 && !*after)
			found.push_back(number);
	}
	closedir(folder);
	return found;
}

/**
 * The children of this process: each thread's list in /proc (a few small
 * reads, as the engine's processes are started by this process's threads),
 * or, on a system without those lists, every process's parent (a read per
 * process of the system).
 */
std::vector<pid_t> children()
{
	std::vector<pid_t> found;
	bool listed = false;
	for (long thread : numbered("/proc/self/task"))
	{
		char path[64];
		std::snprintf(path, sizeof path, "/proc/self/task/%ld/children", thread);
		FILE* in = std::fopen(path, "re");
		if (!in)
			continue;
		listed = true;
		int pid = 0;
		while (std::fscanf(in, "%d", &pid) == 1)
			found.push_back(pid_t(pid));
		std::fclose(in);
	}
	if (!listed)
		for (long pid : numbered("/proc"))
			found.push_back(pid_t(pid));
	return found;
}

/** The engine's processes now: the children of this process named "WebKit...". */
std::vector<Process> engineProcesses()
{
	std::vector<Process> found;
	pid_t const self = getpid();
	for (pid_t pid : children())
	{
		std::string name;
		pid_t parent = 0;
		unsigned long long ticks = 0;
		if (readProcessStat(pid, name, parent, ticks) && parent == self && name.rfind("WebKit", 0) == 0)
			found.push_back(Process{pid, kindOf(name), ticks});
	}
	return found;
}

/** Looks at each process of the engine once, and comes again after PageLimits::processPollMs. */
gboolean look(gpointer)
{
	PageLimits const limits = pageLimits();
	long long const now = g_get_monotonic_time();
	long long const window = std::max(1L, limits.cpuWindowMs) * 1000LL;
	for (auto it = s_causes.begin(); it != s_causes.end();)
		it = now - it->second.micros > CAUSE_KEPT_MICROS ? s_causes.erase(it) : std::next(it);
	std::vector<Process> const processes = engineProcesses();
	std::vector<pid_t> webProcesses;
	for (Process const& p : processes)
		if (p.kind == "web")
			webProcesses.push_back(p.pid);
	std::map<pid_t, CpuWindow> seen;
	for (Process const& p : processes)
	{
		// At each look: the workers started since are set.
		if (p.kind == "web")
			putWorkersBelowTheGame(p.pid);
		CpuWindow& samples = seen[p.pid];
		auto const before = s_seen.find(p.pid);
		if (before != s_seen.end())
			std::swap(samples, before->second);
		bool const first = samples.empty();
		samples.add(now, CpuWindow::ticksToMicros(p.ticks), window);
		if (first)
			continue;
		if (p.kind != "web")
		{
			unsigned long long const kb = processStatusKb(std::to_string(p.pid), "VmRSS");
			if (kb > (unsigned long long)limits.helperProcessMemoryMb * 1024)
			{
				char why[160];
				std::snprintf(why, sizeof why, "it held %llu MiB, past its bound of %u MiB", kb / 1024, limits.helperProcessMemoryMb);
				end(p.pid, p.kind, why, webProcesses);
				continue;
			}
		}
		long long span = 0;
		long long const used = samples.over(window, &span);
		if (used < 0 || span <= 0)
			continue;
		double const seconds = double(span) / 1e6;
		double const cores = double(used) / double(span);
		if (cores > limits.processCores)
		{
			char why[160];
			std::snprintf(why, sizeof why, "it kept %.1f cores busy for %.0f s, past its bound of %.1f", cores, seconds, limits.processCores);
			end(p.pid, p.kind, why, webProcesses);
		}
	}
	s_seen.swap(seen);
	g_timeout_add(guint(std::max(1L, limits.processPollMs)), &look, nullptr);
	return G_SOURCE_REMOVE;
}

} // namespace

void EngineProcesses::start()
{
	if (s_started)
		return;
	s_started = true;
	g_timeout_add(guint(std::max(1L, pageLimits().processPollMs)), &look, nullptr);
}

std::string EngineProcesses::endingCause(pid_t pid)
{
	auto const found = s_causes.find(pid);
	if (pid <= 0 || found == s_causes.end())
		return "";
	std::string const why = found->second.why;
	s_causes.erase(found);
	return why;
}

} // pf
