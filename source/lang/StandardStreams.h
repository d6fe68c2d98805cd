#pragma once

namespace lang
{

/** The process's standard descriptors 0, 1 and 2. */
class StandardStreams
{
public:
	/**
	 * Opens each of the descriptors 0, 1 and 2 that is closed (a program
	 * started with `>&-`, by a launcher or a service that gave it none):
	 * input read-only and the outputs write-only on /dev/null, or, where
	 * that cannot be opened, read-only on the root folder, where every write
	 * fails as on a closed descriptor. Otherwise the first file or socket
	 * the program opens would take the free number and receive its log (the
	 * X connection, a lock file, a save). Descriptors that are open are left
	 * as they are. A program's main calls it first, before it opens
	 * anything and before any thread starts; not thread-safe.
	 */
	static void openClosed();
};

} // lang
