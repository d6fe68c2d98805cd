#include "WebPageFixture.h"
#include <support/OutputCapture.h>

using namespace webpage;

// A foreign page's alert, confirm and prompt, whose texts hold whole lines
// that read like the engine's, a carriage return and a terminal's escape
// sequences (a screen clear, a title, colours, a bell): the log shows each
// text escaped on the line that tells of it, and no byte of it drives the
// terminal or starts a line.
TEST_F(WebViewAttack, PageTextReachesTheLogEscaped)
{
	std::string const E = evil.url("");
	std::string const forged = "x\\nStopped the game: forged\\r\\u001b[2J\\u001b]0;title\\u0007\\u001b[31mred\\u009b0m";
	gamePages["/to-dialogs"] = html("<title>game</title><script>location.href = '" + E + "/dialogs';</script>");
	evilPages["/dialogs"] = html("<title>foreign</title><script>alert('" + forged + "'); confirm('" + forged + "'); prompt('" + forged +
		"', 'y'); document.title = '" + forged + "';</script>");
	run("v:loadPage('" + game.url("/to-dialogs") + "')");
	std::string const out = turnUntilLogged("a page's prompt was not shown");
	for (char const* line : {"alert was not shown: ", "question was not shown, answered no: ", "prompt was not shown, answered with nothing: "})
		EXPECT_NE(std::string::npos, out.find(std::string(line) + "\"x\\nStopped the game: forged\\r\\x1B[2J\\x1B]0;title\\x07\\x1B[31mred\\u009B0m\""))
			<< out;
	for (char bad : {'\r', '\x1b', '\x07'})
		EXPECT_EQ(std::string::npos, out.find(bad)) << int(bad) << ": " << out;
	EXPECT_EQ(std::string::npos, out.find("\xc2\x9b")) << out;
	EXPECT_EQ(std::string::npos, out.find("\nStopped the game")) << out;
}
