/*
 * Encodes values into the report's byte string. Floats and doubles travel as their raw bit
 * patterns through the integer writers. Text is cut to 255 UTF-16 units, with invalid bytes
 * replaced. Data runs carry an 8- or 16-bit length. Time differences between dates are saturated
 * and given in milliseconds.
 */
#include "TallyProtocolData.h"
#include <lang/Exception.h>
#include <lang/Utf8.h>
#include <cstring>

namespace
{

char const REPLACEMENT[] = "\xEF\xBF\xBD";

} // namespace

void TallyProtocolData::appendFloat(float value, std::string& data)
{
	uint32_t bits;
	memcpy(&bits, &value, sizeof(bits));
	appendInt(static_cast<int32_t>(bits), data);
}

void TallyProtocolData::appendDouble(double value, std::string& data)
{
	uint64_t bits;
	memcpy(&bits, &value, sizeof(bits));
	appendLong(static_cast<int64_t>(bits), data);
}

void TallyProtocolData::appendLimitedString(std::string const& text, std::string& data)
{
	std::string limited = limitStringLength(text);
	// At most 255 units of at most 3 bytes: the count always fits.
	appendUshort(static_cast<uint16_t>(limited.size()), data);
	data += limited;
}

void TallyProtocolData::appendTinyData(std::string const& run, std::string& data)
{
	// Both the count and the copied bytes are taken modulo 256: a 300-byte run writes 44 and then
	// its first 44 bytes.
	size_t n = run.size() % 256;
	appendByte(static_cast<uint8_t>(n), data);
	data.append(run, 0, n);
}

void TallyProtocolData::appendShortData(std::string const& run, std::string& data)
{
	if (run.size() > 65535)
		lang::throwError(lang::Exception(lang::Format("Data run of {0} bytes is too long for a 16-bit count", static_cast<double>(run.size()))));
	appendUshort(static_cast<uint16_t>(run.size()), data);
	data += run;
}

std::string TallyProtocolData::limitStringLength(std::string const& text)
{
	std::string clean;
	clean.reserve(text.size());
	// Offset in clean after each whole code point, with the units so far.
	size_t units = 0;
	size_t cutAt = std::string::npos;
	for (size_t pos = 0; pos < text.size();)
	{
		uint32_t codepoint = 0;
		size_t length = lang::validUtf8Sequence(text, pos, codepoint);
		// Code points from 0x10000 up take two UTF-16 units; an invalid byte counts as one unit
		// for its replacement.
		size_t unitsHere = codepoint >= 0x10000 && length ? 2 : 1;
		if (units + unitsHere > 255 && cutAt == std::string::npos)
			cutAt = clean.size();
		units += unitsHere;
		if (length)
		{
			clean.append(text, pos, length);
			pos += length;
		}
		else
		{
			clean += REPLACEMENT;
			++pos;
		}
	}
	// cutAt marks the end of the last code point that still fitted. With 254 ASCII bytes and then
	// one 2-unit code point, units reach 256 and the text is cut back to the 254 bytes; a text of
	// exactly 255 units is kept whole.
	if (units >= 256 && cutAt != std::string::npos)
		clean.resize(cutAt);
	return clean;
}

long TallyProtocolData::utf16Length(std::string const& text)
{
	long units = 0;
	for (size_t pos = 0; pos < text.size();)
	{
		uint32_t codepoint = 0;
		size_t length = lang::validUtf8Sequence(text, pos, codepoint);
		// Any invalid sequence makes the whole length -1.
		if (!length)
			return -1;
		units += codepoint >= 0x10000 ? 2 : 1;
		pos += length;
	}
	return units;
}

int64_t TallyProtocolData::timeIntervalFrom(TallyOptionalDate from, TallyOptionalDate to)
{
	if (!from || !to)
		return 0;
	// Saturating difference: dates from archives may lie anywhere in 64 bits.
	int64_t diff;
	if (__builtin_sub_overflow(*to, *from, &diff))
		diff = *to > *from ? INT64_MAX : INT64_MIN;
	// Integer division truncates toward zero: a difference of 2500 gives 2, and -2500 gives -2.
	return diff / 1000;
}
