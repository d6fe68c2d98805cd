#pragma once

#include <cstddef>
#include <string>

namespace lua
{

/**
 * Splits a Lua text into the tokens the compiler reads, fed the text piece
 * by piece, and hands each token to a sink as soon as it ends. Comments,
 * blanks and line breaks are passed over. Lines are counted as the compiler
 * counts them: "\n", "\r", "\r\n" and "\n\r" each end one line.
 *
 * A token's spelling is kept up to a length chosen by the caller, so that a
 * text of one long string costs no more memory than that; a token cut so is
 * marked long. Bytes past ASCII count as letters of names (a locale may
 * make them so for the compiler). A text the compiler refuses is still
 * split to its end, into the tokens the compiler would have read up to the
 * point where it stops and something reasonable past it.
 *
 * One object per text, on one thread; nothing throws but a failed
 * allocation (and what the sink throws, which leaves the object unusable).
 */
class LuaTokenizer
{
public:
	enum class Kind
	{
		/** A name or a keyword ("local", "end", "true", ...). */
		Name,
		/** A numeral as written ("0x1F", "1e-5", ".5"). */
		Number,
		/**
		 * A quoted string, its spelling the opening quote and the letters
		 * up to the closing quote (escapes as written, the closing quote
		 * left out).
		 */
		String,
		/**
		 * A quoted string that a line break ends before its closing quote
		 * (the compiler stops there); its spelling as String's.
		 */
		UnfinishedString,
		/** A long string, its spelling from "[[" (or "[==[") to "]]" both included. */
		LongString,
		/**
		 * Anything else: one character, or one of "..", "...", "==", "<=",
		 * ">=", "~=".
		 */
		Punctuation,
	};

	/** A token as handed to the sink. */
	struct Token
	{
		Kind kind;
		/**
		 * The token's spelling (its first kept bytes when long). The sink
		 * may take it (std::move); the tokenizer clears it afterwards.
		 */
		std::string& spelling;
		/** The spelling was cut at the length kept. */
		bool long_;
		/** The line the token starts on (1 for the first). */
		int line;
	};

	/** Receives the tokens in the order of the text. */
	class Sink
	{
	public:
		/**
		 * One token of the text.
		 * @return False to stop: feed reads no further (now or later).
		 */
		virtual bool token(Token const& token) = 0;

	protected:
		~Sink() = default;
	};

	/**
	 * @param sink Receives the tokens; must outlive the tokenizer.
	 * @param spellingKept Bytes of a token's spelling kept.
	 */
	LuaTokenizer(Sink& sink, std::size_t spellingKept);

	/**
	 * Splits the next piece of the text; a token that the piece's end may
	 * cut is handed over once the next piece (or finish) ends it.
	 * @return False once the sink has asked to stop; stays false.
	 */
	bool feed(char const* data, std::size_t size);

	/** The text has ended: a name or number at its very end is handed over. */
	void finish();

	/** Line of the text reached (1 for the first). */
	int line() const { return m_line; }

private:
	enum class State
	{
		Between,
		Name,
		Number,
		NumberExponent,
		NumberTail,
		Dot,
		Dots,
		Dash,
		CommentStart,
		LineComment,
		Bracket,
		LongOpen,
		LongBody,
		LongClose,
		Quoted,
		QuotedEscape,
		Operator,
	};

	Sink& m_sink;
	std::size_t const m_spellingKept;
	State m_state = State::Between;
	std::string m_token;
	bool m_tokenLong = false;
	int m_tokenLine = 1;
	/** Equal signs of the long bracket's opening, and of the closing being read. */
	int m_level = 0;
	int m_closeLevel = 0;
	bool m_longIsComment = false;
	char m_quote = 0;
	int m_line = 1;
	char m_lastBreak = 0;
	/** The last character was the second of a pair of line breaks. */
	bool m_pairedBreak = false;
	bool m_stopped = false;

	/** Reads one character in the state reached. */
	void step(char c);
	/** Follows the line count; marks the second character of a pair of line breaks. */
	void countLine(char c);
	void startToken(char c);
	/** Adds c to the token's spelling, up to the length kept. */
	void keep(char c);
	void keep(char const* run, std::size_t size);
	/** Hands the token read over and starts afresh. */
	void emit(Kind kind);
	/** A token of punctuation made of the given spelling. */
	void punctuation(char const* spelling);
	bool startsName(unsigned char c) const;
	bool inName(unsigned char c) const;
};

} // namespace lua
