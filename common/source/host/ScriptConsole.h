#pragma once

#include <host/Core.h>
#include <string>

namespace host
{

/**
 * What the scripts write out while they are written and tested: text to
 * standard output, the host table's names, and an error on demand.
 *
 * Reads the host table through the core. Main thread only.
 */
class ScriptConsole
{
public:
	explicit ScriptConsole(Core const& core);

	/** Writes the text unchanged (any length, no newline added) to standard output. */
	void print(std::string const& text);

	/** Prints "Name: %s" or "Number: %f" for each key of the host table whose value is not a function. */
	void printGlobals();

	/** @exception lang::Throwable Always, without text; the message is not used. */
	void throwException(std::string const& message);

private:
	Core m_core;
};

} // namespace host
