// Linked into every test program with TestHome.cpp: the log writes every
// line, as often as it comes, in test processes (many tests run the same
// case with different data and each expects its own line), where a program
// counts a line that comes again (lang::Debug). The tests of that rule
// turn it on for themselves; a program a test starts counts as any does.

#include <lang/Debug.h>

namespace
{

struct TestLogRepeats
{
	TestLogRepeats() { lang::Debug::countRepeats(false); }
};

TestLogRepeats const testLogRepeats;

} // namespace
