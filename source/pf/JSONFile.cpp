/*
 * Reads JSON files into cJSON trees held by JSONPtr and offers checked lookups that throw a
 * lang::Exception starting with the path. read returns null when nothing exists at the path. It
 * throws for a path that is not a regular file, an unreadable file, or malformed text, which
 * includes anything but whitespace after the value and any zero byte. readObject also requires the
 * top value to be an object. member, text and flag look names up case-sensitively and put the
 * caller's where text in front of the message.
 */
#include "JSONFile.h"
#include <io/std/AppDataOutputStream.h>
#include <io/std/RegularFile.h>
#include <io/std/SetAside.h>
#include <lang/Exception.h>
#include <util/JSONParse.h>
#include <cjson/cJSON.h>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <unistd.h>

namespace pf
{

void JSONDeleter::operator()(cJSON* item) const
{
	cJSON_Delete(item);
}

JSONPtr JSONFile::read(std::string const& path)
{
	return read(path, ANY_PATH);
}

JSONPtr JSONFile::read(std::string const& path, Where where)
{
	if (where == SAVE_FOLDER)
		io::AppDataOutputStream::removeLeftovers(path);
	std::string kind;
	int const fd = where == SAVE_FOLDER ? io::openRegularFile(path, O_RDONLY, 0, kind) : io::openRegularFileThroughLinks(path, kind);
	// A non-empty kind means something exists at path but it is not a regular file.
	if (fd < 0 && !kind.empty())
		fail(path, "cannot be read (it is " + kind + ", not a regular file)");
	FILE* file = fd < 0 ? nullptr : fdopen(fd, "rb");
	// close could change errno, so the fdopen error is restored for the message below.
	if (fd >= 0 && !file)
	{
		int const error = errno;
		close(fd);
		errno = error;
	}
	if (!file)
	{
		// Nothing there, also when a folder above is not a folder.
		if (errno == ENOENT || errno == ENOTDIR)
			return nullptr;
		fail(path, std::string("cannot be read (") + std::strerror(errno) + ")");
	}
	std::string text;
	char buffer[4096];
	size_t got;
	while ((got = fread(buffer, 1, sizeof(buffer), file)) > 0)
		text.append(buffer, got);
	bool const failed = ferror(file) != 0;
	// errno is saved before fclose can overwrite it.
	int const error = errno;
	fclose(file);
	if (failed)
		fail(path, std::string("cannot be read (") + std::strerror(error) + ")");

	// The parser stops at a zero byte: one inside the text is malformed.
	size_t const zero = text.find('\0');
	char const* end = nullptr;
	JSONPtr document(util::parseJSON(text.c_str(), end));
	if (document)
	{
		// Trailing whitespace is allowed; for text such as "{}x", parsing stops at the x and the
		// document is dropped.
		while (end && *end && isspace(static_cast<unsigned char>(*end)))
			++end;
		// The second test catches a parse that stopped at a zero byte inside the text: with "{}"
		// and a zero byte at the end, end points at the zero byte (offset 2), which is still short
		// of the size of 3.
		if (end && (*end || static_cast<size_t>(end - text.c_str()) < text.size()))
			document.reset();
	}
	if (!document || zero != std::string::npos)
	{
		// The error points at the earlier of where parsing stopped and the first zero byte.
		size_t at = end ? static_cast<size_t>(end - text.c_str()) : 0;
		if (zero != std::string::npos && zero < at)
			at = zero;
		fail(path, "malformed JSON at byte " + std::to_string(at));
	}
	return document;
}

JSONPtr JSONFile::readObject(std::string const& path)
{
	JSONPtr document = read(path);
	if (!document)
		fail(path, "does not exist");
	if (!cJSON_IsObject(document.get()))
		fail(path, "not a JSON object");
	return document;
}

bool JSONFile::setAside(std::string const& path)
{
	return !io::setAside(path, "it could not be used").empty();
}

void JSONFile::fail(std::string const& path, std::string const& what)
{
	lang::throwError(lang::Exception(lang::Format("{0}: {1}", path, what)));
}

cJSON* JSONFile::member(std::string const& path, cJSON const* object, char const* name, std::string const& where)
{
	cJSON* item = cJSON_GetObjectItemCaseSensitive(object, name);
	// where is put in front exactly as given, so a non-empty one must end with a space.
	if (!item)
		fail(path, where + "has no \"" + name + "\"");
	return item;
}

std::string JSONFile::text(std::string const& path, cJSON const* object, char const* name, std::string const& where)
{
	cJSON* item = member(path, object, name, where);
	if (!cJSON_IsString(item))
		fail(path, where + "\"" + name + "\" is not a string");
	return item->valuestring;
}

bool JSONFile::flag(std::string const& path, cJSON const* object, char const* name, std::string const& where)
{
	cJSON* item = member(path, object, name, where);
	if (!cJSON_IsBool(item))
		fail(path, where + "\"" + name + "\" is not a boolean");
	return cJSON_IsTrue(item) != 0;
}

} // pf
