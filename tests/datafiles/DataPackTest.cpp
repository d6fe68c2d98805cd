// Packing Lua text into shipped files: the library and the datapack tool.
#include <support/TempFolder.h>
#include <datapack/DataPack.h>
#include <ShippedFile.h>
#include <io/ByteArrayInputStream.h>
#include <io/ZipFileInputStream.h>
#include <lang/Throwable.h>
#include <gtest/gtest.h>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>

namespace
{

std::string const s_level = "filename = \"dune.lua\"\nworld = { a = { x = 1, y = 2 } }\n";

TEST(DataPack, RoundTripIsDeterministic)
{
	for (std::string const& text : {s_level, std::string(), std::string("\0\x01\xff bytes", 9), std::string(200000, 'z')})
	{
		cipher::Bytes const a = datapack::packShippedFile("dune.lua", text);
		cipher::Bytes const b = datapack::packShippedFile("dune.lua", text);
		EXPECT_EQ(a, b);
		EXPECT_EQ(0u, a.size() % 16);
		EXPECT_EQ(text, ShippedFile::unpack(a, "dune.lua"));
	}
}

TEST(DataPack, ArchiveHoldsOneEntryNamedAfterTheFile)
{
	cipher::Bytes const archive = datapack::packArchive("dune.lua", s_level);
	io::ByteArrayInputStream in(archive.data(), static_cast<int>(archive.size()));
	io::ZipFileInputStream zip(in, io::ZipFileInputStream::ZIPFORMAT_7Z);
	ASSERT_EQ(1, zip.size());
	EXPECT_EQ("dune.lua", zip.getEntryName(0));
}

/** Runs command; returns its output (both streams) and sets status. */
std::string run(std::string const& command, int& status)
{
	std::string out;
	FILE* pipe = popen((command + " 2>&1").c_str(), "r");
	char buf[1024];
	size_t n;
	while (pipe && (n = fread(buf, 1, sizeof(buf), pipe)) > 0)
		out.append(buf, n);
	int const raw = pipe ? pclose(pipe) : -1;
	status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
	return out;
}

TEST(DataPack, ToolPacksAndUnpacks)
{
	test::TempFolder dir;
	dir.write("dune.lua", s_level);
	std::string const tool = DATAPACK_PROGRAM;
	int status = -1;
	run(tool + " pack " + (dir / "dune.lua") + " " + (dir / "packed.lua"), status);
	ASSERT_EQ(0, status);
	std::string const packed = dir.read("packed.lua");
	EXPECT_EQ(s_level, ShippedFile::unpack(cipher::Bytes(packed.begin(), packed.end()), "packed.lua"));
	run(tool + " unpack " + (dir / "packed.lua") + " " + (dir / "back.lua"), status);
	ASSERT_EQ(0, status);
	EXPECT_EQ(s_level, dir.read("back.lua"));

	// A failed unpack names the file and leaves the output as it was; a
	// failed pack leaves no output, so that no stale one is used.
	dir.write("out.lua", "old");
	std::string out = run(tool + " unpack " + (dir / "dune.lua") + " " + (dir / "out.lua"), status);
	EXPECT_EQ(1, status);
	EXPECT_NE(std::string::npos, out.find(dir / "dune.lua")) << out;
	EXPECT_EQ("old", dir.read("out.lua"));
	out = run(tool + " pack " + (dir / "missing.lua") + " " + (dir / "out.lua"), status);
	EXPECT_EQ(1, status);
	EXPECT_NE(std::string::npos, out.find(dir / "missing.lua")) << out;
	EXPECT_FALSE(std::filesystem::exists(dir / "out.lua"));
	run(tool + " pack " + (dir / "dune.lua"), status);
	EXPECT_EQ(2, status);
}

// A key written twice fails the pack with a line for each, naming the file
// as given, the line and the key, and leaves no output (an earlier one goes).
TEST(DataPack, ToolRefusesAKeyWrittenTwice)
{
	test::TempFolder dir;
	dir.write("twice.lua", "world = {\r bell1 = { x = 1 };\r bell2 = { x = 840 },\r [\"bell2\"] = { x = 900 },\r"
		" [1] = 1, \"a\",\r}\r");
	dir.write("twice.out", "packed before");
	int status = -1;
	std::string const out = run(std::string(DATAPACK_PROGRAM) + " pack " + (dir / "twice.lua") + " " + (dir / "twice.out"), status);
	EXPECT_EQ(1, status);
	std::string const file = dir / "twice.lua";
	EXPECT_EQ(file + ":4: world: key bell2 written twice (lines 3 and 4)\n" + file + ":5: world: key [1] written twice (lines 5 and 5)\n"
		"datapack: " + file + ": 2 keys written twice (above): Lua would keep one value of each without a word; not packed\n", out);
	EXPECT_FALSE(std::filesystem::exists(dir / "twice.out"));
}

// A script that assigns a name again at the top packs without a word: its
// names are variables, not the keys of a table.
TEST(DataPack, ToolPacksAScriptThatAssignsANameAgain)
{
	test::TempFolder dir;
	std::string const script = "count = 0\nstate = \"a\"\nstart()\ncount = 5\nstate = \"b\"\n";
	dir.write("script.lua", script);
	int status = -1;
	std::string const out = run(std::string(DATAPACK_PROGRAM) + " pack " + (dir / "script.lua") + " " + (dir / "script.out"), status);
	EXPECT_EQ(0, status);
	EXPECT_EQ("", out);
	std::string const packed = dir.read("script.out");
	EXPECT_EQ(script, ShippedFile::unpack(cipher::Bytes(packed.begin(), packed.end()), "script.out"));
}

} // namespace
