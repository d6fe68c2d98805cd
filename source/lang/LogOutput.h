#pragma once

#include <string>

namespace lang
{

/**
 * The way the log's text reaches standard output without ever holding the
 * thread that writes it: each text goes into a queue that a thread of its
 * own writes out, in the order given, with write(2) on descriptor 1. A
 * reader that stopped (a pipe nobody reads, a terminal paused with Ctrl-S)
 * then holds only that thread; frames and the saves of the run's end go
 * on. The descriptor's file description is left as it is (no O_NONBLOCK:
 * a terminal shares it with the shell and the other programs on it).
 *
 * At most MAX_QUEUED bytes wait besides the text being written; a text
 * that would pass that is dropped and counted, and the count follows the
 * texts that waited as one line once the output takes them ("The log
 * dropped N lines here: ..."). A text longer than MAX_QUEUED by itself goes
 * whole when nothing waits: it is dropped only as one that would pass the
 * bound behind texts that wait. A write that fails (a closed pipe, a hung
 * up terminal, a descriptor that is not open) drops its text, as a log to
 * nowhere does.
 *
 * To a pipe, texts go in whole lines that fit the room the pipe has (a
 * line longer than the pipe holds goes in parts), keeping a page free; the
 * writer waits for room as the reader takes text. A pipe left unread to
 * the end thus holds whole lines and room for the last one: when texts
 * are lost at the exit, that line says how many ("The log lost its last N
 * lines: ..."), after a line break if a line was cut. Another output (a
 * paused terminal) takes that line only when its writer is not held in a
 * write.
 *
 * At the process's exit (std::atexit) the queue is written out for at most
 * EXIT_SECONDS; a text given after that waits for it the same way. Then
 * the process ends even when the writer is stuck, and nothing more is
 * written. A child made by fork() starts with an empty queue (the parent
 * writes what waited) and a writer of its own at its first text. Any
 * thread. Texts come through lang::Debug, the log's one door (its printf,
 * debug and output); the tests of this class call write directly.
 */
class LogOutput
{
public:
	/**
	 * Bytes the queue holds at most: 1 MiB, some seconds of the busiest
	 * log (a line of every frame) and never more memory than that.
	 */
	enum { MAX_QUEUED = 1 << 20 };

	/**
	 * Seconds the exit waits for the queue's texts to be written: a healthy
	 * output takes them in milliseconds; a stuck one does not hold the end
	 * of a run (a session manager waits tens of seconds before it kills).
	 */
	static constexpr double EXIT_SECONDS = 2;

	/** Queues text for standard output (see the class); never waits on the output. */
	static void write(std::string const& text);

	/**
	 * Waits until every text queued before the call is written (or dropped by
	 * a failed write), and the count of those the bound dropped, at most
	 * seconds; true when they are. A test calls it
	 * before it looks at the output or points descriptor 1 elsewhere.
	 */
	static bool drain(double seconds);
};

} // lang
