#pragma once

#include <map>
#include <string>

namespace game
{

/**
 * Which file of the game's own folder each file of the data folder was
 * packed from, as the build's pack step wrote it into the data folder
 * (FILE_NAME: one line a file, its path in the data folder, a tab, and the
 * path it was packed from). Lines about a file name it by that path, as
 * its maker knows it. Main thread only.
 */
class PackSources
{
public:
	/** The file the pack step writes, in the data folder. */
	static constexpr char const* FILE_NAME = "pack-sources.txt";

	/**
	 * Reads the bundle file path (FILE_NAME in the data folder). A file that
	 * is not there, or cannot be read, leaves the map empty: a data folder
	 * packed by hand has none. Lines without a tab are skipped.
	 */
	explicit PackSources(std::string const& path);

	/** The path file (in the data folder) was packed from, else file itself. */
	std::string const& shownName(std::string const& file) const;

	/**
	 * The folder the data folder was packed from, as the map names it
	 * ("data/game"): what comes before the path of a file packed from a file
	 * of the same path beneath it, suffixes aside ("sprites/play.dat" from
	 * "data/game/sprites/play.sheet"); "" when the map has no such file.
	 */
	std::string sourceFolder() const;

private:
	std::map<std::string, std::string, std::less<>> m_sources;
};

} // game
