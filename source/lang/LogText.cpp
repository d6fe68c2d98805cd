#include "LogText.h"
#include "Utf8.h"
#include <cstdio>

namespace lang
{

namespace
{

void appendByte(std::string& out, unsigned char byte)
{
	char escape[5];
	// The buffer holds exactly "\xNN" and its terminator; for example, byte 0x1B becomes the four
	// characters "\x1B".
	std::snprintf(escape, sizeof escape, "\\x%02X", unsigned(byte));
	out += escape;
}

/** Whether a well-formed code point is one that makes text read other than it is: a C1 control, a separator of lines, a mark of direction. */
bool misleading(uint32_t point)
{
	return (point >= 0x80 && point <= 0x9F) || point == 0x2028 || point == 0x2029 || point == 0x200E || point == 0x200F ||
		(point >= 0x202A && point <= 0x202E) || (point >= 0x2066 && point <= 0x2069);
}

} // namespace

std::string logText(std::string const& text)
{
	std::string out;
	out.reserve(text.size());
	for (size_t at = 0; at < text.size();)
	{
		unsigned char const byte = static_cast<unsigned char>(text[at]);
		if (byte >= 0x20 && byte < 0x7F)
		{
			// Doubling the backslash keeps every backslash in the result the start of an escape,
			// so an input holding a literal backslash and n reads as "\\n", never as an escaped
			// newline.
			if (byte == '\\')
				out += '\\';
			out += char(byte);
			++at;
			continue;
		}
		if (byte < 0x80)
		{
			if (byte == '\n')
				out += "\\n";
			else if (byte == '\r')
				out += "\\r";
			else if (byte == '\t')
				out += "\\t";
			else
				appendByte(out, byte);
			++at;
			continue;
		}
		uint32_t point = 0;
		size_t const length = validUtf8Sequence(text, at, point);
		// A zero length escapes only the lead byte and resumes at the next byte, so a well-formed
		// character right after a stray byte still passes.
		if (length == 0)
		{
			appendByte(out, byte);
			++at;
			continue;
		}
		if (misleading(point))
		{
			char escape[12];
			std::snprintf(escape, sizeof escape, "\\u%04lX", (unsigned long)point);
			out += escape;
		}
		else
			out.append(text, at, length);
		at += length;
	}
	return out;
}

std::string escapeRawBytes(std::string const& text)
{
	std::string out;
	out.reserve(text.size());
	for (size_t at = 0; at < text.size();)
	{
		unsigned char const byte = static_cast<unsigned char>(text[at]);
		uint32_t point = 0;
		size_t const length = byte >= 0x80 ? validUtf8Sequence(text, at, point) : 0;
		if (length > 0)
		{
			out.append(text, at, length);
			at += length;
			continue;
		}
		// DEL and the controls other than line feed and tab fail this test and fall through to
		// "<0xNN>".
		if ((byte >= 0x20 && byte != 0x7F && byte < 0x80) || byte == '\n' || byte == '\t')
		{
			out += text[at++];
			continue;
		}
		char escaped[8];
		std::snprintf(escaped, sizeof(escaped), "<0x%02X>", unsigned(byte));
		out += escaped;
		++at;
	}
	return out;
}

} // lang
