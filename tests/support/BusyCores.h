#pragma once

#include <csignal>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace test
{

/**
 * A busy machine for the time of a scope: pins this process (and so every
 * process it starts) to two of its cores and runs six busy loops, each a
 * child process, on the same two; then ends the loops and gives the
 * process its cores back.
 */
class BusyCores
{
public:
	BusyCores()
	{
		CPU_ZERO(&m_before);
		sched_getaffinity(0, sizeof m_before, &m_before);
		cpu_set_t two;
		CPU_ZERO(&two);
		for (int cpu = 0, n = 0; cpu < CPU_SETSIZE && n < 2; ++cpu)
			if (CPU_ISSET(cpu, &m_before))
			{
				CPU_SET(cpu, &two);
				++n;
			}
		sched_setaffinity(0, sizeof two, &two);
		for (int i = 0; i < 6; ++i)
		{
			pid_t const parent = getpid();
			pid_t const pid = fork();
			if (pid == 0)
			{
				// A loop ends with the test, however the test ends.
				prctl(PR_SET_PDEATHSIG, SIGKILL);
				if (getppid() == parent)
					for (volatile unsigned long spin = 0;; spin = spin + 1)
					{
					}
				_exit(0);
			}
			if (pid > 0)
				m_loops.push_back(pid);
		}
	}

	~BusyCores()
	{
		for (pid_t pid : m_loops)
			kill(pid, SIGKILL);
		for (pid_t pid : m_loops)
			waitpid(pid, nullptr, 0);
		sched_setaffinity(0, sizeof m_before, &m_before);
	}

private:
	cpu_set_t m_before;
	std::vector<pid_t> m_loops;

	BusyCores(BusyCores const&) = delete;
	BusyCores& operator=(BusyCores const&) = delete;
};

} // test
