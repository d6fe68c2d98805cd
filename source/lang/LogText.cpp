#include "LogText.h"
#include <cstdio>

namespace lang
{

namespace
{

void appendByte(std::string& out, unsigned char byte)
{
	char escape[5];
	std::snprintf(escape, sizeof escape, "\\x%02X", unsigned(byte));
	out += escape;
}

/** The length of the well-formed UTF-8 sequence at text[at] (2 to 4), with its code point in point; 0 when there is none. */
size_t sequence(std::string const& text, size_t at, unsigned long& point)
{
	unsigned char const lead = static_cast<unsigned char>(text[at]);
	size_t length = 0;
	unsigned long least = 0;
	if (lead >= 0xC2 && lead <= 0xDF)
	{
		length = 2;
		point = lead & 0x1F;
		least = 0x80;
	}
	else if (lead >= 0xE0 && lead <= 0xEF)
	{
		length = 3;
		point = lead & 0x0F;
		least = 0x800;
	}
	else if (lead >= 0xF0 && lead <= 0xF4)
	{
		length = 4;
		point = lead & 0x07;
		least = 0x10000;
	}
	else
		return 0;
	if (text.size() - at < length)
		return 0;
	for (size_t i = 1; i < length; ++i)
	{
		unsigned char const next = static_cast<unsigned char>(text[at + i]);
		if ((next & 0xC0) != 0x80)
			return 0;
		point = (point << 6) | (next & 0x3F);
	}
	if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
		return 0;
	return length;
}

/** Whether a well-formed code point is one that makes text read other than it is: a C1 control, a separator of lines, a mark of direction. */
bool misleading(unsigned long point)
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
		unsigned long point = 0;
		size_t const length = sequence(text, at, point);
		if (length == 0)
		{
			appendByte(out, byte);
			++at;
			continue;
		}
		if (misleading(point))
		{
			char escape[12];
			std::snprintf(escape, sizeof escape, "\\u%04lX", point);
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
		unsigned long point = 0;
		size_t const length = byte >= 0x80 ? sequence(text, at, point) : 0;
		if (length > 0)
		{
			out.append(text, at, length);
			at += length;
			continue;
		}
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
