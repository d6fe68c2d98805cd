#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace lang
{

/**
 * Decodes the one code point of well-formed UTF-8 at text[pos] (pos within
 * text) into codepoint, answering its length in bytes (1 to 4), or 0 when
 * the bytes there are no well-formed sequence: a stray continuation byte, a
 * sequence cut short, an overlong form, a surrogate, a value above
 * 0x10FFFF. Any thread.
 */
size_t validUtf8Sequence(std::string const& text, size_t pos, uint32_t& codepoint);

} // lang
