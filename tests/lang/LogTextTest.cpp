#include <lang/LogText.h>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>

// What passes into a log line as it is, and what is written as an escape:
// nothing that ends a line, drives a terminal or makes a line read other
// than it is gets through raw, and a backslash of the text cannot pass for
// an escape.
TEST(LogText, OnlyPrintableTextPassesRaw)
{
	struct Case
	{
		char const* what;
		std::string in;
		std::string out;
	};
	Case const cases[] = {
		{"printable ASCII", "Stopped the game: ok ~", "Stopped the game: ok ~"},
		{"a backslash", "a\\nb", "a\\\\nb"},
		{"line ends and a tab", "a\nWebView: b\r\tc", "a\\nWebView: b\\r\\tc"},
		{"a terminal's escape, the title and a bell", "\x1b[2J\x1b]0;x\x07", "\\x1B[2J\\x1B]0;x\\x07"},
		{"NUL, DEL and a backspace", std::string("a\0b\x7f\x08", 5), "a\\x00b\\x7F\\x08"},
		{"well-formed UTF-8", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
		{"a C1 control (CSI)", "\xc2\x9b" "2J", "\\u009B2J"},
		{"separators and marks of direction", "\xe2\x80\xa8\xe2\x80\xae\xe2\x81\xa6", "\\u2028\\u202E\\u2066"},
		{"a stray continuation byte", "a\x80z", "a\\x80z"},
		{"a sequence cut short, then ASCII", "\xe2\x82z", "\\xE2\\x82z"},
		{"a sequence cut short at the end", "\xf0\x9f\x98", "\\xF0\\x9F\\x98"},
		{"an overlong newline", "\xc0\x8a", "\\xC0\\x8A"},
		{"an overlong three-byte form", "\xe0\x80\xaf", "\\xE0\\x80\\xAF"},
		{"a surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80"},
		{"past U+10FFFF", "\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
		{"a byte never in UTF-8", "\xff\xfe", "\\xFF\\xFE"},
		{"nothing", "", ""},
	};
	for (Case const& c : cases)
		EXPECT_EQ(c.out, lang::logText(c.in)) << c.what;
}

// Whatever the bytes, the result is printable ASCII or well-formed UTF-8
// with no control: every byte value alone and every pair of bytes.
TEST(LogText, NoByteValuePassesAControl)
{
	auto clean = [](std::string const& text) {
		for (size_t i = 0; i < text.size(); ++i)
		{
			unsigned char const b = static_cast<unsigned char>(text[i]);
			if (b < 0x20 || b == 0x7f)
				return false;
			// A C1 control, written in UTF-8.
			if (b == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xa0)
				return false;
		}
		return true;
	};
	for (int a = 0; a < 256; ++a)
		for (int b = 0; b < 256; ++b)
		{
			std::string const in{char(a), char(b)};
			std::string const out = lang::logText(in);
			ASSERT_TRUE(clean(out)) << a << " " << b << ": " << out;
		}
}

// What a line shows of a text: well-formed UTF-8 as it is, every other byte
// and control byte escaped.
TEST(LogText, RawBytesAreEscapedAndLinesKept)
{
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
	for (Case const& c : cases)
		EXPECT_EQ(c.shown, lang::escapeRawBytes(c.text)) << c.what;
}

namespace
{

/** The UTF-8 bytes of a code point below U+10000. */
std::string utf8(unsigned point)
{
	std::string out;
	if (point < 0x80)
		out += char(point);
	else if (point < 0x800)
	{
		out += char(0xC0 | (point >> 6));
		out += char(0x80 | (point & 0x3F));
	}
	else
	{
		out += char(0xE0 | (point >> 12));
		out += char(0x80 | ((point >> 6) & 0x3F));
		out += char(0x80 | (point & 0x3F));
	}
	return out;
}

} // namespace

// Every code point the escape names, each alone and between letters: the
// C1 controls at both ends of their range, the line and paragraph
// separators and all eleven marks of direction; their neighbours pass as
// they are.
TEST(LogText, EveryNamedCodePointIsEscapedAndItsNeighboursAreNot)
{
	unsigned const escaped[] = {0x80, 0x85, 0x9F, 0x2028, 0x2029, 0x200E, 0x200F, 0x202A, 0x202B, 0x202C, 0x202D, 0x202E, 0x2066,
		0x2067, 0x2068, 0x2069};
	for (unsigned point : escaped)
	{
		char name[8];
		std::snprintf(name, sizeof name, "%04X", point);
		EXPECT_EQ(std::string("a\\u") + name + "b", lang::logText("a" + utf8(point) + "b")) << "U+" << name;
	}
	unsigned const raw[] = {0xA0, 0x200D, 0x2010, 0x2027, 0x202F, 0x2065, 0x206A};
	for (unsigned point : raw)
		EXPECT_EQ("a" + utf8(point) + "b", lang::logText("a" + utf8(point) + "b")) << "U+" << std::hex << point;
}
