/*
 * Runs a death test statement in a child: runChild starts this binary again, filtered to the named
 * test and given a runVariable entry of "name#index", with standard error on one pipe and a second
 * pipe on progressFd. The child's begin, tell and end mark its progress with single bytes and
 * leave through _exit; the parent gathers error text and progress into an Ending until the child
 * is reaped or boundSeconds pass, and describe turns that into a message.
 */
#include "DeathRun.h"
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <string_view>
#include <vector>
#include <fcntl.h>
#include <poll.h>
#include <regex.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace test
{

namespace death
{

namespace
{

long long millisecondsNow()
{
	timespec now{};
	clock_gettime(CLOCK_MONOTONIC, &now);
	// The monotonic clock ignores wall-clock changes; 2 s and 500,000,000 ns give 2500.
	return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void flushAll()
{
	std::cout.flush();
	std::cerr.flush();
	// fflush(nullptr) flushes every C output stream; it runs before spawning and before _exit,
	// which skips stdio's own flushing.
	std::fflush(nullptr);
}

} // namespace

std::string Ending::describe() const
{
	std::string how;
	// The first cause that holds decides: a spawn error, a timeout, a statement never reached, a
	// return or throw, then a signal or exit status.
	if (!error.empty())
		how = "could not run the child: " + error;
	else if (timedOut)
		how = "the child did not end within " + std::to_string(boundSeconds) + " s and was killed";
	else if (!reached)
		how = "the child ended without reaching the statement";
	else if (returnedOrThrew)
		how = "the statement returned or threw instead of ending the process";
	else if (WIFSIGNALED(status))
		how = std::string("the child was ended by signal ") + std::to_string(WTERMSIG(status)) + " (" +
			strsignal(WTERMSIG(status)) + ")";
	else
		how = "the child exited with status " + std::to_string(WEXITSTATUS(status));
	return how + "; its standard error:\n" + output;
}

std::string testName()
{
	testing::TestInfo const* info = testing::UnitTest::GetInstance()->current_test_info();
	// Outside a running test the name is empty.
	return info ? std::string(info->test_suite_name()) + "." + info->name() : std::string();
}

int nextIndex()
{
	static int next = 0;
	struct Reset : testing::EmptyTestEventListener
	{
		void OnTestEnd(testing::TestInfo const&) override { next = 0; }
	};
	// The listener is appended once per process and resets the count after each test, so the first
	// statement of each test gets index 0.
	static bool const listening = [] {
		testing::UnitTest::GetInstance()->listeners().Append(new Reset);
		return true;
	}();
	(void)listening;
	return next++;
}

void begin()
{
	// PR_SET_PDEATHSIG kills this process when its parent ends, so it does not outlive the test
	// process.
	prctl(PR_SET_PDEATHSIG, SIGKILL);
	tell(began);
}

void tell(char byte)
{
	// Only EINTR is retried; another error drops the byte.
	while (write(progressFd, &byte, 1) < 0 && errno == EINTR)
	{
	}
}

void end(int status)
{
	flushAll();
	_exit(status);
}

Ending runChild(std::string const& name, int index)
{
	Ending ending;
	int errorPipe[2] = {-1, -1};
	int progressPipe[2] = {-1, -1};
	if (pipe2(errorPipe, O_CLOEXEC) != 0 || pipe2(progressPipe, O_CLOEXEC) != 0)
	{
		ending.error = std::string("pipe: ") + std::strerror(errno);
		for (int fd : {errorPipe[0], errorPipe[1]})
			if (fd >= 0)
				close(fd);
		return ending;
	}
	// /proc/self/exe names the running binary, so the child holds the same tests.
	std::string const program = "/proc/self/exe";
	std::string const filter = "--gtest_filter=" + name;
	std::string const run = std::string(runVariable) + "=" + name + "#" + std::to_string(index);
	char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(filter.c_str()), nullptr};
	// GoogleTest's own variables stay out: a shard setting would leave the
	// test out of the child, an output setting have it write the report.
	std::vector<char*> environment;
	for (char** e = environ; *e; ++e)
	{
		std::string_view const entry = *e;
		if (entry.rfind("GTEST_", 0) != 0 && entry.rfind("XML_OUTPUT_FILE=", 0) != 0 &&
			entry.rfind(std::string(runVariable) + "=", 0) != 0)
			environment.push_back(*e);
	}
	environment.push_back(const_cast<char*>(run.c_str()));
	environment.push_back(nullptr);

	flushAll();
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_adddup2(&actions, errorPipe[1], STDERR_FILENO);
	// Every pipe end is close-on-exec, so the child keeps only these duplicates.
	posix_spawn_file_actions_adddup2(&actions, progressPipe[1], progressFd);
	posix_spawnattr_t attributes;
	posix_spawnattr_init(&attributes);
	sigset_t defaults;
	sigemptyset(&defaults);
	for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGABRT, SIGSEGV})
		sigaddset(&defaults, s);
	sigset_t none;
	sigemptyset(&none);
	posix_spawnattr_setsigdefault(&attributes, &defaults);
	posix_spawnattr_setsigmask(&attributes, &none);
	posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
	pid_t pid = -1;
	int const spawned = posix_spawn(&pid, argv[0], &actions, &attributes, argv, environment.data());
	posix_spawn_file_actions_destroy(&actions);
	posix_spawnattr_destroy(&attributes);
	close(errorPipe[1]);
	close(progressPipe[1]);
	if (spawned != 0)
	{
		ending.error = program + ": " + std::strerror(spawned);
		close(errorPipe[0]);
		close(progressPipe[0]);
		return ending;
	}

	// Both pipes are read until the child is reaped (a program it started
	// may hold them open longer), then what is left in them.
	long long const end = millisecondsNow() + boundSeconds * 1000LL;
	bool reaped = false;
	pollfd fds[2] = {{errorPipe[0], POLLIN, 0}, {progressPipe[0], POLLIN, 0}};
	// drain reads once from pipe which: bytes of the first go to output, those of the second set
	// the flags; end of file or an error other than EINTR sets the descriptor to -1, which poll
	// ignores.
	auto drain = [&](int which) {
		char buffer[4096];
		ssize_t const got = read(fds[which].fd, buffer, sizeof buffer);
		if (got > 0)
		{
			if (which == 0)
				ending.output.append(buffer, static_cast<size_t>(got));
			else
				for (char c : std::string_view(buffer, static_cast<size_t>(got)))
				{
					ending.reached = ending.reached || c == began;
					ending.returnedOrThrew = ending.returnedOrThrew || c == returned || c == threw;
				}
			return true;
		}
		if (got < 0 && errno == EINTR)
			return true;
		fds[which].fd = -1;
		return false;
	};
	while (!reaped)
	{
		long long const left = end - millisecondsNow();
		if (left <= 0)
		{
			kill(pid, SIGKILL);
			waitpid(pid, nullptr, 0);
			ending.timedOut = true;
			break;
		}
		// poll waits at most 20 ms so waitpid runs often: with 7 ms left it waits 7.
		if (poll(fds, 2, static_cast<int>(left < 20 ? left : 20)) > 0)
			for (int which : {0, 1})
				if (fds[which].fd >= 0 && (fds[which].revents & (POLLIN | POLLHUP | POLLERR)))
					drain(which);
		pid_t const done = waitpid(pid, &ending.status, WNOHANG);
		reaped = done == pid || (done < 0 && errno != EINTR);
	}
	for (int which : {0, 1})
	{
		// Draining stops at the first empty poll, so later writes by a lingering process are not
		// waited for.
		while (fds[which].fd >= 0 && poll(&fds[which], 1, 0) > 0 && drain(which))
		{
		}
		close(which == 0 ? errorPipe[0] : progressPipe[0]);
	}
	return ending;
}

/** Whether the POSIX extended regular expression is found in text; an empty one always is. */
bool found(std::string const& pattern, std::string const& text, std::string& error)
{
	regex_t compiled;
	// An empty pattern compiles as an empty group, which matches any text.
	int const made = regcomp(&compiled, pattern.empty() ? "()" : pattern.c_str(), REG_EXTENDED | REG_NOSUB);
	if (made != 0)
	{
		char message[256];
		regerror(made, &compiled, message, sizeof message);
		error = "the pattern \"" + pattern + "\" is not a regular expression: " + message;
		return false;
	}
	// With REG_NOSUB only whether it matches is asked.
	bool const matched = regexec(&compiled, text.c_str(), 0, nullptr, 0) == 0;
	regfree(&compiled);
	return matched;
}


} // namespace death

} // namespace test
