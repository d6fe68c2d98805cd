/*
 * Helpers of the file streams: paths and errno text for messages, a name joined onto a folder,
 * stdio opening that refuses folders, and making folders with the reason when that fails.
 */
#include "FileUtil.h"
#include <io/IOException.h>
#include <io/PathName.h>
#include <lang/Format.h>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace io
{
namespace detail
{

std::string shortPath(std::string const& path)
{
	// Example: a 200-character path becomes "... " and its last 124 characters, 128 in all.
	if (path.size() > 128)
		return "... " + path.substr(path.size() - 124);
	return path;
}

std::string constructPath(std::string const& base, std::string const& name)
{
	if (base.empty())
		return std::string();
	std::string n = name;
	if (!n.empty() && n[0] == '/')
		n.erase(0, 1);
	return PathName(base, n).path();
}

std::string errnoText(int error)
{
	return std::to_string(error) + " (" + std::strerror(error) + ")";
}

FILE* openFile(std::string const& path, char const* mode, char const* failure, std::string const& shown)
{
	FILE* file = fopen(path.c_str(), mode);
	// Taken at once, before fstat or fclose can change errno.
	int error = file ? 0 : errno;
	// A folder opens for reading but gives no bytes, only errors (or a
	// bogus size): refuse it here as writing does.
	struct stat st;
	if (file && fstat(fileno(file), &st) == 0 && S_ISDIR(st.st_mode))
	{
		fclose(file);
		file = nullptr;
		error = EISDIR;
	}
	if (!file)
		lang::throwError(IOException(lang::Format(failure, shown, errnoText(error))));
	return file;
}

void requireFolders(std::string const& folder)
{
	// From the root down: the first part that is missing is made first.
	for (size_t end = folder.find('/', 1);; end = folder.find('/', end + 1))
	{
		std::string const part = folder.substr(0, end);
		struct stat st;
		// A prefix ending in "/" comes from doubled slashes and is skipped; EEXIST is accepted
		// since the folder may appear meanwhile, and the second stat fills st for the check below.
		if (!part.empty() && part.back() != '/' && stat(part.c_str(), &st) != 0)
		{
			if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
				lang::throwError(IOException(lang::Format("Cannot make the folder {0}: {1}", part, std::strerror(errno))));
			if (stat(part.c_str(), &st) != 0)
				lang::throwError(IOException(lang::Format("Cannot make the folder {0}: {1}", part, std::strerror(errno))));
		}
		if (!part.empty() && part.back() != '/' && !S_ISDIR(st.st_mode))
			lang::throwError(IOException(lang::Format("Cannot make the folder {0}: {1} is not a folder", folder, part)));
		if (end == std::string::npos)
			return;
	}
}

} // detail
} // io
