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
		if (tab != std::string::npos && tab > 0 && tab + 1 < line.size())
			m_sources[line.substr(0, tab)] = line.substr(tab + 1);
	}
}

std::string const& PackSources::shownName(std::string const& file) const
{
	auto const it = m_sources.find(file);
	return it == m_sources.end() ? file : it->second;
}

} // game
