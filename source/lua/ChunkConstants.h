#pragma once

#include <lua/LuaTokenizer.h>
#include <cstddef>
#include <unordered_set>
#include <string>
#include <vector>

namespace lua
{
namespace detail
{

/**
 * Counts, ahead of the compiler, the constants a Lua text gives each of its
 * functions, fed the text piece by piece as the compiler's reader hands it
 * over (a piece is counted before the compiler sees it).
 *
 * The compiler keeps, per function it compiles, a table of the names,
 * strings and numbers met in that function, and rebuilds it whenever it
 * doubles: every key is put back along the chain of its slot. Numbers can
 * be chosen to take distinct slots while the table is small and one slot
 * once it doubles (the interpreter hashes a number by the sum of its two
 * 32-bit halves, modulo an odd number that changes with the size), so the
 * rebuild of a table of n keys costs up to n * n / 2 steps in one go, with
 * no look at any budget in between; the functions that enclose one another
 * can each double within the same piece of text. The work is bounded by
 * refusing a text once the functions open at one point of it (the one
 * being read and those around it) hold more than LIMIT such constants
 * together.
 *
 * The count is an upper bound of the compiler's: every name (keywords
 * too), string and number token counts once per function by its spelling
 * (two spellings of one value count twice; a quoted string without escapes
 * counts as the name of its letters), a minus before a number in a
 * place where it can only negate counts with the number (a save's "-5"),
 * and every other arithmetic operator counts one more (the compiler folds
 * arithmetic on numbers into a new constant). A token longer than
 * SPELLING_KEPT bytes counts each time it appears, so that the memory kept
 * here stays below LIMIT spellings of that length. Each function also
 * counts FUNCTION_SLACK for the constants the compiler makes of no token
 * (the hidden names of loops, "self", "arg", nil and the booleans).
 *
 * Blocks are matched by their keywords as the compiler matches them, so a
 * text the compiler accepts up to some point is counted right up to that
 * point; after a text the compiler refuses, the count no longer matters.
 * The count takes about a third of the time of reading a save (the
 * benchmark bench_lua TableText). One object per text, on the thread that
 * compiles it; nothing throws but a failed allocation.
 */
class ChunkConstants final : private LuaTokenizer::Sink
{
public:
	/**
	 * Most constants the functions open at one point may hold together. The
	 * compiler's table of a function then has at most 65,536 slots, and its
	 * last doubling (from 32,768 slots) rebuilds at most 32,768 keys: about
	 * 1 s when all of them share one slot, 1.5 s with the enclosing
	 * functions doubling too, on a loaded machine. The interpreter itself
	 * allows 262,143 constants per function; a real level holds about a
	 * hundred.
	 */
	static constexpr int LIMIT = 65536;

	/** Longest spelling kept to tell repeated tokens apart. */
	static constexpr std::size_t SPELLING_KEPT = 256;

	/** Constants each function holds besides its tokens (see the class). */
	static constexpr int FUNCTION_SLACK = 32;

	ChunkConstants();

	/**
	 * Counts the next piece of the text.
	 * @return False once the functions open at some point of the text read
	 *         so far hold more than LIMIT constants together; stays false.
	 */
	bool feed(char const* data, std::size_t size);

	/** Line of the text reached (1 for the first). */
	int line() const { return m_tokens.line(); }

private:
	/** A block the keywords open, matched by its "end". */
	enum class Block
	{
		Function,
		OpenFunction,
		Loop,
		LoopBody,
		Other,
	};

	/** The constants of one open function. */
	struct Function
	{
		/**
		 * Each spelling followed by its kind. Spellings that share one
		 * hash only slow the count of a piece, by at most the piece's
		 * tokens times LIMIT comparisons (about a tenth of a second).
		 */
		std::unordered_set<std::string> spellings;
		/** Its share of m_open. */
		long long counted = 0;
	};

	LuaTokenizer m_tokens;
	std::string m_token;
	bool m_tokenLong = false;
	/** The last token ends a value, so that a minus after it subtracts. */
	bool m_afterValue = false;
	/** A minus that can only negate waits for the next token. */
	bool m_negation = false;
	std::vector<Block> m_blocks;
	std::vector<Function> m_functions;
	long long m_open = 0;
	bool m_over = false;

	bool token(LuaTokenizer::Token const& token) override;
	/** A name or keyword read: counted, and a keyword opens or ends a block. */
	void endName();
	void endNumber();
	void minus();
	/** A character that is a token of its own (or the first of one that counts nothing). */
	void punctuation(char c);
	/** A minus waiting for a number meets something else: it counts as an operator. */
	void negationTaken();
	/** Counts the token's spelling (kind: 'n' name or plain string, 's' other string, '#' number) in the innermost function. */
	void count(char kind, bool value);
	void openFunction();
	/** Adds n to the innermost function's count, marking the text as over the limit past it. */
	void add(int n);
};

} // namespace detail
} // namespace lua
