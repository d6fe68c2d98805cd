// The game application under the headless shell, with real GL and Lua.
#include <support/DataFiles.h>
#include <support/OutputCapture.h>
#include <support/ShellFixture.h>
#include <support/TallyFolders.h>
#include <support/TempFolder.h>
#include <GameApp.h>
#include <framework/Hooks.h>
#include <io/detail/detail.h>
#include <gtest/gtest.h>
#include <filesystem>

namespace
{

// Fixture that runs the real game application under the headless shell, with temporary bundle and
// app-data folders that each test fills in and reads back.
class GameAppShell : public test::ShellFixture
{
protected:
	// Holds the shipped data, such as the game logic script, that the app reads at launch.
	test::TempFolder bundle;
	// Receives the app's saves, so tests can read settings.lua back after finish().
	test::TempFolder appData;
	test::TallyFolders tallyFolders{appData};

	GameAppShell()
	{
		// The io layer is pointed at the temporary folders before any app exists, because the
		// launch reads its data and saves from these paths.
		io::detail::setBundlePath(bundle.path());
		io::detail::setAppdataPath(appData.path());
		configure = &framework::configure;
		// The factory casts the result of framework::init to GameApp so it can call
		// setCrashPause(0) before the shell gets the app.
		makeApp = [](framework::OSInterface* os, gr::Context* context) -> framework::App* {
			GameApp* game = static_cast<GameApp*>(framework::init(os, context));
			game->setCrashPause(0);
			return game;
		};
	}

	~GameAppShell() override
	{
		// The host is released first, while the folders and io paths still point at the temporary
		// folders, and only then are those paths cleared for the next test.
		host.reset();
		GameApp::folders().clear();
		io::detail::setBundlePath("");
		io::detail::setAppdataPath("");
	}

	/** Writes the game logic: text plus the event handlers the shell's launch and end reach. */
	void writeLogic(std::string const& text)
	{
		// The three handlers are appended after the caller's text so every test's logic has them;
		// gameResumed marks settings.resumed, which shows that the launch resumed the game.
		test::writeShippedFile(bundle, "data_ipad/scripts_common/gamelogic.lua", text +
			"function gameResumed() settings.resumed = true end\n"
			"function gamePaused() end\n"
			"function resolutionChanged() end\n");
	}
};

TEST_F(GameAppShell, RunsFramesAndSavesAtTheEnd)
{
	// update counts frames from the 0 that updateValues sets, so four ticks should save "frames =
	// 4", and it records the screen size the scripts saw.
	writeLogic("function updateValues() settings.frames = 0 end\n"
			   "function createStartUpAssets() end\n"
			   "function update(dt, rawDt) settings.frames = settings.frames + 1 settings.size = screenWidth .. 'x' .. screenHeight end\n"
			   "function draw() end\n");
	launch();
	ticks(4);
	EXPECT_EQ(0, finish());
	std::string settings = test::readSaveFile(appData, "settings.lua");
	EXPECT_NE(std::string::npos, settings.find("frames = 4")) << settings;
	EXPECT_NE(std::string::npos, settings.find("size = \"1024x768\"")) << settings;
	EXPECT_NE(std::string::npos, settings.find("resumed = true")) << settings;
}

TEST_F(GameAppShell, ExceptionInUpdateEndsTheRunAfterSaving)
{
	// The second update throws, so the saved count of 2 shows that the run stopped there even
	// though five ticks were asked for.
	writeLogic("function updateValues() settings.frames = 0 end\n"
			   "function createStartUpAssets() end\n"
			   "function update(dt, rawDt)\n"
			   "  settings.frames = settings.frames + 1\n"
			   "  if settings.frames == 2 then throwException('unused') end\n"
			   "end\n"
			   "function draw() end\n");
	launch();
	test::captureStdout();
	ticks(5);
	std::string out = test::capturedStdout();
	EXPECT_NE(std::string::npos, out.find("Exception from game: \n")) << out;
	// finish() returns 1 here, against 0 for a clean run, and the save is still written.
	EXPECT_EQ(1, finish());
	std::string settings = test::readSaveFile(appData, "settings.lua");
	EXPECT_NE(std::string::npos, settings.find("frames = 2")) << settings;
}

} // namespace
