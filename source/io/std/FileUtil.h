#pragma once

#include <cstdio>
#include <string>

namespace io
{
namespace detail
{

/** path for messages: longer than 128 characters it is "... " and its last 124. */
std::string shortPath(std::string const& path);

/**
 * The full path of name in folder base (one leading "/" of name ignored),
 * normalised. An empty base is no folder (the app-data folder of a user
 * without a home): the path is empty too, which names no file, so that
 * opening, reading, renaming or removing it fails (ENOENT) and nothing lands
 * in the current folder.
 */
std::string constructPath(std::string const& base, std::string const& name);

/** The errno value error for messages: "<number> (<the system's text>)", as "2 (No such file or directory)". */
std::string errnoText(int error);

/**
 * Opens path with the fopen mode; a folder fails with errno EISDIR.
 * @param failure Message pattern of the failure: {0} is shown, {1} errnoText of errno.
 * @exception IOException When the file cannot be opened.
 */
FILE* openFile(std::string const& path, char const* mode, char const* failure, std::string const& shown);

/**
 * Makes folder and each folder above it that is missing (mode 0777 less
 * the umask), as detail::makeFolders does, but says why it cannot.
 * @exception IOException "Cannot make the folder {0}: {1}", {0} the first
 *            folder that could not be made and {1} the system's words for
 *            why ("Permission denied", "Read-only file system", "No space
 *            left on device"), or "it is not a folder" for a name that is
 *            something else.
 */
void requireFolders(std::string const& folder);

} // detail
} // io
