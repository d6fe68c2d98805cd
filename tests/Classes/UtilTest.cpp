/*
 * Tests for the agent's helpers: shared counters, exception logging behind two switches, version
 * text read as an integer, the backup mark kept as an extended attribute, screen sizes that depend
 * on orientation, locale and time zone taken from the environment, the file cache's archive names,
 * and the heart beater's notifications. Several tests change process-wide state, such as platform
 * values, environment variables and singletons. They put that state back or destroy it before they
 * end, so later tests start from known values. The last test runs in a child process, so its exit
 * handlers run without ending this program.
 */
#include "TallyFixture.h"
#include <support/DeathRun.h>
#include <TallyFileCache.h>
#include <TallyHeartBeater.h>
#include <TallyNotificationCenter.h>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/xattr.h>
#include <thread>

namespace
{

using TallyUtilTest = TallyTest;
using TallyFileCacheTest = TallyTest;

} // namespace

TEST(TallyAutoIncrement, countsPerKey)
{
	// The second instance call returns the same object. resetAll clears every key, and each key
	// counts from 1 on its own, so key 2 reaches 3 even though key 1 was counted in between.
	lang::Ptr<TallyAutoIncrement> counters = TallyAutoIncrement::instance();
	EXPECT_EQ(counters.ptr(), TallyAutoIncrement::instance().ptr());
	counters->resetAll();
	EXPECT_EQ(1, counters->nextCountFor(2));
	EXPECT_EQ(2, counters->nextCountFor(2));
	EXPECT_EQ(1, counters->nextCountFor(1));
	EXPECT_EQ(3, counters->nextCountFor(2));
	counters->resetAll();
	EXPECT_EQ(1, counters->nextCountFor(2));
}

TEST_F(TallyUtilTest, handleExceptionWritesOnlyWithBothSwitches)
{
	// Lines left over from SetUp are cleared, so the first check sees only what this call writes.
	m_lines.clear();
	TallyUtil::handleException(lang::Throwable(lang::Format("boom")));
	EXPECT_TRUE(m_lines.empty());
	TallyUtil::setShowErrorInLogEnabled(true);
	TallyUtil::setDebugLogEnabled(false);
	// With only the show-error switch on, nothing is written; both switches must be on.
	TallyUtil::handleException(std::string("other"));
	EXPECT_TRUE(m_lines.empty());
	TallyUtil::setDebugLogEnabled(true);
	TallyUtil::handleException(lang::Throwable(lang::Format("boom {0}", 7)));
	TallyUtil::handleException(TallyError{42, "net", "d", "r"});
	TallyUtil::handleException(std::string("other"));
	// A Throwable gives its name and reason and then a (null) line. A TallyError gives its code,
	// domain, description and failure reason. A plain string gives two lines.
	std::vector<std::string> expected = {"Tally: Caught Exception in Tally Analytics Code",
	                                     "Tally: -----------------------------------------",
	                                     "Tally: Name:Throwable Reason:boom 7",
	                                     "Tally: (null)",
	                                     "Tally: Caught Error in Tally Analytics Code",
	                                     "Tally: -----------------------------------------",
	                                     "Tally: Code:42 Domain:net",
	                                     "Tally: {description = \"d\"; failureReason = \"r\";}",
	                                     "Tally: Caught Error in Tally Analytics Code",
	                                     "Tally: other"};
	EXPECT_EQ(expected, m_lines);
	// %d and %f take numbers, and %f prints six decimals, so 1.5 becomes 1.500000. %@ takes text
	// or a date, an empty date prints (null), and %% prints one percent sign.
	EXPECT_EQ("a 5 x 1.500000 2012-06-15 12:00:00 +0000 (null) %", tallyFormat("a %d %@ %f %@ %@ %%", {5, "x", 1.5, TallyLogArg::date(TEST_EPOCH),
	                                                                                                  TallyLogArg::date(std::nullopt)}));
}

TEST_F(TallyUtilTest, systemVersionAndBackupMark)
{
	struct Case
	{
		char const* text;
		int value;
	} cases[] = {{"5.0.1", 50001}, {"6.1", 60100}, {"4.3.3", 40303}, {"6.1.0-18-amd64", 60100}, {"6.5.0.9", 60500},
	             {"", 0}, {"x.y", 0}, {"99999999999999999999.1", 2147483647}, {"-3.0", -30000}};
	TallyPlatform::Values v = values();
	// Each version part takes two decimal digits: 6.1 gives 6*10000 + 1*100 = 60100, and 4.3.3
	// gives 40303. Text after a non-digit and any fourth part are ignored. Unreadable text gives
	// 0, an oversized number is capped at the int maximum, and a leading minus carries through to
	// -30000.
	for (Case const& c : cases)
	{
		v.systemVersion = c.text;
		TallyPlatform::set(v);
		EXPECT_EQ(c.value, TallyUtil::getSystemVersionAsAnInteger()) << c.text;
	}

	std::string file = m_folder / "marked";
	m_folder.write("marked", "x");
	v.systemVersion = "5.0";
	TallyPlatform::set(v);
	// Below 5.0.1 the mark is not written, so the call fails and getxattr finds no attribute.
	EXPECT_FALSE(TallyUtil::addSkipBackupAttributeToItemAtURL(file));
	char value = 0;
	EXPECT_EQ(-1, getxattr(file.c_str(), "user.com.apple.MobileBackup", &value, 1));
	v.systemVersion = "5.0.1";
	TallyPlatform::set(v);
	bool marked = TallyUtil::addSkipBackupAttributeToItemAtURL(file);
	// From 5.0.1 on, the attribute holds one byte of value 1. On a file system without user
	// attributes the call fails instead, with ENOTSUP or EPERM in errno.
	if (marked)
	{
		EXPECT_EQ(1, getxattr(file.c_str(), "user.com.apple.MobileBackup", &value, 1));
		EXPECT_EQ(1, value);
	}
	else
		EXPECT_TRUE(errno == ENOTSUP || errno == EPERM) << errno; // a file system without user attributes
	// A file that does not exist is never marked.
	EXPECT_FALSE(TallyUtil::addSkipBackupAttributeToItemAtURL(m_folder / "missing"));
}

TEST_F(TallyUtilTest, orientationAndScreen)
{
	struct Case
	{
		int orientation;
		char const* name;
		bool landscape;
	} cases[] = {{1, "portrait", false}, {2, "portraitUpsideDown", false}, {3, "landscapeRight", true}, {4, "landscapeLeft", true}};
	// Orientations 1 and 2 are portrait, and 3 and 4 are landscape. In landscape, screenBounds
	// swaps width and height.
	for (Case const& c : cases)
	{
		TallyPlatform::setStatusBarOrientation(c.orientation);
		EXPECT_EQ(c.name, TallyUtil::getCanvasOrientation());
		EXPECT_EQ(c.landscape, TallyUtil::canvasInLandscape());
		TallyRect r = TallyUtil::screenBounds();
		EXPECT_EQ(c.landscape ? 1024.1 : 768.0, r.width);
		EXPECT_EQ(c.landscape ? 768.0 : 1024.1, r.height);
	}
	TallyPlatform::setStatusBarOrientation(1);
	// Orientation texts compare without regard to case.
	EXPECT_TRUE(TallyUtil::canvasInLandscapeRight(std::string("LANDSCAPERIGHT")));
	EXPECT_TRUE(TallyUtil::canvasInLandscape(std::string("landscapeleft")));
	EXPECT_FALSE(TallyUtil::canvasInLandscape(std::string("portraitUpsideDown")));
	EXPECT_TRUE(TallyUtil::canvasInPortraitUpsideDown(std::string("PortraitUpsideDown")));
	EXPECT_EQ(1024.1, TallyUtil::screenBounds(std::string("landscapeLeft")).width);
	// With no orientation text, screenBounds uses the status bar, which is set to 1 (portrait)
	// just above.
	EXPECT_EQ(768.0, TallyUtil::screenBounds(std::nullopt).width);

	TallyPlatform::Values v = values();
	v.isIPad = false;
	TallyPlatform::set(v);
	// Turning off the isIPad value gives the smaller screen height.
	EXPECT_EQ(480.1, TallyUtil::screenBounds().height);

	// Only plain decimal text is read. A leading space and a sign are allowed, but exponents, hex,
	// a repeated point, a lone sign and inf give no value.
	EXPECT_EQ(12.5, TallyUtil::convertStrToNum(" 12.5"));
	EXPECT_EQ(-3.0, TallyUtil::convertStrToNum("-3"));
	for (char const* bad : {"", "1e5", "x", "1.2.3", "-", "0x10", "inf"})
		EXPECT_FALSE(TallyUtil::convertStrToNum(bad)) << bad;
	std::set<std::string> set;
	// addToSet reports whether the entry was new, so a duplicate gives false.
	EXPECT_TRUE(TallyUtil::addToSet(set, "a"));
	EXPECT_FALSE(TallyUtil::addToSet(set, "a"));
}

TEST(TallyUtil, platformTextsFromTheSystem)
{
	// The platform values are cleared, so every value below comes from the system.
	TallyPlatform::set(TallyPlatform::Values());
	struct Case
	{
		char const* lcAll;
		char const* lang;
		char const* locale;
	} locales[] = {{"de_AT.UTF-8", "fr_FR", "de_AT"}, {"", "pt_BR@euro", "pt_BR"}, {"C", "", "en_US_POSIX"},
	               {"", "", "en_US_POSIX"}, {"POSIX", "", "en_US_POSIX"}};
	// LC_ALL wins over LANG when it is set. An encoding suffix or an @ part is dropped. C, POSIX
	// or no setting at all give en_US_POSIX.
	for (auto const& c : locales)
	{
		setenv("LC_ALL", c.lcAll, 1);
		unsetenv("LC_MESSAGES");
		setenv("LANG", c.lang, 1);
		EXPECT_EQ(c.locale, TallyPlatform::localeIdentifier()) << c.lcAll << c.lang;
	}
	// The identifier is cut at 64 characters, so the control characters after the 100 x's are cut
	// off as well.
	setenv("LC_ALL", (std::string(100, 'x') + "\x01\n").c_str(), 1);
	EXPECT_EQ(std::string(64, 'x'), TallyPlatform::localeIdentifier());
	unsetenv("LC_ALL");
	// A leading colon in TZ is dropped. Without TZ, a zone name still comes from the system.
	setenv("TZ", ":Asia/Tokyo", 1);
	EXPECT_EQ("Asia/Tokyo", TallyPlatform::timeZoneName());
	unsetenv("TZ");
	EXPECT_FALSE(TallyPlatform::timeZoneName().empty());
	EXPECT_FALSE(TallyPlatform::devicePlatform().empty());
	EXPECT_LE(TallyPlatform::devicePlatform().size(), 64u);
	EXPECT_GT(TallyPlatform::deviceMemory(), 0);
	EXPECT_TRUE(TallyPlatform::isIPad());
	EXPECT_GT(TallyUtil::getSystemVersionAsAnInteger(), 0);
	// TZ is left at UTC for the tests that follow.
	setenv("TZ", "UTC", 1);
}

// The first processor's top frequency in Hz, as the system gives it in kHz;
// 0 where it does not. A machine without cpufreq (many virtual machines)
// shows only the 0.
TEST(TallyUtil, cpuFrequencyIsTheSystemsTopFrequency)
{
	char const* const path = "/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq";
	// This is long long because the expected value in Hz passes the int range above about 2.1 GHz;
	// for example, 3400000 kHz gives 3400000000.
	long long khz = 0;
	if (!(std::ifstream(path) >> khz) || khz <= 0)
	{
		EXPECT_EQ(0, TallyPlatform::deviceCPUFrequency());
		GTEST_SKIP() << "no processor frequency in " << path << " here: only the 0 given without one is checked";
	}
	EXPECT_EQ(khz * 1000, TallyPlatform::deviceCPUFrequency());
}

TEST_F(TallyFileCacheTest, savesPerPrefixKeyAndVersion)
{
	TallyFileCache::destroyInstance();
	EXPECT_FALSE(TallyFileCache::instance());
	// Slashes, .. and spaces in the key reach the file name only escaped, so the archive stays
	// inside Caches/Tally.
	lang::Ptr<TallyFileCache> cache = TallyFileCache::createInstanceWithApiKey("K/../../x y", "89");
	// A second create returns the first instance and keeps the first key.
	EXPECT_EQ(cache.ptr(), TallyFileCache::createInstanceWithApiKey("other", "1").ptr());
	EXPECT_EQ("K/../../x y", TallyFileCache::instance()->apiKey());

	std::string folder = m_folder / "Caches/Tally";
	// '/' becomes %2F and ' ' becomes %20. With the version flag off, the version part of the name
	// is empty, which leaves a trailing underscore.
	EXPECT_EQ(folder + "/tallyCache_images_K%2F..%2F..%2Fx%20y_89.archive", cache->createFilePath("images", true));
	EXPECT_EQ(folder + "/tallyCache_a%2Fb_K%2F..%2F..%2Fx%20y_.archive", cache->createFilePath("a/b", false));

	TallyArchiver object;
	object.encodeInteger("n", 7);
	std::optional<std::string> path = cache->save(object, "images");
	ASSERT_TRUE(path);
	EXPECT_EQ(folder, std::filesystem::path(*path).parent_path().string());
	std::optional<TallyUnarchiver> back = cache->get("images");
	ASSERT_TRUE(back);
	EXPECT_EQ(7, back->decodeInteger("n", 0, 10));
	EXPECT_FALSE(cache->get("images", false)); // the version tie is part of the name
	EXPECT_FALSE(cache->get("never"));
	EXPECT_TRUE(logged("Tally: object[(null)] retrieved from disk at path["));

	// An archive with broken text reads as no object instead of failing.
	m_folder.write("Caches/Tally/tallyCache_bad_K%2F..%2F..%2Fx%20y_89.archive", "{\"n\":");
	EXPECT_FALSE(cache->get("bad"));
	// remove succeeds only while the file exists. removeCache deletes the whole folder.
	EXPECT_TRUE(cache->remove("images"));
	EXPECT_FALSE(cache->remove("images"));
	EXPECT_TRUE(cache->removeCache());
	EXPECT_FALSE(std::filesystem::exists(folder));
	TallyFileCache::destroyInstance();
}

TEST(TallyHeartBeater, postsAndStops)
{
	std::atomic<int> beats(0);
	int token = TallyNotificationCenter::defaultCenter().addObserver("TallyHeartBeatNotification", [&] { ++beats; });
	int other = TallyNotificationCenter::defaultCenter().addObserver("Else", [&] { beats += 100; });
	// At a 0.01 s interval, three beats are expected well inside the 5 s poll below. A second
	// create returns the running beater and ignores its interval.
	lang::Ptr<TallyHeartBeater> beater = TallyHeartBeater::createAndStartInstance(0.01);
	EXPECT_EQ(beater.ptr(), TallyHeartBeater::createAndStartInstance(5.0).ptr());
	for (int i = 0; i < 500 && beats < 3; ++i)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	EXPECT_GE(beats.load(), 3);
	// The local reference is dropped first, so destroyInstance leaves no holder that could keep
	// the beater running.
	beater = nullptr;
	TallyHeartBeater::destroyInstance();
	EXPECT_FALSE(TallyHeartBeater::instance());
	int after = beats;
	std::this_thread::sleep_for(std::chrono::milliseconds(50));
	EXPECT_EQ(after, beats.load());
	// The Else observer never ran, so the count stays below 100.
	EXPECT_LT(after, 100);
	TallyNotificationCenter::defaultCenter().removeObserver(token);
	TallyNotificationCenter::defaultCenter().removeObserver(other);
}

namespace
{

/** Holds up the exit handlers registered before it. */
void pauseAtExit()
{
	std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

} // namespace

TEST(TallyHeartBeaterDeathTest, beatsDuringExitHandlersReachALiveCentre)
{
	// A fresh process: the pause runs after the centre's own exit-time
	// clean-up, if it had one, and before the beating thread is joined.
	EXPECT_TRUE(test::exitsWith(
		0,
		[] {
			// Exit handlers run in reverse order of registration. This one is registered before
			// the beater and centre exist, so it runs after any exit handler they register and
			// after the destructors of statics they construct.
			std::atexit(pauseAtExit);
			TallyHeartBeater::createAndStartInstance(0.001);
			TallyNotificationCenter::defaultCenter().addObserver("Else", [] {});
			// std::exit runs the exit handlers and static destructors, and the child must still
			// end with status 0.
			std::exit(0);
		},
		""));
}
