#pragma once

#include <string>

namespace lang
{

/**
 * Text from outside the program (a web page, a game maker's file) as it may
 * go into a line of the log: it can neither end the line, start another
 * that reads like the program's own, nor drive the terminal.
 *
 * Printable ASCII and well-formed UTF-8 pass as they are. Written as
 * escapes instead: a backslash as "\\" (so that every backslash in the
 * result starts an escape), a newline, carriage return and tab as "\n",
 * "\r", "\t", every other control byte (0x00-0x1F, 0x7F) and every byte
 * that is not part of a well-formed UTF-8 sequence (a stray continuation
 * byte, a sequence cut short, an overlong form, a surrogate, past
 * U+10FFFF) as "\xNN"; the C1 controls (U+0080-U+009F, which terminals
 * may take as escape sequences), the line and paragraph separators and the
 * marks that change the direction of text (U+200E, U+200F, U+202A-U+202E,
 * U+2066-U+2069), which make a line read other than it is, as "\uXXXX".
 * Any thread.
 */
std::string logText(std::string const& text);

/**
 * text as a line of the log may show it when it may span lines (an
 * interpreter's message with its call stack): every byte that is not part
 * of a well-formed UTF-8 character (a stray byte, a cut or overlong
 * sequence, a surrogate) and every control byte but the line feed and the
 * tab written as "<0xEF>"; everything else as it is. Text in a file's own
 * encoding (Latin-1, say) then reaches no terminal or log as raw bytes.
 * Any thread.
 */
std::string escapeRawBytes(std::string const& text);

} // lang
