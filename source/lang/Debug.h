#pragma once

#include <cstddef>
#include <string>

namespace lang
{

/**
 * The diagnostic log: printf-formatted text written to standard output
 * through LogOutput, whose thread writes it, so that a caller never waits
 * on the output (a pipe nobody reads, a paused terminal). Lines through
 * printf (warnings, errors, what a player should see) always show; lines
 * through debug (traces for a developer) only while the log is verbose;
 * text through output (a script's print and io library, the downloads'
 * lines) as it is. These three are the one door into LogOutput's queue,
 * so that the log knows whether a line is open. Any thread; each text
 * stays whole, in the order the calls made.
 *
 * A line (a text ending in a newline, not ending a line an earlier text
 * began) that comes again, the same text,
 * within REPEAT_SECONDS of being written is counted, not written: a cause
 * that repeats every frame (a save that cannot be written, a missing file)
 * shows once. Its count is written as the line with " (N more times in
 * the last S s)" added: by the first line of any text once REPEAT_SECONDS
 * are up (counting then goes on, a line per REPEAT_SECONDS at most), and
 * by flushRepeats, which also runs at the process's exit.
 */
class Debug
{
public:
	/**
	 * A written text is at most one byte less than this. Text that would be
	 * longer has its longest string values (%s) shortened as shortened()
	 * does, just enough to fit, so that the rest of it (what happened, why,
	 * its final newline) stays whole. Only a text whose other parts alone
	 * are too long is shortened as a whole, keeping its final newline.
	 */
	enum { BUFFER_SIZE = 2000 };

	/** Seconds within which the same line is counted rather than written again. */
	enum { REPEAT_SECONDS = 10 };

	static void printf(char const* fmt, ...) __attribute__((format(printf, 1, 2)));

	/** As printf, but written only while verbose() is true. */
	static void debug(char const* fmt, ...) __attribute__((format(printf, 1, 2)));

	/**
	 * Writes text as it is: no format, no cut to BUFFER_SIZE, never counted
	 * as a repeat (a script's own output is the game maker's to shape). A
	 * text that does not end in a newline leaves its line open; the next
	 * printf text then completes that line and is written, not counted.
	 */
	static void output(std::string const& text);

	/**
	 * Whether debug lines are written: as set by setVerbose, else whether the
	 * environment variable ENGINE_VERBOSE held a value other than "" and "0"
	 * at the first call.
	 */
	static bool verbose();

	/** Turns debug lines on or off for the rest of the process. */
	static void setVerbose(bool on);

	/**
	 * Writes the count of every line counted and not yet reported, then
	 * forgets every line: the next line of any text is written. Runs at the
	 * process's exit too (std::atexit); a test calls it to start afresh.
	 */
	static void flushRepeats();

	/**
	 * Whether lines that come again are counted (as from the start) or each
	 * written; flushRepeats runs first. Test programs write each line, so
	 * that every case of a table sees its own.
	 */
	static void countRepeats(bool on);

	/**
	 * value in at most max bytes: whole when it fits, else its start and its
	 * end around the mark "[... N bytes cut ...]" (only its start when max
	 * cannot hold the mark). A UTF-8 sequence is never split.
	 */
	static std::string shortened(std::string const& value, std::size_t max);
};

} // lang
