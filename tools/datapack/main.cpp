// datapack: packs Lua text into a shipped data file and back.
//
//   datapack pack <text> <out>     <out> = encrypted 7z of <text>, entry named
//                                  by <out>'s base name; a key written twice
//                                  in a table of <text> is one line each and
//                                  packs nothing
//   datapack unpack <in> <text>    <text> = the Lua text of shipped file <in>
//
// A failure prints a message naming the file and exits with status 1 (2 for
// wrong usage). A failed pack leaves no <out> (an earlier one is removed, so
// that nothing stale is used); a failed unpack leaves <text> as it was.
#include <toolargs/ToolArguments.h>
#include <datapack/DataPack.h>
#include <datapack/DoubledKeys.h>
#include <FileBytes.h>
#include <ShippedFile.h>
#include <lang/Throwable.h>
#include <lang/StandardStreams.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

struct Failure
{
	std::string message;
};

cipher::Bytes readFile(std::string const& path)
{
	std::ifstream in(path, std::ios::binary);
	if (!in)
		throw Failure{"cannot open " + path + ": " + std::strerror(errno)};
	std::error_code ec;
	auto size = std::filesystem::file_size(path, ec);
	if (!ec && size > MAX_DATA_FILE_SIZE)
		throw Failure{path + " is larger than 64 MiB"};
	cipher::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	if (in.bad())
		throw Failure{"cannot read " + path};
	if (bytes.size() > MAX_DATA_FILE_SIZE)
		throw Failure{path + " is larger than 64 MiB"};
	return bytes;
}

/** Writes next to path and renames over it, so a failure leaves path as it was. */
void writeFile(std::string const& path, void const* data, size_t size)
{
	std::string const tmp = path + ".tmp";
	{
		std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
		if (out)
			out.write(static_cast<char const*>(data), static_cast<std::streamsize>(size));
		out.close();
		if (!out)
		{
			std::remove(tmp.c_str());
			throw Failure{"cannot write " + path};
		}
	}
	if (std::rename(tmp.c_str(), path.c_str()) != 0)
	{
		std::remove(tmp.c_str());
		throw Failure{"cannot write " + path + ": " + std::strerror(errno)};
	}
}

} // namespace

int main(int argc, char** argv)
{
	lang::StandardStreams::openClosed();
	char const* const usage = "usage: datapack pack <text> <out>\n"
		"       datapack unpack <in> <text>\n"
		"  pack: <out> becomes the shipped form of the Lua text <text>;\n"
		"  unpack: <text> becomes the Lua text of the shipped file <in>.\n";
	int const status = toolargs::checkArguments(argc, argv, 3, 3, usage);
	if (status >= 0)
		return status;
	std::string const command = argv[1];
	if (command != "pack" && command != "unpack")
	{
		std::fprintf(stderr, "datapack: unknown command \"%s\"\n%s", command.c_str(), usage);
		return 2;
	}
	std::string const in = argv[2];
	std::string const out = argv[3];
	try
	{
		if (command == "pack")
		{
			// Whatever stops the pack leaves no output behind.
			std::error_code ignored;
			std::filesystem::remove(out, ignored);
			cipher::Bytes const bytes = readFile(in);
			std::string const text(bytes.begin(), bytes.end());
			std::vector<datapack::DoubledKey> const doubled = datapack::findDoubledKeys(text);
			for (datapack::DoubledKey const& d : doubled)
				std::fprintf(stderr, "%s\n", datapack::doubledKeyLine(in, d).c_str());
			if (!doubled.empty())
				throw Failure{in + ": " + std::to_string(doubled.size()) + (doubled.size() == 1 ? " key" : " keys")
					+ " written twice (above): Lua would keep one value of each without a word; not packed"};
			std::string const name = std::filesystem::path(out).filename().string();
			cipher::Bytes const packed = datapack::packShippedFile(name, text);
			writeFile(out, packed.data(), packed.size());
			return 0;
		}
		cipher::Bytes const bytes = readFile(in);
		std::string const text = ShippedFile::unpack(bytes, in);
		writeFile(out, text.data(), text.size());
	}
	catch (Failure const& f)
	{
		std::fprintf(stderr, "datapack: %s\n", f.message.c_str());
		return 1;
	}
	catch (lang::Throwable const& e)
	{
		std::fprintf(stderr, "datapack: %s\n", e.getMessage().format().c_str());
		return 1;
	}
	return 0;
}
