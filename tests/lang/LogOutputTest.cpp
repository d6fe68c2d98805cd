// The log's output: a reader that stops holds no caller, the texts keep
// their order, what passes the queue's bound is counted and said once the
// output takes text again.
#include <lang/LogOutput.h>
#include <algorithm>
#include <cerrno>
#include <regex>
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
// fit come in order, then one line with the count of those dropped, then
// what the child logged after the output moved again.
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

	std::smatch note;
	ASSERT_TRUE(std::regex_search(got, note,
		std::regex("\nThe log dropped (\\d+) lines here: its output took nothing while 1024 KiB of lines waited\n")))
		<< got.size();
	std::string const before = got.substr(0, static_cast<size_t>(note.position(0)) + 1);
	int const written = static_cast<int>(std::count(before.begin(), before.end(), '\n'));
	std::string expected;
	for (int i = 0; i < written; ++i)
		expected += "text " + std::to_string(i) + " " + pad + "\n";
	EXPECT_TRUE(before == expected) << "the texts before the count are not texts 0 to " << written - 1 << " in order";
	EXPECT_LT(0, written);
	EXPECT_EQ(texts, written + std::stoi(note[1].str()));
	EXPECT_EQ("after\n", got.substr(static_cast<size_t>(note.position(0) + note.length(0))));
}

} // namespace
