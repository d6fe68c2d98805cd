/*
 * Exercises the io library end to end: path normalisation, guessing a file format from its suffix,
 * reading bundle and app-data files, saving through a temporary file that replaces the target only
 * on success, plain file output, and finding base folders from the environment. The Folders
 * fixture points the bundle and app-data bases at fresh temporary folders before each test, so
 * streams opened by relative name land there. Failures are checked by comparing the exact text
 * from ioMessage for a call that throws. Tests that change the process environment or base-folder
 * defaults run in a child through test::exitsWith, so later tests keep the parent's settings.
 */
#include "ThrownMessage.h"
#include <support/DeathRun.h>
#include <support/FilePermissionsApply.h>
#include <support/FileSizeLimit.h>
#include <support/TempFolder.h>
#include <gtest/gtest.h>
#include <io/FileFormat.h>
#include <io/IOException.h>
#include <io/PathName.h>
#include <io/detail/detail.h>
#include <io/std/AppDataInputStream.h>
#include <io/std/AppDataOutputStream.h>
#include <io/std/BundleInputStream.h>
#include <io/std/FileInputStream.h>
#include <io/std/FileOutputStream.h>
#include <io/std/FileUtil.h>
#include <io/std/SaveFileOutputStream.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using test::TempFolder;

namespace
{

/** The names in folder (files and folders, not recursing). */
std::set<std::string> namesIn(std::string const& folder)
{
	// A set rather than a vector, so results compare equal to set literals whatever order the
	// directory iteration yields.
	std::set<std::string> names;
	// The directory_iterator constructor throws std::filesystem::filesystem_error if folder cannot
	// be opened.
	for (auto const& entry : std::filesystem::directory_iterator(folder))
		names.insert(entry.path().filename());
	return names;
}

/** Points both base folders at temporary folders for one test. */
class Folders : public ::testing::Test
{
protected:
	// Runs after bundle and docs are constructed, so both folders exist. These settings are
	// process-wide and are not restored here, so any test relying on them needs this fixture or
	// must set them itself.
	void SetUp() override
	{
		io::detail::setBundlePath(bundle.path());
		io::detail::setAppdataPath(docs.path());
	}

	TempFolder bundle;
	TempFolder docs;
};

} // namespace

// Each row builds a PathName from dir alone, or from dir and file when file is set, and checks
// four accessors. For example, "a/./b/../c.png" drops the "." and the "b/.." pair to give
// "a/c.png", folder "a/", base "c" and suffix ".png". A ".." above the root is dropped ("/../etc"
// becomes "/etc"), but one above a relative start is kept ("a/../../b" becomes "../b").
TEST(PathName, table)
{
	struct Case
	{
		char const* dir;
		char const* file;
		char const* path;
		char const* folder;
		char const* base;
		char const* suffix;
	};
	// Backslashes become slashes, and only the last suffix counts: "c.tar.gz" has base "c.tar". A
	// drive stays in path() but not in directory(): "c:\\dir\\..\\f.txt" gives "c:/f.txt" with
	// folder "/".
	const Case cases[] = {
		{"a/./b/../c.png", nullptr, "a/c.png", "a/", "c", ".png"},
		{"../x", nullptr, "../x", "../", "x", ""},
		{"../a/./b", nullptr, "../a/b", "../a/", "b", ""},
		{"a/../../b", nullptr, "../b", "../", "b", ""},
		{"a/b../c", nullptr, "a/b../c", "a/b../", "c", ""},
		{"a/.b/c", nullptr, "a/.b/c", "a/.b/", "c", ""},
		{"/../etc/x.lua", nullptr, "/etc/x.lua", "/etc/", "x", ".lua"},
		{"/a/b/..", nullptr, "/a/", "/a/", "", ""},
		{"x/y/", nullptr, "x/y/", "x/y/", "", ""},
		{"a\\b\\c.tar.gz", nullptr, "a/b/c.tar.gz", "a/b/", "c.tar", ".gz"},
		{"/app", "levels/a.lua", "/app/levels/a.lua", "/app/levels/", "a", ".lua"},
		{"/app/", "/levels/a.lua", "/app/levels/a.lua", "/app/levels/", "a", ".lua"},
		{"", "/x", "/x", "/", "x", ""},
		{"c:\\dir\\..\\f.txt", nullptr, "c:/f.txt", "/", "f", ".txt"},
	};
	for (Case const& c : cases)
	{
		// A null file selects the one-argument constructor. Joining puts exactly one slash between
		// the parts: "/app/" and "/levels/a.lua" give "/app/levels/a.lua", and "" with "/x" gives
		// "/x".
		io::PathName p = c.file ? io::PathName(c.dir, c.file) : io::PathName(c.dir);
		// Labels any failure in this iteration with the row's input.
		SCOPED_TRACE(c.dir);
		EXPECT_EQ(c.path, p.path());
		EXPECT_EQ(c.base, p.basename());
		EXPECT_EQ(c.suffix, p.suffix());
		EXPECT_EQ(c.folder, p.directory());
	}
	EXPECT_EQ("c:", io::PathName("c:/f.txt").drive());
	// parent() drops the last component and its trailing slash. "x/y/" gives "x", "/a" keeps the
	// root "/", and a bare "a" gives "".
	EXPECT_EQ("x", io::PathName("x/y/").parent().path());
	EXPECT_EQ("/", io::PathName("/a").parent().path());
	EXPECT_EQ("", io::PathName("a").parent().path());
	EXPECT_EQ("c.png", io::PathName("a/c.png").filename());
	// A 1000-character name must come back whole from filename().
	std::string longName(1000, 'n');
	EXPECT_EQ(longName + ".png", io::PathName("d/" + longName + ".png").filename());
}

TEST(FileFormat, bySuffix)
{
	// The suffix match ignores case ("JPEG", "Png") and looks only at the final component's last
	// suffix. So "archive.tar.gz", "dir.png/file" and the empty suffix of "x." are all unknown.
	const std::pair<char const*, io::FileFormat> cases[] = {
		{"pic.JPEG", io::FILEFORMAT_JPG}, {"pic.jpg", io::FILEFORMAT_JPG}, {"a/b.Png", io::FILEFORMAT_PNG},
		{"x.tiff", io::FILEFORMAT_TIF},   {"s.mp3", io::FILEFORMAT_MP3},   {"archive.tar.gz", io::FILEFORMAT_UNKNOWN},
		{"nodot", io::FILEFORMAT_UNKNOWN}, {"dir.png/file", io::FILEFORMAT_UNKNOWN}, {"x.unknown", io::FILEFORMAT_UNKNOWN},
		{"x.", io::FILEFORMAT_UNKNOWN},   {"r.raw", io::FILEFORMAT_RAW},
	};
	for (auto const& c : cases)
		EXPECT_EQ(c.second, io::guessFileFormat(c.first)) << c.first;
	EXPECT_EQ("TIF", io::toString(io::FILEFORMAT_TIF));
	EXPECT_EQ("JPG", io::toString(io::FILEFORMAT_JPG));
	// A value outside the enumeration still maps to "UNKNOWN".
	EXPECT_EQ("UNKNOWN", io::toString(static_cast<io::FileFormat>(99)));
}

TEST_F(Folders, bundleNamesAndFileStream)
{
	// Byte k holds the value k, so after reading 30 bytes the next byte read must be 30.
	std::string data;
	for (int i = 0; i < 100; ++i)
		data += static_cast<char>(i);
	std::filesystem::create_directory(bundle / "levels");
	bundle.write("levels/a.lua", data);

	// Three spellings of one file: a leading slash and "./x/.." are normalised away before the
	// name is joined to the bundle base.
	for (char const* name : {"levels/a.lua", "/levels/a.lua", "levels/./x/../a.lua"})
	{
		io::BundleInputStream in(name);
		EXPECT_EQ(bundle / "levels/a.lua", in.toString());
		char buf[30];
		// Trace over 100 bytes: read 30 leaves 70, read 1 leaves 69, skip 10 leaves 59, and skip
		// 1000 is clamped to the 59 that remain. A negative skip moves nothing.
		ASSERT_EQ(30, in.read(buf, 30));
		EXPECT_EQ(70, in.available());
		ASSERT_EQ(1, in.read(buf, 1));
		EXPECT_EQ(30, buf[0]);
		EXPECT_EQ(10, in.skip(10));
		EXPECT_EQ(59, in.available());
		EXPECT_EQ(59, in.skip(1000)); // never past the end
		EXPECT_EQ(0, in.skip(-5));
		EXPECT_EQ(0, in.read(buf, 30));
		// Seeking to 3 before the end puts the position at 97.
		EXPECT_TRUE(in.seek(-3, io::InputStream::SEEK_END));
		EXPECT_EQ(3, in.available());
		// A seek past the end fails but leaves the position at the end (0 available). A seek
		// before the start also fails but leaves it at the start (100 available).
		EXPECT_FALSE(in.seek(500, io::InputStream::SEEK_BEGIN));
		EXPECT_EQ(0, in.available());
		EXPECT_FALSE(in.seek(-500, io::InputStream::SEEK_CURRENT));
		EXPECT_EQ(100, in.available());
	}
	// A trailing slash on the base must not produce a doubled separator in the joined path.
	io::detail::setBundlePath(bundle.path() + "/");
	EXPECT_EQ(bundle / "levels/a.lua", io::BundleInputStream("levels/a.lua").toString());

	EXPECT_EQ("Failed to open " + (bundle / "missing.png") + " with errno 2 (No such file or directory)",
	          ioMessage([] { io::BundleInputStream("missing.png"); }));
	// The path is 9 + 200 + 2 = 211 characters. The message keeps only its last 124 characters
	// after "... ", dropping the first 87.
	std::string deep = "/nowhere/" + std::string(200, 'd') + "/f";
	EXPECT_EQ("Failed to open ... " + deep.substr(deep.size() - 124) + " with errno 2 (No such file or directory)",
	          ioMessage([&] { io::FileInputStream in(deep); }));
	EXPECT_EQ("Failed to open " + (docs / "none") + " with errno 2 (No such file or directory)", ioMessage([] { io::AppDataInputStream("none"); }));
	// A folder is refused with the reason instead of an errno.
	EXPECT_EQ("Failed to open " + (bundle / "levels") + ": it is a folder, not a regular file", ioMessage([] { io::BundleInputStream("levels"); }));
}

TEST_F(Folders, appDataSaveReplacesOnlyOnSuccess)
{
	docs.write("save.lua", "old");
	{
		// While the stream is open, writes go to a sibling temporary named
		// "save.lua.<pid>-<n>.tmp", and the target keeps "old".
		io::AppDataOutputStream out("save.lua");
		EXPECT_EQ(docs / "save.lua", out.toString());
		out.write("new text", 8);
		std::set<std::string> const names = namesIn(docs.path());
		EXPECT_EQ(2u, names.size());
		EXPECT_EQ(1u, std::count_if(names.begin(), names.end(), [](std::string const& n) {
			// rfind(prefix, 0) == 0 is a starts-with test on the temporary's name.
			return n.rfind("save.lua." + std::to_string(getpid()) + "-", 0) == 0 && n.size() > 4 && n.substr(n.size() - 4) == ".tmp";
		})) << *names.rbegin();
		EXPECT_EQ("old", docs.read("save.lua"));
	}
	// Leaving scope commits the save: the target holds the new text, and the temporary is gone.
	EXPECT_EQ("new text", docs.read("save.lua"));
	EXPECT_EQ(std::set<std::string>{"save.lua"}, namesIn(docs.path()));

	// Explicit close reports success; reading back through the app-data stream.
	{
		io::AppDataOutputStream out("/second.lua");
		out.write("2", 1);
		// A second close on a closed stream must not throw.
		out.close();
		out.close();
		EXPECT_EQ("2", docs.read("second.lua"));
		char c;
		io::AppDataInputStream in("second.lua");
		EXPECT_EQ(1, in.read(&c, 1));
	}

	// A full disk: the small write is buffered, so the failure shows at close.
	{
		io::AppDataOutputStream out("save.lua");
		out.write("lost", 4);
		// The limit is applied after the write, so only the flush at close runs into it. Errno 27
		// is EFBIG.
		test::FileSizeLimit full(0);
		EXPECT_EQ("Failed to write " + (docs / "save.lua") + " with errno 27 (File too large)", ioMessage([&] { out.close(); }));
	}
	// The failed close left the previous content in place.
	EXPECT_EQ("new text", docs.read("save.lua"));

	// A write that fails at once; the destructor then keeps the old file without throwing.
	{
		test::FileSizeLimit full(0);
		io::AppDataOutputStream out("save.lua");
		// 100000 bytes is large enough that the write itself reaches the file and fails at once,
		// rather than at close.
		std::string big(100000, 'b');
		EXPECT_EQ("Failed to write " + (docs / "save.lua") + " with errno 27 (File too large)",
		          ioMessage([&] { out.write(big.data(), static_cast<int>(big.size())); }));
	}
	EXPECT_EQ("new text", docs.read("save.lua"));
	// Neither failed save left a temporary file behind.
	EXPECT_EQ((std::set<std::string>{"save.lua", "second.lua"}), namesIn(docs.path()));
}

TEST_F(Folders, appDataFolderIsCreatedAndOpenFailureLeavesNothing)
{
	// The base lies two levels below an existing folder, and opening a stream creates the missing
	// folders.
	io::detail::setAppdataPath(docs / "sub/dir");
	{
		io::AppDataOutputStream out("s.lua");
		out.write("x", 1);
	}
	EXPECT_EQ("x", docs.read("sub/dir/s.lua"));

	test::FilePermissionsApply permissions;
	// Mode 0500 removes write permission from sub/dir, so creating a file in it fails with EACCES
	// (13).
	ASSERT_EQ(0, chmod((docs / "sub/dir").c_str(), 0500));
	EXPECT_EQ("Failed to open " + (docs / "sub/dir/blocked") + " for writing, with errno 13 (Permission denied)",
	          ioMessage([] { io::AppDataOutputStream("blocked"); }));
	// A folder that cannot be made says why, naming the one that could not be.
	io::detail::setAppdataPath(docs / "sub/dir/deeper/still");
	// Only "deeper" can be attempted, since "still" would go inside it, so the message names
	// "deeper".
	EXPECT_EQ("Cannot make the folder " + (docs / "sub/dir/deeper") + ": Permission denied",
	          ioMessage([] { io::AppDataOutputStream("blocked"); }));
	// Restores write permission before listing the folder and before the remaining steps.
	ASSERT_EQ(0, chmod((docs / "sub/dir").c_str(), 0700));
	// The refused opens left no temporary or empty file.
	EXPECT_EQ(std::set<std::string>{"s.lua"}, namesIn(docs / "sub/dir"));
	io::detail::setAppdataPath(docs / "sub/dir/s.lua/below");
	// When the path runs through a regular file, the message names that file as the part that is
	// not a folder.
	EXPECT_EQ("Cannot make the folder " + (docs / "sub/dir/s.lua/below") + ": " + (docs / "sub/dir/s.lua") + " is not a folder",
	          ioMessage([] { io::AppDataOutputStream("blocked"); }));
}

// A temporary name a killed process left behind (the same process id, the
// same number) is passed over, not written into nor removed.
TEST_F(Folders, saveStreamsNeverShareATemporaryFile)
{
	// Fifty files already hold this process's id with numbers 0 to 49. A new stream must pick an
	// unused number instead of writing into or removing any of them.
	for (int i = 0; i < 50; ++i)
		docs.write("s.lua." + std::to_string(getpid()) + "-" + std::to_string(i) + ".tmp", "left");
	// Three streams are open on the same target at once, so each must get its own temporary file.
	std::vector<std::unique_ptr<io::AppDataOutputStream>> open;
	for (int i = 0; i < 3; ++i)
	{
		open.push_back(std::make_unique<io::AppDataOutputStream>("s.lua"));
		std::string const text(1000, static_cast<char>('a' + i));
		open.back()->write(text.data(), static_cast<int>(text.size()));
	}
	// Closing in order a, b, c makes each rename replace the last, so the content of the final
	// close wins.
	for (auto& out : open)
		out->close();
	EXPECT_EQ(std::string(1000, 'c'), docs.read("s.lua"));
	// Fifty left-behind files plus s.lua: none of the three temporaries remains, and no
	// left-behind file was removed.
	EXPECT_EQ(51u, namesIn(docs.path()).size());
	EXPECT_EQ("left", docs.read("s.lua." + std::to_string(getpid()) + "-0.tmp"));
}

TEST(SaveFileOutputStream, savesByFullPathOnlyOnSuccess)
{
	TempFolder dir;
	dir.write("f.json", "old");
	{
		io::SaveFileOutputStream out(dir / "./f.json");
		EXPECT_EQ(dir / "f.json", out.toString());
		out.write("new", 3);
		EXPECT_EQ("old", dir.read("f.json"));
		out.close();
	}
	EXPECT_EQ("new", dir.read("f.json"));
	EXPECT_EQ(std::set<std::string>{"f.json"}, namesIn(dir.path()));

	{
		io::SaveFileOutputStream out(dir / "f.json");
		out.write("lost", 4);
		test::FileSizeLimit full(0);
		EXPECT_EQ("Failed to write " + (dir / "f.json") + " with errno 27 (File too large)", ioMessage([&] { out.close(); }));
	}
	EXPECT_EQ("new", dir.read("f.json"));
	EXPECT_EQ(std::set<std::string>{"f.json"}, namesIn(dir.path()));

	// A disk that fails the sync before the rename: the save fails, and the
	// old file stays.
	{
		// replaceSync returns the previous hook, and the destructor restores it. Because failing
		// is declared before out, it is destroyed after out, so the failing hook is still
		// installed when out is destroyed.
		struct FailingSync
		{
			// The unary + turns the capture-less lambda into a plain function pointer. It fails
			// the way fsync does, setting errno to EIO and returning -1.
			io::SaveFileOutputStream::Sync const old = io::SaveFileOutputStream::replaceSync(+[](int) {
				errno = EIO;
				return -1;
			});
			~FailingSync() { io::SaveFileOutputStream::replaceSync(old); }
		} const failing;
		io::SaveFileOutputStream out(dir / "f.json");
		out.write("lost", 4);
		std::string const message = ioMessage([&] { out.close(); });
		// Only the start of the message is pinned, so the errno text after the path is free.
		EXPECT_EQ(0u, message.rfind("Failed to sync " + (dir / "f.json"), 0)) << message;
	}
	EXPECT_EQ("new", dir.read("f.json"));
	EXPECT_EQ(std::set<std::string>{"f.json"}, namesIn(dir.path()));
	// The folder is not created.
	EXPECT_EQ("Failed to open " + (dir / "no/f") + " for writing, with errno 2 (No such file or directory)",
	          ioMessage([&] { io::SaveFileOutputStream(dir / "no/f"); }));
}

TEST(FileOutputStream, writesAndReportsFailures)
{
	TempFolder dir;
	{
		// "a" need not exist, because the path is normalised to "f.bin" before opening.
		io::FileOutputStream out(dir / "a/../f.bin");
		EXPECT_EQ(dir / "f.bin", out.toString());
		out.write("abc", 3);
	}
	EXPECT_EQ("abc", dir.read("f.bin"));
	EXPECT_EQ("Failed to open " + (dir / "no/f") + " for writing with errno 2 (No such file or directory)",
	          ioMessage([&] { io::FileOutputStream(dir / "no/f"); }));
	// A write to /dev/full succeeds into the buffer, and the flush at close fails with ENOSPC
	// (28).
	io::FileOutputStream full("/dev/full");
	full.write("x", 1);
	EXPECT_EQ("Failed to close /dev/full with errno 28 (No space left on device)", ioMessage([&] { full.close(); }));
	// After close, a further write reports EBADF (9).
	EXPECT_EQ("Failed to write /dev/full with errno 9 (Bad file descriptor)", ioMessage([&] { full.write("x", 1); }));
}

namespace
{

/**
 * Checks the rules of the home and the XDG folders against the password
 * database's home, with h an absolute home that is not it (the rules make
 * its .cache); exits 0 when all hold.
 */
[[noreturn]] void checkHomeRulesAndExit(std::string const& database, std::string const& h)
{
	// An empty app-data setting makes the path come from the home and XDG rules, with "game" as
	// the last folder.
	io::detail::setAppdataPath("");
	io::detail::setApplicationName("game");
	// Failures are collected rather than asserted, because this runs in a child. They are printed
	// to stderr, and the exit status carries the result.
	std::vector<std::string> wrong;
	auto check = [&](std::string const& what, std::string const& got, std::string const& expected) {
		if (got != expected)
			wrong.push_back(what + ": \"" + got + "\", not \"" + expected + "\"");
	};
	// Where the password database gives no absolute home, every expected derived path is empty
	// too.
	auto within = [&](char const* tail) { return database.empty() ? std::string() : database + tail; };
	unsetenv("XDG_DATA_HOME");
	unsetenv("XDG_CACHE_HOME");
	// None of these values is absolute, so each must fall back to the database's home.
	for (char const* home : {static_cast<char const*>(nullptr), "", "relative", ".", "./home"})
	{
		std::string const what = std::string("HOME ") + (home ? "\"" + std::string(home) + "\"" : "unset");
		if (home)
			setenv("HOME", home, 1);
		else
			unsetenv("HOME");
		check(what + ": home", io::detail::homeFolder(), database);
		check(what + ": data home", io::detail::dataHome(), within("/.local/share"));
		check(what + ": app data", io::detail::appdataPath(), within("/.local/share/game"));
		check(what + ": caches", io::detail::cachesPath(), within("/.cache/game"));
	}
	setenv("HOME", h.c_str(), 1);
	// A non-absolute XDG value is ignored, including "~/share", whose tilde is not expanded.
	for (char const* xdg : {"", "share", ".", "~/share"})
	{
		setenv("XDG_DATA_HOME", xdg, 1);
		setenv("XDG_CACHE_HOME", xdg, 1);
		check(std::string("XDG \"") + xdg + "\": app data", io::detail::appdataPath(), h + "/.local/share/game");
		check(std::string("XDG \"") + xdg + "\": caches", io::detail::cachesPath(), h + "/.cache/game");
	}
	// With no folder, even a name from the root yields no path.
	check("no folder", io::detail::constructPath("", "settings.lua"), "");
	check("no folder, a name from the root", io::detail::constructPath("", "/settings.lua"), "");
	// The process's own environment follows the same rules, for the libraries.
	setenv("HOME", "relative", 1);
	setenv("XDG_CACHE_HOME", ".", 1);
	setenv("XDG_CONFIG_HOME", "config", 1);
	setenv("XDG_STATE_HOME", "/state", 1);
	// Rewrites the process environment: a relative HOME becomes the database's home or is unset,
	// relative XDG variables are unset, and the absolute "/state" is kept.
	io::detail::settleHomeVariables();
	check("settled HOME", getenv("HOME") ? getenv("HOME") : "<unset>", database.empty() ? "<unset>" : database);
	// A cache folder the variable does not name is the home's, named for the
	// GL driver where HOME is not the password database's home (the driver
	// would take that one).
	check("settled XDG_CACHE_HOME", getenv("XDG_CACHE_HOME") ? getenv("XDG_CACHE_HOME") : "<unset>", "<unset>");
	check("settled XDG_CONFIG_HOME", getenv("XDG_CONFIG_HOME") ? getenv("XDG_CONFIG_HOME") : "<unset>", "<unset>");
	check("settled XDG_STATE_HOME", getenv("XDG_STATE_HOME") ? getenv("XDG_STATE_HOME") : "<unset>", "/state");
	// With HOME set to h, an unset, empty or relative cache variable becomes h + "/.cache", while
	// an absolute one such as "/mine" is kept.
	for (char const* cache : {static_cast<char const*>(nullptr), "", "cache", "/mine"})
	{
		setenv("HOME", h.c_str(), 1);
		if (cache)
			setenv("XDG_CACHE_HOME", cache, 1);
		else
			unsetenv("XDG_CACHE_HOME");
		io::detail::settleHomeVariables();
		check(std::string("HOME h, XDG_CACHE_HOME ") + (cache ? "\"" + std::string(cache) + "\"" : "unset") + ": settled",
			getenv("XDG_CACHE_HOME") ? getenv("XDG_CACHE_HOME") : "<unset>", cache && cache[0] == '/' ? cache : h + "/.cache");
	}
	unsetenv("XDG_CACHE_HOME");
	// With HOME set to the database's home, the cache variable stays unset. When there is no
	// database home, HOME is h and the cache is set to h + "/.cache".
	setenv("HOME", database.empty() ? h.c_str() : database.c_str(), 1);
	io::detail::settleHomeVariables();
	check("HOME the password database's: settled XDG_CACHE_HOME", getenv("XDG_CACHE_HOME") ? getenv("XDG_CACHE_HOME") : "<unset>",
		database.empty() ? h + "/.cache" : "<unset>");
	// Nothing made but the home's .cache, in the test's folder.
	std::string const made = std::filesystem::path(h).parent_path();
	if (namesIn(made) != std::set<std::string>{"h"} || namesIn(h) != std::set<std::string>{".cache"})
		wrong.push_back("made in " + made + ": not only h/.cache");
	for (std::string const& w : wrong)
		std::fprintf(stderr, "%s\n", w.c_str());
	// Exits instead of returning; test::exitsWith reads this status.
	exit(wrong.empty() ? 0 : 1);
}

} // namespace

// The home is $HOME only when it is an absolute path, else the password
// database's; a relative XDG folder is ignored; no folder gives no path in
// it. In a child: the environment and the folders' settings change. The
// home that is not the database's is in the test's folder, where the rules
// make its .cache whoever runs the test, and nothing else.
TEST(BaseFolders, aHomeThatIsNotAnAbsolutePathIsThePasswordDatabases)
{
	struct passwd const* entry = getpwuid(getuid());
	// getpwuid may return null. Only an absolute pw_dir counts, and "" stands for no database
	// home.
	std::string const database = entry && entry->pw_dir && entry->pw_dir[0] == '/' ? entry->pw_dir : "";
	TempFolder folder;
	// h is not created here; the rules create it along with its .cache.
	std::string const h = folder / "h";
	EXPECT_TRUE(test::exitsWith(0, [&] { checkHomeRulesAndExit(database, h); }, ""));
}

TEST(BaseFolders, defaults)
{
	// Defaults apply only until set; check them in a child so the process's settings stay.
	std::string exeDir = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
	// Set in the parent before the child runs, and unset again at the end of the test.
	ASSERT_EQ(0, setenv("XDG_DATA_HOME", "/xdg", 1));
	ASSERT_EQ(0, setenv("XDG_CACHE_HOME", "/cache", 1));
	ASSERT_EQ(0, setenv("ENGINE_DATA_PATH", "/data/root", 1));
	EXPECT_TRUE(test::exitsWith(
		0,
		[&] {
			// Empty settings fall back to the defaults: ENGINE_DATA_PATH for the bundle, and the
			// XDG variables plus the application name for app data and caches.
			io::detail::setBundlePath("");
			io::detail::setAppdataPath("");
			io::detail::setApplicationName("game");
			bool ok = io::detail::bundlePath() == "/data/root" && io::detail::appdataPath() == "/xdg/game" &&
			          io::detail::cachesPath() == "/cache/game";
			unsetenv("ENGINE_DATA_PATH");
			unsetenv("XDG_DATA_HOME");
			unsetenv("XDG_CACHE_HOME");
			setenv("HOME", "/home/u", 1);
			// These values are expected to change after unsetenv, so defaults must be looked up
			// again on each call. With the variables gone, the bundle is the executable's folder
			// and app data sits under HOME.
			ok = ok && io::detail::bundlePath() == exeDir && io::detail::appdataPath() == "/home/u/.local/share/game" &&
			     io::detail::cachesPath() == "/home/u/.cache/game";
			exit(ok ? 0 : 1);
		},
		""));
	// The parent removes what it set, so later tests see the original environment.
	unsetenv("XDG_DATA_HOME");
	unsetenv("XDG_CACHE_HOME");
	unsetenv("ENGINE_DATA_PATH");
}
