#include <framework/linux/HeadlessGL.h>
#include <gr/gl/GLBackends.h>
#include <gr/gl/GLPlatform.h>
#include <io/detail/detail.h>
#include <lang/Ptr.h>
#include <gtest/gtest.h>
#include <GLES2/gl2.h>
#include <set>
#include <string>

namespace
{

using gr::gl::GL_BackendDescription;

// Every description of the table finds itself by its renderer code and by
// its platform, and no two share a name, a code or a platform.
TEST(GLBackends, EachBackendIsFoundByItsCodes)
{
	std::set<std::string> names;
	std::set<int> renderers;
	std::set<int> platforms;
	for (GL_BackendDescription const* backend : gr::gl::GL_backends())
	{
		SCOPED_TRACE(backend->name);
		EXPECT_EQ(gr::gl::GL_backendOfRenderer(backend->renderer), backend);
		EXPECT_EQ(gr::gl::GL_backendOfPlatform(backend->platform), backend);
		EXPECT_TRUE(names.insert(backend->name).second);
		EXPECT_TRUE(renderers.insert(backend->renderer).second);
		EXPECT_TRUE(platforms.insert(backend->platform).second);
	}
	EXPECT_EQ(gr::gl::GL_backends().size(), 2u);
	for (int unknown : {-1, 2, 100})
		EXPECT_EQ(gr::gl::GL_backendOfRenderer(unknown), nullptr) << unknown;
}

// The GL a description asks for is the GL its creator draws with: the
// headless view made from it (its context bits, version and frame buffer
// entry points) reports the description's version, and the context made
// on it reports the description's platform, a quarter turn exchanging its
// sides.
TEST(GLBackends, EachDescriptionMakesItsOwnContext)
{
	io::detail::setBundlePath(ENGINE_DATA_DIR);
	for (GL_BackendDescription const* backend : gr::gl::GL_backends())
	{
		SCOPED_TRACE(backend->name);
		framework::HeadlessGL view(*backend, 16, 8);
		char const* version = reinterpret_cast<char const*>(glGetString(GL_VERSION));
		ASSERT_NE(version, nullptr);
		std::string const wanted = std::to_string(backend->glMajor) + "." + std::to_string(backend->glMinor);
		EXPECT_NE(std::string(version).find(wanted), std::string::npos) << version;

		lang::Ptr<gr::Context> upright = backend->create(16, 8, gr::Context::ORIENTATION_0, &updateScrFunc);
		EXPECT_EQ(upright->platform(), backend->platform);
		EXPECT_EQ(upright->width(), 16);
		EXPECT_EQ(upright->height(), 8);
		upright = nullptr;
		lang::Ptr<gr::Context> turned = backend->create(16, 8, gr::Context::ORIENTATION_1, &updateScrFunc);
		EXPECT_EQ(turned->width(), 8);
		EXPECT_EQ(turned->height(), 16);
	}
}

} // namespace
