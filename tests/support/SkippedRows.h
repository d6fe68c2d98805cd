#pragma once

#include <string>

namespace test
{

/**
 * The rows of a table test that cannot run here (root's rows for a user, a
 * mount where no mount namespace can be made), each with why. The rows that
 * can run still run; at the end of the test
 *     if (!skipped.empty())
 *         GTEST_SKIP() << skipped.text();
 * reports the test as skipped with the rows' lines, so that a table with a
 * row left out never passes green. A failure of a row that ran still fails
 * the test (GoogleTest reports a failed test that also skipped as failed).
 * Not thread-safe: add from the test's thread.
 */
class SkippedRows
{
public:
	/** Notes that the row what cannot run here, because why. */
	void add(std::string const& what, std::string const& why) { m_text += "\n  " + what + ": " + why; }

	/** True when every row ran. */
	bool empty() const { return m_text.empty(); }

	/** "rows that cannot run here:" and one line per row. */
	std::string text() const { return "rows that cannot run here:" + m_text; }

private:
	std::string m_text;
};

} // namespace test
