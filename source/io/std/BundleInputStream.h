#pragma once

#include <io/std/FileInputStream.h>
#include <string>

namespace io
{

/**
 * Input stream over a file of the bundle folder (the shipped data, see
 * io::detail::bundlePath): an io::FileInputStream on the full path that
 * opens only a regular file, or a link to one, and never blocks
 * (io::FileInputStream::REGULAR_FILE).
 */
class BundleInputStream : public FileInputStream
{
public:
	/**
	 * Opens the file name (relative to the bundle folder; one leading "/" is
	 * ignored).
	 * @exception IOException "Failed to open {0} with errno {1}" ({1} as "2
	 *            (No such file or directory)"), or "Failed to open {0}: it is
	 *            {1}, not a regular file" ({1} as "a FIFO").
	 */
	explicit BundleInputStream(std::string const& name);

	/**
	 * Opens name as above; what is said about its content (toString(), so
	 * every reader's message) names it as shownAs, the name its maker knows
	 * it by. Failures to open it name the full path.
	 * @exception IOException As above.
	 */
	BundleInputStream(std::string const& name, std::string const& shownAs);

	/** The name shown, or the normalised full path. */
	std::string toString() const override;

private:
	std::string m_shownAs;
};

} // io
