/*
 * Checks lang::escapeRawBytes case by case: each row pairs a text with the exact string it must
 * become, and a failing row is reported under its description.
 */
#include <lang/RawBytes.h>
#include <gtest/gtest.h>

// What a line shows of a text: well-formed UTF-8 as it is, every other byte
// and control byte escaped.
TEST(RawBytes, OnlyWellFormedTextPassesAsItIs)
{
	// One row of the table; text is a std::string so that the control-bytes row, built with an
	// explicit length of 9, keeps its trailing zero byte.
	struct Case
	{
		char const* what;
		std::string text;
		std::string shown;
	};
	Case const cases[] = {
		{"plain text, a line feed, a tab", "a = 1\n\tb", "a = 1\n\tb"},
		{"two-, three- and four-byte characters", "\xC3\xA4 \xE2\x82\xAC \xF0\x9F\x99\x82", "\xC3\xA4 \xE2\x82\xAC \xF0\x9F\x99\x82"},
		{"a byte-order mark's first byte alone", "near '\xEF'", "near '<0xEF>'"},
		{"Latin-1", "caf\xE9!", "caf<0xE9>!"},
		{"a cut character at the end", "x\xE2\x82", "x<0xE2><0x82>"},
		{"an overlong slash", "\xC0\xAF", "<0xC0><0xAF>"},
		{"a surrogate", "\xED\xA0\x80", "<0xED><0xA0><0x80>"},
		{"past U+10FFFF", "\xF4\x90\x80\x80", "<0xF4><0x90><0x80><0x80>"},
		{"a lone continuation byte", "\x80", "<0x80>"},
		{"control bytes", std::string("a\rb\x1B[2J\x7F\0", 9), "a<0x0D>b<0x1B>[2J<0x7F><0x00>"},
	};
	// Every row is checked even after a mismatch, since EXPECT_EQ does not stop the loop.
	for (Case const& c : cases)
		EXPECT_EQ(c.shown, lang::escapeRawBytes(c.text)) << c.what;
}
