#include <pf/linux/webkit/CpuWindow.h>
#include <pf/linux/webkit/ProcessStat.h>
#include <gtest/gtest.h>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <ctime>
#include <mutex>
#include <pthread.h>
#include <sys/syscall.h>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

/** The lines of /proc/<pid>/stat the reader meets, each with what it reads from them. */
struct StatLine
{
	char const* what;
	char const* text;
	bool read;
	char const* name;
	char state;
	int parent;
	unsigned long long ticks;
};

/** The processor time, in microseconds, the calling thread used so far. */
long long threadCpuMicros()
{
	timespec t{};
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
	return (long long)t.tv_sec * 1000000 + t.tv_nsec / 1000;
}

} // namespace

// A line of /proc/<pid>/stat is read from its last ")": a name that holds
// spaces and parentheses, even ") (" and a field's look, is the name; a
// line cut short, or no such line, is not read.
TEST(ProcessStat, StatLineIsReadFromTheLastParenthesis)
{
	StatLine const lines[] = {
		{"a web process", "4321 (WebKitWebProces) S 4000 4321 4000 0 -1 4194560 100 0 0 0 7 3 0 0 20 0 12 0 100 0 0", true,
			"WebKitWebProces", 'S', 4000, 10},
		{"a name with \") (\" in it", "4321 (a) (b) R 4000 1 1 0 -1 0 0 0 0 0 20 5 0 0", true, "a) (b", 'R', 4000, 25},
		{"a name that looks like the fields", "4321 (x) S 1 2 3 4 5 6 7 8 9 10 11) Z 77 1 1 0 -1 0 0 0 0 0 1 2 0 0", true,
			"x) S 1 2 3 4 5 6 7 8 9 10 11", 'Z', 77, 3},
		{"an ended thread (read; the thread reader refuses it)", "4321 (w) Z 4000 1 1 0 -1 0 0 0 0 0 40 2", true, "w", 'Z', 4000, 42},
		{"cut in the name", "4321 (WebKitWeb", false, "", 0, 0, 0},
		{"cut before the times", "4321 (w) S 4000 1 1 0 -1 0 0 0", false, "", 0, 0, 0},
		{"empty", "", false, "", 0, 0, 0},
		{"no name", "4321 S 4000 1 1 0 -1 0 0 0 0 0 40 2", false, "", 0, 0, 0},
		{"parentheses the wrong way", "4321 )w( S 4000 1 1 0 -1 0 0 0 0 0 40 2", false, "", 0, 0, 0},
	};
	for (StatLine const& line : lines)
	{
		SCOPED_TRACE(line.what);
		std::string name;
		char state = 0;
		pid_t parent = 0;
		unsigned long long ticks = 0;
		bool const read = pf::parseStatLine(line.text, name, state, parent, ticks);
		EXPECT_EQ(line.read, read);
		if (!read || !line.read)
			continue;
		EXPECT_EQ(line.name, name);
		EXPECT_EQ(line.state, state);
		EXPECT_EQ(line.parent, parent);
		EXPECT_EQ(line.ticks, ticks);
	}
}

// The page's thread is measured alone: a thread of this process that
// spins while the main thread waits shows in the whole process's time and
// in its own, not in the main thread's; once it ended, it is not read (not
// known, never busy); nor is a process that is not there.
TEST(ProcessStat, ThreadIsMeasuredWithoutTheOthersOfItsProcess)
{
	pid_t const self = getpid();
	long const tick = sysconf(_SC_CLK_TCK);
	ASSERT_GT(tick, 0);
	std::string name;
	pid_t parent = 0;
	unsigned long long mainBefore = 0;
	unsigned long long wholeBefore = 0;
	if (!pf::readThreadStat(self, self, name, mainBefore) || !pf::readProcessStat(self, name, parent, wholeBefore))
		GTEST_SKIP() << "/proc does not show this process's threads (hidden or missing)";
	// The spinning thread takes 500 ms of processor time, however long the
	// machine takes to give it, then waits until its figures are read.
	long long const spinMicros = 500000;
	std::mutex lock;
	std::condition_variable changed;
	pid_t spinner = 0;
	bool spun = false;
	bool read = false;
	std::thread thread([&] {
		{
			std::lock_guard<std::mutex> hold(lock);
			spinner = pid_t(syscall(SYS_gettid));
		}
		long long const start = threadCpuMicros();
		std::atomic<unsigned> sink{0};
		while (threadCpuMicros() - start < spinMicros)
			sink.fetch_add(1, std::memory_order_relaxed);
		std::unique_lock<std::mutex> hold(lock);
		spun = true;
		changed.notify_all();
		changed.wait(hold, [&] { return read; });
	});
	unsigned long long spinnerTicks = 0;
	std::string spinnerName;
	bool spinnerRead = false;
	pid_t spinnerId = 0;
	{
		std::unique_lock<std::mutex> hold(lock);
		changed.wait(hold, [&] { return spun; });
		spinnerId = spinner;
		spinnerRead = pf::readThreadStat(self, spinner, spinnerName, spinnerTicks);
		read = true;
		changed.notify_all();
	}
	unsigned long long mainAfter = 0;
	unsigned long long wholeAfter = 0;
	ASSERT_TRUE(pf::readThreadStat(self, self, name, mainAfter));
	ASSERT_TRUE(pf::readProcessStat(self, name, parent, wholeAfter));
	thread.join();
	long long const mainUsed = pf::CpuWindow::ticksToMicros(mainAfter - mainBefore);
	long long const wholeUsed = pf::CpuWindow::ticksToMicros(wholeAfter - wholeBefore);
	long long const spinnerUsed = pf::CpuWindow::ticksToMicros(spinnerTicks);
	std::printf("process stat: the spinning thread %.2f s, the process %.2f s, its main thread %.2f s\n", spinnerUsed / 1e6,
		wholeUsed / 1e6, mainUsed / 1e6);
	// The kernel counts time in clock ticks, by sampling: half of what the
	// thread spun is the least it shows.
	ASSERT_TRUE(spinnerRead);
	EXPECT_GE(spinnerUsed, spinMicros / 2);
	EXPECT_GE(wholeUsed, spinMicros / 2);
	EXPECT_LT(mainUsed, spinMicros / 5);
	// A thread that ended is not read.
	unsigned long long ticks = 0;
	EXPECT_FALSE(pf::readThreadStat(self, spinnerId, name, ticks));
	EXPECT_EQ(-1, pf::readRunQueueWaitNanos(self, spinnerId));
	// Nor is a process that is not there (beyond the largest pid).
	EXPECT_FALSE(pf::readThreadStat(pid_t(1 << 30), pid_t(1 << 30), name, ticks));
	EXPECT_EQ(-1, pf::readRunQueueWaitNanos(pid_t(1 << 30), pid_t(1 << 30)));
	// The main thread's wait for a core is known wherever the kernel keeps it.
	if (access("/proc/self/schedstat", R_OK) == 0)
		EXPECT_GE(pf::readRunQueueWaitNanos(self, self), 0);
}

// A main thread that ended while another thread of its process runs stays
// a zombie until the process ends: its figures no longer move, so it is not
// read (not known, never busy), while its process still is.
TEST(ProcessStat, MainThreadThatEndedIsNotRead)
{
	pid_t const child = fork();
	ASSERT_GE(child, 0);
	if (child == 0)
	{
		pthread_t waiting;
		if (pthread_create(&waiting, nullptr, [](void*) -> void* { for (;;) pause(); }, nullptr) != 0)
			_exit(1);
		// Ends the main thread alone; the other waits until it is killed.
		syscall(SYS_exit, 0);
	}
	char path[64];
	std::snprintf(path, sizeof path, "/proc/%d/task/%d/stat", int(child), int(child));
	std::string name;
	char state = 0;
	pid_t parent = 0;
	unsigned long long ticks = 0;
	// Waits for the kernel to show the main thread ended (or the child gone, when it could not make its thread).
	for (int i = 0; i < 1000; ++i)
	{
		FILE* in = std::fopen(path, "re");
		char text[1024] = "";
		size_t const n = in ? std::fread(text, 1, sizeof text - 1, in) : 0;
		if (in)
			std::fclose(in);
		text[n] = '\0';
		if (!pf::parseStatLine(text, name, state, parent, ticks) || state == 'Z')
			break;
		usleep(10000);
	}
	bool const threadRead = pf::readThreadStat(child, child, name, ticks);
	bool const processRead = pf::readProcessStat(child, name, parent, ticks);
	kill(child, SIGKILL);
	int status = 0;
	waitpid(child, &status, 0);
	if (state != 'Z')
		GTEST_SKIP() << "the child's main thread was not seen ended (state '" << state << "'): /proc hidden, or the child could not make its thread";
	EXPECT_FALSE(threadRead);
	EXPECT_TRUE(processRead);
}

// A page's main thread is busy when it ran, or waited for a core to run,
// a tenth of the window, and ran at least a sixteenth of that: a thread
// kept from every core (0.0 s of CPU and 2.0 s waiting, seen under load)
// is slow, not busy.
TEST(ProcessStat, BusyIsAThreadThatRanOrWaitedItsShare)
{
	struct Case
	{
		char const* what;
		double used;
		double waited;
		bool busy;
	} const cases[] = {
		{"a busy loop on a quiet machine", 2.0, 0.0, true},
		{"a busy loop, its core ten times over-booked", 0.2, 1.8, true},
		{"a busy loop, its core sixteen times over-booked", 0.125, 1.875, true},
		{"a thread kept from every core", 0.0, 2.0, false},
		{"a thread given a twentieth of its time", 0.1, 1.9, false},
		{"a tenth of a core, no wait", 0.2, 0.0, true},
		{"just under a tenth", 0.19, 0.0, false},
		{"a tenth of a core with its wait", 0.1, 0.1, true},
		{"idle", 0.01, 0.0, false},
		{"the wait not known", 0.5, -1e-6, true},
		{"the wait not known, little used", 0.1, -1e-6, false},
		{"the CPU not known", -1e-6, 2.0, false},
	};
	long long const window = 2000000;
	for (Case const& c : cases)
	{
		SCOPED_TRACE(c.what);
		EXPECT_EQ(c.busy, pf::threadKeptBusy((long long)(c.used * 1e6), (long long)(c.waited * 1e6), window, 10));
	}
}
