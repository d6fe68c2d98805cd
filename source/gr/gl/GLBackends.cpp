#include "GLBackends.h"
#include <EGL/egl.h>

namespace gr
{
namespace gl
{

GL_BackendDescription const GL_BACKEND_GLES1 = {
	"gles1",
	"OpenGL ES 1.1",
	0,
	Context::PLATFORM_GLES1,
	1,
	1,
	EGL_OPENGL_ES_BIT,
	"OES",
	&gles1::GL_createContext,
	false,
};

GL_BackendDescription const GL_BACKEND_GLES2 = {
	"gles2",
	"OpenGL ES 2.0",
	1,
	Context::PLATFORM_GLES2,
	2,
	0,
	EGL_OPENGL_ES2_BIT,
	"",
	&gles2::GL_createContext,
	true,
};

namespace
{

GL_BackendDescription const* const BACKENDS[] = {&GL_BACKEND_GLES1, &GL_BACKEND_GLES2};

} // namespace

std::span<GL_BackendDescription const* const> GL_backends()
{
	return BACKENDS;
}

GL_BackendDescription const* GL_backendOfRenderer(int renderer)
{
	for (GL_BackendDescription const* backend : BACKENDS)
		if (backend->renderer == renderer)
			return backend;
	return nullptr;
}

GL_BackendDescription const* GL_backendOfPlatform(Context::PlatformType platform)
{
	for (GL_BackendDescription const* backend : BACKENDS)
		if (backend->platform == platform)
			return backend;
	return nullptr;
}

} // gl
} // gr
