// A UTF-8 byte-order mark at the start of a Lua text, script or table text,
// is skipped however the stream hands the bytes out; a stray byte the
// compiler stops at reaches its message escaped.
#include "LuaFixture.h"
#include <algorithm>

namespace
{

/** Text handed out at most piece bytes a read, its size unknown when unsized. */
class PieceStream : public io::InputStream
{
public:
	PieceStream(std::string text, int piece, bool unsized) :
		io::InputStream(lang::Ptr<io::InputStream>()), m_text(std::move(text)), m_piece(piece), m_unsized(unsized)
	{
	}

	int read(void* data, int size) override
	{
		int const n = std::min({size, m_piece, static_cast<int>(m_text.size() - m_at)});
		m_text.copy(static_cast<char*>(data), static_cast<size_t>(n), m_at);
		m_at += static_cast<size_t>(n);
		return n;
	}

	int available() const override { return m_unsized ? -1 : static_cast<int>(m_text.size() - m_at); }
	std::string toString() const override { return "@levels/meadow.lua"; }

private:
	std::string m_text;
	size_t m_at = 0;
	int m_piece;
	bool m_unsized;
};

std::string const MARK = "\xEF\xBB\xBF";

} // namespace

TEST_F(LuaFixture, ByteOrderMarkIsSkippedByScriptsAndTableTexts)
{
	struct Case
	{
		char const* what;
		int piece;
		bool unsized;
	};
	Case const cases[] = {{"whole", 4096, false}, {"a byte a read", 1, false}, {"two bytes a read, size unknown", 2, true}};
	for (Case const& c : cases)
	{
		lua::LuaTable env(&lua);
		PieceStream script(MARK + "x = 1\n", c.piece, c.unsized);
		lua.compile(script, "@scripts/a.lua", &env);
		EXPECT_EQ(1.f, env.getNumber("x")) << c.what;

		lua::LuaTable table(&lua);
		PieceStream text(MARK + "y = 2\n", c.piece, c.unsized);
		table.read(text);
		EXPECT_EQ(2.f, table.getNumber("y")) << c.what;

		lua::LuaTable empty(&lua);
		PieceStream mark(MARK, c.piece, c.unsized);
		empty.read(mark);
		EXPECT_EQ(0, empty.size()) << c.what;
	}
	// Only at the start, and only whole: anywhere else the bytes are no Lua.
	EXPECT_NE("", failure("x = 1\n" + MARK + "y = 2\n"));
	EXPECT_NE("", failure("\xEF\xBB" "x = 1\n"));
	// A mark marks text: a precompiled chunk behind one is refused, even
	// where precompiled chunks are taken.
	run("code = string.dump(function() evil = true end)");
	std::string const code = lua.globals().getString("code");
	EXPECT_NE(std::string::npos, failure(MARK + code).find("precompiled chunks are not accepted here"));
	run("assert(evil == nil)");
}

TEST_F(LuaFixture, StrayByteIsEscapedInTheCompilersMessage)
{
	lua::LuaTable table(&lua);
	PieceStream text(MARK + "a = 1\n\xEF = 2\n", 4096, false);
	try
	{
		table.read(text);
		FAIL() << "a stray byte read";
	}
	catch (lua::LuaException const& e)
	{
		EXPECT_EQ("Error while compiling Lua: levels/meadow.lua:2: unexpected symbol near '<0xEF>'", e.getMessage().format());
	}
}
