#include "ChunkConstants.h"
#include <algorithm>
#include <string_view>

namespace lua
{
namespace detail
{

namespace
{

std::string_view const KEYWORDS[] = {"and", "break", "do", "else", "elseif", "end", "false", "for", "function", "if", "in",
	"local", "nil", "not", "or", "repeat", "return", "then", "true", "until", "while"};

bool isKeyword(std::string const& word)
{
	for (std::string_view const k : KEYWORDS)
		if (word.size() == k.size() && word.compare(0, k.size(), k) == 0)
			return true;
	return false;
}

bool isDigit(char c)
{
	return c >= '0' && c <= '9';
}

bool isBreak(char c)
{
	return c == '\n' || c == '\r';
}

} // namespace

ChunkConstants::ChunkConstants()
{
	openFunction();
}

bool ChunkConstants::feed(char const* data, std::size_t size)
{
	for (std::size_t i = 0; i < size && !m_over;)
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
			m_lastBreak = 0;
			m_pairedBreak = false;
			i = end;
			continue;
		}
		countLine(data[i]);
		step(data[i]);
		++i;
	}
	return !m_over;
}

void ChunkConstants::countLine(char c)
{
	// "\n", "\r", "\r\n" and "\n\r" each end one line, as the compiler counts.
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

bool ChunkConstants::startsName(unsigned char c) const
{
	// Bytes past ASCII count as letters: a locale may make them so for the
	// compiler, and a longer name than the compiler's only counts more.
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}

bool ChunkConstants::inName(unsigned char c) const
{
	return startsName(c) || isDigit(static_cast<char>(c));
}

void ChunkConstants::keep(char c)
{
	if (m_token.size() < SPELLING_KEPT)
		m_token += c;
	else
		m_tokenLong = true;
}

void ChunkConstants::keep(char const* run, std::size_t size)
{
	std::size_t const room = m_token.size() < SPELLING_KEPT ? SPELLING_KEPT - m_token.size() : 0;
	m_token.append(run, std::min(size, room));
	if (size > room)
		m_tokenLong = true;
}

void ChunkConstants::startToken(char c)
{
	m_token.assign(1, c);
	m_tokenLong = false;
}

void ChunkConstants::step(char c)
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
			m_state = State::Bracket;
		}
		else if (c != ' ' && c != '\t' && c != '\v' && c != '\f' && !isBreak(c))
			punctuation(c);
		return;
	case State::Name:
		if (inName(static_cast<unsigned char>(c)))
		{
			keep(c);
			return;
		}
		endName();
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
		endNumber();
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
		punctuation('.');
		break;
	case State::Dots:
		if (c == '.')
		{
			// "...": the arguments, a value.
			negationTaken();
			m_afterValue = true;
			m_state = State::Between;
			return;
		}
		punctuation('.');
		break;
	case State::Dash:
		if (c == '-')
		{
			m_state = State::CommentStart;
			return;
		}
		minus();
		break;
	case State::CommentStart:
		if (c == '[')
		{
			m_longIsComment = true;
			m_level = 0;
			m_state = State::LongOpen;
			return;
		}
		m_state = isBreak(c) ? State::Between : State::LineComment;
		return;
	case State::LineComment:
		if (isBreak(c))
			m_state = State::Between;
		return;
	case State::Bracket:
		if (c == '[' || c == '=')
		{
			startToken('[');
			m_level = 0;
			m_state = State::LongOpen;
			step(c);
			return;
		}
		punctuation('[');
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
		punctuation('[');
		break;
	case State::LongBody:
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
				count('s', true);
			}
			return;
		}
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
			if (!m_tokenLong && m_token.find('\\') == std::string::npos)
			{
				// Without escapes a string is its letters: one constant
				// with a name of the same letters (a save's keys and values).
				m_token.erase(0, 1);
				count('n', true);
				return;
			}
			keep(c);
			count('s', true);
			return;
		}
		if (isBreak(c) && !m_pairedBreak)
		{
			// A line break ends an unfinished string: the compiler stops there.
			m_state = State::Between;
			count('s', true);
			return;
		}
		keep(c);
		return;
	case State::QuotedEscape:
		keep(c);
		m_state = State::Quoted;
		return;
	}
	// The character after a token: read on its own.
	m_state = State::Between;
	step(c);
}

void ChunkConstants::endName()
{
	if (m_tokenLong || !isKeyword(m_token))
	{
		count('n', true);
		return;
	}
	std::string const word = m_token;
	count('n', word == "nil" || word == "true" || word == "false" || word == "end");
	if (word == "function")
		m_blocks.push_back(Block::Function);
	else if (word == "while" || word == "for")
		m_blocks.push_back(Block::Loop);
	else if (word == "do" && !m_blocks.empty() && m_blocks.back() == Block::Loop)
		m_blocks.back() = Block::LoopBody;
	else if (word == "do" || word == "if")
		m_blocks.push_back(Block::Other);
	else if (word == "end" && !m_blocks.empty())
	{
		Block const block = m_blocks.back();
		m_blocks.pop_back();
		if (block == Block::OpenFunction && m_functions.size() > 1)
		{
			m_open -= m_functions.back().counted;
			m_functions.pop_back();
		}
	}
}

void ChunkConstants::endNumber()
{
	if (m_negation)
	{
		// "-5" where the minus can only negate: the compiler makes one
		// constant of it, -5.
		m_negation = false;
		m_token.insert(m_token.begin(), '-');
	}
	count('#', true);
}

void ChunkConstants::minus()
{
	negationTaken();
	if (m_afterValue)
		add(1);
	else
		m_negation = true;
	m_afterValue = false;
}

void ChunkConstants::punctuation(char c)
{
	negationTaken();
	if (c == '+' || c == '*' || c == '/' || c == '%' || c == '^')
		add(1);
	if (c == '(' && !m_blocks.empty() && m_blocks.back() == Block::Function)
	{
		// The compiler starts the function's own table at its parameters.
		m_blocks.back() = Block::OpenFunction;
		openFunction();
	}
	m_afterValue = c == ')' || c == ']' || c == '}';
}

void ChunkConstants::negationTaken()
{
	// A minus before anything but a number: an operator whose result may be a new constant.
	if (!m_negation)
		return;
	m_negation = false;
	add(1);
}

void ChunkConstants::count(char kind, bool value)
{
	if (kind != '#')
		negationTaken();
	if (m_tokenLong)
		add(1);
	else
	{
		m_token += kind;
		if (m_functions.back().spellings.insert(m_token).second)
			add(1);
	}
	m_token.clear();
	m_tokenLong = false;
	m_afterValue = value;
}

void ChunkConstants::openFunction()
{
	m_functions.emplace_back();
	add(FUNCTION_SLACK);
}

void ChunkConstants::add(int n)
{
	m_functions.back().counted += n;
	m_open += n;
	if (m_open > LIMIT)
		m_over = true;
}

} // namespace detail
} // namespace lua
