#include "Shell.h"
#include "EventScript.h"
#include "HeadlessHost.h"
#include "SdlHost.h"
#include "ShellOptions.h"
#include "StartReport.h"
#include "StopSignals.h"
#include <io/detail/detail.h>
#include <lang/Debug.h>
#include <lang/StandardStreams.h>
#include <lang/Throwable.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <sys/stat.h>

namespace framework
{

namespace
{

/** Why the headless run's wave file cannot be written ("" when it can); tries without leaving a file. */
std::string soundFileProblem(std::string const& path)
{
	struct stat st;
	bool const existed = stat(path.c_str(), &st) == 0;
	if (existed && S_ISDIR(st.st_mode))
		return "it is a folder";
	FILE* file = std::fopen(path.c_str(), "ab");
	if (!file)
		return std::strerror(errno);
	std::fclose(file);
	if (!existed)
		std::remove(path.c_str());
	return "";
}

} // namespace

int runShell(int argc, char** argv, ConfigureHook configure, InitHook init)
{
	// A program's main does it first; one that did not is covered here,
	// before the shell opens anything.
	lang::StandardStreams::openClosed();
	// Before any thread or library reads the environment: no relative home.
	io::detail::settleHomeVariables();
	StartReport::shellStarts();
	std::string const program = argc > 0 && argv[0] ? argv[0] : "shell";
	// The lines below on stderr (the arguments, the events file, the
	// display, the sound file) are written before the log starts: each
	// ends the program before its first frame, so they go straight to
	// descriptor 2, apart from the log's queue, as a program's usage does.
	ShellOptions options;
	try
	{
		options = ShellOptions::parse(argc, argv);
	}
	catch (lang::Throwable const& e)
	{
		std::fprintf(stderr, "%s: %s\n", program.c_str(), e.getMessage().format().c_str());
		std::fputs(ShellOptions::usage(program).c_str(), stderr);
		return 2;
	}
	if (options.help)
	{
		std::fputs(ShellOptions::usage(program).c_str(), stdout);
		return 0;
	}
	if (options.verbose)
	{
		// The scripts read the switch from the environment.
		setenv("ENGINE_VERBOSE", "1", 1);
		lang::Debug::setVerbose(true);
	}
	// So is the level to start at.
	if (!options.level.empty())
		setenv("ENGINE_LEVEL", options.level.c_str(), 1);
	// The sound library's own log (OpenAL Soft's, on standard error) would
	// repeat what the output says in its own lines, of a missing card most
	// of all: it is off, unless the player set its level or asked for the
	// debug log. Set now, as the library reads it when first used.
	if (!lang::Debug::verbose())
		setenv("ALSOFT_LOGLEVEL", "0", 0);
	std::vector<ShellEvent> events;
	try
	{
		if (!options.events.empty())
			events = EventScript::load(options.events);
	}
	catch (lang::Throwable const& e)
	{
		// The file's own message (file, line, what is wrong) says it all.
		std::fprintf(stderr, "%s: %s\n", program.c_str(), e.getMessage().format().c_str());
		return 2;
	}

	StopSignals::install();
	// Starting SDL's video loads the GL library: part of the GL context.
	// Without a display (nothing in the environment asks for one) the run
	// is headless; one asked for, by --window or the environment, that
	// cannot be had ends the run here rather than running it unseen.
	bool window = false;
	if (!options.headless && (options.window || SdlHost::displayAsked()))
	{
		StartReport::glBegins();
		window = SdlHost::displayAvailable();
		StartReport::glMade();
		if (!window)
		{
			std::fprintf(stderr, "%s: no window: %s\n", program.c_str(), SdlHost::displayProblem().c_str());
			return 1;
		}
	}
	std::string const late = options.screenshotsPastEnd(window);
	if (!late.empty())
	{
		std::fprintf(stderr, "%s: %s\n", program.c_str(), late.c_str());
		return 1;
	}
	std::string const soundProblem = window || options.sound.empty() ? "" : soundFileProblem(options.sound);
	if (!soundProblem.empty())
	{
		std::fprintf(stderr, "%s: --sound %s: cannot be written: %s\n", program.c_str(), options.sound.c_str(), soundProblem.c_str());
		return 1;
	}
	if (window)
	{
		SdlHost host(options, configure, init);
		return host.run(events);
	}
	HeadlessHost host(options, configure, init);
	return host.run(events);
}

} // framework
