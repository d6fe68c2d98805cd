/*
 * Holds a chunked data file in memory and walks its chunks. The constructors copy every byte into
 * a ByteArrayInputStream, and readHeader decides whether the file is a container. m_pos then moves
 * forward through nextChunk, or jumps to the end through throughEnd. readBodies drives the walk
 * for a loader, and imagePath resolves image names against the file's folder. Errors go through
 * malformed, which names the file.
 */
#include "ChunkFile.h"
#include <io/IOException.h>
#include <io/PathName.h>
#include <io/std/BundleInputStream.h>
#include <lang/Debug.h>
#include <lang/Format.h>
#include <cassert>
#include <vector>

namespace game
{

ChunkFile::ChunkFile(std::string const& path) : m_name(path)
{
	lang::Ptr<io::BundleInputStream> in = new io::BundleInputStream(path);
	m_data = new io::ByteArrayInputStream(*in);
	readHeader();
}

ChunkFile::ChunkFile(io::InputStream& in) : m_name(in.toString())
{
	m_data = new io::ByteArrayInputStream(in);
	readHeader();
}

void ChunkFile::readHeader()
{
	m_begin = m_data->data();
	m_end = m_begin + m_data->size();
	m_pos = m_begin;
	m_container = false;
	ChunkReader in = whole();
	// A file under 4 bytes or without the magic is not a container, so nextChunk returns false at
	// once.
	if (in.available() < 4 || in.readInt() != MAGIC)
		return;
	m_container = true;
	int const size = in.readInt();
	// The size field is only checked against the bytes after it; chunks are read to the end of the
	// data whatever it says.
	if (size > in.available())
		malformed();
	m_pos = m_begin + 8;
}

ChunkReader ChunkFile::whole() const
{
	return ChunkReader(m_begin, m_end, m_name);
}

bool ChunkFile::nextChunk(int& tag, ChunkReader& body)
{
	if (!m_container || m_pos >= m_end)
		return false;
	ChunkReader in(m_pos, m_end, m_name);
	tag = in.readInt();
	int const length = in.readInt();
	if (length < 0 || length > in.available())
		malformed();
	// The body starts past the 8 bytes of tag and length, found from what the reader has left.
	char const* const start = m_end - in.available();
	body = ChunkReader(start, start + length, m_name);
	// The walk moves on by length however much of the body the caller reads.
	m_pos = start + length;
	return true;
}

ChunkReader ChunkFile::throughEnd(ChunkReader const& body)
{
	char const* const from = body.position();
	assert(from >= m_begin && from <= m_end);
	// m_pos at m_end makes the next nextChunk return false.
	m_pos = m_end;
	return ChunkReader(from, m_end, m_name);
}

void ChunkFile::readBodies(int tag, int newest, std::function<void(ChunkReader&, int version)> const& readBody)
{
	ChunkReader body = whole();
	if (!m_container)
	{
		readBody(body, 0);
		return;
	}
	int found = 0;
	bool read = false;
	std::vector<int> skipped;
	while (nextChunk(found, body))
	{
		if (found != tag)
			continue;
		// The version is the body's first short, so readBody gets the reader just past it. A
		// version of 0 or below is skipped like one newer than newest.
		int const version = body.readShort();
		if (version >= 1 && version <= newest)
		{
			readBody(body, version);
			read = true;
		}
		else
		{
			skipped.push_back(version);
		}
	}
	// Chunks of other versions are another tool's, and skipped; a file that
	// holds nothing else would load as empty without a word.
	if (!read && !skipped.empty())
	{
		// The tag is turned back into its four characters for the message: chunkTag("FONT") gives
		// "FONT".
		char const name[] = {char(unsigned(tag) >> 24), char(unsigned(tag) >> 16), char(unsigned(tag) >> 8), char(tag), 0};
		std::string versions = skipped.size() == 1 ? "version " : "versions ";
		for (size_t i = 0; i < skipped.size(); ++i)
			versions += (i ? ", " : "") + std::to_string(skipped[i]);
		std::string const wanted = newest == 1 ? "version 1 is" : "versions 1 to " + std::to_string(newest) + " are";
		lang::Debug::printf("%s: its \"%s\" chunks are of %s only; %s read: nothing loaded from it\n", m_name.c_str(), name, versions.c_str(),
			wanted.c_str());
	}
}

std::string ChunkFile::imagePath(std::string const& imageName) const
{
	// Names are relative to the data file's folder and must stay inside the
	// bundle: nothing absolute (no leading slash or drive) and no ".." that
	// climbs above the bundle folder once joined.
	if (imageName.empty() || imageName[0] == '/' || imageName[0] == '\\' || imageName.find(':') != std::string::npos)
		malformed();
	// A leading slash on the file's name is dropped so that the joined path stays relative.
	std::string const file = (!m_name.empty() && (m_name[0] == '/' || m_name[0] == '\\')) ? m_name.substr(1) : m_name;
	io::PathName const joined(io::PathName(file).parent().path(), imageName);
	std::string const& path = joined.path();
	// A joined path that is "..", starts with "../" or starts with "/" is refused as leaving the
	// bundle.
	if (path.empty() || path[0] == '/' || path == ".." || path.compare(0, 3, "../") == 0)
		malformed();
	return path;
}

void ChunkFile::malformed() const
{
	lang::throwError(io::IOException(lang::Format("Malformed QRX5 file: {0}", m_name)));
}

} // game
