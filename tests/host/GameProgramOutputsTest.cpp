// The game program with its standard output closed or a pipe nobody reads,
// as a launcher, a desktop entry or a service may start it: it plays past
// what a pipe holds, saves at SIGTERM, and its log lands in no file of the
// save folder.
#include <support/ChildProcess.h>
#include <support/DataFiles.h>
#include <support/PrivateDisplay.h>
#include <support/TempFolder.h>
#include <support/UnreadPipe.h>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>

namespace
{

/**
 * Every frame logs a line of about 4 KiB; at frame FAR (1.6 MB of log, far
 * past a pipe's 64 KiB and the log's queue) it makes the file <dir>/far.
 */
char const* const s_logic = R"(
local os, io, string = _G.os, _G.io, _G.string
local dir = os.getenv("OUTPUTS_TEST_DIR")
local frames = 0
local pad = string.rep("x", 4000)
function updateValues() settings.launches = (settings.launches or 0) + 1 end
function createStartUpAssets() end
function onLoadLuaFileFail(file) end
function gameResumed() end
function gamePaused() end
function resolutionChanged() end
function update(dt, rawDt)
	frames = frames + 1
	settings.frames = frames
	print("outputs frame " .. frames .. " " .. pad .. "\n")
	if frames == 400 then io.open(dir .. "/far", "w"):close() end
end
function draw() end
)";

/** Seconds a run may take to reach a step (the sanitizers make starts and frames slow). */
double const s_patience = 90;

struct OutputsCase
{
	char const* what;
	/** The shell's redirection of the game's standard output. */
	char const* redirection;
	bool window;
};

std::ostream& operator<<(std::ostream& out, OutputsCase const& c)
{
	return out << c.what;
}

OutputsCase const s_cases[] = {
	{"closed, headless", ">&-", false},
	{"a pipe nobody reads, headless", ">\"$OUTPUTS_FIFO\"", false},
	{"closed, in a window", ">&-", true},
	{"a pipe nobody reads, in a window", ">\"$OUTPUTS_FIFO\"", true},
};

class GameProgramOutputs : public ::testing::TestWithParam<OutputsCase>
{
protected:
	test::TempFolder folder;
	std::unique_ptr<test::PrivateDisplay> display;
};

TEST_P(GameProgramOutputs, PlaysAndSavesAndKeepsTheLogOutOfItsFiles)
{
	OutputsCase const& c = GetParam();
	std::vector<std::string> env = {"OUTPUTS_TEST_DIR=" + folder.path(), "OUTPUTS_FIFO=" + folder / "fifo",
		"XDG_DATA_HOME=" + folder / "share", "XDG_CACHE_HOME=" + folder / "cache", "ALSOFT_DRIVERS=null", "ENGINE_VERBOSE="};
	if (c.window)
	{
		display = std::make_unique<test::PrivateDisplay>();
		if (display->name().empty())
			GTEST_SKIP() << "no virtual X display (Xvfb)";
		env.insert(env.end(), {"DISPLAY=" + display->name(), "SDL_VIDEODRIVER=x11"});
	}
	test::writeGameData(folder, ENGINE_BUNDLE_DIR, s_logic);
	test::UnreadPipe const fifo(folder / "fifo");
	ASSERT_TRUE(fifo.ok());

	std::vector<std::string> argv = {"/bin/sh", "-c", std::string("exec \"$0\" \"$@\" ") + c.redirection, GAME_PROGRAM, "--frames",
		"100000000", "--data", folder / "data", "--save-dir", folder / "saves", "--out", folder / "out"};
	if (!c.window)
		argv.push_back("--headless");
	test::ChildProcess game(argv, env);
	for (int i = 0; i < s_patience * 10 && game.running() && !std::filesystem::exists(folder / "far"); ++i)
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
	ASSERT_TRUE(std::filesystem::exists(folder / "far")) << game.output();
	// The frame under way ends, the shutdown saves without waiting on the
	// log, and the exit gives the log's queue a bounded time.
	game.signal(SIGTERM);
	int const status = game.wait(s_patience);
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << game.output();
	std::string const settings = test::readSaveFile(folder, "saves/settings.lua");
	EXPECT_NE(std::string::npos, settings.find("launches = 1")) << settings;
	EXPECT_NE(std::string::npos, settings.find("frames = ")) << settings;

	// No file of the save folder holds a byte of the log.
	int files = 0;
	for (auto const& entry : std::filesystem::recursive_directory_iterator(folder / "saves"))
	{
		if (!entry.is_regular_file())
			continue;
		++files;
		std::string const name = std::filesystem::relative(entry.path(), folder.path()).string();
		std::string const bytes = folder.read(name);
		EXPECT_EQ(std::string::npos, bytes.find("outputs frame")) << name;
	}
	EXPECT_LT(2, files);
	EXPECT_EQ(0u, std::filesystem::file_size(folder / "saves/.game.lock"));
}

INSTANTIATE_TEST_SUITE_P(Cases, GameProgramOutputs, ::testing::ValuesIn(s_cases));

} // namespace
