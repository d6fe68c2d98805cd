#pragma once

// Checks of a statement that ends the process (an assertion that aborts, a
// call to exit), run in a child: the test program started again
// (/proc/self/exe) with a filter for the running test and
// ENGINE_TEST_DEATH_RUN naming the statement. The child runs the test from
// its start, passes over the checks before the named one and runs that
// one's statement; if the statement returns (or throws), the child ends with
// a status of its own. The child's standard error comes back through a pipe
// (no file anywhere, however either process ends), a second pipe tells
// whether it reached the statement and whether the statement returned, and
// the wait has a bound. Its standard output is the test's.
//
// EXPECT_TRUE(test::dies([&] { p->references(); }, "m_ptr"));
// EXPECT_TRUE(test::exitsWith(0, [&] { std::exit(check() ? 0 : 1); }, ""));
//
// The pattern is a POSIX extended regular expression found anywhere in the
// standard error (an empty one matches any). Main thread; the test's other
// threads are not in the child, which starts afresh.

#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <sys/wait.h>

namespace test
{

namespace death
{

/** The variable that names the statement a child runs: "<Suite.Test>#<index>". */
inline constexpr char const* runVariable = "ENGINE_TEST_DEATH_RUN";
/** The child's descriptor for the pipe of its progress bytes. */
inline constexpr int progressFd = 3;
/** Progress bytes: the statement began, returned, threw. */
inline constexpr char began = 'B';
inline constexpr char returned = 'R';
inline constexpr char threw = 'T';
/** The child's exit status when the statement returned, and when it threw. */
inline constexpr int returnedStatus = 121;
inline constexpr int threwStatus = 122;
/**
 * Seconds a child has to end. The statements are quick (an assertion, a
 * check of a few calls); the bound is there only so that a child that hangs
 * fails its check rather than the whole test program at CTest's time-out.
 */
inline constexpr int boundSeconds = 60;

/** How a child run of a statement ended. */
struct Ending
{
	/** The wait status (waitpid); meaningless when timedOut. */
	int status = 0;
	/** The child was killed (SIGKILL) at the bound. */
	bool timedOut = false;
	/** The child reached the statement. */
	bool reached = false;
	/** The statement returned, or threw (the child then ends with its own status). */
	bool returnedOrThrew = false;
	/** What the child wrote to its standard error. */
	std::string output;
	/** Why it could not run, when it could not. */
	std::string error;

	/** How it ended, and its standard error, for a failure message. */
	std::string describe() const;
};

/** The running test's full name, as --gtest_filter takes it. */
std::string testName();

/**
 * The index of the next check in the running test: 0 for the test's first,
 * counted afresh for every run of a test (a listener resets it when a test
 * ends, so --gtest_repeat counts each repetition from 0).
 */
int nextIndex();

/**
 * In the child: ties its life to the test process's (a child whose test
 * process is killed at CTest's time-out goes too) and tells that the
 * statement begins.
 */
void begin();

/** In the child: writes a progress byte. */
void tell(char byte);

/** In the child: flushes the standard streams and ends the process with status. */
[[noreturn]] void end(int status);

/** In the test: runs the index-th check of the test name in a child and tells how it ended. */
Ending runChild(std::string const& name, int index);

/** Whether the POSIX extended regular expression is found in text; an empty one always is. */
bool found(std::string const& pattern, std::string const& text, std::string& error);

/** In the child: runs the statement and ends the process if it returns or throws. */
template <typename Statement>
[[noreturn]] void runInChild(Statement&& statement)
{
	begin();
	try
	{
		statement();
	}
	catch (std::exception const& e)
	{
		std::fprintf(stderr, "The statement threw %s\n", e.what());
		tell(threw);
		end(threwStatus);
	}
	catch (...)
	{
		std::fprintf(stderr, "The statement threw an exception of an unknown type\n");
		tell(threw);
		end(threwStatus);
	}
	tell(returned);
	end(returnedStatus);
}

/**
 * In the test: runs the statement in a child and checks its end with
 * ended(wait status) and its standard error against pattern. In the child
 * started for this check: runs the statement and never returns; for the
 * checks before it, does nothing.
 */
template <typename Statement, typename Ended>
testing::AssertionResult check(Statement&& statement, Ended ended, std::string const& expected, std::string const& pattern)
{
	std::string const name = testName();
	int const index = nextIndex();
	if (char const* run = getenv(runVariable))
	{
		if (run == name + "#" + std::to_string(index))
			runInChild(statement);
		return testing::AssertionSuccess();
	}
	Ending const ending = runChild(name, index);
	bool const endedAsExpected = ending.error.empty() && !ending.timedOut && ending.reached &&
		!ending.returnedOrThrew && ended(ending.status);
	if (!endedAsExpected)
		return testing::AssertionFailure() << "Expected the statement to " << expected << ", but " << ending.describe();
	std::string error;
	if (!found(pattern, ending.output, error))
		return testing::AssertionFailure() << (error.empty() ? "The standard error does not match \"" + pattern + "\"" : error)
		                                   << "; it " << expected << " and its standard error was:\n" << ending.output;
	return testing::AssertionSuccess();
}

} // namespace death

/**
 * Whether the statement, run in a child, ends it by a signal or with a
 * status other than 0, its standard error matching pattern (see above).
 */
template <typename Statement>
testing::AssertionResult dies(Statement&& statement, std::string const& pattern)
{
	return death::check(statement, [](int status) { return !WIFEXITED(status) || WEXITSTATUS(status) != 0; },
		"end the process by a signal or with a non-zero status", pattern);
}

/**
 * Whether the statement, run in a child, makes it exit with the status code,
 * its standard error matching pattern (see above).
 */
template <typename Statement>
testing::AssertionResult exitsWith(int code, Statement&& statement, std::string const& pattern)
{
	return death::check(statement, [code](int status) { return WIFEXITED(status) && WEXITSTATUS(status) == code; },
		"exit with status " + std::to_string(code), pattern);
}

/**
 * dies() in a build with assertions; with NDEBUG the statement runs in the
 * test itself and the check holds.
 */
template <typename Statement>
testing::AssertionResult diesInDebug(Statement&& statement, std::string const& pattern)
{
#ifdef NDEBUG
	(void)pattern;
	statement();
	return testing::AssertionSuccess();
#else
	return dies(statement, pattern);
#endif
}

} // namespace test
