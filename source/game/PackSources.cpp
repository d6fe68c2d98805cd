/*
 * Reads a bundle text file of tab-separated lines, each a packed file's name and then the name of
 * the file it was made from, into a map. shownName gives the source name for messages, falling
 * back to the name asked for. sourceFolder derives the folder the sources sit in by matching an
 * entry's packed path against the end of its source path. A file that cannot be opened or read
 * leaves the map empty.
 */
#include "PackSources.h"
#include <io/IOException.h>
#include <io/std/BundleInputStream.h>
#include <algorithm>
#include <sstream>

namespace game
{

namespace
{

// Far more than a line for each file a game ships.
int const MAX_BYTES = 4 << 20;

} // namespace

PackSources::PackSources(std::string const& path)
{
	std::string text;
	try
	{
		io::BundleInputStream in(path);
		// At most what available() reports, capped at MAX_BYTES, is read. A read of zero or less
		// ends early, and the text is cut to what came.
		text.resize(static_cast<size_t>(std::clamp(in.available(), 0, MAX_BYTES)));
		size_t got = 0;
		while (got < text.size())
		{
			int const n = in.read(text.data() + got, static_cast<int>(text.size() - got));
			if (n <= 0)
				break;
			got += static_cast<size_t>(n);
		}
		text.resize(got);
	}
	catch (io::IOException const&)
	{
		return;
	}
	std::istringstream lines(text);
	for (std::string line; std::getline(lines, line);)
	{
		size_t const tab = line.find('\t');
		// A line needs a non-empty name before its first tab and a non-empty source after it. A
		// later line for the same file replaces the earlier one.
		if (tab != std::string::npos && tab > 0 && tab + 1 < line.size())
			m_sources[line.substr(0, tab)] = line.substr(tab + 1);
	}
}

std::string const& PackSources::shownName(std::string const& file) const
{
	auto const it = m_sources.find(file);
	return it == m_sources.end() ? file : it->second;
}

std::string PackSources::sourceFolder() const
{
	// Paths compared without their suffixes: a sheet's .dat comes from its .sheet.
	auto const stem = [](std::string const& path) {
		size_t const dot = path.rfind('.');
		size_t const slash = path.rfind('/');
		return dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path.substr(0, dot) : path;
	};
	for (auto const& [file, source] : m_sources)
	{
		std::string const packed = "/" + stem(file);
		std::string const from = stem(source);
		// Example: file "fonts/a.dat" with source "work/src/fonts/a.sheet" gives packed "/fonts/a"
		// and from "work/src/fonts/a", so the result is "work/src". The first entry that matches
		// decides.
		if (from.size() > packed.size() && from.compare(from.size() - packed.size(), std::string::npos, packed) == 0)
			return from.substr(0, from.size() - packed.size());
	}
	return std::string();
}

} // game
