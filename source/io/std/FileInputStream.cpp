/*
 * Reads a file through one stdio FILE held in Impl, which normalises the path, opens it as the
 * Open mode picks and throws on any failure, so a constructed stream always has an open file. seek
 * and available learn the file's size through positions, which seeks to the end and back.
 */
#include "FileInputStream.h"
#include "FileUtil.h"
#include "RegularFile.h"
#include <io/IOException.h>
#include <io/PathName.h>
#include <lang/Format.h>
#include <algorithm>
#include <climits>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace io
{

class FileInputStream::Impl : public lang::Object
{
public:
	std::string m_path;
	FILE* m_file;

	Impl(std::string const& path, Open open) : m_path(PathName(path).path()), m_file(nullptr)
	{
		if (open == ANY_FILE)
		{
			m_file = detail::openFile(m_path, "rb", "Failed to open {0} with errno {1}", detail::shortPath(m_path));
			return;
		}
		std::string kind;
		int const fd = open == REGULAR_FILE ? openRegularFileThroughLinks(m_path, kind) : openRegularFile(m_path, O_RDONLY, 0, kind);
		// A non-empty kind means something other than a regular file is there, reported with its
		// own message instead of an errno.
		if (fd < 0 && !kind.empty())
			lang::throwError(IOException(lang::Format("Failed to open {0}: it is {1}, not a regular file", detail::shortPath(m_path), kind)));
		// Saved at once: when fd < 0 this is the open's own failure, which nothing later may
		// overwrite.
		int const error = errno;
		m_file = fd < 0 ? nullptr : fdopen(fd, "rb");
		if (!m_file)
		{
			int const failure = fd < 0 ? error : errno;
			if (fd >= 0)
				::close(fd);
			lang::throwError(IOException(lang::Format("Failed to open {0} with errno {1}", detail::shortPath(m_path), detail::errnoText(failure))));
		}
	}

	~Impl() override
	{
		if (m_file)
			fclose(m_file);
	}

	/** Current position and size of the file, or false when they cannot be told. */
	bool positions(long long& pos, long long& end) const
	{
		pos = ftello(m_file);
		if (pos < 0)
			return false;
		bool ok = fseeko(m_file, 0, SEEK_END) == 0;
		end = ok ? ftello(m_file) : -1;
		// The old position is restored even when the size could not be read; failing that, reads
		// would go on from an unknown place, so this throws instead of returning false.
		if (fseeko(m_file, pos, 0) != 0 || ferror(m_file))
			lang::throwError(IOException(lang::Format("Failed to seek {0}", m_path)));
		return ok && end >= 0;
	}
};

FileInputStream::FileInputStream(std::string const& path) : FileInputStream(path, ANY_FILE) {}

FileInputStream::FileInputStream(std::string const& path, Open open) : InputStream(lang::Ptr<InputStream>()), m_impl(new Impl(path, open)) {}

FileInputStream::~FileInputStream() {}

int FileInputStream::read(void* data, int size)
{
	// Zero bytes returns 0 at once; a negative size is refused with the read-error message.
	if (size <= 0)
	{
		if (size < 0)
			lang::throwError(IOException(lang::Format("Failed to read {0} bytes from {1}", size, m_impl->m_path)));
		return 0;
	}
	size_t got = fread(data, 1, static_cast<size_t>(size), m_impl->m_file);
	// A short count alone is the end of the file; only ferror marks a failure.
	if (got < static_cast<size_t>(size) && ferror(m_impl->m_file))
		lang::throwError(IOException(lang::Format("Failed to read {0} bytes from {1}", size, m_impl->m_path)));
	return static_cast<int>(got);
}

int FileInputStream::skip(int n)
{
	// With the size unknown (-1), n is used as asked. Example: 10 bytes left, skip(25) moves 10
	// and returns 10; a negative n returns 0.
	int left = available();
	if (left >= 0)
		n = std::min(n, left);
	if (n <= 0)
		return 0;
	if (fseeko(m_impl->m_file, n, 1) != 0)
		lang::throwError(IOException(lang::Format("Failed to skip {0} bytes from {1}", n, m_impl->m_path)));
	return n;
}

bool FileInputStream::seek(int offset, SeekMode mode)
{
	long long pos, end;
	if (!m_impl->positions(pos, end))
		return false;
	long long base;
	switch (mode)
	{
	case SEEK_BEGIN: base = 0; break;
	case SEEK_CURRENT: base = pos; break;
	case SEEK_END: base = end; break;
	default: return false;
	}
	long long target = base + offset;
	// Example: 100-byte file at position 40, seek(-50, SEEK_CURRENT) targets -10, moves to 0 and
	// returns false.
	bool inside = target >= 0 && target <= end;
	if (fseeko(m_impl->m_file, std::clamp(target, 0LL, end), 0) != 0)
		return false;
	return inside;
}

int FileInputStream::available() const
{
	long long pos, end;
	if (!m_impl->positions(pos, end))
		return -1;
	// A position past the end gives 0; more than INT_MAX bytes left gives INT_MAX.
	return static_cast<int>(std::clamp(end - pos, 0LL, static_cast<long long>(INT_MAX)));
}

std::string FileInputStream::toString() const
{
	return m_impl->m_path;
}

} // io
