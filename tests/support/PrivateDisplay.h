#pragma once

#include <string>
#include <sys/types.h>

namespace test
{

/**
 * A virtual X display of the test's own: Xvfb on the abstract socket only,
 * with no lock file (nothing made in /tmp), at the first free display
 * number, 1280 x 1024 at 24 bits. No other program's windows are there, so
 * a window the test starts keeps the input focus (a shared display, such as
 * a desktop or one virtual display under the whole test run, gives it to
 * whichever window came last, and a game that loses it pauses). The server
 * ends with the object.
 */
class PrivateDisplay
{
public:
	/** Starts the server and waits (up to 30 s) for its display number. */
	PrivateDisplay();
	~PrivateDisplay();

	/** ":N", or "" when Xvfb is not installed or did not start. */
	std::string const& name() const { return m_name; }

	PrivateDisplay(PrivateDisplay const&) = delete;
	PrivateDisplay& operator=(PrivateDisplay const&) = delete;

private:
	pid_t m_pid = -1;
	std::string m_name;
};

} // namespace test
