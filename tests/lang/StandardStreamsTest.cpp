// A program started with standard descriptors closed opens each on
// /dev/null (input for reading, the outputs for writing), so that the first
// file it opens takes none of their numbers; one that is open stays as it is.
#include <support/DeathRun.h>
#include <lang/StandardStreams.h>
#include <climits>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>

namespace
{

/** Whether fd is open on /dev/null with the access mode. */
bool onDevNull(int fd, int mode)
{
	char target[PATH_MAX];
	ssize_t const n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
	int const flags = fcntl(fd, F_GETFL);
	return n > 0 && std::string(target, static_cast<size_t>(n)) == "/dev/null" && flags >= 0 && (flags & O_ACCMODE) == mode;
}

} // namespace

TEST(StandardStreams, ClosedOnesAreOpenedOnDevNullOpenOnesStay)
{
	// Bit fd set: descriptor fd stays open.
	for (int kept : {0, 1, 2, 4, 5, 6})
	{
		SCOPED_TRACE(kept);
		EXPECT_TRUE(test::exitsWith(0, [&] {
			struct stat before[3];
			for (int fd = 0; fd < 3; ++fd)
				if (kept & (1 << fd))
					fstat(fd, &before[fd]);
				else
					close(fd);
			lang::StandardStreams::openClosed();
			bool ok = true;
			for (int fd = 0; fd < 3; ++fd)
			{
				struct stat now;
				if (kept & (1 << fd))
					ok = ok && fstat(fd, &now) == 0 && now.st_dev == before[fd].st_dev && now.st_ino == before[fd].st_ino;
				else
					ok = ok && onDevNull(fd, fd == 0 ? O_RDONLY : O_WRONLY);
			}
			int const file = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
			_exit(ok && file > 2 ? 0 : 1);
		}, ""));
	}
}
