/*
 * Checks the debug log's line writer. Lines longer than its buffer have their long values
 * shortened, each with a mark giving the bytes cut, while the line keeps its start, end and
 * newline. Debug::shortened is also checked on single strings. Repeated lines are written once and
 * their repeats folded into a count that flushRepeats writes, while partial lines pass untouched.
 * Each check brackets its calls with captureStdout and capturedStdout to read back what was
 * written.
 */
#include <lang/Debug.h>
#include <support/OutputCapture.h>
#include <gtest/gtest.h>
#include <string>

namespace
{

// Counts non-overlapping occurrences of what in text, resuming each search just past the previous
// match.
size_t count(std::string const& text, std::string const& what)
{
	size_t n = 0;
	for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
		++n;
	return n;
}

} // namespace

// A line longer than the log's buffer keeps what happened, why and its
// newline: the long values inside it are shortened, each with a mark.
TEST(Debug, LongValuesAreShortenedAndTheLineStaysWhole)
{
	// Long values of 5000 and 3000 single bytes, 3000 bytes of multi-byte UTF-8, and 2500 bytes
	// used twice in one line, so every row but the short-line one overflows the buffer.
	std::string const name(5000, 'n');
	std::string const other(3000, 'o');
	std::string const accents = [] {
		std::string s;
		for (int i = 0; i < 1500; ++i)
			s += "\xC3\xA9";
		return s;
	}();
	std::string const literal(2500, 'L');
	struct Row
	{
		char const* what;
		std::string out;
		/** What the line starts and ends with. */
		std::string start;
		std::string end;
		/** How many values were shortened. */
		size_t marks;
	};
	test::captureStdout();
	lang::Debug::printf("WebView: cannot load %s: %s\n", name.c_str(), "no such file");
	lang::Debug::printf("next line\n");
	std::string const first = test::capturedStdout();
	// The overflowing line still ends in its own newline, so the following printf starts a line of
	// its own instead of being appended to the cut one.
	EXPECT_EQ("next line\n", first.substr(first.find('\n') + 1)) << "the next line is not glued to the long one";

	// Returns exactly what one printf call writes, capture started and read around it.
	auto line = [](auto... args) {
		test::captureStdout();
		lang::Debug::printf(args...);
		return test::capturedStdout();
	};
	Row const rows[] = {
		{"one long value", first.substr(0, first.find('\n') + 1), "WebView: cannot load nnn", "nnn: no such file\n", 1},
		{"two long values around the reason", line("copy %s to %s failed: %s (%d)\n", name.c_str(), other.c_str(), "disk full", 28),
			"copy nnn", "ooo failed: disk full (28)\n", 2},
		{"a short value beside a long one stays whole", line("%s %s=%.3f %5d%%\n", name.c_str(), "short", 1.5, 7), "nnn", "nnn short=1.500     7%\n", 1},
		{"precision and width from the arguments", line("%-*d|%.*s|%s\n", 4, 9, 3, "abcdef", name.c_str()), "9   |abc|nnn", "nnn\n", 1},
		{"UTF-8 values are cut between characters", line("%s\n", accents.c_str()), "\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA9\n", 1},
		{"two long values side by side", line("%s%s\n", literal.c_str(), literal.c_str()), "LLL", "LLL\n", 2},
		{"a number wider than the buffer: the line is cut as a whole", line("%2500d|%s\n", 7, "why"), "   ", "|why\n", 1},
		{"a short line is untouched", line("%s: %lu %c %lld\n", "short", 3ul, 'x', -5ll), "short: 3 x -5\n", "short: 3 x -5\n", 0},
	};
	for (Row const& r : rows)
	{
		SCOPED_TRACE(r.what);
		// A row must fit in the buffer less one byte, keep its start and end, carry exactly one
		// newline and one mark per shortened value. A shortened line must also come within 40
		// bytes of the buffer, so no more is cut than needed.
		EXPECT_LE(r.out.size(), size_t(lang::Debug::BUFFER_SIZE - 1));
		EXPECT_EQ(r.start, r.out.substr(0, r.start.size()));
		ASSERT_GE(r.out.size(), r.end.size());
		EXPECT_EQ(r.end, r.out.substr(r.out.size() - r.end.size()));
		EXPECT_EQ(1u, count(r.out, "\n"));
		EXPECT_EQ(r.marks, count(r.out, " bytes cut ...]"));
		if (r.marks)
		{
			EXPECT_GT(r.out.size(), size_t(lang::Debug::BUFFER_SIZE - 40)) << "as much as fits is kept";
		}
	}
}

// Shows the mark's arithmetic. 200 bytes cut to 40 keep 12 head bytes and 5 tail bytes around the
// 23-byte mark, 12+23+5 = 40, cutting 183. With a three-byte character after 11 bytes, the head
// stops before it and 198 bytes are cut, giving 39. When max leaves no room for a mark, only the
// head is kept, again without half a character.
TEST(Debug, Shortened)
{
	struct Row
	{
		std::string value;
		size_t max;
		std::string out;
	} const rows[] = {
		{"abc", 3, "abc"},
		{"", 0, ""},
		{std::string(100, 'a') + std::string(100, 'b'), 40, std::string(12, 'a') + "[... 183 bytes cut ...]" + std::string(5, 'b')},
		{std::string(11, 'a') + "\xE2\x82\xAC" + std::string(200, 'b'), 40, std::string(11, 'a') + "[... 198 bytes cut ...]" + std::string(5, 'b')},
		{std::string(40, 'x'), 10, std::string(10, 'x')},
		{std::string(9, 'a') + "\xE2\x82\xAC" + std::string(30, 'b'), 10, std::string(9, 'a')},
	};
	for (Row const& r : rows)
	{
		SCOPED_TRACE(r.value);
		EXPECT_EQ(r.out, lang::Debug::shortened(r.value, r.max));
		EXPECT_LE(lang::Debug::shortened(r.value, r.max).size(), r.max);
	}
}

// A line that comes again is counted, not written again: two causes
// failing in turn every frame give a line each, then their counts when the
// log is flushed (at exit, or ten seconds on). Parts of lines are written
// as they come, and a log of ever new lines forgets its oldest with their
// counts, never losing one.
TEST(Debug, ALineThatComesAgainIsWrittenOnceThenCounted)
{
	// Test programs write every line (support/TestLogRepeats.cpp).
	lang::Debug::countRepeats(true);
	test::captureStdout();
	// Both failures come every frame for 300 frames. Only their first showing is written now, and
	// the other 299 of each wait as counts.
	for (int frame = 0; frame < 300; ++frame)
	{
		lang::Debug::printf("Failed to save %s: %s\n", "settings.lua", "No space left on device");
		lang::Debug::printf("Failed to save %s: %s\n", "highscores.lua", "No space left on device");
		if (frame < 3)
		{
			// A line given in pieces is written as it comes and never counted, so all three copies
			// appear.
			lang::Debug::printf("frame ");
			lang::Debug::printf("done\n");
		}
	}
	std::string const written = test::capturedStdout();
	EXPECT_EQ("Failed to save settings.lua: No space left on device\n"
			  "Failed to save highscores.lua: No space left on device\n"
			  "frame done\n"
			  "frame done\n"
			  "frame done\n",
		written);
	test::captureStdout();
	// The first flush writes both counts. After it the settings line counts as new and is written
	// at once, and the second flush adds nothing since it never repeated.
	lang::Debug::flushRepeats();
	lang::Debug::printf("Failed to save %s: %s\n", "settings.lua", "No space left on device");
	lang::Debug::flushRepeats();
	std::string const counted = test::capturedStdout();
	EXPECT_EQ("Failed to save settings.lua: No space left on device (299 more times in the last 0 s)\n"
			  "Failed to save highscores.lua: No space left on device (299 more times in the last 0 s)\n"
			  "Failed to save settings.lua: No space left on device\n",
		counted);

	test::captureStdout();
	// Gives 200 distinct lines twice each. Even where the oldest tracked lines are forgotten, each
	// still yields exactly its first line and one count line, 400 lines in all.
	for (int cause = 0; cause < 200; ++cause)
		for (int again = 0; again < 2; ++again)
			lang::Debug::printf("cause %d\n", cause);
	lang::Debug::flushRepeats();
	std::string const many = test::capturedStdout();
	for (int cause = 0; cause < 200; ++cause)
	{
		std::string const line = "cause " + std::to_string(cause);
		EXPECT_EQ(1u, count(many, line + "\n")) << line;
		EXPECT_EQ(1u, count(many, line + " (1 more time in the last 0 s)\n")) << line;
	}
	EXPECT_EQ(400u, count(many, "\n"));

	test::captureStdout();
	// With counting off, every repeat is written at once.
	lang::Debug::countRepeats(false);
	for (int again = 0; again < 3; ++again)
		lang::Debug::printf("every line\n");
	EXPECT_EQ("every line\nevery line\nevery line\n", test::capturedStdout()) << "not counted";
}
