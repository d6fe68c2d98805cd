#include "DoubledKeys.h"
#include <lua/LuaKeywordChecker.h>
#include <lua/LuaTokenizer.h>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

namespace datapack
{

namespace
{

using Token = lua::LuaTokenizer::Token;
using Kind = lua::LuaTokenizer::Kind;

/** Longest key spelling compared: keys longer than this are compared by their first bytes. */
std::size_t const KEY_KEPT = 4096;

bool isKeyword(std::string const& word)
{
	static char const* const KEYWORDS[] = {"and", "break", "do", "else", "elseif", "end", "false", "for", "function", "if",
		"in", "local", "nil", "not", "or", "repeat", "return", "then", "true", "until", "while"};
	for (char const* k : KEYWORDS)
		if (word == k)
			return true;
	return false;
}

/** The value of a quoted string's spelling (opening quote, letters, escapes as written). */
std::string unquote(std::string const& spelling)
{
	std::string out;
	for (std::size_t i = 1; i < spelling.size(); ++i)
	{
		char c = spelling[i];
		if (c != '\\' || i + 1 >= spelling.size())
		{
			out += c;
			continue;
		}
		c = spelling[++i];
		switch (c)
		{
		case 'a': out += '\a'; break;
		case 'b': out += '\b'; break;
		case 'f': out += '\f'; break;
		case 'n': out += '\n'; break;
		case 'r': out += '\r'; break;
		case 't': out += '\t'; break;
		case 'v': out += '\v'; break;
		case '\r':
		case '\n':
			// A line break after a backslash is a "\n" of the string, and
			// a pair of breaks is one.
			out += '\n';
			if (i + 1 < spelling.size() && (spelling[i + 1] == '\r' || spelling[i + 1] == '\n') && spelling[i + 1] != c)
				++i;
			break;
		default:
			if (c >= '0' && c <= '9')
			{
				int value = 0;
				for (int n = 0; n < 3 && i < spelling.size() && spelling[i] >= '0' && spelling[i] <= '9'; ++n, ++i)
					value = value * 10 + (spelling[i] - '0');
				--i;
				out += static_cast<char>(value);
			}
			else
				out += c;
		}
	}
	return out;
}

/** The value of a long string's spelling ("[==[" ... "]==]"): a break right after the opening is not part of it. */
std::string unbracket(std::string const& spelling)
{
	std::size_t const level = spelling.find('[', 1) + 1;
	std::size_t const close = level;
	if (spelling.size() < 2 * close)
		return std::string();
	std::string body = spelling.substr(close, spelling.size() - 2 * close);
	if (!body.empty() && (body[0] == '\r' || body[0] == '\n'))
	{
		std::size_t skip = 1;
		if (body.size() > 1 && (body[1] == '\r' || body[1] == '\n') && body[1] != body[0])
			skip = 2;
		body.erase(0, skip);
	}
	return body;
}

/** The number a numeral makes, as the compiler reads it; false for one it refuses. */
bool numeral(std::string const& spelling, double& value)
{
	char const* const begin = spelling.c_str();
	char const* const end = begin + spelling.size();
	if (spelling.size() > 2 && spelling[0] == '0' && (spelling[1] == 'x' || spelling[1] == 'X'))
	{
		unsigned long long whole = 0;
		auto const r = std::from_chars(begin + 2, end, whole, 16);
		if (r.ec != std::errc() || r.ptr != end)
			return false;
		value = static_cast<double>(whole);
		return true;
	}
	auto const r = std::from_chars(begin, end, value);
	return r.ec == std::errc() && r.ptr == end;
}

/** A number key as Lua text shows it: "[1]", "[0.5]". */
std::string numberKey(double value)
{
	char text[64];
	std::snprintf(text, sizeof(text), "[%.14g]", value);
	return text;
}

/** A string key as written: its name where it can be one, else in brackets. */
std::string stringKey(std::string const& value)
{
	if (lua::LuaKeywordChecker::isValidKeyName(value.c_str()) && value.find('\0') == std::string::npos)
		return value;
	std::string out = "[\"";
	for (unsigned char c : value)
	{
		if (c == '"' || c == '\\')
			out += '\\', out += static_cast<char>(c);
		else if (c == '\n')
			out += "\\n";
		else if (c < 0x20 || c == 0x7f)
		{
			char code[8];
			std::snprintf(code, sizeof(code), "\\%u", c);
			out += code;
		}
		else
			out += static_cast<char>(c);
	}
	return out + "\"]";
}

class Checker final : public lua::LuaTokenizer::Sink
{
public:
	std::vector<DoubledKey> found;

	/** What was found, once the text has ended: a script's top-level names are variables, not keys. */
	std::vector<DoubledKey> result()
	{
		endStatement();
		if (m_script)
			for (std::size_t i = m_topFound.size(); i-- > 0;)
				found.erase(found.begin() + static_cast<std::ptrdiff_t>(m_topFound[i]));
		return std::move(found);
	}

	bool token(Token const& t) override
	{
		if (m_frames.empty())
			topLevel(t);
		else if (m_localNames)
		{
			// "local function name": the function's name is a local.
			m_localNames = false;
			if (variable(t))
				m_locals.insert(t.spelling);
		}
		else if (variable(t) && !(m_frames.back().frame == Frame::Table && m_frames.back().field == Field::Start))
			read(t.spelling); // a name at a field's start is a key or a value, as the next token shows
		if (m_frames.empty() || !take(t))
			step(t);
		m_before = m_last;
		m_beforeKind = m_lastKind;
		m_last = t.spelling;
		m_lastKind = t.kind;
		return true;
	}

private:
	enum class Frame
	{
		Table,
		Paren,
		Bracket,
		/** The brackets of a key: "[" at a field's start. */
		KeyBracket,
		/** A block that "end" closes. */
		Block,
		/** "while" or "for" up to its "do". */
		LoopHead,
		/** "repeat" up to its "until". */
		Repeat,
	};

	/** Where a table constructor is in its current field. */
	enum class Field
	{
		Start,
		/** A name at the field's start: a key if "=" follows. */
		Name,
		/** The key's brackets closed; "=" follows. */
		KeyClosed,
		Value,
	};

	struct Open
	{
		Frame frame = Frame::Table;
		// A table's:
		std::string path;
		std::map<std::string, int> keys;
		int positional = 0;
		Field field = Field::Start;
		/** The key of the field being read ("" for none), as shown and as compared. */
		std::string key;
		std::string keyId;
		int keyLine = 0;
		// A key bracket's: its one constant, if it holds one.
		int tokens = 0;
		bool negative = false;
		bool constant = false;
		std::string constantId;
		std::string constantShown;
	};

	std::vector<Open> m_frames;
	std::string m_last;
	Kind m_lastKind = Kind::Punctuation;
	std::string m_before;
	Kind m_beforeKind = Kind::Punctuation;
	/** Where the top-level statement being read is. */
	enum class Top
	{
		Start,
		/** The names before an assignment's "=" (or a call). */
		Target,
		/** An assignment's values. */
		Value,
		/** A "local" statement. */
		Local,
		/** A statement that makes the text a script. */
		Other,
	};

	/** A name an assignment at the top writes. */
	struct Target
	{
		std::string name;
		int line;
		/** Where in found its doubling goes, counting only what is not top-level: the order of the text. */
		std::size_t at;
	};

	/** Top-level names assigned and not read since, with the line of the assignment. */
	std::map<std::string, int> m_topKeys;
	std::set<std::string> m_locals;
	/** Names a function mentions: read whenever it is called. */
	std::set<std::string> m_readLater;
	Top m_top = Top::Start;
	/** A "local" statement's names are being read. */
	bool m_localNames = false;
	/** A top-level name that is an assignment's target if "=" or "," follows. */
	bool m_candidate = false;
	std::string m_candidateName;
	int m_candidateLine = 0;
	std::vector<Target> m_targets;
	/** A top-level statement is neither an assignment nor a local: top-level names are no keys. */
	bool m_script = false;
	/** The places in found of the top-level names written twice. */
	std::vector<std::size_t> m_topFound;

	static bool is(Token const& t, char const* spelling)
	{
		return t.kind == Kind::Punctuation && t.spelling == spelling;
	}

	/** The token as a table's field or a key's brackets take it; false when it is to be read as any other. */
	bool take(Token const& t)
	{
		Open& top = m_frames.back();
		if (top.frame == Frame::Table && top.field == Field::Name)
		{
			top.field = Field::Value;
			if (is(t, "="))
			{
				setKey(top, stringKey(top.key), "s" + top.key, top.keyLine);
				return true;
			}
			// The name began a value.
			read(top.key);
			positional(top, top.keyLine);
			return false;
		}
		if (top.frame == Frame::Table && top.field == Field::KeyClosed)
		{
			top.field = Field::Value;
			if (is(t, "="))
			{
				if (!top.keyId.empty())
					setKey(top, top.key, top.keyId, top.keyLine);
				return true;
			}
			return false;
		}
		if (top.frame == Frame::KeyBracket && !is(t, "]"))
		{
			++top.tokens;
			if (top.tokens == 1 && is(t, "-"))
				top.negative = true;
			else if (top.tokens == (top.negative ? 2 : 1))
				constant(top, t);
			else
				top.constant = false;
			return false;
		}
		return false;
	}

	/** The first token of a key's brackets (after a minus, if any). */
	static void constant(Open& key, Token const& t)
	{
		double value = 0;
		if (t.kind == Kind::Number && !t.long_ && numeral(t.spelling, value))
		{
			if (key.negative)
				value = -value;
			if (value == 0)
				value = 0; // -0 and 0 are one key
			char id[64];
			std::snprintf(id, sizeof(id), "n%.17g", value);
			key.constant = true;
			key.constantId = id;
			key.constantShown = numberKey(value);
			return;
		}
		if (key.negative)
			return;
		if (t.kind == Kind::String || t.kind == Kind::LongString)
		{
			std::string const value = t.kind == Kind::String ? unquote(t.spelling) : unbracket(t.spelling);
			key.constant = true;
			key.constantId = "s" + value;
			key.constantShown = stringKey(value);
		}
		else if (t.kind == Kind::Name && (t.spelling == "true" || t.spelling == "false"))
		{
			key.constant = true;
			key.constantId = "b" + t.spelling;
			key.constantShown = "[" + t.spelling + "]";
		}
	}

	void setKey(Open& table, std::string const& shown, std::string const& id, int line)
	{
		table.key = shown;
		table.keyId = id;
		auto const seen = table.keys.emplace(id, line);
		if (!seen.second)
			found.push_back(DoubledKey{table.path, shown, seen.first->second, line});
	}

	void positional(Open& table, int line)
	{
		++table.positional;
		setKey(table, numberKey(table.positional), "n" + std::to_string(table.positional), line);
	}

	/** A value starts at a table's field: a positional one. */
	void valueStarts(int line)
	{
		if (m_frames.empty())
			return;
		Open& top = m_frames.back();
		if (top.frame == Frame::Table && top.field == Field::Start)
		{
			top.field = Field::Value;
			positional(top, line);
		}
	}

	/** Closes the innermost frame of kind frame, with those inside it (a text the compiler refuses). */
	void close(Frame frame)
	{
		for (std::size_t i = m_frames.size(); i-- > 0;)
			if (m_frames[i].frame == frame)
			{
				m_frames.resize(i);
				return;
			}
	}

	void push(Frame frame)
	{
		if (!m_frames.empty() && m_frames.back().frame == Frame::KeyBracket)
			m_frames.back().constant = false;
		m_frames.emplace_back();
		m_frames.back().frame = frame;
	}

	static std::string join(std::string const& path, std::string const& key)
	{
		if (path.empty())
			return key;
		return path + (key[0] == '[' ? "" : ".") + key;
	}

	/** The path of a table opened now, before the table's value starts. */
	std::string tablePath() const
	{
		bool const afterEquals = m_lastKind == Kind::Punctuation && m_last == "=";
		if (!m_frames.empty() && m_frames.back().frame == Frame::Table)
		{
			Open const& parent = m_frames.back();
			if (parent.field == Field::Start)
				return join(parent.path, numberKey(parent.positional + 1));
			if (parent.field == Field::Value && afterEquals && !parent.keyId.empty())
				return join(parent.path, parent.key);
			return std::string();
		}
		// An assignment's name: "name = {", "local name = {".
		if (afterEquals && m_beforeKind == Kind::Name && !isKeyword(m_before))
			return m_before;
		return std::string();
	}

	/** A name that reads or writes a variable: no keyword, no field after "." or ":". */
	bool variable(Token const& t) const
	{
		return t.kind == Kind::Name && !isKeyword(t.spelling)
			&& !(m_lastKind == Kind::Punctuation && (m_last == "." || m_last == ":"));
	}

	/** The previous token ends a value: a token that cannot go on with it starts a statement. */
	bool valueEnded() const
	{
		if (m_lastKind == Kind::Punctuation)
			return m_last == ")" || m_last == "]" || m_last == "}" || m_last == "...";
		if (m_lastKind == Kind::Name)
			return !isKeyword(m_last) || m_last == "nil" || m_last == "true" || m_last == "false" || m_last == "end";
		return true;
	}

	/** The token goes on with a value: an operator, an index, a call's arguments. */
	static bool goesOn(Token const& t)
	{
		if (t.kind == Kind::Punctuation)
			return t.spelling != ";";
		if (t.kind == Kind::Name)
			return t.spelling == "and" || t.spelling == "or";
		return t.kind != Kind::Number;
	}

	/**
	 * A name's value is read: a top-level name assigned before is used, and
	 * one a function mentions may be read whenever the function is called.
	 */
	void read(std::string const& name)
	{
		m_topKeys.erase(name);
		for (Open const& open : m_frames)
			if (open.frame == Frame::Block)
			{
				m_readLater.insert(name);
				return;
			}
	}

	/** A top-level statement has ended: an assignment's names are written now, after its values are read. */
	void endStatement()
	{
		if (m_top == Top::Target)
			m_script = true; // a call
		else if (m_top == Top::Value)
			for (Target const& target : m_targets)
			{
				if (m_locals.count(target.name) || m_readLater.count(target.name))
					continue;
				auto const seen = m_topKeys.emplace(target.name, target.line);
				if (seen.second)
					continue;
				std::size_t const at = target.at + m_topFound.size();
				found.insert(found.begin() + static_cast<std::ptrdiff_t>(at),
					DoubledKey{std::string(), target.name, seen.first->second, target.line});
				m_topFound.push_back(at);
			}
		m_targets.clear();
		m_top = Top::Start;
	}

	/**
	 * Follows the statements outside every table and block: in a data text
	 * (nothing there but assignments and locals) the names assigned there
	 * are the keys of the table it is read into, the names made local there
	 * are not.
	 */
	void topLevel(Token const& t)
	{
		if (m_candidate)
		{
			m_candidate = false;
			if (is(t, "=") || is(t, ","))
				m_targets.push_back(Target{m_candidateName, m_candidateLine, 0});
			else
				read(m_candidateName);
		}
		if (is(t, ";"))
		{
			endStatement();
			return;
		}
		if (m_top != Top::Start && valueEnded() && !goesOn(t))
			endStatement();
		if (m_top == Top::Start)
		{
			if (t.kind == Kind::Name && t.spelling == "local")
			{
				m_top = Top::Local;
				m_localNames = true;
			}
			else if (variable(t))
			{
				m_top = Top::Target;
				m_candidate = true;
			}
			else
			{
				// "function name()", "if", "for", "while", "do", "repeat", "return", a call on "(".
				m_script = true;
				m_top = Top::Other;
			}
			if (m_candidate)
			{
				m_candidateName = t.spelling;
				m_candidateLine = t.line;
			}
			return;
		}
		if (m_top == Top::Local && m_localNames)
		{
			if (variable(t))
				m_locals.insert(t.spelling);
			else if (!is(t, ",") && !(t.kind == Kind::Name && t.spelling == "function"))
				m_localNames = false;
			if (m_localNames)
				return;
		}
		if (m_top == Top::Target && is(t, "="))
		{
			m_top = Top::Value;
			for (Target& target : m_targets)
				target.at = found.size() - m_topFound.size();
			return;
		}
		if (m_top == Top::Target && variable(t) && m_lastKind == Kind::Punctuation && m_last == ",")
		{
			m_candidate = true;
			m_candidateName = t.spelling;
			m_candidateLine = t.line;
			return;
		}
		if (variable(t))
			read(t.spelling);
	}

	void step(Token const& t)
	{
		if (t.kind == Kind::Name && isKeyword(t.spelling))
		{
			std::string const& word = t.spelling;
			if (word != "end" && word != "until" && word != "and" && word != "or")
				valueStarts(t.line);
			if (word == "function" || word == "if")
				push(Frame::Block);
			else if (word == "while" || word == "for")
				push(Frame::LoopHead);
			else if (word == "do")
			{
				if (!m_frames.empty() && m_frames.back().frame == Frame::LoopHead)
					m_frames.back().frame = Frame::Block;
				else
					push(Frame::Block);
			}
			else if (word == "repeat")
				push(Frame::Repeat);
			else if (word == "end")
				close(Frame::Block);
			else if (word == "until")
				close(Frame::Repeat);
			return;
		}
		if (t.kind != Kind::Punctuation)
		{
			if (t.kind == Kind::Name && !m_frames.empty() && m_frames.back().frame == Frame::Table
				&& m_frames.back().field == Field::Start)
			{
				Open& top = m_frames.back();
				top.field = Field::Name;
				top.key = t.spelling;
				top.keyLine = t.line;
				return;
			}
			valueStarts(t.line);
			return;
		}
		std::string const& p = t.spelling;
		if (p == "{")
		{
			std::string const path = tablePath();
			valueStarts(t.line);
			push(Frame::Table);
			m_frames.back().path = path;
		}
		else if (p == "}")
			close(Frame::Table);
		else if (p == "[")
		{
			if (!m_frames.empty() && m_frames.back().frame == Frame::Table && m_frames.back().field == Field::Start)
			{
				Open& top = m_frames.back();
				top.field = Field::Value;
				top.keyLine = t.line;
				push(Frame::KeyBracket);
			}
			else
			{
				valueStarts(t.line);
				push(Frame::Bracket);
			}
		}
		else if (p == "]")
		{
			if (!m_frames.empty() && m_frames.back().frame == Frame::KeyBracket)
			{
				Open const key = m_frames.back();
				m_frames.pop_back();
				Open& table = m_frames.back();
				table.field = Field::KeyClosed;
				table.key = key.constant ? key.constantShown : std::string();
				table.keyId = key.constant ? key.constantId : std::string();
			}
			else
				close(Frame::Bracket);
		}
		else if (p == "(")
		{
			valueStarts(t.line);
			push(Frame::Paren);
		}
		else if (p == ")")
			close(Frame::Paren);
		else if ((p == "," || p == ";") && !m_frames.empty() && m_frames.back().frame == Frame::Table)
		{
			Open& top = m_frames.back();
			top.field = Field::Start;
			top.key.clear();
			top.keyId.clear();
		}
		else if (p == "-" || p == "#" || p == "...")
			valueStarts(t.line);
	}
};

} // namespace

std::vector<DoubledKey> findDoubledKeys(std::string const& text)
{
	Checker checker;
	lua::LuaTokenizer tokens(checker, KEY_KEPT);
	tokens.feed(text.data(), text.size());
	tokens.finish();
	return checker.result();
}

std::string doubledKeyLine(std::string const& file, DoubledKey const& doubled)
{
	return file + ":" + std::to_string(doubled.line) + ": " + (doubled.table.empty() ? "" : doubled.table + ": ") + "key "
		+ doubled.key + " written twice (lines " + std::to_string(doubled.firstLine) + " and " + std::to_string(doubled.line) + ")";
}

} // datapack
