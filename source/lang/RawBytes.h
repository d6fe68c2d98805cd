#pragma once

#include <string>

namespace lang
{

/**
 * text as a line of the log may show it: every byte that is not part of a
 * well-formed UTF-8 character (a stray byte, a cut or overlong sequence, a
 * surrogate) and every control byte but the line feed and the tab written
 * as "<0xEF>"; everything else as it is. Text in a file's own encoding
 * (Latin-1, say) then reaches no terminal or log as raw bytes.
 */
std::string escapeRawBytes(std::string const& text);

} // lang
