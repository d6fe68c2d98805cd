/*
 * Counts constants for each open function from tokens. The tokenizer calls token for every token,
 * which routes to endName, endNumber, minus or punctuation; these feed count, which records
 * spellings in the innermost Function's set, and add. add keeps m_open, the sum of counted over
 * all open functions, and sets m_over once it passes LIMIT. m_blocks follows keyword blocks, so
 * the "end" closing a function pops its Function and subtracts its share.
 */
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
	// Comparing sizes first makes the match cover the whole word, so "andx" is not taken for
	// "and".
	for (std::string_view const k : KEYWORDS)
		if (word.size() == k.size() && word.compare(0, k.size(), k) == 0)
			return true;
	return false;
}

} // namespace

ChunkConstants::ChunkConstants() :
	m_tokens(*this, SPELLING_KEPT)
{
	// The chunk's own function is opened here, so m_functions is never empty; endName keeps this
	// outermost entry.
	openFunction();
}

bool ChunkConstants::feed(char const* data, std::size_t size)
{
	m_tokens.feed(data, size);
	return !m_over;
}

bool ChunkConstants::token(LuaTokenizer::Token const& token)
{
	m_token.swap(token.spelling);
	m_tokenLong = token.long_;
	switch (token.kind)
	{
	case LuaTokenizer::Kind::Name:
		endName();
		break;
	case LuaTokenizer::Kind::Number:
		endNumber();
		break;
	case LuaTokenizer::Kind::String:
		if (!m_tokenLong && m_token.find('\\') == std::string::npos)
		{
			// Without escapes a string is its letters: one constant with a
			// name of the same letters (a save's keys and values).
			m_token.erase(0, 1);
			count('n', true);
			break;
		}
		// A spelling already SPELLING_KEPT long is treated as long and counts on each appearance.
		if (m_token.size() < SPELLING_KEPT)
			m_token += m_token[0];
		else
			m_tokenLong = true;
		count('s', true);
		break;
	case LuaTokenizer::Kind::UnfinishedString:
	case LuaTokenizer::Kind::LongString:
		count('s', true);
		break;
	case LuaTokenizer::Kind::Punctuation:
		if (m_token == "-")
			minus();
		else if (m_token == "...")
		{
			// The arguments, a value.
			negationTaken();
			m_afterValue = true;
		}
		else
			punctuation(m_token[0]);
		break;
	}
	m_token.clear();
	m_tokenLong = false;
	return !m_over;
}

void ChunkConstants::endName()
{
	if (m_tokenLong || !isKeyword(m_token))
	{
		count('n', true);
		return;
	}
	std::string const word = m_token;
	// nil, true, false and end leave a value behind, so a minus after them subtracts; other
	// keywords do not.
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
		// Only OpenFunction owns a Function, because a "function" keyword never followed by "("
		// pushed none.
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
		// For example, "x = -5" counts the spelling "-5" once, whereas in "a - 5" m_afterValue is
		// set, so minus adds one for the operator instead.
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
	// Only closing brackets end a value, so in "(a) - 1" the minus subtracts.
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
	// For a number, endNumber has already joined any pending minus to the spelling.
	if (kind != '#')
		negationTaken();
	if (m_tokenLong)
		add(1);
	else
	{
		m_token += kind;
		// The kind letter appended to the spelling keeps a number and a string of the same bytes
		// apart; insert reports true only for a new spelling.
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
	// m_over is never cleared, so feed keeps answering false once the limit has been passed.
	if (m_open > LIMIT)
		m_over = true;
}

} // namespace detail
} // namespace lua
