// The tests' output capture (support/OutputCapture.h), which every test
// that reads what it printed goes through.

#include <support/FolderSnapshot.h>
#include <support/OutputCapture.h>
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <unistd.h>

namespace
{

/** Where fd leads, as /proc names it. */
std::string target(int fd)
{
	std::error_code ec;
	return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec).string();
}

/** The entries of /tmp's top level named like a capture file. */
std::set<std::string> captureFilesInTmp()
{
	std::set<std::string> found;
	std::error_code ec;
	for (std::filesystem::directory_iterator it("/tmp", ec), end; !ec && it != end; it.increment(ec))
	{
		std::string const name = it->path().filename().string();
		if (name.find("captured") != std::string::npos)
			found.insert(name);
	}
	return found;
}

} // namespace

// write(2), a child process, and printf and std::cout left in their buffers
// (no newline) all land in the capture, and the descriptor leads back to
// where it did afterwards.
TEST(OutputCapture, TakesStdioWritesAndAChildsOutput)
{
	std::string const before = target(STDOUT_FILENO);
	test::captureStdout();
	ASSERT_EQ(6, write(STDOUT_FILENO, "write ", 6));
	ASSERT_EQ(0, system("echo child"));
	printf("printf ");
	std::cout << "cout";
	std::string const out = test::capturedStdout();
	EXPECT_EQ("write child\nprintf cout", out);
	EXPECT_EQ(before, target(STDOUT_FILENO));
}

TEST(OutputCapture, TakesStandardErrorApartFromStandardOutput)
{
	std::string const before = target(STDERR_FILENO);
	test::captureStdout();
	test::captureStderr();
	fprintf(stderr, "fprintf ");
	ASSERT_EQ(6, write(STDERR_FILENO, "write ", 6));
	printf("to stdout\n");
	ASSERT_EQ(0, system("echo child >&2"));
	std::string const err = test::capturedStderr();
	std::string const out = test::capturedStdout();
	EXPECT_EQ("fprintf write child\n", err);
	EXPECT_EQ("to stdout\n", out);
	EXPECT_EQ(before, target(STDERR_FILENO));
}

// The capture is held in memory: no file in TMPDIR or /tmp while it runs,
// so a test killed mid-capture leaves none behind.
TEST(OutputCapture, HoldsNoFileInAnyFolder)
{
	char const* tmpdir = getenv("TMPDIR");
	std::string const temp = tmpdir ? tmpdir : "/tmp";
	auto const tempBefore = test::snapshotFolder(temp);
	auto const tmpBefore = captureFilesInTmp();
	test::OutputCapture capture(STDOUT_FILENO);
	printf("held\n");
	std::string const during = target(STDOUT_FILENO);
	auto const tempDuring = test::snapshotFolder(temp);
	auto const tmpDuring = captureFilesInTmp();
	std::string const out = capture.text();
	EXPECT_EQ("held\n", out);
	EXPECT_EQ(0u, during.rfind("/memfd:", 0)) << during;
	EXPECT_EQ(tempBefore, tempDuring);
	EXPECT_EQ(tmpBefore, tmpDuring);
	EXPECT_EQ("", capture.text()) << "a capture ends once";
}
