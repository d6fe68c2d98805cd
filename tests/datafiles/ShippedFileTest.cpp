// Reading shipped files: the game logic, tables and levels, and every kind
// of damage to them.
#include <support/DataFiles.h>
#include <support/HostFixture.h>
#include <support/LargestAllocation.h>
#include <support/OutputCapture.h>
#include <ShippedFile.h>
#include <datapack/DataPack.h>
#include <host/Levels.h>
#include <lang/Throwable.h>
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include <random>
#include <unistd.h>

namespace
{

// Adds two helpers over the HostFixture's bundle folder. writeRaw plants bytes without the packing
// that test::writeShippedFile does, so damaged files can be placed. readFailure turns a failed
// ShippedFile::read into its formatted message.
class ShippedFileTest : public test::HostFixture
{
protected:
	/** Writes raw bytes as bundle file name. */
	void writeRaw(std::string const& name, cipher::Bytes const& bytes)
	{
		// The range constructor takes its length from the iterators, so zero bytes and other
		// binary content reach the file unchanged.
		bundle.write(name, std::string(bytes.begin(), bytes.end()));
	}

	/** The message of ShippedFile::read(name)'s exception; "" when it reads. */
	std::string readFailure(std::string const& name)
	{
		try
		{
			ShippedFile::read(name);
		}
		catch (lang::Throwable const& e)
		{
			return e.getMessage().format();
		}
		// A read that succeeds gives "", so a case that expects a failure then fails its find
		// checks instead of passing silently.
		return "";
	}
};

using ShippedFile_Read = ShippedFileTest;
using ShippedFile_Host = ShippedFileTest;

/** A 7z archive without any entry. */
cipher::Bytes emptyArchive()
{
	// libarchive writes into this fixed buffer and stores the byte count in used; the resize at
	// the end trims the vector to that count.
	cipher::Bytes out(4096);
	size_t used = 0;
	archive* a = archive_write_new();
	archive_write_set_format_7zip(a);
	archive_write_open_memory(a, out.data(), out.size(), &used);
	// Closing without writing any header produces a valid 7z container that holds no entry.
	archive_write_close(a);
	archive_write_free(a);
	out.resize(used);
	return out;
}

// A failed encryption is reported through EXPECT_TRUE, but out is still returned, so the case
// continues with whatever bytes it holds.
cipher::Bytes encrypted(cipher::Bytes const& key, cipher::Bytes const& plain)
{
	cipher::Bytes out;
	EXPECT_TRUE(cipher::encrypt(key, plain, out));
	return out;
}

TEST_F(ShippedFile_Read, DamageRaisesAnExceptionNamingTheFile)
{
	std::string const text = "a = 1\n";
	// good has gone through the whole packing path and must read back as text. archive is the
	// unencrypted 7z stage, which the cases below encrypt or leave plain to damage one layer at a
	// time.
	cipher::Bytes const good = datapack::packShippedFile("t.lua", text);
	cipher::Bytes const archive = datapack::packArchive("t.lua", text);
	struct Case
	{
		char const* what;
		cipher::Bytes bytes;
		char const* fault;
	};
	// The first five cases break the encrypted layer. The static-key cases get past decryption and
	// fail later, which shows that reads decrypt with the static key. "not an archive" then breaks
	// the 7z layer, and "empty archive" breaks its contents.
	Case const cases[] = {
		{"truncated", cipher::Bytes(good.begin(), good.end() - 5), "does not decrypt"},
		{"empty file", {}, "does not decrypt"},
		{"last byte flipped", [&] { cipher::Bytes b = good; b.back() ^= 0x40; return b; }(), "does not decrypt"},
		{"wrong key", encrypted(cipher::getVariableKey(), archive), "does not decrypt"},
		{"plain archive", archive, "does not decrypt"},
		{"not an archive", encrypted(cipher::getStaticKey(), cipher::Bytes(text.begin(), text.end())), "Error opening 7zip file"},
		{"empty archive", encrypted(cipher::getStaticKey(), emptyArchive()), "the archive holds no entry"},
	};
	for (Case const& c : cases)
	{
		writeRaw("t.lua", c.bytes);
		std::string const message = readFailure("t.lua");
		// find must return 0: every message starts with "Failed to read " and the file's full
		// path, and then the cause follows.
		EXPECT_EQ(0u, message.find("Failed to read " + (bundle / "t.lua") + ": ")) << c.what << ": " << message;
		EXPECT_NE(std::string::npos, message.find(c.fault)) << c.what << ": " << message;
	}
	// Rewriting the good bytes under the same name reads back the text, so the failed reads before
	// it leave nothing that blocks a later read.
	writeRaw("t.lua", good);
	EXPECT_EQ(text, ShippedFile::read("t.lua"));
	EXPECT_NE(std::string::npos, readFailure("missing.lua").find("missing.lua"));
}

TEST_F(ShippedFile_Read, FileOverTheCapIsRefusedUnread)
{
	// Sparse: refused by its size, so the test reads nothing of it.
	std::filesystem::path const file = bundle / "huge.lua";
	bundle.write("huge.lua", "");
	// resize_file makes a sparse file: 1 TiB (1 << 40) takes no disk space. The read must refuse
	// it from its size alone.
	std::filesystem::resize_file(file, (std::uintmax_t(1) << 40));
	EXPECT_NE(std::string::npos, readFailure("huge.lua").find("larger than 64 MiB"));
	// 64 MiB + 1 byte, the first size over the cap, is refused just like the 1 TiB file.
	std::filesystem::resize_file(file, (std::uintmax_t(64) << 20) + 1);
	EXPECT_NE(std::string::npos, readFailure("huge.lua").find("larger than 64 MiB"));
}

/** A 7z archive of one entry name of size bytes of zeros, deflated (65 MiB take about 65 KB). */
cipher::Bytes zerosArchive(char const* name, size_t size)
{
	// For 65 MiB this is 68157440 / 256 + 65536 = 331776 bytes, well above the deflated size, so
	// archive_write_open_memory does not run out of room.
	cipher::Bytes out(size / 256 + 65536);
	size_t used = 0;
	archive* a = archive_write_new();
	archive_write_set_format_7zip(a);
	EXPECT_EQ(ARCHIVE_OK, archive_write_set_format_option(a, "7zip", "compression", "deflate"));
	EXPECT_EQ(ARCHIVE_OK, archive_write_open_memory(a, out.data(), out.size(), &used));
	archive_entry* e = archive_entry_new();
	archive_entry_set_pathname(e, name);
	archive_entry_set_filetype(e, AE_IFREG);
	archive_entry_set_size(e, static_cast<la_int64_t>(size));
	EXPECT_EQ(ARCHIVE_OK, archive_write_header(a, e));
	// The zeros go out in 1 MiB pieces, and min trims the last one. 65 MiB takes 65 full chunks,
	// and the whole entry is never held in memory.
	std::string const chunk(1 << 20, '\0');
	for (size_t done = 0; done < size; done += chunk.size())
		archive_write_data(a, chunk.data(), std::min(chunk.size(), size - done));
	archive_entry_free(e);
	EXPECT_EQ(ARCHIVE_OK, archive_write_close(a));
	archive_write_free(a);
	out.resize(used);
	return out;
}

// A small file whose entry unpacks to more than the file cap is refused by
// the size the archive declares, before anything is unpacked.
TEST_F(ShippedFile_Read, EntryOverTheCapIsRefusedByItsDeclaredSize)
{
	// 65 << 20 = 68157440 bytes, one MiB over the 64 MiB cap. The expected message quotes this
	// number.
	size_t const size = (size_t(65) << 20);
	writeRaw("bomb.lua", encrypted(cipher::getStaticKey(), zerosArchive("bomb.lua", size)));
	// The packed file is under 1 MiB, so the file-size cap cannot be what refuses it; only the
	// entry's declared size can.
	EXPECT_LT(std::filesystem::file_size(bundle / "bomb.lua"), 1u << 20);
	// The bound on largest.bytes() below requires the read to refuse the entry without allocating
	// anything near its 65 MiB unpacked size.
	test::LargestAllocation largest;
	std::string const message = readFailure("bomb.lua");
	// Two messages nest: the read's "Failed to read <path>: " prefix, then the extraction's
	// message naming the entry and the archive path.
	EXPECT_EQ("Failed to read " + (bundle / "bomb.lua") + ": Failed to extract bomb.lua from " + (bundle / "bomb.lua") +
			": it unpacks to 68157440 bytes, more than the limit of 64 MiB",
		message);
	EXPECT_LT(largest.bytes(), size_t(4) << 20);
}

TEST_F(ShippedFile_Host, LoadLuaFileInItsThreeModes)
{
	test::writeShippedFile(bundle, "tables.lua", "limit = 3\nnames = { 'a', 'b' }\n");
	host().levels().loadLuaFile("tables.lua", "");
	host().levels().loadLuaFile("tables.lua", "starTable");
	// The three calls load the same file three ways. An empty table name gives globals (limit,
	// names). "starTable" gives fields of that table. The extra true, false arguments put the
	// values under blockTable.wood and leave a global wood unset.
	host().levels().loadLuaFile("tables.lua", "wood", true, false);
	run("ok = limit == 3 and names[2] == 'b' and starTable.limit == 3 and blockTable.wood.names[1] == 'a'"
		" and wood == nil");
	EXPECT_TRUE(host().getBoolean("ok"));
	EXPECT_TRUE(host().levels().failedFiles().empty());

	// A file failing half way changes no entry and is recorded.
	test::writeShippedFile(bundle, "broken.lua", "limit = 4\nerror('half way')\n");
	test::captureStdout();
	// broken.lua sets limit = 4 before it raises, yet starTable.limit is still 3 afterwards. A
	// load that fails part way applies none of its assignments.
	host().levels().loadLuaFile("broken.lua", "starTable");
	host().levels().loadLuaFile("missing.lua", "starTable");
	std::string const log = test::capturedStdout();
	run("ok = starTable.limit == 3");
	EXPECT_TRUE(host().getBoolean("ok"));
	// failedFiles lists names in the order they failed. A missing file is recorded the same way as
	// one that raises.
	EXPECT_EQ((std::vector<std::string>{"broken.lua", "missing.lua"}), host().levels().failedFiles());
	EXPECT_NE(std::string::npos, log.find("Failed to load broken.lua: ")) << log;
}

TEST_F(ShippedFile_Host, CompileRunsTheLogicThenUpdateValues)
{
	test::writeShippedFile(bundle, "logic.lua", "order = 'ran'\nfunction updateValues() order = order .. ',updated' end\n");
	// "ran,updated" shows the file's body runs first and updateValues is called after it, once.
	host().levels().compile("logic.lua");
	EXPECT_TRUE(host().levels().isCompiled());
	EXPECT_EQ("ran,updated", host().getString("order"));

	// A syntax error fails the compile: the message is logged, and the file name is recorded in
	// failedFiles.
	test::writeShippedFile(bundle, "bad.lua", "function f( end\n");
	test::captureStdout();
	host().levels().compile("bad.lua");
	std::string const log = test::capturedStdout();
	EXPECT_NE(std::string::npos, log.find("Error while compiling Lua: ")) << log;
	EXPECT_EQ(std::vector<std::string>{"bad.lua"}, host().levels().failedFiles());
}

TEST_F(ShippedFile_Host, PrecompiledLogicIsNotLoaded)
{
	// The content starts with a binary header instead of Lua source. compile refuses it, leaves
	// isCompiled false and logs a message containing "precompiled".
	test::writeShippedFile(bundle, "dumped.lua", std::string("\x1bLua\x51\x00", 6) + "rest");
	test::captureStdout();
	host().levels().compile("dumped.lua");
	std::string const log = test::capturedStdout();
	EXPECT_FALSE(host().levels().isCompiled());
	EXPECT_NE(std::string::npos, log.find("precompiled")) << log;
}

} // namespace
