/*
 * Describes the OpenGL ES 1.1 and 2.0 backends as constant tables: name, renderer number,
 * platform, EGL renderable bit, framebuffer function suffix, factory and whether effects are
 * loaded. GL_backends lists both, and the lookups scan that list in order, returning the first
 * match or null.
 */
#include "GLBackends.h"
#include <EGL/egl.h>

namespace gr
{
namespace gl
{

GL_BackendDescription const GL_BACKEND_GLES1 = {
	.name = "gles1",
	.title = "OpenGL ES 1.1",
	.renderer = 0,
	.platform = Context::PLATFORM_GLES1,
	.glMajor = 1,
	.glMinor = 1,
	.eglRenderableBit = EGL_OPENGL_ES_BIT,
	.framebufferSuffix = "OES",
	.create = &gles1::GL_createContext,
	.loadsEffects = false,
};

GL_BackendDescription const GL_BACKEND_GLES2 = {
	.name = "gles2",
	.title = "OpenGL ES 2.0",
	.renderer = 1,
	.platform = Context::PLATFORM_GLES2,
	.glMajor = 2,
	.glMinor = 0,
	.eglRenderableBit = EGL_OPENGL_ES2_BIT,
	.framebufferSuffix = "",
	.create = &gles2::GL_createContext,
	.loadsEffects = true,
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
	// Example: renderer 1 returns the GLES2 entry, while 2 matches no entry and gives null.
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
