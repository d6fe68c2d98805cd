/*
 * Escapes every byte that is not part of a well-formed UTF-8 character, and every control byte
 * except line feed and tab, as "<0xNN>". It uses its own validator, characterLength, which checks
 * the lead byte's range, the continuation bytes, overlong forms, surrogates and the U+10FFFF
 * ceiling.
 */
#include "RawBytes.h"
#include <cstdio>

namespace lang
{

namespace
{

/** Length of the well-formed UTF-8 character of 2 to 4 bytes at text[at], or 0. */
size_t characterLength(std::string const& text, size_t at)
{
	unsigned char const lead = static_cast<unsigned char>(text[at]);
	size_t length = 0;
	unsigned int least = 0;
	unsigned int code = 0;
	// Lead bytes 0xC0, 0xC1 and 0xF5 and above can only begin overlong or out-of-range forms, so
	// they leave length at 0.
	if (lead >= 0xC2 && lead <= 0xDF)
		length = 2, least = 0x80, code = lead & 0x1Fu;
	else if (lead >= 0xE0 && lead <= 0xEF)
		length = 3, least = 0x800, code = lead & 0x0Fu;
	else if (lead >= 0xF0 && lead <= 0xF4)
		length = 4, least = 0x10000, code = lead & 0x07u;
	// A sequence cut short by the end of the text is refused before any byte past the end is read.
	if (length == 0 || at + length > text.size())
		return 0;
	for (size_t i = 1; i < length; ++i)
	{
		unsigned char const next = static_cast<unsigned char>(text[at + i]);
		if ((next & 0xC0u) != 0x80u)
			return 0;
		code = code << 6 | (next & 0x3Fu);
	}
	// The least value rejects overlong forms; for example, E0 80 80 decodes to 0, which is below
	// 0x800.
	if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
		return 0;
	return length;
}

} // namespace

std::string escapeRawBytes(std::string const& text)
{
	std::string out;
	out.reserve(text.size());
	for (size_t at = 0; at < text.size();)
	{
		unsigned char const byte = static_cast<unsigned char>(text[at]);
		if (byte >= 0x80)
		{
			size_t const length = characterLength(text, at);
			if (length > 0)
			{
				out.append(text, at, length);
				at += length;
				continue;
			}
		}
		else if (byte >= 0x20 && byte != 0x7F)
		{
			out += text[at++];
			continue;
		}
		else if (byte == '\n' || byte == '\t')
		{
			out += text[at++];
			continue;
		}
		// A failed lead byte, a stray continuation byte and the remaining controls end here one
		// byte at a time; for example, a lone 0xE9 becomes "<0xE9>".
		char escaped[8];
		std::snprintf(escaped, sizeof(escaped), "<0x%02X>", byte);
		out += escaped;
		++at;
	}
	return out;
}

} // lang
