// The log's output: a reader that stops holds no caller, the texts keep
// their order, what passes the queue's bound is counted and said once the
// output takes text again.
#include <lang/LogOutput.h>
#include <cerrno>
#include <regex>
#include <sstream>
#include <string>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>

namespace
{

/** Reads fd until its end or seconds of silence; what came. */
std::string readAll(int fd, int seconds)
{
	std::string got;
	char buffer[65536];
	for (;;)
	{
		pollfd in = {fd, POLLIN, 0};
		int const ready = poll(&in, 1, seconds * 1000);
		if (ready < 0 && errno == EINTR)
			continue;
		if (ready <= 0)
			break;
		ssize_t const n = read(fd, buffer, sizeof buffer);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			break;
		got.append(buffer, static_cast<size_t>(n));
	}
	return got;
}

// A child of the test (forked: it starts with an empty queue and a writer of
// its own) logs 3 MiB into a pipe nobody reads, then says so on a second
// pipe: no call waited on the output. Once the test reads, the texts that
// fit come in order, each run of those dropped counted by one line in its
// place, then what the child logged after the output moved again.
TEST(LogOutput, AStoppedReaderHoldsNoCallerAndTheDroppedAreCounted)
{
	int out[2];
	int done[2];
	ASSERT_EQ(0, pipe2(out, O_CLOEXEC));
	ASSERT_EQ(0, pipe2(done, O_CLOEXEC));
	int const texts = 3000;
	std::string const pad(1000, 'x');
	pid_t const child = fork();
	ASSERT_LE(0, child);
	if (child == 0)
	{
		dup2(out[1], STDOUT_FILENO);
		for (int i = 0; i < texts; ++i)
			lang::LogOutput::write("text " + std::to_string(i) + " " + pad + "\n");
		ssize_t const said = write(done[1], "d", 1);
		// The test reads now; the queue empties, and what follows is written.
		bool const drained = lang::LogOutput::drain(60);
		lang::LogOutput::write("after\n");
		bool const last = lang::LogOutput::drain(60);
		_exit(said == 1 && drained && last ? 0 : 1);
	}
	close(out[1]);
	close(done[1]);
	char said = 0;
	pollfd ready = {done[0], POLLIN, 0};
	if (poll(&ready, 1, 60 * 1000) == 1 && read(done[0], &said, 1) != 1)
		said = 0;
	close(done[0]);
	std::string const got = readAll(out[0], 60);
	close(out[0]);
	int status = -1;
	waitpid(child, &status, 0);
	EXPECT_EQ('d', said);
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

	// Texts and notes: each text follows the one before it, or, after a
	// note, the one before the note plus the texts the note counts.
	std::istringstream lines(got);
	std::regex const text("text (\\d+) x{1000}");
	std::regex const note("The log dropped (\\d+) lines? here: its output took nothing while 1024 KiB of lines waited");
	int next = 0;
	int notes = 0;
	int skipped = 0;
	std::string last;
	for (std::string line; std::getline(lines, line); last = line)
	{
		std::smatch m;
		if (std::regex_match(line, m, note))
		{
			++notes;
			skipped += std::stoi(m[1].str());
			next += std::stoi(m[1].str());
		}
		else if (std::regex_match(line, m, text))
		{
			ASSERT_EQ(next, std::stoi(m[1].str())) << "a text out of order, or dropped without a note";
			++next;
		}
		else
			ASSERT_EQ("after", line) << "a line that is neither a text nor a note";
	}
	EXPECT_EQ(texts, next);
	EXPECT_LT(0, notes);
	EXPECT_LT(0, skipped);
	EXPECT_EQ("after", last);
}

} // namespace
