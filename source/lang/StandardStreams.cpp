#include "StandardStreams.h"
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace lang
{

void StandardStreams::openClosed()
{
	for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
	{
		if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
			continue;
		// No close-on-exec: the programs this one starts get them too.
		int opened;
		do
			opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
		while (opened < 0 && errno == EINTR);
		if (opened < 0)
			opened = ::open("/", O_RDONLY | O_DIRECTORY);
		if (opened < 0 || opened == fd)
			continue;
		// The lower numbers are open by now, so open() gives fd itself; this
		// holds however the descriptors were left.
		dup2(opened, fd);
		::close(opened);
	}
}

} // lang
