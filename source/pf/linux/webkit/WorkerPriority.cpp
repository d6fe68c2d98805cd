#include "WorkerPriority.h"
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sched.h>
#include <sys/resource.h>

namespace pf
{

namespace
{

/** The name the engine gives its worker threads (the last 15 bytes of it, which the system keeps). */
char const WORKER_NAME[] = "WebCore: Worker";

/** Whether thread tid of process pid is one of the engine's workers, by its name. */
bool isWorker(pid_t pid, long tid)
{
	char path[96];
	std::snprintf(path, sizeof path, "/proc/%d/task/%ld/comm", int(pid), tid);
	FILE* in = std::fopen(path, "re");
	if (!in)
		return false;
	char name[32] = {};
	bool const read = std::fgets(name, sizeof name, in) != nullptr;
	std::fclose(in);
	name[std::strcspn(name, "\n")] = '\0';
	return read && std::strcmp(name, WORKER_NAME) == 0;
}

/** Sets every worker thread of process pid whose policy or nice value is not already policy and nice to them (keeping SCHED_RESET_ON_FORK). */
void setWorkers(pid_t pid, int policy, int nice)
{
	char path[64];
	std::snprintf(path, sizeof path, "/proc/%d/task", int(pid));
	DIR* tasks = opendir(path);
	if (!tasks)
		return;
	while (dirent* entry = readdir(tasks))
	{
		char* after = nullptr;
		long const tid = std::strtol(entry->d_name, &after, 10);
		if (tid <= 0 || *after || !isWorker(pid, tid))
			continue;
		int const now = sched_getscheduler(pid_t(tid));
		if (now < 0)
			continue;
		errno = 0;
		int const niceNow = getpriority(PRIO_PROCESS, id_t(tid));
		if (niceNow != nice && errno == 0)
			setpriority(PRIO_PROCESS, id_t(tid), nice);
		if ((now & ~SCHED_RESET_ON_FORK) == policy)
			continue;
		sched_param const none = {};
		sched_setscheduler(pid_t(tid), policy | (now & SCHED_RESET_ON_FORK), &none);
	}
	closedir(tasks);
}

} // namespace

void putWorkersBelowTheGame(pid_t pid)
{
	setWorkers(pid, SCHED_BATCH, 19);
}

void letWorkersEnd(pid_t pid)
{
	setWorkers(pid, SCHED_OTHER, 0);
}

} // pf
