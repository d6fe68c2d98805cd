// The local game centre's player service and its two files.
#include <support/DamagedCopies.h>
#include <support/ExactNumbers.h>
#include <support/OutputCapture.h>
#include <support/TempFolder.h>
#include <io/detail/detail.h>
#include <lang/Throwable.h>
#include <pf/MainThread.h>
#include <pf/PlayerService.h>
#include <pf/linux/LocalPlayerFiles.h>
#include <gtest/gtest.h>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

// Two leaderboards with opposite orders and two achievements, one of them hidden. The fixture
// writes it into the bundle folder, where readCatalogue looks for gamecenter-catalogue.json, and
// the damaged-copy checks start from its bytes.
char const* const CATALOGUE = R"({"leaderboards": [{"category": "drift", "title": "Drift", "order": "high"},
	{"category": "time", "title": "Time", "order": "low"}],
 "achievements": [{"id": "first", "title": "First", "achievedText": "Flew", "hidden": false},
	{"id": "ten", "title": "Ten", "achievedText": "Ten", "hidden": true}]})";

// A valid progress file with a negative score and a fractional achievement, so the first read
// below checks that both are accepted as they are.
char const* const PROGRESS = R"({"scores": {"drift": 120, "time": -4}, "achievements": {"first": 100, "ten": 12.5}})";

class GameCenterService : public ::testing::Test
{
protected:
	test::TempFolder bundle;
	test::TempFolder appData;

	// Each test gets fresh temporary bundle and app data folders that hold only the catalogue. It
	// also starts with an empty main-thread queue, so no callback left by an earlier test runs in
	// this one.
	GameCenterService()
	{
		io::detail::setBundlePath(bundle.path());
		io::detail::setAppdataPath(appData.path());
		bundle.write("gamecenter-catalogue.json", CATALOGUE);
		pf::clearMainThreadQueue();
	}

	// Undoes the set-up. Resetting failNextSignIn to ERROR_NONE drops a failure that a test armed
	// but did not use, so it cannot reach the next test's first sign-in.
	~GameCenterService() override
	{
		pf::clearMainThreadQueue();
		pf::PlayerService::failNextSignIn(pf::PlayerService::ERROR_NONE, "");
		io::detail::setBundlePath("");
		io::detail::setAppdataPath("");
	}

	// Copies the text without its terminating NUL, into the byte vector that forEachDamagedCopy
	// takes.
	static std::vector<unsigned char> bytes(char const* text) { return std::vector<unsigned char>(text, text + std::char_traits<char>::length(text)); }
};

TEST_F(GameCenterService, OperationsNeedTheSignedInPlayer)
{
	lang::Ptr<pf::PlayerService> service = new pf::PlayerService();
	EXPECT_TRUE(pf::PlayerService::isAvailable());
	std::vector<std::string> calls;
	// The handler records whether the player is signed in each time it runs, so the expected lists
	// show each time sign-in or sign-out reached it.
	service->setAuthenticationHandler([&] { calls.push_back(service->localPlayer().authenticated ? "in" : "out"); });
	auto record = [&](char const* what) {
		return [&calls, what](pf::PlayerService::Error const& e) { calls.push_back(what + std::string(":") + std::to_string(e.code)); };
	};
	service->reportScore("drift", 5, record("score"));
	service->loadCategories([&](pf::PlayerService::Error const& e, std::vector<pf::PlayerService::Category> const&) {
		calls.push_back("categories:" + std::to_string(e.code));
	});
	pf::PlayerService::failNextSignIn(pf::PlayerService::ERROR_CANCELLED, "cancelled");
	service->authenticate(record("signIn"));
	service->authenticate(record("signIn"));
	service->authenticate(record("signIn"));
	pf::runMainThreadQueue();
	// Callbacks come out of runMainThreadQueue in the order they were queued. Both calls made
	// before sign-in give 6, and the armed failure gives the first sign-in 2. The second sign-in
	// gives 0 and then fires the handler, and the third gives 0 without firing it again.
	EXPECT_EQ((std::vector<std::string>{"score:6", "categories:6", "signIn:2", "signIn:0", "in", "signIn:0"}), calls)
		<< "the failure is for one sign-in; a second sign-in changes nothing";
	EXPECT_EQ("local", service->localPlayer().playerID);
	EXPECT_FALSE(service->localPlayer().alias.empty());

	calls.clear();
	// While signed in, INT64_MIN is taken as a score (0), while an unknown category and an
	// achievement of 101 are refused with 1. A second signOut fires no second "out", and an
	// achievement reported after sign-out gets 6.
	service->reportScore("drift", INT64_MIN, record("score"));
	service->reportScore("nope", 1, record("score"));
	service->reportAchievement("ten", 101, record("achievement"));
	service->signOut();
	service->signOut();
	service->reportAchievement("ten", 50, record("achievement"));
	pf::runMainThreadQueue();
	EXPECT_EQ((std::vector<std::string>{"score:0", "score:1", "achievement:1", "out", "achievement:6"}), calls);
	EXPECT_EQ(INT64_MIN, pf::LocalPlayerFiles::readProgress().scores.at("drift"));

	// Nothing runs for a service that is gone.
	service->authenticate(record("signIn"));
	service = nullptr;
	// The last sign-in left entries on the queue and runMainThreadQueue returns 2, yet calls stays
	// at 5: with the service released, none of them reaches a callback.
	EXPECT_EQ(2, pf::runMainThreadQueue());
	EXPECT_EQ(5u, calls.size());
}

TEST_F(GameCenterService, DamagedCatalogues)
{
	struct Case
	{
		char const* text;
		char const* message;
	};
	// Each case breaks one rule of the catalogue. The message is compared after the file path and
	// ": " that readCatalogue puts before it.
	Case const cases[] = {
		{"", "malformed JSON at byte 0"},
		{"[]", "not a JSON object"},
		{R"({"achievements": []})", "has no \"leaderboards\""},
		{R"({"leaderboards": {}, "achievements": []})", "\"leaderboards\" is not an array"},
		{R"({"leaderboards": [{"category": "", "title": "", "order": "high"}], "achievements": []})", "leaderboard 0 has an empty category"},
		{R"({"leaderboards": [{"category": "a", "title": "", "order": "up"}], "achievements": []})", "leaderboard 0 has the unknown order \"up\""},
		{R"({"leaderboards": [], "achievements": [{"id": "a", "title": "", "achievedText": "", "hidden": 1}]})", "achievement 0 \"hidden\" is not a boolean"},
		{R"({"leaderboards": [], "achievements": [7]})", "achievement 0 is not an object"},
	};
	for (Case const& c : cases)
	{
		bundle.write("gamecenter-catalogue.json", c.text);
		try
		{
			pf::LocalPlayerFiles::readCatalogue();
			ADD_FAILURE() << c.text;
		}
		catch (lang::Throwable const& e)
		{
			EXPECT_EQ(bundle / "gamecenter-catalogue.json" + ": " + c.message, e.getMessage().format()) << c.text;
		}
	}
	// Without a catalogue file the service reports itself unavailable; in the first test, with the
	// fixture's catalogue present, it was available.
	std::filesystem::remove(bundle / "gamecenter-catalogue.json");
	EXPECT_FALSE(pf::PlayerService::isAvailable());

	int read = 0;
	// For each damaged copy, readCatalogue either returns no more leaderboards than the original
	// has, or throws a lang::Throwable whose message starts with the path. Any other exception
	// escapes and fails the test.
	forEachDamagedCopy(bytes(CATALOGUE), 300, 1234u, [&](std::vector<unsigned char> const& copy) {
		bundle.write("gamecenter-catalogue.json", std::string(copy.begin(), copy.end()));
		try
		{
			pf::LocalPlayerFiles::Catalogue const catalogue = pf::LocalPlayerFiles::readCatalogue();
			EXPECT_LE(catalogue.leaderboards.size(), 2u);
			++read;
		}
		catch (lang::Throwable const& e)
		{
			EXPECT_EQ(0u, e.getMessage().format().find(bundle / "gamecenter-catalogue.json" + ": "));
		}
	});
	EXPECT_GT(read, 0) << "some flips keep the document whole";
}

TEST_F(GameCenterService, DamagedPlayerFiles)
{
	std::string const path = appData / "gamecenter-player.json";
	pf::LocalPlayerFiles::Progress const good = pf::LocalPlayerFiles::readProgress();
	EXPECT_TRUE(good.scores.empty() && good.achievements.empty()) << "no file: no progress";
	appData.write("gamecenter-player.json", PROGRESS);
	pf::LocalPlayerFiles::Progress const progress = pf::LocalPlayerFiles::readProgress();
	EXPECT_EQ(-4, progress.scores.at("time"));
	EXPECT_EQ(12.5, progress.achievements.at("ten"));

	// Each damaged file goes beside the ones set aside before it.
	std::vector<std::string> const bads = {R"({"scores": {"drift": 1.5}})", R"({"achievements": {"ten": 101}})", R"({"scores": []})", "{"};
	for (size_t i = 0; i < bads.size(); ++i)
	{
		// Set-aside names skip -1: i = 0 gives gamecenter-player.json.bad, i = 1 gives .bad-2 and
		// i = 3 gives .bad-4.
		std::string const aside = "gamecenter-player.json.bad" + (i == 0 ? std::string() : "-" + std::to_string(i + 1));
		appData.write("gamecenter-player.json", bads[i]);
		test::captureStdout();
		pf::LocalPlayerFiles::Progress const none = pf::LocalPlayerFiles::readProgress();
		std::string const out = test::capturedStdout();
		EXPECT_TRUE(none.scores.empty() && none.achievements.empty()) << bads[i];
		EXPECT_NE(std::string::npos, out.find("Moved the damaged " + path + " to " + (appData / aside) + ":")) << out;
		EXPECT_FALSE(std::filesystem::exists(path));
		// Every earlier set-aside copy still holds its own text, so a later move never writes over
		// one.
		for (size_t j = 0; j <= i; ++j)
			EXPECT_EQ(bads[j], appData.read("gamecenter-player.json.bad" + (j == 0 ? std::string() : "-" + std::to_string(j + 1))));
	}

	forEachDamagedCopy(bytes(PROGRESS), 300, 99u, [&](std::vector<unsigned char> const& copy) {
		std::string const text(copy.begin(), copy.end());
		appData.write("gamecenter-player.json", text);
		test::captureStdout();
		pf::LocalPlayerFiles::Progress const read = pf::LocalPlayerFiles::readProgress();
		std::string const out = test::capturedStdout();
		// Either read as it is, or moved aside with a line naming it.
		bool const kept = std::filesystem::exists(path);
		// The file is gone exactly when the captured output names its path, and a moved file
		// always yields empty progress.
		EXPECT_EQ(!kept, out.find(path) != std::string::npos) << text;
		EXPECT_TRUE(kept || (read.scores.empty() && read.achievements.empty())) << text;
	});
}

} // namespace

// The local player's files keep scores and progress exactly.
TEST_F(GameCenterService, PlayerFilesKeepNumbersBitForBit)
{
	pf::LocalPlayerFiles::Progress progress;
	std::vector<double> const numbers = test::exactNumbers();
	// Progress lies between 0 and 100.
	for (size_t i = 0; i < numbers.size(); ++i)
		if (numbers[i] >= 0 && numbers[i] <= 100)
			progress.achievements["a" + std::to_string(i)] = numbers[i];
	// The largest double below 100. Written with too few digits, for instance 15 significant ones,
	// it would read back as 100.
	progress.achievements["almost"] = 99.99999999999999;
	// 2^53 and its negative are the ends of the range where every integer still fits a double; as
	// scores they must come back exactly.
	progress.scores["top"] = INT64_C(9007199254740992);
	progress.scores["low"] = -INT64_C(9007199254740992);
	progress.scores["odd"] = INT64_C(123456789012345);
	pf::LocalPlayerFiles::writeProgress(progress);
	pf::LocalPlayerFiles::Progress const back = pf::LocalPlayerFiles::readProgress();
	EXPECT_EQ(progress.scores, back.scores);
	ASSERT_EQ(progress.achievements.size(), back.achievements.size());
	for (auto const& achievement : progress.achievements)
		EXPECT_TRUE(test::sameBits(achievement.second, back.achievements.at(achievement.first))) << achievement.first;
}
