// Linked into every test program (tests/CMakeLists.txt): before anything
// else runs, the process gets a folder of its own under the system's
// temporary folder ($TMPDIR, else /tmp) holding a temporary HOME, with the
// XDG data, cache, config and state folders inside it, the media stack's
// registry of plugins (GST_REGISTRY_1_0) beside it, and the TMPDIR the
// process and its children use from then on. The process that made it
// removes it with all it holds when it exits, so that no test (nor a library
// under it, nor a program it starts) writes into the user's home, and what a
// child leaves in its TMPDIR (a death test's child ends without running its
// destructors) goes too. A process that ends otherwise (a crash, an abort, a
// kill at the time-out) leaves the folder to its cleaner: a process of its
// own that waits until the test process and the children it forked have all
// ended, then removes it. A process started by a test (a death test's child,
// the game program) keeps the test's folders, marked by ENGINE_TEST_HOME. A
// test may still point a variable elsewhere for itself.

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

class TestHome
{
public:
	TestHome() : m_owner(0)
	{
		if (getenv("ENGINE_TEST_HOME"))
			return;
		std::error_code ec;
		// Short names: Lua shows only the first 55 characters of a chunk's
		// name in its messages, and the tests look for file names there.
		std::string pattern = (std::filesystem::temp_directory_path(ec) / "eh-XXXXXX").string();
		if (ec || !mkdtemp(pattern.data()))
			return;
		m_path = pattern;
		m_owner = getpid();
		std::string const home = m_path + "/home";
		std::string const temp = m_path + "/t";
		if (mkdir(home.c_str(), 0700) != 0 || mkdir(temp.c_str(), 0700) != 0)
			return;
		setenv("ENGINE_TEST_HOME", home.c_str(), 1);
		setenv("HOME", home.c_str(), 1);
		setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
		setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
		setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
		setenv("XDG_STATE_HOME", (home + "/.local/state").c_str(), 1);
		// The media stack's registry of its plugins, which it writes once
		// when a process (the page engine's web process among them) first
		// starts it, however late that comes: in the process's folder, not
		// in the HOME that tests watch for what pages write.
		setenv("GST_REGISTRY_1_0", (m_path + "/gstreamer-registry.bin").c_str(), 1);
		setenv("TMPDIR", temp.c_str(), 1);
		startCleaner();
	}

	~TestHome()
	{
		// A forked child that exits runs this too: only the maker removes.
		if (m_owner != getpid())
			return;
		std::error_code ec;
		std::filesystem::remove_all(m_path, ec);
	}

	TestHome(TestHome const&) = delete;
	TestHome& operator=(TestHome const&) = delete;

private:
	std::string m_path;

	/**
	 * Starts the cleaner, not a child of this process (so that no wait of a
	 * test for its own children meets it): it holds the reading end of a
	 * pipe whose writing end this process keeps open until it ends, as do
	 * the children it forks (a program it starts drops it: close-on-exec).
	 * At the end of the pipe's last writer the cleaner removes the folder.
	 * Made before any thread starts (static initialisation).
	 */
	void startCleaner() const
	{
		int ends[2];
		if (pipe2(ends, O_CLOEXEC) != 0)
			return;
		pid_t const middle = fork();
		if (middle == 0)
		{
			// Own session: a signal to the test's process group does not reach it.
			setsid();
			if (fork() != 0)
				_exit(0);
			close(ends[1]);
			// The test's output stays the test's: whoever reads it sees its end when the test ends.
			int const null = open("/dev/null", O_RDWR);
			for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
				dup2(null, fd);
			for (;;)
			{
				char byte;
				ssize_t const got = read(ends[0], &byte, 1);
				if (got == 0 || (got < 0 && errno != EINTR))
					break;
			}
			std::error_code ec;
			std::filesystem::remove_all(m_path, ec);
			_exit(0);
		}
		close(ends[0]);
		if (middle > 0)
			waitpid(middle, nullptr, 0);
		// The writing end stays open for the life of the process.
	}
	pid_t m_owner;
};

TestHome const testHome;

} // namespace
