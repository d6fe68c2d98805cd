// The log's output: a reader that stops holds no caller, the texts keep
// their order, what passes the queue's bound is counted and said once the
// output takes text again.
#include <lang/LogOutput.h>
#include <cerrno>
#include <csignal>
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

namespace
{

/** A child of the test, forked: body runs there with descriptor 1 on the write end of a fresh pipe, and its result is the child's status. */
struct Child
{
	pid_t pid = -1;
	/** The read end of the child's standard output. */
	int out = -1;

	template <class F>
	explicit Child(F body)
	{
		int pipeEnds[2];
		if (pipe2(pipeEnds, O_CLOEXEC) != 0)
			return;
		pid = fork();
		if (pid == 0)
		{
			dup2(pipeEnds[1], STDOUT_FILENO);
			body();
			_exit(99);
		}
		close(pipeEnds[1]);
		out = pipeEnds[0];
	}

	~Child()
	{
		if (out >= 0)
			close(out);
		if (pid > 0)
			waitpid(pid, nullptr, 0);
	}

	/** Waits for the child's end; its exit status, -1 when it did not exit. */
	int status()
	{
		int status = -1;
		if (pid <= 0 || waitpid(pid, &status, 0) != pid)
			return -1;
		pid = -1;
		return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	}
};

} // namespace

// A text longer than the queue's bound, given when nothing waits, goes out
// whole; the same text behind one that waits is dropped and counted.
TEST(LogOutput, ATextPastTheBoundGoesWholeWhenNothingWaits)
{
	std::string big;
	for (int i = 0; big.size() <= lang::LogOutput::MAX_QUEUED + 1000; ++i)
		big += "long text line " + std::to_string(i) + " " + std::string(80, 'y') + "\n";
	ASSERT_GT(big.size(), size_t(lang::LogOutput::MAX_QUEUED));
	Child child([&] {
		lang::LogOutput::write(big);
		bool const alone = lang::LogOutput::drain(60);
		lang::LogOutput::write("between\n");
		lang::LogOutput::write(big);
		bool const behind = lang::LogOutput::drain(60);
		_exit(alone && behind ? 0 : 1);
	});
	ASSERT_LE(0, child.out);
	std::string const got = readAll(child.out, 60);
	EXPECT_EQ(0, child.status());
	std::string const note = "The log dropped 1 line here: its output took nothing while 1024 KiB of lines waited\n";
	// The second big text is dropped only when "between" still waits, which
	// the writer's speed decides: whole or counted, never cut.
	EXPECT_TRUE(got == big + "between\n" + big || got == big + "between\n" + note) << got.size() << " bytes";
	EXPECT_EQ(0u, got.compare(0, big.size(), big)) << "the text alone went whole";
}

// A child forked while the parent's writer runs with texts waiting (its
// output a pipe nobody reads): the child's queue starts empty, its own
// writer writes its text, and none of the parent's.
TEST(LogOutput, AForkedChildWritesItsOwnTextsOnly)
{
	int unread[2];
	ASSERT_EQ(0, pipe2(unread, O_CLOEXEC));
	Child parent([&] {
		dup2(unread[1], STDOUT_FILENO);
		for (int i = 0; i < 200; ++i)
			lang::LogOutput::write("parent's text " + std::to_string(i) + " " + std::string(1000, 'p') + "\n");
		int childOut[2];
		if (pipe2(childOut, O_CLOEXEC) != 0)
			_exit(2);
		pid_t const child = fork();
		if (child == 0)
		{
			dup2(childOut[1], STDOUT_FILENO);
			lang::LogOutput::write("the child's text\n");
			_exit(lang::LogOutput::drain(20) ? 0 : 1);
		}
		close(childOut[1]);
		std::string const got = readAll(childOut[0], 30);
		// A child stuck on a lock the fork copied held is ended after the
		// bound of its own drain (20 s) and more.
		int status = -1;
		for (int tenths = 0; tenths < 300 && waitpid(child, &status, WNOHANG) == 0; ++tenths)
			usleep(100 * 1000);
		if (waitpid(child, &status, WNOHANG) == 0)
		{
			kill(child, SIGKILL);
			waitpid(child, &status, 0);
			_exit(4);
		}
		_exit(WIFEXITED(status) && WEXITSTATUS(status) == 0 && got == "the child's text\n" ? 0 : 3);
	});
	close(unread[1]);
	EXPECT_EQ(0, parent.status()) << "3: the child wrote other texts or failed; 4: the child was stuck";
	close(unread[0]);
}

// A reader that takes nothing until the run has ended: what it reads then
// is whole lines, and a last line counts the texts lost.
TEST(LogOutput, TextsLostAtTheEndAreCountedByTheLastLine)
{
	int const texts = 3000;
	std::string const pad(1000, 'x');
	Child child([&] {
		for (int i = 0; i < texts; ++i)
			lang::LogOutput::write("text " + std::to_string(i) + " " + pad + "\n");
		// The exit waits its bounded time for the queue, then notes the loss.
		exit(0);
	});
	ASSERT_LE(0, child.out);
	EXPECT_EQ(0, child.status());
	std::string const got = readAll(child.out, 10);
	std::istringstream lines(got);
	std::regex const text("text (\\d+) x{1000}");
	std::regex const lost("The log lost its last (\\d+) lines: its output took nothing in the 2 s the end of the run waits for it");
	int next = 0;
	int counted = -1;
	for (std::string line; std::getline(lines, line);)
	{
		std::smatch m;
		ASSERT_EQ(-1, counted) << "a line after the last: " << line;
		if (std::regex_match(line, m, text))
			ASSERT_EQ(next++, std::stoi(m[1].str()));
		else if (std::regex_match(line, m, lost))
			counted = std::stoi(m[1].str());
		else
			FAIL() << "a line cut or unknown: " << line.substr(0, 80);
	}
	EXPECT_EQ('\n', got.empty() ? 0 : got.back());
	EXPECT_LT(0, next);
	EXPECT_EQ(texts, next + counted) << "each text written or counted";
}
