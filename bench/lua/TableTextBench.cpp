#include <lua/ChunkConstants.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>
#include <io/ByteArrayInputStream.h>
#include <io/ByteArrayOutputStream.h>
#include <lang/Ptr.h>
#include <support/SaveTable.h>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <string>

// Reading 1 MB of a save's table text (lua::LuaTable::read: the count of
// constants ahead of the compiler, the compile and the run) against the
// count of constants alone over the same text, in the reader's 2 KiB
// pieces: the share of a read that the count takes.

namespace
{

/** The host's save table shape, about 70 bytes of table text per level. */
struct Text
{
	lang::Ptr<lua::LuaState> lua = new lua::LuaState();
	std::string text;

	Text()
	{
		lua::LuaTable table(lua);
		bench::fillSaveTable(table, lua);
		io::ByteArrayOutputStream out;
		table.write(out, 0, false);
		text.assign(out.data().begin(), out.data().end());
	}
};

Text& text()
{
	static Text t;
	return t;
}

void BM_TableTextRead(benchmark::State& state)
{
	Text& t = text();
	for (auto _ : state)
	{
		io::ByteArrayInputStream in(t.text.data(), static_cast<int>(t.text.size()));
		lua::LuaTable loaded(t.lua);
		loaded.read(in);
		benchmark::DoNotOptimize(loaded.size());
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(t.text.size()));
}
BENCHMARK(BM_TableTextRead)->Unit(benchmark::kMillisecond);

void BM_TableTextConstantsCount(benchmark::State& state)
{
	std::string const& text = ::text().text;
	for (auto _ : state)
	{
		lua::detail::ChunkConstants count;
		bool within = true;
		for (size_t at = 0; at < text.size(); at += 2048)
			within = count.feed(text.data() + at, std::min<size_t>(2048, text.size() - at)) && within;
		if (!within)
			state.SkipWithError("the save holds too many constants");
		benchmark::DoNotOptimize(count.line());
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_TableTextConstantsCount)->Unit(benchmark::kMillisecond);

} // namespace
