#pragma once

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace test
{

/**
 * A named pipe at path whose reader is open, so that a writer's open does
 * not wait, and never reads: a writer fills it and then blocks, as a
 * program's output does when whoever captures it stopped reading. The
 * reader is closed when the object goes; the file stays (it lies in the
 * caller's folder). ok() is false when the pipe could not be made.
 */
class UnreadPipe
{
public:
	explicit UnreadPipe(std::string const& path)
	{
		if (mkfifo(path.c_str(), 0600) == 0)
			m_reader = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
	}

	~UnreadPipe()
	{
		if (m_reader >= 0)
			close(m_reader);
	}

	UnreadPipe(UnreadPipe const&) = delete;
	UnreadPipe& operator=(UnreadPipe const&) = delete;

	bool ok() const { return m_reader >= 0; }

private:
	int m_reader = -1;
};

} // test
