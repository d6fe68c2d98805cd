/*
 * Keeps the page engines' shared settings: the limits, an optional factory that replaces the
 * platform's engine, and an optional query for the window's place. With no factory set,
 * createPageEngine builds the platform engine; with no query, pageWindowPlace starts from a
 * default-constructed place.
 */
#include "PageEngine.h"
#include "PageLimits.h"
#include <io/detail/detail.h>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace pf
{

namespace
{

// Function-local statics exist from first use, whatever order other statics are initialized in.
PageEngineFactory& factory()
{
	static PageEngineFactory f;
	return f;
}

std::function<PageWindowPlace()>& placeQuery()
{
	static std::function<PageWindowPlace()> q;
	return q;
}

PageLimits s_limits;

} // namespace

PageLimits pageLimits()
{
	return s_limits;
}

void setPageLimits(PageLimits const& limits)
{
	s_limits = limits;
}

void setPageEngineFactory(PageEngineFactory f)
{
	factory() = std::move(f);
}

lang::Ptr<PageEngine> createPageEngine(int x, int y, int width, int height)
{
	if (factory())
		return factory()(x, y, width, height);
	return createPlatformPageEngine(x, y, width, height);
}

std::string pageDataRoot()
{
	std::string const bundle = io::detail::bundlePath();
	// An empty bundle path, one that cannot be resolved, or one that is not a folder gives "".
	if (bundle.empty())
		return "";
	std::error_code ec;
	std::filesystem::path const root = std::filesystem::canonical(bundle, ec);
	if (ec || !std::filesystem::is_directory(root, ec))
		return "";
	return root.string();
}

void setPageWindowPlace(std::function<PageWindowPlace()> query)
{
	placeQuery() = std::move(query);
}

PageWindowPlace pageWindowPlace()
{
	PageWindowPlace place;
	if (placeQuery())
		place = placeQuery()();
	// A ratio that is zero, negative, NaN (every comparison is false) or infinite becomes 1.
	if (!(place.pixelRatio > 0.f) || !std::isfinite(place.pixelRatio))
		place.pixelRatio = 1.f;
	return place;
}

} // pf
