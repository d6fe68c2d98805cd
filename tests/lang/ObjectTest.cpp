/*
 * Checks the reference-counted base object, its smart pointer, and the exception classes built on
 * them. Ptr copies, assignments, moves and resets change the count kept inside the object, which
 * is deleted once when the last reference goes. Copying an Object yields a fresh count of zero.
 * Exceptions are caught through their bases and log their creation through the debug log, whose
 * cutting and verbosity the last tests check via the stdout capture.
 */
#include <support/DeathRun.h>
#include <support/OutputCapture.h>
#include <gtest/gtest.h>
#include <lang/Debug.h>
#include <lang/Exception.h>
#include <lang/FormatException.h>
#include <lang/Object.h>
#include <lang/OutOfMemoryException.h>
#include <lang/Ptr.h>
#include <lang/ThreadInterruptedException.h>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Counts its own destructions.
class Counted : public lang::Object
{
public:
	// Keeps a pointer to the test's counter and bumps it on destruction, so a test sees exactly
	// when Ptr deleted the object.
	explicit Counted(int* deaths) : m_deaths(deaths) {}
	~Counted() { ++*m_deaths; }

private:
	int* m_deaths;
};

} // namespace

TEST(Object, smoke)
{
	lang::Ptr<lang::Object> p = new lang::Object;
	EXPECT_EQ(1, p->references());
}

TEST(Ptr, countsCopiesAndDeletesOnceWithTheLastReference)
{
	int deaths = 0;
	lang::Ptr<Counted> first = new Counted(&deaths);
	{
		lang::Ptr<Counted> a = first;
		lang::Ptr<Counted> b(a);
		lang::Ptr<Counted> c;
		c = b;
		// first, a, b and c each hold the object; leaving the block drops three of them.
		EXPECT_EQ(4, first->references());
	}
	EXPECT_EQ(1, first->references());
	EXPECT_EQ(0, deaths);
	first.reset();
	EXPECT_EQ(1, deaths);
	EXPECT_EQ(nullptr, first.ptr());
}

TEST(Ptr, selfAssignmentOfTheLastReferenceKeepsTheObject)
{
	int deaths = 0;
	lang::Ptr<Counted> p = new Counted(&deaths);
	lang::Ptr<Counted>& alias = p;
	// Assigning the last reference to itself, by alias or from its own raw pointer, must leave the
	// count at one and the object alive.
	p = alias;
	p = p.ptr();
	EXPECT_EQ(0, deaths);
	EXPECT_EQ(1, p->references());

	// Re-pointing releases the old target only after taking the new one.
	lang::Ptr<Counted> q = new Counted(&deaths);
	p = q;
	EXPECT_EQ(1, deaths);
	EXPECT_EQ(2, q->references());
	// A move hands over the reference without touching the count: q ends empty while p and moved
	// still hold the object.
	lang::Ptr<Counted> moved = std::move(q);
	EXPECT_EQ(nullptr, q.ptr());
	EXPECT_EQ(2, moved->references());
}

TEST(Object, copyStartsWithItsOwnZeroCount)
{
	lang::Ptr<lang::Object> p = new lang::Object;
	lang::Ptr<lang::Object> p2 = p, p3 = p, p4 = p, p5 = p;
	EXPECT_EQ(5, p->references());
	// The count belongs to one object. A copy or assignment from an object with five references
	// starts at zero and leaves the source at five.
	lang::Object copy(*p);
	EXPECT_EQ(0, copy.references());
	lang::Object assigned;
	assigned = *p;
	EXPECT_EQ(0, assigned.references());
	EXPECT_EQ(5, p->references());
}

// Four threads each take and drop 40000 references. A final count of exactly one shows no
// increment or decrement was lost.
TEST(Ptr, countIsExactWhenCopiedOnManyThreads)
{
	int deaths = 0;
	lang::Ptr<Counted> shared = new Counted(&deaths);
	std::vector<std::thread> threads;
	for (int t = 0; t < 4; ++t)
	{
		threads.emplace_back([&shared] {
			for (int i = 0; i < 20000; ++i)
			{
				lang::Ptr<Counted> copy = shared;
				lang::Ptr<Counted> again = copy;
			}
		});
	}
	for (auto& t : threads)
		t.join();
	EXPECT_EQ(1, shared->references());
	EXPECT_EQ(0, deaths);
}

TEST(PtrDeathTest, dereferencingAnEmptyPointerAborts)
{
	lang::Ptr<lang::Object> p;
	// The abort must happen, and its message must contain m_ptr.
	EXPECT_TRUE(test::dies([&] { p->references(); }, "m_ptr"));
}

TEST(Throwable, everyExceptionClassIsCaughtByItsBases)
{
	// The switch has no breaks, so each case relies on throwError leaving by a throw. The failure
	// after the call flags a case that returned instead.
	auto throwEach = [](int which) {
		switch (which)
		{
		case 0: lang::throwError(lang::Exception(lang::Format("general")));
		case 1: lang::throwError(lang::FormatException(lang::Format("format")));
		case 2: lang::throwError(lang::OutOfMemoryException(lang::Format("memory")));
		default: lang::throwError(lang::ThreadInterruptedException(lang::Format("thread")));
		}
	};
	char const* const texts[] = {"general", "format", "memory", "thread"};
	for (int i = 0; i < 4; ++i)
	{
		try
		{
			throwEach(i);
			ADD_FAILURE() << "not thrown: " << i;
		}
		catch (lang::Exception const& e)
		{
			EXPECT_EQ(texts[i], e.getMessage().format());
		}
	}

	bool caught = false;
	try
	{
		// A plain Throwable passes the Exception handler by and reaches the Throwable one, so
		// Exception is the narrower base.
		lang::throwError(lang::Throwable(lang::Format("root")));
	}
	catch (lang::Exception const&)
	{
		ADD_FAILURE() << "Exception handler caught a plain Throwable";
	}
	catch (lang::Throwable const& e)
	{
		caught = e.getMessage().format() == "root";
	}
	EXPECT_TRUE(caught);
}

TEST(Throwable, constructionLogsTheMessageCutAt255Characters)
{
	std::string const longText(300, 'x');

	test::captureStdout();
	// The message is 302 characters: 300 x's, then 42.0 formatted as 42. The creation log keeps
	// only its first 255, while getMessage returns all of it.
	lang::Exception e(lang::Format("{0}{1}", longText, 42.0));
	std::string log = test::capturedStdout();
	EXPECT_EQ("Created Throwable( \"" + longText.substr(0, 255) + "\" )\n", log);
	EXPECT_EQ(longText + "42", e.getMessage().format());

	// Throwing copies the exception without logging again.
	test::captureStdout();
	try
	{
		lang::throwError(e);
	}
	catch (lang::Exception const& caught)
	{
		EXPECT_EQ(longText + "42", caught.getMessage().format());
	}
	EXPECT_EQ("", test::capturedStdout());
}

TEST(Throwable, outOfMemoryLogsNothingAndHasAnEmptyMessage)
{
	test::captureStdout();
	try
	{
		// Out of memory builds its exception with an empty message and writes no creation line.
		lang::throw_OutOfMemoryException();
	}
	catch (lang::OutOfMemoryException const& e)
	{
		EXPECT_EQ("", e.getMessage().format());
	}
	EXPECT_EQ("", test::capturedStdout());
}

TEST(Throwable, showExceptionDialogPrintsTheWholeMessage)
{
	test::captureStdout();
	lang::Exception e(lang::Format("Load {0} failed", "a.png"));
	e.showExceptionDialog();
	fflush(stdout);
	EXPECT_EQ("Created Throwable( \"Load a.png failed\" )\nEXCEPTION: Load a.png failed\n",
		test::capturedStdout());
}

// A text past the buffer keeps 1999 bytes: its long value is shortened
// with a mark (DebugTest.cpp has the rows).
TEST(Debug, printfCutsTheTextAt1999Characters)
{
	// 3000 bytes with no newline are shortened to 1999 and written as they come. The next call's
	// text continues that line, 1999 + 4 = 2003 bytes in all.
	std::string const text(3000, 'q');
	test::captureStdout();
	lang::Debug::printf("%s", text.c_str());
	lang::Debug::printf("n=%d\n", 5);
	std::string log = test::capturedStdout();
	EXPECT_EQ(lang::Debug::shortened(text, 1999) + "n=5\n", log);
	EXPECT_EQ(1999u + 4u, log.size());
}

// Debug lines (the making of every exception among them) show only while
// the log is verbose; the other lines always.
TEST(Debug, DebugLinesShowOnlyWhileVerbose)
{
	// The verbose setting is saved and restored so later tests see it unchanged. logs is indexed
	// by the bool, 0 for quiet and 1 for verbose.
	bool const was = lang::Debug::verbose();
	std::string logs[2];
	for (bool verbose : {false, true})
	{
		lang::Debug::setVerbose(verbose);
		test::captureStdout();
		lang::Debug::debug("trace %d\n", 1);
		lang::Exception e(lang::Format("bad {0}", 2));
		lang::Debug::printf("warning %d\n", 3);
		logs[verbose] = test::capturedStdout();
	}
	lang::Debug::setVerbose(was);
	EXPECT_EQ("warning 3\n", logs[0]);
	EXPECT_EQ("trace 1\nCreated Throwable( \"bad 2\" )\nwarning 3\n", logs[1]);
}
