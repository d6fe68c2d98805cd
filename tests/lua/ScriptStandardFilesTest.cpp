// The io library's standard files: every way a script writes to standard
// output or standard error goes through the log, in order with print and
// the log's own lines; standard input gives what waits and never waits.
#include "LuaFixture.h"
#include <support/OutputCapture.h>
#include <lang/Debug.h>
#include <fcntl.h>
#include <unistd.h>

namespace
{

/** Standard input replaced by a pipe the test writes to, and given back at the end. */
class PipedInput
{
public:
	PipedInput()
	{
		m_saved = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
		if (pipe2(m_pipe, O_CLOEXEC) == 0)
			dup2(m_pipe[0], STDIN_FILENO);
	}

	~PipedInput()
	{
		dup2(m_saved, STDIN_FILENO);
		close(m_saved);
		closeWriter();
		close(m_pipe[0]);
	}

	bool ok() const { return m_saved >= 0 && m_pipe[1] >= 0; }

	void write(std::string const& text) { ASSERT_EQ(ssize_t(text.size()), ::write(m_pipe[1], text.data(), text.size())); }

	/** The writer's end: the input then ends. */
	void closeWriter()
	{
		if (m_pipe[1] >= 0)
			close(m_pipe[1]);
		m_pipe[1] = -1;
	}

private:
	int m_saved = -1;
	int m_pipe[2] = {-1, -1};
};

} // namespace

// Each way to the standard outputs: the text reaches standard output,
// through the log, in the order written; nothing reaches standard error.
TEST_F(LuaFixture, EveryWayToTheStandardOutputsGoesThroughTheLog)
{
	test::captureStdout();
	test::captureStderr();
	run("print('print')\n"
		"io.write('io.write ', 1, '\\n')\n"
		"io.stdout:write('io.stdout\\n')\n"
		"io.stderr:write('io.stderr\\n')\n"
		"io.output():write('io.output\\n')\n"
		"local out = io.output() io.output(io.stderr) io.write('io.output(io.stderr)\\n') io.output(out)\n"
		"io.write('a part ') io.write('and the rest\\n')\n"
		"assert(io.stdout:setvbuf('full') == true and io.stderr:setvbuf('line') == true)\n"
		"io.stdout:write('after setvbuf\\n')\n"
		"assert(io.flush() and io.stdout:flush() and io.stderr:flush())\n");
	lang::Debug::printf("the log's own line\n");
	run("io.write('last\\n')");
	std::string const err = test::capturedStderr();
	EXPECT_EQ("print\nio.write 1\nio.stdout\nio.stderr\nio.output\nio.output(io.stderr)\na part and the rest\n"
			  "after setvbuf\nthe log's own line\nlast\n",
		test::capturedStdout());
	EXPECT_EQ("", err);
}

// What the library's functions answer on the three files: each as on the
// files they stand for, less the waiting. A row is a call; its first two
// values are shown.
TEST_F(LuaFixture, TheStandardFilesAnswerAsStandardFilesDo)
{
	struct Row
	{
		char const* call;
		char const* result;
	} const rows[] = {
		{"io.stdout:close()", "nil cannot close standard file"},
		{"io.close()", "nil cannot close standard file"},
		{"io.stderr:close()", "nil cannot close standard file"},
		{"io.stdin:close()", "nil cannot close standard file"},
		{"io.stdout:read('*l')", "nil Bad file descriptor"},
		{"io.stderr:read(1)", "nil Bad file descriptor"},
		{"io.stdin:write('x')", "nil Bad file descriptor"},
		{"(io.stdout:seek('set', 0))", "nil"},
		{"io.type(io.stdout), io.type(io.stderr)", "file file"},
		{"io.type(io.stdin), io.output() == io.stdout and io.input() == io.stdin", "file true"},
		{"io.stdin:setvbuf('no')", "true"},
	};
	for (Row const& row : rows)
	{
		run(std::string("result = (function(a, b) if b ~= nil then return tostring(a) .. ' ' .. tostring(b) end return tostring(a) end)(") +
			row.call + ")");
		EXPECT_EQ(row.result, lua.globals().getString("result")) << row.call;
	}
}

// Standard input a pipe whose writer writes now and then: each read gives
// what waits and never waits; a read with nothing waiting gives what a read
// at the end gives, and a later read takes what came since.
TEST_F(LuaFixture, StandardInputGivesWhatWaitsAndNeverWaits)
{
	PipedInput input;
	ASSERT_TRUE(input.ok());
	struct Step
	{
		char const* written;
		char const* call;
		char const* result;
	} const steps[] = {
		{"", "io.read()", "nil"},
		{"", "io.read('*a')", ""},
		{"", "io.stdin:read(1)", "nil"},
		{"", "io.read('*n')", "nil"},
		{"first\nsecond\n", "io.read()", "first"},
		{"", "io.stdin:read('*l')", "second"},
		{"", "io.read()", "nil"},
		{"a cut line", "io.read()", "a cut line"},
		{"one\ntwo\n", "(function() local t = {} for l in io.lines() do t[#t + 1] = l end return table.concat(t, '+') end)()", "one+two"},
		{"", "(function() local t = {} for l in io.lines() do t[#t + 1] = l end return table.concat(t, '+') end)()", ""},
		{"three\n", "(function() local t = {} for l in io.stdin:lines() do t[#t + 1] = l end return table.concat(t, '+') end)()", "three"},
		{"12 rest", "io.read('*n')", "12"},
		{"", "io.read('*a')", " rest"},
	};
	for (Step const& step : steps)
	{
		input.write(step.written);
		run(std::string("result = tostring(") + step.call + ")");
		EXPECT_EQ(step.result, lua.globals().getString("result")) << step.call << " after \"" << step.written << "\"";
	}
	input.closeWriter();
	run("result = tostring(io.read())");
	EXPECT_EQ("nil", lua.globals().getString("result")) << "at the end";
}

// A script's text that leaves its line open: the log knows, and the line of
// its own that completes it is written, not counted as a repeat of the
// same line written whole after it.
TEST_F(LuaFixture, AScriptsOpenLineIsTheLogsToo)
{
	// Test programs write every line (support/TestLogRepeats.cpp).
	lang::Debug::countRepeats(true);
	test::captureStdout();
	run("io.write('a script writes ')");
	lang::Debug::printf("Failed to save settings.lua\n");
	lang::Debug::printf("Failed to save settings.lua\n");
	run("print('printed')");
	lang::Debug::printf("Failed to save settings.lua\n");
	lang::Debug::flushRepeats();
	lang::Debug::countRepeats(false);
	EXPECT_EQ("a script writes Failed to save settings.lua\nFailed to save settings.lua\nprinted\n"
			  "Failed to save settings.lua (1 more time in the last 0 s)\n",
		test::capturedStdout());
}
