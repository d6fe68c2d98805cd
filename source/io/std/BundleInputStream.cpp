/*
 * Opens files of the bundle folder as regular files, links followed and never blocking, and lets a
 * given name stand in for the path in toString().
 */
#include "BundleInputStream.h"
#include "FileUtil.h"
#include <io/detail/detail.h>

namespace io
{

BundleInputStream::BundleInputStream(std::string const& name) : FileInputStream(detail::constructPath(detail::bundlePath(), name), REGULAR_FILE) {}

BundleInputStream::BundleInputStream(std::string const& name, std::string const& shownAs) : BundleInputStream(name)
{
	m_shownAs = shownAs;
}

std::string BundleInputStream::toString() const
{
	// Empty shownAs, as the one-argument constructor leaves it, falls back to the normalised path.
	return m_shownAs.empty() ? FileInputStream::toString() : m_shownAs;
}

} // io
