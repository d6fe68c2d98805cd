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
 * Every frame logs a line of about 4 KiB, written the way OUTPUTS_WRITE
 * names (print, io.write, io.stdout, io.stderr, io.output); with
 * OUTPUTS_READ set it also reads standard input each frame, every way the
 * io library has. At frame FAR (1.6 MB of log, far past a pipe's 64 KiB and
 * the log's queue) it makes the file <dir>/far.
 */
char const* const s_logic = R"(
local os, io, string, tostring = _G.os, _G.io, _G.string, _G.tostring
local dir = os.getenv("OUTPUTS_TEST_DIR")
local how = os.getenv("OUTPUTS_WRITE") or "print"
local reads = os.getenv("OUTPUTS_READ") == "1"
local frames = 0
local pad = string.rep("x", 4000)
local function say(text)
	if how == "print" then print(text)
	elseif how == "io.write" then io.write(text, "\n")
	elseif how == "io.stdout" then io.stdout:write(text, "\n")
	elseif how == "io.stderr" then io.stderr:write(text, "\n")
	elseif how == "io.output" then io.output():write(text, "\n") end
	if reads then
		settings.read = tostring(io.read()) .. tostring(io.stdin:read(1)) .. tostring(io.read("*a"))
		for line in io.lines() do settings.read = line end
	end
end
function updateValues() settings.launches = (settings.launches or 0) + 1 end
function createStartUpAssets() end
function onLoadLuaFileFail(file) end
function gameResumed() end
function gamePaused() end
function resolutionChanged() end
function update(dt, rawDt)
	frames = frames + 1
	settings.frames = frames
	say("outputs frame " .. frames .. " " .. pad .. "\n")
	if frames == 400 then io.open(dir .. "/far", "w"):close() end
end
function draw() end
)";

/** Seconds a run may take to reach a step (the sanitizers make starts and frames slow). */
double const s_patience = 90;

struct OutputsCase
{
	char const* what;
	/** The shell's redirection of the game's standard output (and error, and input). */
	char const* redirection;
	bool window;
	/** How the script writes its lines (OUTPUTS_WRITE). */
	char const* write = "print";
	/** Whether it reads standard input each frame (OUTPUTS_READ). */
	bool read = false;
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
	{"io.write to a pipe nobody reads", ">\"$OUTPUTS_FIFO\"", false, "io.write"},
	{"io.stdout:write to a pipe nobody reads", ">\"$OUTPUTS_FIFO\"", false, "io.stdout"},
	{"io.output():write to a pipe nobody reads", ">\"$OUTPUTS_FIFO\"", false, "io.output"},
	{"io.stderr:write, both outputs a pipe nobody reads", ">\"$OUTPUTS_FIFO\" 2>&1", false, "io.stderr"},
	{"io.stderr:write, in a window", ">\"$OUTPUTS_FIFO\" 2>&1", true, "io.stderr"},
	{"reads of an input that never answers", "<\"$OUTPUTS_SILENT\" >\"$OUTPUTS_TEST_DIR/log\"", false, "print", true},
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
		"OUTPUTS_SILENT=" + folder / "silent", "OUTPUTS_WRITE=" + std::string(c.write), std::string("OUTPUTS_READ=") + (c.read ? "1" : ""),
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
	// An input that never answers: a named pipe whose writer (the test) is
	// open and writes nothing.
	ASSERT_EQ(0, mkfifo((folder / "silent").c_str(), 0600));
	int const silent = open((folder / "silent").c_str(), O_RDWR | O_CLOEXEC);
	ASSERT_LE(0, silent);
	std::shared_ptr<void> const closeSilent(nullptr, [silent](void*) { close(silent); });

	std::vector<std::string> argv = {"/bin/sh", "-c", std::string("exec \"$0\" \"$@\" ") + c.redirection, GAME_PROGRAM, "--frames",
		"100000000", "--data", folder / "data", "--save-dir", folder / "saves", "--out", folder / "out"};
	if (!c.window)
		argv.push_back("--headless");
	test::ChildProcess game(argv, env);
	for (int i = 0; i < s_patience * 10 && game.running() && !std::filesystem::exists(folder / "far"); ++i)
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
	ASSERT_TRUE(std::filesystem::exists(folder / "far")) << game.output() << (c.read ? folder.read("log") : "");
	// The frame under way ends, the shutdown saves without waiting on the
	// log, and the exit gives the log's queue a bounded time.
	game.signal(SIGTERM);
	int const status = game.wait(s_patience);
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << game.output();
	std::string const settings = test::readSaveFile(folder, "saves/settings.lua");
	EXPECT_NE(std::string::npos, settings.find("launches = 1")) << settings;
	EXPECT_NE(std::string::npos, settings.find("frames = ")) << settings;
	if (c.read)
		EXPECT_NE(std::string::npos, settings.find("read = \"nilnil\"")) << settings;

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
