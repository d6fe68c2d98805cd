/*
 * Turns a Lua text, fed in pieces of any size, into tokens for a sink, one character at a time
 * through a state machine. feed takes runs of name letters, string letters and blanks in one go;
 * every other character goes through countLine, then step. step reads the character in m_state and
 * spells the token into m_token through keep. When the character cannot continue the token, step
 * emits the token and reads the same character again from Between. A token that a piece's end cuts
 * stays in its state and spelling until the next feed or finish ends it, and once the sink returns
 * false, m_stopped ends all reading.
 */
#include "LuaTokenizer.h"
#include <algorithm>

namespace lua
{

namespace
{

bool isDigit(char c)
{
	return c >= '0' && c <= '9';
}

bool isBreak(char c)
{
	return c == '\n' || c == '\r';
}

} // namespace

LuaTokenizer::LuaTokenizer(Sink& sink, std::size_t spellingKept) :
	m_sink(sink),
	m_spellingKept(spellingKept)
{
}

bool LuaTokenizer::feed(char const* data, std::size_t size)
{
	for (std::size_t i = 0; i < size && !m_stopped;)
	{
		// The letters of a name and of a quoted string, and blanks between
		// tokens, are taken as a run: they change nothing but the spelling.
		std::size_t end = i;
		if (m_state == State::Name)
			while (end < size && inName(static_cast<unsigned char>(data[end])))
				++end;
		else if (m_state == State::Quoted)
			while (end < size && data[end] != m_quote && data[end] != '\\' && !isBreak(data[end]))
				++end;
		else if (m_state == State::Between)
			while (end < size && (data[end] == ' ' || data[end] == '\t'))
				++end;
		if (end > i)
		{
			if (m_state != State::Between)
				keep(data + i, end - i);
			// A run holds no line break, so clearing both fields here is what countLine would do
			// for each of its characters; a "\r" before the run and a "\n" after it are then not
			// taken as a pair.
			m_lastBreak = 0;
			m_pairedBreak = false;
			i = end;
			continue;
		}
		countLine(data[i]);
		step(data[i]);
		++i;
	}
	// The sink may stop in the middle of a piece; the rest of that piece is then left unread.
	return !m_stopped;
}

void LuaTokenizer::finish()
{
	// A blank ends whatever token is open; one that a blank cannot end (a
	// string, a comment) is the compiler's error, not a token.
	if (!m_stopped && m_state != State::Between && m_state != State::Quoted && m_state != State::LongBody
		&& m_state != State::LongClose && m_state != State::LineComment)
		step(' ');
}

// Example: in "\r\n" the '\r' counts a line and is remembered, and the '\n' differs, so it pairs
// with it and counts nothing. Equal breaks never pair, so "\n\n" counts two lines, and "\r\n\r\n"
// also counts two.
void LuaTokenizer::countLine(char c)
{
	m_pairedBreak = false;
	if (!isBreak(c))
	{
		m_lastBreak = 0;
		return;
	}
	if (m_lastBreak && m_lastBreak != c)
	{
		m_lastBreak = 0;
		m_pairedBreak = true;
		return;
	}
	++m_line;
	m_lastBreak = c;
}

bool LuaTokenizer::startsName(unsigned char c) const
{
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}

bool LuaTokenizer::inName(unsigned char c) const
{
	return startsName(c) || isDigit(static_cast<char>(c));
}

void LuaTokenizer::keep(char c)
{
	if (m_token.size() < m_spellingKept)
		m_token += c;
	else
		m_tokenLong = true;
}

// Example: with 4 bytes kept, the token "ab" and the run "cdefg", room is 2, so "abcd" is kept and
// the token is marked long. Once room is 0, nothing more is appended.
void LuaTokenizer::keep(char const* run, std::size_t size)
{
	std::size_t const room = m_token.size() < m_spellingKept ? m_spellingKept - m_token.size() : 0;
	m_token.append(run, std::min(size, room));
	if (size > room)
		m_tokenLong = true;
}

void LuaTokenizer::startToken(char c)
{
	m_token.assign(1, c);
	m_tokenLong = false;
	m_tokenLine = m_line;
}

void LuaTokenizer::emit(Kind kind)
{
	// Once stopped, no token goes out, but the spelling is still cleared. The Token refers to
	// m_token itself, so a sink that moves the spelling out leaves only the clearing to be done
	// here.
	if (!m_stopped && !m_sink.token(Token{kind, m_token, m_tokenLong, m_tokenLine}))
		m_stopped = true;
	m_token.clear();
	m_tokenLong = false;
}

void LuaTokenizer::punctuation(char const* spelling)
{
	m_token.assign(spelling);
	m_tokenLong = false;
	m_tokenLine = m_line;
	emit(Kind::Punctuation);
}

void LuaTokenizer::step(char c)
{
	switch (m_state)
	{
	case State::Between:
		if (startsName(static_cast<unsigned char>(c)))
		{
			startToken(c);
			m_state = State::Name;
		}
		else if (isDigit(c))
		{
			startToken(c);
			m_state = State::Number;
		}
		else if (c == '"' || c == '\'')
		{
			startToken(c);
			m_quote = c;
			m_state = State::Quoted;
		}
		else if (c == '.')
			m_state = State::Dot;
		else if (c == '-')
			m_state = State::Dash;
		else if (c == '[')
		{
			m_longIsComment = false;
			// A '[' is not spelled yet: the next character decides whether it is punctuation or a
			// long string's opening. Its line is kept for either case.
			m_tokenLine = m_line;
			m_state = State::Bracket;
		}
		else if (c == '=' || c == '<' || c == '>' || c == '~')
		{
			startToken(c);
			m_state = State::Operator;
		}
		else if (c != ' ' && c != '\t' && c != '\v' && c != '\f' && !isBreak(c))
		{
			char const spelling[] = {c, 0};
			punctuation(spelling);
		}
		return;
	case State::Name:
		if (inName(static_cast<unsigned char>(c)))
		{
			keep(c);
			return;
		}
		emit(Kind::Name);
		break;
	case State::Number:
		// Digits and dots, then an exponent's letter and sign, then letters
		// and digits: the compiler's reading of a numeral ("0x1F", "1e-5").
		if (isDigit(c) || c == '.')
		{
			keep(c);
			return;
		}
		if (c == 'e' || c == 'E')
		{
			keep(c);
			m_state = State::NumberExponent;
			return;
		}
		// Any other character goes to the tail, which keeps ASCII letters and digits: "0x1F" takes
		// 'x', '1' and 'F' there, while "1e-5" keeps its sign in NumberExponent first.
		m_state = State::NumberTail;
		step(c);
		return;
	case State::NumberExponent:
		m_state = State::NumberTail;
		if (c == '+' || c == '-')
		{
			keep(c);
			return;
		}
		step(c);
		return;
	case State::NumberTail:
		if (inName(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 0x80)
		{
			keep(c);
			return;
		}
		emit(Kind::Number);
		break;
	case State::Dot:
		if (isDigit(c))
		{
			startToken('.');
			keep(c);
			m_state = State::Number;
			return;
		}
		if (c == '.')
		{
			m_state = State::Dots;
			return;
		}
		punctuation(".");
		break;
	case State::Dots:
		if (c == '.')
		{
			m_state = State::Between;
			punctuation("...");
			return;
		}
		punctuation("..");
		break;
	case State::Dash:
		if (c == '-')
		{
			m_state = State::CommentStart;
			return;
		}
		punctuation("-");
		break;
	case State::CommentStart:
		if (c == '[')
		{
			m_longIsComment = true;
			m_level = 0;
			m_state = State::LongOpen;
			return;
		}
		// A break right after "--" already ends the comment, so the state goes straight back to
		// Between; any other character starts a line comment and is dropped.
		m_state = isBreak(c) ? State::Between : State::LineComment;
		return;
	case State::LineComment:
		if (isBreak(c))
			m_state = State::Between;
		return;
	case State::Bracket:
		if (c == '[' || c == '=')
		{
			int const line = m_tokenLine;
			// startToken takes the current line; the bracket's line saved in Between is put back
			// over it.
			startToken('[');
			m_tokenLine = line;
			m_level = 0;
			m_state = State::LongOpen;
			// The same character is read again in LongOpen, where '=' counts a level and '[' opens
			// the body: "[==[" gives level 2 and the spelling "[==[".
			step(c);
			return;
		}
		punctuation("[");
		break;
	case State::LongOpen:
		if (c == '=')
		{
			++m_level;
			keep(c);
			return;
		}
		if (c == '[')
		{
			keep(c);
			m_state = State::LongBody;
			return;
		}
		if (m_longIsComment)
		{
			// "--[=" without its second bracket: a comment to the line's end.
			m_state = isBreak(c) ? State::Between : State::LineComment;
			return;
		}
		// "[=" without its second bracket: the compiler stops there.
		punctuation("[");
		break;
	case State::LongBody:
		// A long comment's body is not spelled; a long string's body is, up to the length kept.
		if (!m_longIsComment)
			keep(c);
		if (c == ']')
		{
			m_closeLevel = 0;
			m_state = State::LongClose;
		}
		return;
	case State::LongClose:
		if (c == '=')
		{
			++m_closeLevel;
			if (!m_longIsComment)
				keep(c);
			return;
		}
		if (c == ']' && m_closeLevel == m_level)
		{
			m_state = State::Between;
			if (!m_longIsComment)
			{
				keep(c);
				emit(Kind::LongString);
			}
			return;
		}
		// A closing with the wrong count of '=' belongs to the body. The character is read again
		// there, so a ']' starts a new closing with the count at 0: inside "[==[ ]=] ]==]" the
		// "]=]" stays in the body.
		m_state = State::LongBody;
		step(c);
		return;
	case State::Quoted:
		if (c == '\\')
		{
			keep(c);
			m_state = State::QuotedEscape;
			return;
		}
		if (c == m_quote)
		{
			m_state = State::Between;
			emit(Kind::String);
			return;
		}
		// A break that is the second of a pair stays in the string, so an escaped "\r\n"
		// (backslash, '\r', '\n') is kept whole.
		if (isBreak(c) && !m_pairedBreak)
		{
			// A line break ends an unfinished string: the compiler stops there.
			m_state = State::Between;
			emit(Kind::UnfinishedString);
			return;
		}
		keep(c);
		return;
	case State::QuotedEscape:
		keep(c);
		m_state = State::Quoted;
		return;
	case State::Operator:
		if (c == '=')
		{
			keep(c);
			m_state = State::Between;
			emit(Kind::Punctuation);
			return;
		}
		emit(Kind::Punctuation);
		break;
	}
	// The character after a token: read on its own.
	m_state = State::Between;
	// Between always returns, so the recursion ends once the character reaches it.
	step(c);
}

} // namespace lua
