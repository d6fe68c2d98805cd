/*
 * Decodes one UTF-8 character in place; logText relies on it to choose which bytes pass.
 */
#include "Utf8.h"

namespace lang
{

size_t validUtf8Sequence(std::string const& text, size_t pos, uint32_t& codepoint)
{
	unsigned char const c = static_cast<unsigned char>(text[pos]);
	size_t length;
	uint32_t min;
	if (c < 0x80)
	{
		codepoint = c;
		return 1;
	}
	if (c >= 0xC2 && c <= 0xDF)
	{
		length = 2;
		codepoint = c & 0x1F;
		min = 0x80;
	}
	else if (c >= 0xE0 && c <= 0xEF)
	{
		length = 3;
		codepoint = c & 0x0F;
		min = 0x800;
	}
	else if (c >= 0xF0 && c <= 0xF4)
	{
		length = 4;
		codepoint = c & 0x07;
		min = 0x10000;
	}
	else
		return 0;
	// Given pos within text, this subtraction cannot wrap, and a truncated sequence returns 0.
	if (text.size() - pos < length)
		return 0;
	for (size_t k = 1; k < length; ++k)
	{
		unsigned char const d = static_cast<unsigned char>(text[pos + k]);
		if ((d & 0xC0) != 0x80)
			return 0;
		codepoint = (codepoint << 6) | (d & 0x3F);
	}
	// Rejects overlong forms, surrogates and values above the ceiling: C2 80 decodes to 0x80 and
	// passes, while C0 80 already fails at its lead byte.
	if (codepoint < min || codepoint > 0x10FFFF || (codepoint >= 0xD800 && codepoint <= 0xDFFF))
		return 0;
	return length;
}

} // lang
