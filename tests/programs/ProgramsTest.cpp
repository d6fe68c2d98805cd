// The programs as a user meets them, each run as a child process: every one
// answers --help and -h with its usage and status 0 and a bad argument with
// the usage and status 2 (never taking a flag for a folder); the game's
// flags are checked before it starts; its log keeps the debug lines for
// --verbose; its saves, sound and shipped files land where they should,
// wherever it is started from; what it cannot read or write, and every Lua
// error, gives it one line naming the file.
#include <support/ChildProcess.h>
#include <support/DataFiles.h>
#include <support/FolderSnapshot.h>
#include <support/HostileFiles.h>
#include <support/SkippedRows.h>
#include <support/TempFolder.h>
#include <support/UsableCores.h>
#include <support/VideoClip.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <iostream>
#include <memory>
#include <sstream>
#include <thread>
#include <csignal>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <sys/wait.h>
#include <gtest/gtest.h>

namespace
{

/** Seconds a run may take (the sanitizers make the game's start slow). */
double const s_patience = 240;

struct Finished
{
	int status;
	std::string output;
};

/**
 * Runs argv in the folder cwd with the test's environment plus env and
 * gives its exit status (-1 when it did not exit) and output.
 */
Finished runIn(std::string const& cwd, std::vector<std::string> const& argv, std::vector<std::string> const& env = {})
{
	std::vector<std::string> command = {"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", cwd};
	command.insert(command.end(), argv.begin(), argv.end());
	test::ChildProcess child(command, env);
	int const status = child.wait(s_patience);
	return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, child.output()};
}

/** The environment of a game run in folder: its own data homes, no sound device needed, default log level. */
std::vector<std::string> gameEnvironment(test::TempFolder const& folder)
{
	return {"XDG_DATA_HOME=" + folder / "share", "XDG_CACHE_HOME=" + folder / "cache", "ALSOFT_DRIVERS=null", "ENGINE_VERBOSE="};
}

std::string readFile(std::string const& path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/**
 * A data folder at root (for --data) that links each file of the build's
 * own (a link to a regular file is a file the game reads), but for the
 * file name (relative to root), which the test makes.
 */
void linkBundleBut(std::string const& root, std::string const& name)
{
	namespace fs = std::filesystem;
	fs::path const bundle(ENGINE_BUNDLE_DIR);
	fs::create_directories(root);
	for (fs::directory_entry const& entry : fs::recursive_directory_iterator(bundle))
	{
		fs::path const relative = fs::relative(entry.path(), bundle);
		fs::path const at = fs::path(root) / relative;
		if (entry.is_directory())
			fs::create_directories(at);
		else if (relative != name)
			fs::create_symlink(entry.path(), at);
	}
}

/** The lines of text, each without its newline. */
std::vector<std::string> linesOf(std::string const& text)
{
	std::vector<std::string> lines;
	for (size_t at = 0; at < text.size();)
	{
		size_t const end = std::min(text.find('\n', at), text.size());
		lines.push_back(text.substr(at, end - at));
		at = end + 1;
	}
	return lines;
}

/**
 * The lines of a game's output that report a fault with file (a path below
 * the data folder, "data_ipad/levels/meadow.lua"): the engine's lines, and
 * those of the sample's own lines that name the file as the game maker
 * knows it ("levels/meadow.lua"), as its start check does.
 */
std::vector<std::string> faultLines(std::string const& output, std::string const& file)
{
	std::string const named = file.substr(file.find('/') + 1);
	std::vector<std::string> faults;
	for (std::string const& line : linesOf(output))
		if (line.rfind("Lantern Drift: ", 0) != 0 || line.find(named) != std::string::npos)
			faults.push_back(line);
	return faults;
}

/** Runs rows(i) for i below count in lanes, as many as the test may use. */
template <typename Run>
void runInLanes(size_t count, Run const& run)
{
	std::atomic<size_t> next(0);
	std::vector<std::thread> threads;
	for (int lane = 0; lane < test::usableCores(); ++lane)
		threads.emplace_back([&] {
			for (size_t i = next++; i < count; i = next++)
				run(i);
		});
	for (std::thread& thread : threads)
		thread.join();
}

TEST(Programs, AnswerHelpWithTheUsageAndABadArgumentWithStatus2)
{
	struct Case
	{
		std::vector<std::string> argv;
		int status;
	};
	char const* const programs[] = {GAME_PROGRAM, SHELL_DEMO_PROGRAM, RENDER_DEMO_PROGRAM, SOUND_GEN_PROGRAM, DATAGEN_PROGRAM,
		DATAPACK_PROGRAM};
	std::vector<Case> cases;
	for (char const* program : programs)
	{
		for (char const* flag : {"--help", "-h"})
			cases.push_back({{program, flag}, 0});
		cases.push_back({{program, "--bogus"}, 2});
		cases.push_back({{program, "out", "--help"}, 0});
	}
	// Wrong counts and unknown words.
	cases.push_back({{RENDER_DEMO_PROGRAM, "a", "b"}, 2});
	cases.push_back({{SOUND_GEN_PROGRAM}, 2});
	cases.push_back({{SOUND_GEN_PROGRAM, "a", "b"}, 2});
	cases.push_back({{DATAGEN_PROGRAM, "sheet", "a"}, 2});
	cases.push_back({{DATAGEN_PROGRAM, "frob", "a", "b"}, 2});
	cases.push_back({{DATAPACK_PROGRAM, "pack", "a"}, 2});
	cases.push_back({{DATAPACK_PROGRAM, "frob", "a", "b"}, 2});
	cases.push_back({{GAME_PROGRAM, "--frames"}, 2});
	for (Case const& c : cases)
	{
		std::string line;
		for (std::string const& a : c.argv)
			line += std::filesystem::path(a).filename().string() + " ";
		SCOPED_TRACE(line);
		test::TempFolder cwd;
		Finished const run = runIn(cwd.path(), c.argv, {"ALSOFT_DRIVERS=null"});
		EXPECT_EQ(c.status, run.status) << run.output;
		EXPECT_NE(std::string::npos, run.output.find("usage: ")) << run.output;
		// Nothing made: no folder named after a flag, no output.
		EXPECT_TRUE(std::filesystem::is_empty(cwd.path())) << run.output;
	}
}

// The render demo's GL driver keeps its shader cache in HOME, as the game's
// does, not in the password database's home.
TEST(RenderDemo, TheShaderCacheFollowsHome)
{
	test::TempFolder folder;
	std::filesystem::create_directories(folder / "home");
	Finished const run = runIn(folder.path(), {"/usr/bin/env", "-u", "XDG_CACHE_HOME", "HOME=" + folder / "home", RENDER_DEMO_PROGRAM,
		folder / "out"});
	ASSERT_EQ(0, run.status) << run.output;
	EXPECT_TRUE(std::filesystem::exists(folder / "out/render-demo-gles2.png")) << run.output;
	EXPECT_TRUE(std::filesystem::is_directory(folder / "home/.cache/mesa_shader_cache")) << run.output;
}

TEST(GameProgram, AScreenshotPastTheLastFrameIsRefusedAtStart)
{
	struct Case
	{
		std::vector<std::string> flags;
		char const* message;
	} const cases[] = {
		{{"--frames", "3", "--screenshot", "2,5,9"}, "--screenshot 5, 9: past the last frame of the run (3)"},
		{{"--screenshot", "121"}, "--screenshot 121: past the last frame of the run (120)"},
		{{"--frames", "0", "--screenshot", "1"}, "--screenshot 1: past the last frame of the run (0)"},
	};
	for (Case const& c : cases)
	{
		SCOPED_TRACE(c.message);
		test::TempFolder folder;
		std::vector<std::string> argv = {GAME_PROGRAM, "--headless", "--out", folder / "out", "--save-dir", folder / "saves"};
		argv.insert(argv.end(), c.flags.begin(), c.flags.end());
		Finished const run = runIn(folder.path(), argv, gameEnvironment(folder));
		EXPECT_EQ(1, run.status) << run.output;
		EXPECT_NE(std::string::npos, run.output.find(c.message)) << run.output;
		// Checked before the game starts: nothing ran, nothing saved.
		EXPECT_EQ(std::string::npos, run.output.find("Lantern Drift")) << run.output;
		EXPECT_FALSE(std::filesystem::exists(folder / "saves"));
	}
}

TEST(GameProgram, ABadEventsLinePrintsItsMessageWithoutTheUsage)
{
	test::TempFolder folder;
	folder.write("bad.events", "# fine\n5 jump\n");
	Finished const run = runIn(folder.path(), {GAME_PROGRAM, "--headless", "--events", folder / "bad.events"}, gameEnvironment(folder));
	EXPECT_EQ(2, run.status) << run.output;
	EXPECT_NE(std::string::npos, run.output.find(folder / "bad.events" + ":2: ")) << run.output;
	EXPECT_EQ(std::string::npos, run.output.find("usage")) << run.output;
}

// The debug lines show only with --verbose or ENGINE_VERBOSE; the game's
// lines for a player always do.
TEST(GameProgram, DebugLinesShowOnlyWhenVerbose)
{
	char const* const debugLines[] = {"UIApplication launching with options...", "Notifying RatePrompt of app launch",
		"Lantern Drift: launch 1", "Loading image ", "resetTimer called", "LINKING bodies", "Loading level from file..."};
	struct Case
	{
		std::vector<std::string> flags;
		char const* verbose;
		bool shown;
	} const cases[] = {
		{{}, "", false},
		{{}, "0", false},
		{{"--verbose"}, "", true},
		{{}, "1", true},
	};
	for (Case const& c : cases)
	{
		SCOPED_TRACE(testing::Message() << (c.flags.empty() ? "" : "--verbose ") << "ENGINE_VERBOSE=" << c.verbose);
		test::TempFolder folder;
		std::vector<std::string> argv = {GAME_PROGRAM, "--headless", "--frames", "2", "--data", ENGINE_BUNDLE_DIR, "--save-dir",
			folder / "saves"};
		argv.insert(argv.end(), c.flags.begin(), c.flags.end());
		std::vector<std::string> env = gameEnvironment(folder);
		env.back() = std::string("ENGINE_VERBOSE=") + c.verbose;
		Finished const run = runIn(folder.path(), argv, env);
		EXPECT_EQ(0, run.status) << run.output;
		EXPECT_NE(std::string::npos, run.output.find("Lantern Drift: level meadow with ")) << run.output;
		for (char const* line : debugLines)
			EXPECT_EQ(c.shown, run.output.find(line) != std::string::npos) << line << "\n" << run.output;
	}
}

// Without --save-dir the saves go to a folder named after the game, in
// $XDG_DATA_HOME (else ~/.local/share).
TEST(GameProgram, DefaultSaveFolderIsNamedAfterTheGame)
{
	struct Case
	{
		bool xdg;
		char const* folder;
	} const cases[] = {
		{true, "share/lantern-drift"},
		{false, "home/.local/share/lantern-drift"},
	};
	for (Case const& c : cases)
	{
		SCOPED_TRACE(c.folder);
		test::TempFolder folder;
		std::vector<std::string> env = gameEnvironment(folder);
		env.push_back("HOME=" + folder / "home");
		if (!c.xdg)
			env.front() = "XDG_DATA_HOME=";
		Finished const run = runIn(folder.path(), {GAME_PROGRAM, "--headless", "--frames", "2", "--data", ENGINE_BUNDLE_DIR}, env);
		EXPECT_EQ(0, run.status) << run.output;
		EXPECT_TRUE(std::filesystem::exists(folder / c.folder + "/settings.lua")) << run.output;
		EXPECT_FALSE(std::filesystem::exists(folder / "share/game"));
		EXPECT_FALSE(std::filesystem::exists(folder / "home/.local/share/game"));
	}
}

namespace
{

/** A user id the password database has no entry for, or -1. */
int userWithoutEntry()
{
	for (int uid = 4242; uid < 4342; ++uid)
		if (!getpwuid(static_cast<uid_t>(uid)))
			return uid;
	return -1;
}

/**
 * Lets every user through the folders from path up to the root (o+x), so
 * that a run as another user reaches path. Only the test process's own
 * folders are changed: the one that holds its HOME and TMPDIR
 * (support/TestHome.cpp) and those below it, else those below the system's
 * temporary folder. The folders above are the runner's, left as they are.
 * @return Empty when every user can reach path, else the folder that stops them.
 */
std::string letOthersThrough(std::filesystem::path path)
{
	char const* const testHome = std::getenv("ENGINE_TEST_HOME");
	std::string const own = testHome && *testHome ? std::filesystem::path(testHome).parent_path().string() : "";
	std::string const below = (own.empty() ? std::filesystem::temp_directory_path().string() : own) + "/";
	for (; !path.empty() && path != path.root_path(); path = path.parent_path())
	{
		struct stat info;
		if (stat(path.c_str(), &info) != 0)
			return path.string();
		if (info.st_mode & S_IXOTH)
			continue;
		bool const ours = path.string() == own || path.string().rfind(below, 0) == 0;
		if (!ours || info.st_uid != geteuid())
			return path.string();
		chmod(path.c_str(), (info.st_mode & 07777) | S_IXGRP | S_IXOTH);
	}
	return "";
}

/**
 * A copy of what a game run needs (the program, its data and the files the
 * sanitizers' options name) in a temporary folder that every user may
 * enter and read: a run as another user cannot reach into a checkout below
 * a folder only its owner may enter. Removed with the object.
 */
class ReachableGame
{
public:
	ReachableGame()
	{
		namespace fs = std::filesystem;
		fs::copy_file(GAME_PROGRAM, m_folder / "game");
		fs::copy(ENGINE_BUNDLE_DIR, m_folder / "bundle", fs::copy_options::recursive);
		// The leak checker ends the run when it cannot read its suppressions.
		for (char const* variable : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
		{
			char const* value = std::getenv(variable);
			if (!value)
				continue;
			std::string options = value;
			std::string const key = "suppressions=";
			size_t const at = options.find(key);
			if (at == std::string::npos || (at > 0 && options[at - 1] != ':'))
				continue;
			size_t const end = std::min(options.find(':', at), options.size());
			std::string const copy = m_folder / (std::string(variable) + ".supp");
			fs::copy_file(options.substr(at + key.size(), end - at - key.size()), copy);
			options.replace(at + key.size(), end - at - key.size(), copy);
			m_environment.push_back(std::string(variable) + "=" + options);
		}
		for (auto const& entry : fs::recursive_directory_iterator(m_folder.path()))
			chmod(entry.path().c_str(), entry.is_directory() || entry.path() == m_folder / "game" ? 0755 : 0644);
		chmod(m_folder.path().c_str(), 0755);
		m_closed = letOthersThrough(m_folder.path());
	}

	/** Empty when every user reaches the copy, else the folder that stops them. */
	std::string const& closed() const { return m_closed; }

	/** The program. */
	std::string program() const { return m_folder / "game"; }

	/** The data folder (--data). */
	std::string data() const { return m_folder / "bundle"; }

	/** The sanitizers' options with the copies' paths ("NAME=value"), for the run's environment. */
	std::vector<std::string> const& environment() const { return m_environment; }

private:
	test::TempFolder m_folder;
	std::vector<std::string> m_environment;
	std::string m_closed;
};

} // namespace

// The player's home is the player's: the saves, the lock and the analytics
// agent's files go to $XDG_DATA_HOME (an absolute path), else the home's
// .local/share, where the home is $HOME (an absolute path) or else the
// password database's; without either there are no saves, with one line,
// and the game plays. A player's own settings.lua in the current folder is
// never read, replaced or joined by anything, whatever the environment
// holds. The rows that run as another user (one the password database has
// no entry for, or "nobody", whose home /nonexistent it cannot make) need
// root to switch users, and run a copy of the game that user can reach
// (ReachableGame). Where XDG_CACHE_HOME names no folder, the GL driver's
// shader cache follows HOME, as the agent's caches do. Only the player
// puts the saves there, with --save-dir . (checked after the table).
TEST(GameProgram, TheEnvironmentNeverPutsFilesInTheCurrentFolder)
{
	enum User
	{
		ME,
		NO_ENTRY,
		NOBODY,
	};
	struct Case
	{
		char const* what;
		User user;
		/** NAME=value ("{}" stands for the test's folder), or NAME alone to unset it. */
		std::vector<std::string> env;
		/** Text in each line the run prints besides the game's, one a line, in their order ("\n" between two); none when empty. */
		std::string line;
		/** Where the saves and the agent's files land, below the test's folder; nowhere when empty. */
		std::string dataHome;
	};
	std::string const none = "There is no save folder (neither XDG_DATA_HOME nor HOME is an absolute path, and the "
		"password database has no home for user ";
	std::string const notLocked = "is not locked against other game processes";
	std::vector<std::string> const noXdg = {"XDG_DATA_HOME", "XDG_CACHE_HOME"};
	auto with = [&](std::vector<std::string> more) {
		more.insert(more.end(), noXdg.begin(), noXdg.end());
		return more;
	};
	std::vector<Case> const cases = {
		{"HOME unset, no password entry", NO_ENTRY, with({"HOME"}), none, ""},
		{"HOME empty, no password entry", NO_ENTRY, with({"HOME="}), none, ""},
		{"HOME relative, no password entry", NO_ENTRY, with({"HOME=home"}), none, ""},
		{"HOME unset, the password database's home", NOBODY, with({"HOME"}),
			"The save folder /nonexistent/.local/share/lantern-drift " + notLocked, ""},
		{"HOME relative, the password database's home", NOBODY, with({"HOME=."}),
			"The save folder /nonexistent/.local/share/lantern-drift " + notLocked, ""},
		{"HOME a file", ME, with({"HOME={}/file"}),
			"Failed to create {}/file/.cache for shader cache (Not a directory)\nThe save folder {}/file/.local/share/lantern-drift " +
				notLocked,
			""},
		{"HOME missing", ME, with({"HOME={}/missing/home"}), "", "missing/home/.local/share"},
		{"HOME read-only", NOBODY, with({"HOME={}/read-only"}),
			"Failed to create {}/read-only/.cache for shader cache (Permission denied)\nThe save folder {}/read-only/.local/share/"
			"lantern-drift " + notLocked + " (Cannot make the folder {}/read-only/.local: Permission denied)", ""},
		{"XDG_DATA_HOME relative", ME, {"HOME={}/home", "XDG_DATA_HOME=share", "XDG_CACHE_HOME"}, "", "home/.local/share"},
		{"XDG_DATA_HOME a file", ME, {"HOME={}/home", "XDG_DATA_HOME={}/file", "XDG_CACHE_HOME"},
			"The save folder {}/file/lantern-drift " + notLocked, ""},
		{"XDG_CACHE_HOME relative", ME, {"HOME={}/home", "XDG_DATA_HOME", "XDG_CACHE_HOME=cache"}, "", "home/.local/share"},
		// The agent caches nothing in a short run; the GL driver says it keeps no shader cache.
		{"XDG_CACHE_HOME a file", ME, {"HOME={}/home", "XDG_DATA_HOME", "XDG_CACHE_HOME={}/file"},
			"Cannot use {}/file for shader cache (not a directory)", "home/.local/share"},
		{"every XDG folder and HOME relative, no password entry", NO_ENTRY,
			{"HOME=.", "XDG_DATA_HOME=.", "XDG_CACHE_HOME=.", "XDG_CONFIG_HOME=.", "XDG_STATE_HOME=."}, none, ""},
	};
	bool const root = geteuid() == 0;
	int const noEntry = userWithoutEntry();
	std::unique_ptr<ReachableGame> const reachable = root ? std::make_unique<ReachableGame>() : nullptr;
	std::string const player = "-- the player's own\nvolume = 3\n";
	test::SkippedRows skipped;
	for (Case const& c : cases)
	{
		SCOPED_TRACE(c.what);
		if (c.user != ME && !root)
		{
			skipped.add(c.what, "needs root to run as another user");
			continue;
		}
		if (c.user == NO_ENTRY && noEntry < 0)
		{
			skipped.add(c.what, "no user id without a password entry was found");
			continue;
		}
		if (c.user != ME && !reachable->closed().empty())
		{
			skipped.add(c.what, "other users cannot enter " + reachable->closed() + ", above the test's own folders");
			continue;
		}
		test::TempFolder folder;
		auto placed = [&](std::string text) {
			for (size_t at; (at = text.find("{}")) != std::string::npos;)
				text.replace(at, 2, folder.path());
			return text;
		};
		std::string const cwd = folder / "cwd";
		folder.write("cwd/settings.lua", player);
		folder.write("file", "not a folder");
		std::filesystem::create_directories(folder / "home");
		std::filesystem::create_directories(folder / "read-only");
		chmod((folder / "read-only").c_str(), 0555);
		// Writable by the user the game runs as: only the rule keeps it clean.
		chmod(cwd.c_str(), 0777);
		// Reached when the game's copy is: the same folders above.
		letOthersThrough(folder.path());
		std::vector<std::string> argv = {"/usr/bin/env"};
		std::string gameProgram = GAME_PROGRAM;
		std::string gameData = ENGINE_BUNDLE_DIR;
		if (c.user != ME)
		{
			std::string const id = std::to_string(c.user == NOBODY ? 65534 : noEntry);
			argv = {"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups", "/usr/bin/env"};
			gameProgram = reachable->program();
			gameData = reachable->data();
		}
		for (std::string const& e : c.env)
			if (e.find('=') == std::string::npos)
				argv.insert(argv.end(), {"-u", e});
		for (std::string const& e : c.env)
			if (e.find('=') != std::string::npos)
				argv.push_back(placed(e));
		if (c.user != ME)
			argv.insert(argv.end(), reachable->environment().begin(), reachable->environment().end());
		argv.insert(argv.end(), {"ALSOFT_DRIVERS=null", "ENGINE_VERBOSE=", gameProgram, "--headless", "--frames", "2", "--data", gameData});
		auto const before = test::snapshotFolder(cwd);
		Finished const run = runIn(cwd, argv);
		EXPECT_EQ(0, run.status) << run.output;
		EXPECT_EQ(before, test::snapshotFolder(cwd)) << run.output;
		EXPECT_EQ(player, folder.read("cwd/settings.lua"));
		// Besides the game's own lines, the one line expected and nothing else.
		std::vector<std::string> others;
		std::istringstream lines(run.output);
		for (std::string line; std::getline(lines, line);)
			if (line.rfind("Lantern Drift: ", 0) != 0 && !line.empty())
				others.push_back(line);
		std::vector<std::string> expected;
		std::istringstream expectedLines(placed(c.line));
		for (std::string line; std::getline(expectedLines, line);)
			expected.push_back(line);
		EXPECT_EQ(expected.size(), others.size()) << run.output;
		for (size_t i = 0; i < expected.size(); ++i)
			EXPECT_NE(std::string::npos, i < others.size() ? others[i].find(expected[i]) : std::string::npos) << expected[i] << "\n"
																											 << run.output;
		if (!c.dataHome.empty())
		{
			std::string const data = folder / c.dataHome;
			EXPECT_TRUE(std::filesystem::exists(data + "/lantern-drift/settings.lua")) << run.output;
			EXPECT_TRUE(std::filesystem::exists(data + "/lantern-drift/.game.lock"));
			EXPECT_TRUE(std::filesystem::is_directory(data + "/lantern-drift/TallyFiles"));
			EXPECT_TRUE(std::filesystem::exists(data + "/tally.agent.pasteboard/tally.agent.uid"));
		}
		else
		{
			std::error_code ec;
			EXPECT_FALSE(std::filesystem::exists(folder / "home/.local/share/lantern-drift", ec));
			EXPECT_FALSE(std::filesystem::exists(folder / "read-only/.local", ec));
		}
		// The GL driver's shader cache follows HOME where XDG_CACHE_HOME names no folder.
		bool const cacheNamed =
			std::any_of(c.env.begin(), c.env.end(), [](std::string const& e) { return e.rfind("XDG_CACHE_HOME={}", 0) == 0; });
		if (c.dataHome == "home/.local/share" && !cacheNamed)
			EXPECT_TRUE(std::filesystem::is_directory(folder / "home/.cache/mesa_shader_cache")) << run.output;
		// An empty folder joined with a name as text would reach the root.
		for (char const* name : {"/TallyFiles", "/Tally", "/tally.agent.pasteboard", "/settings.lua", "/.game.lock"})
			EXPECT_FALSE(std::filesystem::exists(name)) << name;
	}

	// With --save-dir . the player named the current folder: the saves go
	// there, the same files a save folder elsewhere gets (the analytics
	// agent's sessions, TallyFiles, are part of them), and nothing else of
	// the game's; the agent's device identifier stays in the data home, a
	// file of the player's there stays as it was.
	SCOPED_TRACE("--save-dir .");
	test::TempFolder folder;
	std::string const cwd = folder / "cwd";
	folder.write("cwd/notes.txt", player);
	std::filesystem::create_directories(folder / "elsewhere");
	std::vector<std::string> const env = {"HOME=" + folder / "home", "ALSOFT_DRIVERS=null", "ENGINE_VERBOSE="};
	std::vector<std::string> argv = {"/usr/bin/env", "-u", "XDG_DATA_HOME", "-u", "XDG_CACHE_HOME"};
	argv.insert(argv.end(), env.begin(), env.end());
	argv.insert(argv.end(), {GAME_PROGRAM, "--headless", "--frames", "2", "--data", ENGINE_BUNDLE_DIR, "--save-dir"});
	auto names = [](std::string const& path) {
		std::vector<std::string> found;
		std::error_code ec;
		for (std::filesystem::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
			found.push_back(it->path().filename().string());
		std::sort(found.begin(), found.end());
		return found;
	};
	argv.push_back(folder / "elsewhere/saves");
	Finished const elsewhere = runIn(folder / "elsewhere", argv);
	ASSERT_EQ(0, elsewhere.status) << elsewhere.output;
	std::vector<std::string> saves = names(folder / "elsewhere/saves");
	EXPECT_NE(saves.end(), std::find(saves.begin(), saves.end(), "settings.lua")) << elsewhere.output;
	EXPECT_NE(saves.end(), std::find(saves.begin(), saves.end(), "TallyFiles")) << elsewhere.output;
	EXPECT_EQ(std::vector<std::string>{"saves"}, names(folder / "elsewhere"));
	std::filesystem::remove_all(folder / "home");
	argv.back() = ".";
	Finished const here = runIn(cwd, argv);
	EXPECT_EQ(0, here.status) << here.output;
	saves.push_back("notes.txt");
	std::sort(saves.begin(), saves.end());
	EXPECT_EQ(saves, names(cwd)) << here.output;
	EXPECT_EQ(player, folder.read("cwd/notes.txt"));
	EXPECT_EQ((std::vector<std::string>{"cwd", "elsewhere", "home"}), names(folder.path()));
	EXPECT_EQ(std::vector<std::string>{"tally.agent.pasteboard"}, names(folder / "home/.local/share"));
	EXPECT_FALSE(std::filesystem::exists(folder / "home/.cache/lantern-drift"));
	if (!skipped.empty())
		GTEST_SKIP() << skipped.text();
}

// Headless, the sound is mixed on the game's clock: the wave file lasts
// exactly the ticks' time, and the same run gives the same bytes.
TEST(GameProgram, HeadlessSoundFollowsTheGamesClock)
{
	test::TempFolder folder;
	std::string const events = std::string(ENGINE_GAME_DATA) + "/play-level1.events";
	std::string wave[2];
	for (int i = 0; i < 2; ++i)
	{
		std::string const file = folder / ("sound-" + std::to_string(i) + ".wav");
		Finished const run = runIn(folder.path(),
			{GAME_PROGRAM, "--headless", "--frames", "150", "--events", events, "--sound", file, "--data", ENGINE_BUNDLE_DIR,
				"--save-dir", folder / ("saves-" + std::to_string(i))},
			gameEnvironment(folder));
		ASSERT_EQ(0, run.status) << run.output;
		wave[i] = readFile(file);
	}
	// 150 ticks of 1/60 s at 44.1 kHz, 16-bit stereo, after the header.
	EXPECT_EQ(size_t(44 + 4 * (150 * 44100 / 60)), wave[0].size());
	EXPECT_TRUE(wave[0] == wave[1]) << "the two runs' sound differs";
	// The launch at tick 60 is heard.
	EXPECT_NE(std::string::npos, wave[0].find_first_not_of('\0', 44)) << "silent";
}

// The data build writes which file of the repository each packed file came
// from, the name the game's lines give it; a file made from none (a
// generated sound, the list itself) is named by its own path. Every file
// of the bundle's data folder has its line.
TEST(DataBuild, ThePackStepWritesTheSourceOfEachFile)
{
	std::string const data = std::string(ENGINE_BUNDLE_DIR) + "/data_ipad";
	std::string const map = readFile(data + "/pack-sources.txt");
	for (char const* line : {"audio/launch.wav\tdata/game/audio/launch.wav\n", "levels/meadow.lua\tdata/game/levels/meadow.lua\n",
			 "sprites/play.dat\tdata/game/sprites/play.sheet\n", "localization/TEXTS_BASIC.dat\tdata/game/localization/TEXTS_BASIC.text\n",
			 "audio/hit.wav\taudio/hit.wav\n", "pack-sources.txt\tpack-sources.txt\n"})
		EXPECT_NE(std::string::npos, map.find(line)) << line;
	int files = 0;
	for (auto const& entry : std::filesystem::recursive_directory_iterator(data))
		if (entry.is_regular_file())
		{
			++files;
			EXPECT_NE(std::string::npos, ("\n" + map).find("\n" + std::filesystem::relative(entry.path(), data).string() + "\t")) << entry.path();
		}
	EXPECT_GT(files, 20);
}

// The bundle's data folder mirrors the repository: a file the build no
// longer makes (a sound taken out of data/game/audio, a level taken out of
// shipped_files) is removed, with a line naming it, and so is a folder it
// leaves empty. The build runs this after each build of the bundle.
TEST(DataBuild, AFileTheBuildNoLongerMakesLeavesTheBundle)
{
	test::TempFolder folder;
	std::filesystem::create_directories(folder / "data_ipad/audio");
	std::filesystem::create_directories(folder / "data_ipad/levels");
	for (char const* file : {"pack-sources.txt", "audio/hit.wav", "audio/creak.wav", "levels/meadow.lua", "levels/old.lua"})
		folder.write(std::string("data_ipad/") + file, file);
	std::filesystem::create_directories(folder / "data_ipad/old/empty");
	folder.write("keep.txt", "pack-sources.txt\naudio/hit.wav\nlevels/meadow.lua\n");
	Finished const run = runIn(folder.path(),
		{CMAKE_PROGRAM, "-DFOLDER=" + (folder / "data_ipad"), "-DKEEP=" + (folder / "keep.txt"), "-P", PRUNE_BUNDLE_SCRIPT}, {});
	ASSERT_EQ(0, run.status) << run.output;
	EXPECT_EQ("Removed " + (folder / "data_ipad/audio/creak.wav") + ": the build no longer makes it\nRemoved " +
			(folder / "data_ipad/levels/old.lua") + ": the build no longer makes it\n",
		run.output);
	for (char const* file : {"pack-sources.txt", "audio/hit.wav", "levels/meadow.lua"})
		EXPECT_TRUE(std::filesystem::exists(folder / (std::string("data_ipad/") + file))) << file;
	for (char const* gone : {"audio/creak.wav", "levels/old.lua", "old"})
		EXPECT_FALSE(std::filesystem::exists(folder / (std::string("data_ipad/") + gone))) << gone;

	// The build's own bundle holds what its list names, nothing else.
	std::string const list = readFile(BUNDLE_FILES_LIST);
	std::string const data = std::string(ENGINE_BUNDLE_DIR) + "/data_ipad";
	for (auto const& entry : std::filesystem::recursive_directory_iterator(data))
		if (entry.is_regular_file())
			EXPECT_NE(std::string::npos, list.find(std::filesystem::relative(entry.path(), data).string() + "\n")) << entry.path();
}

// A sheet or font description whose image or rectangles do not fit fails
// the pack step with one line naming the description's line; nothing is
// written. The image is the sample's menu sheet, 128 x 64.
TEST(Datagen, ADescriptionThatDoesNotFitItsImageFailsNamingTheLine)
{
	struct Case
	{
		char const* kind;
		std::string description;
		std::string line;
	} const cases[] = {
		{"sheet", "image menu.png 128 64\nsprite whole 0 0 128 64 0 0\n", ""},
		{"sheet", "image menu.png\n", "d.txt:1: \"image\" takes the image file and its width and height in pixels"},
		{"sheet", "image menu.png 128\n", "d.txt:1: \"image\" takes the image file and its width and height in pixels"},
		{"sheet", "image none.png 16 16\n", "none.png: cannot be read as an image: "},
		{"sheet", "image d.txt 16 16\n", "d.txt: cannot be read as an image: "},
		// Half the menu sheet: its size is there, its pixels are not.
		{"sheet", "image cut.png 128 64\n", "cut.png: cannot be read as an image: "},
		{"sheet", "image menu.png 64 64\n", "d.txt:1: image menu.png is 128 x 64 pixels, not the 64 x 64 this line gives"},
		{"sheet", "image menu.png 128 64\nsprite wide 1 0 128 64 0 0\n",
			"d.txt:2: sprite wide (x 1, y 0, 128 x 64) does not lie inside menu.png (128 x 64)"},
		{"sheet", "layout old\nimage menu.png 128 64\n# below\nsprite low 0 60 8 8 0 0\n",
			"d.txt:4: sprite low (x 0, y 60, 8 x 8) does not lie inside menu.png (128 x 64)"},
		{"font", "image menu.png\nglyph 'A' 0 0 8 8 6\n", ""},
		{"font", "image menu.png\nglyph 'A' 124 0 8 8 6\n", "d.txt:2: glyph 65 (x 124, y 0, 8 x 8) does not lie inside menu.png (128 x 64)"},
	};
	for (Case const& c : cases)
	{
		SCOPED_TRACE(c.description);
		test::TempFolder folder;
		std::string const menu = readFile(std::string(ENGINE_GAME_DATA) + "/sprites/menu.png");
		folder.write("menu.png", menu);
		folder.write("cut.png", menu.substr(0, menu.size() / 2));
		folder.write("d.txt", c.description);
		Finished const run = runIn(folder.path(), {DATAGEN_PROGRAM, c.kind, "d.txt", "out.dat"}, {"ENGINE_VERBOSE="});
		if (c.line.empty())
		{
			EXPECT_EQ(0, run.status) << run.output;
			EXPECT_TRUE(std::filesystem::exists(folder / "out.dat"));
			continue;
		}
		EXPECT_EQ(1, run.status);
		EXPECT_EQ(0u, run.output.find("datagen: " + c.line)) << run.output;
		EXPECT_EQ(1, std::count(run.output.begin(), run.output.end(), '\n')) << run.output;
		EXPECT_FALSE(std::filesystem::exists(folder / "out.dat"));
	}
}

// A text set's font lines: a letter a text uses that the font has no glyph
// for (the game would leave it out) fails the pack step with one line for
// each such letter, naming the text's line, its id and language, the letter
// and the glyph line that adds it; a text that is not UTF-8 fails naming
// its byte. Nothing is written then.
TEST(Datagen, ALetterTheFontLacksFailsNamingTheTextAndTheLetter)
{
	std::string const glyphs = "image menu.png\nglyph U+0020 0 0 8 8 6\nglyph 'B' 0 0 8 8 6\nglyph 'C' 0 0 8 8 6\nglyph 'D' 0 0 8 8 6\n"
							   "glyph 'E' 0 0 8 8 6\nglyph 'I' 0 0 8 8 6\nglyph 'R' 0 0 8 8 6\n";
	auto const edited = [](std::string text, std::string const& from, std::string const& to) {
		return text.replace(text.find(from), from.size(), to);
	};
	std::string const texts = "languages en_EN de_DE\nfont ../fonts/f.font\nid TITLE\nen_EN BRIDE\nde_DE \xC3\x9C" "BER DIE BR\xC3\x9C" "CKE\n";
	std::string const missing = "t.text:5: text TITLE (de_DE) uses \"\xC3\x9C\" (U+00DC), which font ../fonts/f.font has no glyph for: the game "
								"leaves it out; add a line \"glyph U+00DC <x> <y> <width> <height> <baseline>\" to the font";
	struct Case
	{
		char const* what;
		std::string font;
		std::string text;
		std::string lines;
	} const cases[] = {
		{"every letter held", glyphs + "glyph 'K' 0 0 8 8 6\nglyph U+00DC 0 0 8 8 6\n", texts, ""},
		{"no font named: not checked", glyphs, edited(texts, "font ../fonts/f.font\n", ""), ""},
		{"one letter missing, used twice", glyphs + "glyph 'K' 0 0 8 8 6\n", texts, missing + "\n"},
		{"two letters missing", glyphs, texts,
			missing + "\ndatagen: t.text:5: text TITLE (de_DE) uses \"K\" (U+004B), which font ../fonts/f.font has no glyph for: the game "
					  "leaves it out; add a line \"glyph U+004B <x> <y> <width> <height> <baseline>\" to the font\n"},
		{"a Latin-1 letter", glyphs, edited(texts, "\xC3\x9C" "BER", "\xDC" "BER"),
			"t.text:5: text TITLE (de_DE) is not UTF-8 at byte 1 of the text (0xDC): save the file as UTF-8\n"},
		{"a font that is not there", glyphs, edited(texts, "f.font", "g.font"), "t.text:2: ../fonts/g.font: cannot be read\n"},
	};
	for (Case const& c : cases)
	{
		SCOPED_TRACE(c.what);
		test::TempFolder folder;
		folder.write("fonts/f.font", c.font);
		folder.write("texts/t.text", c.text);
		Finished const run = runIn(folder.path() + "/texts", {DATAGEN_PROGRAM, "text", "t.text", "out.dat"}, {"ENGINE_VERBOSE="});
		if (c.lines.empty())
		{
			EXPECT_EQ(0, run.status) << run.output;
			EXPECT_TRUE(std::filesystem::exists(folder / "texts/out.dat"));
			continue;
		}
		EXPECT_EQ(1, run.status);
		EXPECT_EQ("datagen: " + c.lines, run.output);
		EXPECT_FALSE(std::filesystem::exists(folder / "texts/out.dat"));
	}
}

// The README's scripted run (scripts/run.sh): its 1200 frames are 20 s of
// sound to the frame, and the mix leaves headroom: no sample at full scale.
TEST(GameProgram, TheScriptedRunsSoundLastsItsFramesAndLeavesHeadroom)
{
	test::TempFolder folder;
	std::string const file = folder / "game-audio.wav";
	Finished const run = runIn(folder.path(),
		{GAME_PROGRAM, "--headless", "--frames", "1200", "--events", std::string(ENGINE_GAME_DATA) + "/play-level1.events", "--sound", file,
			"--data", ENGINE_BUNDLE_DIR, "--save-dir", folder / "saves"},
		gameEnvironment(folder));
	ASSERT_EQ(0, run.status) << run.output;
	std::string const wave = readFile(file);
	ASSERT_EQ(size_t(44 + 4 * 882000), wave.size());
	int loudest = 0;
	int atFullScale = 0;
	for (size_t at = 44; at + 1 < wave.size(); at += 2)
	{
		int const sample = int16_t(uint16_t(uint8_t(wave[at]) | (uint8_t(wave[at + 1]) << 8)));
		loudest = std::max(loudest, std::abs(sample));
		atFullScale += sample >= 32767 || sample <= -32767;
	}
	EXPECT_EQ(0, atFullScale) << "loudest " << loudest;
	EXPECT_GT(loudest, 1000) << "nearly silent";
}

// A shipped video is found in the data folder whatever the working folder:
// its frames stop the game's updates until it has played.
TEST(GameProgram, ShippedFilesAreFoundThroughTheDataFolderFromAnyWorkingFolder)
{
	test::TempFolder folder;
	test::writeGameData(folder, ENGINE_BUNDLE_DIR, "local frames = 0\n" + test::idleHandlers + R"(
function update(dt, rawDt)
	frames = frames + 1
	if frames == 2 then playVideo('intro.y4m') end
	print("updates " .. frames .. "\n")
end
function draw() end
)");
	// One second of video at 10 pictures a second.
	test::writeVideoClip(folder / "data/data_ipad/intro.y4m", 16, 12, 10, 10, [](int, int& r, int& g, int& b) { r = g = b = 40; });
	std::filesystem::create_directories(folder / "elsewhere");
	Finished const run = runIn(folder / "elsewhere",
		{GAME_PROGRAM, "--headless", "--frames", "30", "--data", folder / "data", "--save-dir", folder / "saves"},
		gameEnvironment(folder));
	EXPECT_EQ(0, run.status) << run.output;
	EXPECT_EQ(std::string::npos, run.output.find("Cannot play video")) << run.output;
	EXPECT_NE(std::string::npos, run.output.find("updates 2\n")) << run.output;
	// The second's video took most of the 30 ticks' half second: the updates stopped.
	EXPECT_EQ(std::string::npos, run.output.find("updates 30\n")) << run.output;
}

// A shipped file the game reads at start (its game logic, its first level,
// its texts) that is not a regular file, nor a link to one, ends the start
// at once with one line naming the file and what it is: a FIFO is never
// waited on. A link to a regular file is read as the file.
TEST(GameProgram, AShippedFileThatIsNotAFileEndsTheStartInOneLine)
{
	struct Case
	{
		char const* file;
		test::Hostile hostile;
		/** What the line says the file is; null when the game starts. */
		char const* kind;
	};
	std::vector<Case> cases;
	for (char const* file : {"data_ipad/scripts_common/gamelogic.lua", "data_ipad/levels/meadow.lua", "data_ipad/localization/TEXTS_BASIC.dat"})
	{
		cases.push_back({file, test::Hostile::Fifo, "a FIFO"});
		cases.push_back({file, test::Hostile::Folder, "a folder"});
		cases.push_back({file, test::Hostile::Socket, "a socket"});
		cases.push_back({file, test::Hostile::DanglingLink, "a link to nothing"});
	}
	cases.push_back({"data_ipad/levels/meadow.lua", test::Hostile::LinkToFifo, "a link to a FIFO"});
	cases.push_back({"data_ipad/levels/meadow.lua", test::Hostile::LinkToDevZero, "a link to a character device"});
	cases.push_back({"data_ipad/levels/meadow.lua", test::Hostile::LinkToFolder, "a link to a folder"});
	std::vector<Finished> runs(cases.size(), Finished{-1, ""});
	runInLanes(cases.size(), [&](size_t i) {
		Case const& c = cases[i];
		test::TempFolder folder;
		std::filesystem::create_directories(folder / "outside");
		linkBundleBut(folder / "data", c.file);
		if (!test::makeHostile(c.hostile, folder / "data/" + c.file, folder / "outside"))
			return;
		runs[i] = runIn(folder.path(), {GAME_PROGRAM, "--headless", "--frames", "2", "--data", folder / "data", "--save-dir", folder / "saves"},
			gameEnvironment(folder));
	});
	for (size_t i = 0; i < cases.size(); ++i)
	{
		Case const& c = cases[i];
		Finished const& run = runs[i];
		SCOPED_TRACE(std::string(c.file) + " as " + test::describe(c.hostile));
		EXPECT_EQ(1, run.status) << run.output;
		// The sample game's own lines aside, one line: the file and what it is
		// (the engine's, or the sample's start check naming the level).
		std::vector<std::string> const faults = faultLines(run.output, c.file);
		ASSERT_EQ(1u, faults.size()) << run.output;
		EXPECT_NE(std::string::npos, faults[0].find(std::string("/data/") + c.file + ": it is " + c.kind + ", not a regular file"))
			<< run.output;
	}
}

// Every Lua error names the file the game maker edits, by its path in the
// data folder and in full, however deep the data folder lies: a syntax
// error and an error while running, in a level and in the game logic, each
// end the start with one line (and a running script's stack).
TEST(GameProgram, ScriptAndLevelErrorsNameTheFileInTheDataFolderInFull)
{
	std::string const logic = "data_ipad/scripts_common/gamelogic.lua";
	std::string const level = "data_ipad/levels/meadow.lua";
	std::string const handlers = test::idleHandlers + "function draw() end\n";
	struct Case
	{
		char const* what;
		std::string file;
		std::string text;
		/** The start of the line, past any words of the engine before it. */
		char const* where;
		/** Whether the error comes from a running script, with its stack after the line. */
		bool stack;
	};
	std::vector<Case> const cases = {
		{"a level that does not compile", level, "filename = 'meadow'\nobjects = {\n\tx = = 1,\n}\n", "levels/meadow.lua:3: ", false},
		// The sample's start check reads the level: its one line names it.
		{"a level that fails while running", level, "filename = 'meadow'\n\nobjects = nothing.here\n", "levels/meadow.lua:3: ", false},
		{"game logic that does not compile", logic, handlers + "function update(dt, rawDt)\n\tx = = 1\nend\n",
			"scripts_common/gamelogic.lua:9: ", false},
		{"game logic that fails while running", logic, handlers + "function update(dt, rawDt)\n\tlocal frame = nil\n\tframe.number = 1\nend\n",
			"scripts_common/gamelogic.lua:10: attempt to index local 'frame'", true},
	};
	// A data folder as deep as a checkout under a home folder can be, and deeper.
	std::string const deep = "home/a-game-maker-with-a-long-name/projects/my-first-game-made-with-the-engine/checkout/build/bundle";
	std::vector<Finished> runs(cases.size(), Finished{-1, ""});
	runInLanes(cases.size(), [&](size_t i) {
		Case const& c = cases[i];
		test::TempFolder folder;
		std::string const data = deep + "/data";
		linkBundleBut(folder / data, c.file);
		test::writeShippedFile(folder, data + "/" + c.file, c.text);
		runs[i] = runIn(folder.path(), {GAME_PROGRAM, "--headless", "--frames", "2", "--data", folder / data, "--save-dir", folder / "saves"},
			gameEnvironment(folder));
	});
	for (size_t i = 0; i < cases.size(); ++i)
	{
		Case const& c = cases[i];
		Finished const& run = runs[i];
		SCOPED_TRACE(c.what);
		EXPECT_EQ(1, run.status) << run.output;
		std::vector<std::string> const faults = faultLines(run.output, c.file);
		auto const line = std::find_if(faults.begin(), faults.end(), [&](std::string const& f) { return f.find(c.where) != std::string::npos; });
		ASSERT_NE(faults.end(), line) << run.output;
		EXPECT_EQ(std::string::npos, line->find(std::string("...") + c.where)) << "the name is cut\n" << run.output;
		EXPECT_EQ(std::string::npos, run.output.find("[string ")) << run.output;
		EXPECT_EQ(std::string::npos, run.output.find(deep)) << "the build's copy is named\n" << run.output;
		if (c.stack)
		{
			// The stack names the file as the line does.
			std::string const file = std::string(c.where).substr(0, std::string(c.where).find(':'));
			EXPECT_NE(std::string::npos, run.output.find("Call stack:\n" + file + "(")) << run.output;
		}
		else
			EXPECT_EQ(1u, faults.size()) << "one line\n" << run.output;
	}
}

// On a full disk (no file may grow: RLIMIT_FSIZE at 0) a game that saves
// every frame logs its failed save once, then its count every ten seconds
// and at its end, not a line a frame. The limit's signal (SIGXFSZ, which
// ends a process by default) does not end the game: its save fails.
TEST(GameProgram, AFullDiskLogsAFailedSaveOnceThenCountsIt)
{
	test::TempFolder folder;
	test::writeGameData(folder, ENGINE_BUNDLE_DIR, "progress = {frames = 0}\n" + test::idleHandlers + R"(
function update(dt, rawDt)
	progress.frames = progress.frames + 1
	if progress.frames == 1 then print("running\n") end
	savePersistentLuaFile("progress.lua", "progress")
end
function draw() end
)");
	std::vector<std::string> env = gameEnvironment(folder);
	test::ChildProcess game({"/bin/sh", "-c", "cd \"$0\" && ulimit -f 0 && exec \"$@\"", folder.path(), GAME_PROGRAM,
								"--headless", "--frames", "100000000", "--data", folder / "data", "--save-dir", folder / "saves"},
		env);
	ASSERT_TRUE(game.waitForOutput("running\n", s_patience)) << game.output();
	// Past one count's ten seconds, then stopped as a player stops it.
	std::this_thread::sleep_for(std::chrono::seconds(12));
	game.signal(SIGTERM);
	int const status = game.wait(s_patience);
	std::string const output = game.output();
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << output;
	std::vector<std::string> saves;
	for (std::string const& line : linesOf(output))
		if (line.rfind("Failed to save progress.lua: ", 0) == 0)
			saves.push_back(line);
	// The first failure, its count after ten seconds and the rest at the end.
	ASSERT_EQ(3u, saves.size()) << output;
	EXPECT_NE(std::string::npos, saves[0].find("File too large")) << output;
	EXPECT_EQ(std::string::npos, saves[0].find(" more time")) << output;
	EXPECT_NE(std::string::npos, saves[1].find(" more times in the last 10 s)")) << output;
	EXPECT_NE(std::string::npos, saves[2].find(" more time")) << output;
	EXPECT_LT(linesOf(output).size(), 30u) << output;
	unsigned long counted = 0;
	for (size_t i = 1; i < saves.size(); ++i)
		counted += std::stoul(saves[i].substr(saves[i].rfind(" (") + 2));
	std::cout << "[ figures  ] " << counted + 1 << " failed saves, " << linesOf(output).size() << " lines\n";
	EXPECT_GT(counted, 100u) << "the game saved every frame";
}

// A save the system refuses says why, in the system's words, once: past the
// file-size limit, on a full disk, on a read-only file system (a disk and a
// file system of the run's own: a tmpfs in a mount namespace of its own,
// which only root can make). The save is larger than the stream's buffer,
// so its failure meets the write itself, not only the close. A read-only
// folder that cannot be made is the rows of TheEnvironmentNeverPutsFilesInTheCurrentFolder.
TEST(GameProgram, ARefusedSaveSaysWhyOnce)
{
	struct Case
	{
		char const* what;
		/** Shell commands before the game starts ("{}" the save folder). */
		std::string setUp;
		bool mounts;
		/** The one line that says why ("{}" the save folder). */
		std::string line;
	};
	std::string const failed = "Failed to save big.lua: Failed to write {}/big.lua with errno ";
	Case const cases[] = {
		{"the file-size limit", "ulimit -f 64", false, failed + "27 (File too large)"},
		{"a full disk", "mount -t tmpfs -o size=64k tmpfs {}", true, failed + "28 (No space left on device)"},
		{"a read-only file system", "mount -t tmpfs -o ro tmpfs {}", true,
			"The save folder {} is not locked against other game processes (Failed to lock {}/.game.lock with errno 30 (Read-only "
			"file system)): no save is written in this run"},
	};
	test::TempFolder folder;
	test::writeGameData(folder, ENGINE_BUNDLE_DIR, "big = {text = _G.string.rep('x', 262144)}\n" + test::idleHandlers +
		"function update(dt, rawDt) savePersistentLuaFile('big.lua', 'big') end\nfunction draw() end\n");
	// unshare(1) makes every mount of its namespace private first, so that
	// the tmpfs reaches no other namespace; that fails where the process
	// lacks CAP_SYS_ADMIN (a user, many containers) and where the root is
	// not a mount point (a chroot). Left shared, the tmpfs would reach the
	// machine's own namespace, and a user namespace (whose mounts never
	// propagate back) cannot be made in a chroot: there the rows are skipped
	// with unshare's own words.
	std::string noMounts;
	if (geteuid() != 0)
		noMounts = "needs root to mount a file system of its own";
	else
	{
		Finished const tried = runIn(folder.path(), {"/usr/bin/unshare", "--mount", "/bin/true"});
		std::vector<std::string> const said = linesOf(tried.output);
		if (tried.status != 0)
			noMounts = "no mount namespace of its own here (" + (said.empty() ? "status " + std::to_string(tried.status) : said[0]) + ")";
	}
	test::SkippedRows skipped;
	for (Case const& c : cases)
	{
		SCOPED_TRACE(c.what);
		if (c.mounts && !noMounts.empty())
		{
			skipped.add(c.what, noMounts);
			continue;
		}
		std::string const saves = folder / "saves";
		std::filesystem::remove_all(saves);
		std::filesystem::create_directories(saves);
		auto placed = [&](std::string text) {
			for (size_t at; (at = text.find("{}")) != std::string::npos;)
				text.replace(at, 2, saves);
			return text;
		};
		std::vector<std::string> argv = {"/bin/sh", "-c", placed(c.setUp) + " && exec \"$@\"", "sh", GAME_PROGRAM, "--headless",
			"--frames", "20", "--data", folder / "data", "--save-dir", saves};
		if (c.mounts)
			argv.insert(argv.begin(), {"/usr/bin/unshare", "--mount"});
		Finished const run = runIn(folder.path(), argv, gameEnvironment(folder));
		EXPECT_EQ(0, run.status) << run.output;
		// The line, and at most its count ("... (19 more times in the last 0 s)"); nothing else names the file.
		std::string const line = placed(c.line);
		std::vector<std::string> naming;
		for (std::string const& l : linesOf(run.output))
			if (l.find("big.lua") != std::string::npos || l.find(".game.lock") != std::string::npos)
				naming.push_back(l);
		ASSERT_LE(1u, naming.size()) << run.output;
		EXPECT_EQ(line, naming[0]) << run.output;
		for (size_t i = 1; i < naming.size(); ++i)
			EXPECT_EQ(0u, naming[i].rfind(line + " (", 0)) << run.output;
		EXPECT_GE(2u, naming.size()) << run.output;
	}
	if (!skipped.empty())
		GTEST_SKIP() << skipped.text();
}

} // namespace

// The shell's display as the environment gives it, for the game and the
// shell demo: without a display the run is headless as with --headless (its
// 120 frames, no window, no sound device opened: a sound library with no
// driver at all would log "no sound device"); a display asked for that
// cannot be had (--window without one, a display that refuses connections,
// a video driver SDL does not have) ends the run at start with status 1 and
// one line. Every run ends within the bound; they run side by side.
TEST(ShellPrograms, EachEnvironmentEndsAsTheReadmeSays)
{
	// An X display on the loopback network whose port this test holds
	// without listening: the connection is refused, and nothing is made in
	// the system's X socket folder.
	int display = 700 + static_cast<int>(getpid() % 200);
	int const port = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	ASSERT_LE(0, port) << std::strerror(errno);
	for (;; ++display)
	{
		ASSERT_LT(display, 1000) << "no free display port";
		sockaddr_in address = {};
		address.sin_family = AF_INET;
		address.sin_port = htons(static_cast<uint16_t>(6000 + display));
		address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		if (bind(port, reinterpret_cast<sockaddr const*>(&address), sizeof(address)) == 0)
			break;
	}
	std::string const refusing = "127.0.0.1:" + std::to_string(display);
	struct Case
	{
		char const* what;
		std::vector<std::string> flags;
		std::vector<std::string> env;
		int status;
		char const* line;
	};
	std::vector<std::string> const noDisplay = {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="};
	std::vector<Case> const cases = {
		{"no display, no flags", {"--screenshot", "120"}, noDisplay, 0, nullptr},
		{"no display, --window", {"--window"}, noDisplay, 1, ": no window: "},
		{"a display that refuses connections", {}, {"DISPLAY=" + refusing, "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="}, 1,
			": no window: "},
		{"a display that refuses connections, --headless", {"--headless", "--screenshot", "120"},
			{"DISPLAY=" + refusing, "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="}, 0, nullptr},
		{"a video driver SDL does not have", {}, {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=nosuchdriver"}, 1,
			": no window: SDL video could not start: "},
		{"--headless with --window", {"--headless", "--window"}, noDisplay, 2, "--headless and --window: one or the other"},
	};
	struct Row
	{
		std::string name;
		Case const* c = nullptr;
		char const* program = nullptr;
		Finished run{-1, ""};
		std::unique_ptr<test::TempFolder> folder;
		double seconds = 0;
	};
	std::vector<Row> rows;
	for (char const* program : {GAME_PROGRAM, SHELL_DEMO_PROGRAM})
		for (Case const& c : cases)
		{
			Row row;
			row.name = std::filesystem::path(program).filename().string() + ": " + c.what;
			row.c = &c;
			row.program = program;
			rows.push_back(std::move(row));
		}
	std::atomic<size_t> next(0);
	auto runRows = [&] {
		for (size_t i = next++; i < rows.size(); i = next++)
		{
			Row& row = rows[i];
			row.folder = std::make_unique<test::TempFolder>();
			test::TempFolder const& folder = *row.folder;
			std::vector<std::string> argv = {row.program, "--out", folder / "out", "--save-dir", folder / "saves"};
			argv.insert(argv.end(), row.c->flags.begin(), row.c->flags.end());
			std::vector<std::string> env = {"XDG_DATA_HOME=" + folder / "share", "XDG_CACHE_HOME=" + folder / "cache",
				"ALSOFT_DRIVERS=nosuchdriver", "ENGINE_VERBOSE="};
			env.insert(env.end(), row.c->env.begin(), row.c->env.end());
			auto const start = std::chrono::steady_clock::now();
			row.run = runIn(folder.path(), argv, env);
			row.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
		}
	};
	int const lanes = test::usableCores();
	std::vector<std::thread> threads;
	for (int lane = 0; lane < lanes; ++lane)
		threads.emplace_back(runRows);
	for (std::thread& thread : threads)
		thread.join();
	for (Row const& row : rows)
	{
		SCOPED_TRACE(row.name);
		EXPECT_EQ(row.c->status, row.run.status) << row.run.output;
		if (row.c->line)
		{
			EXPECT_NE(std::string::npos, row.run.output.find(row.c->line)) << row.run.output;
			// Ended at start: no frame, no save.
			EXPECT_FALSE(std::filesystem::exists(*row.folder / "out/frame-0001.png"));
		}
		else
		{
			EXPECT_TRUE(std::filesystem::exists(*row.folder / "out/frame-0120.png")) << row.run.output;
			EXPECT_EQ(std::string::npos, row.run.output.find("no sound device")) << row.run.output;
		}
		std::cout << "[ figures  ] " << row.name << ": " << row.seconds << " s\n";
	}
	close(port);
}
