#pragma once

// The OpenGL ES back ends: their creators and the one table that names
// them. The shell, the hosts, the game and the demos pick a back end
// through this table; only the table spells a back end's renderer code or
// GL version. The creators are defined by eng_gles1 and eng_gles2; the
// table (GLBackends.cpp) by eng_gl_backends, which links both.

#include <gr/Context.h>
#include <span>

namespace gr
{
namespace gles1
{

/**
 * The OpenGL ES 1.1 rendering context for a screen of width x height
 * pixels (exchanged for orientations 1 and 3), with the built-in shader
 * templates registered. The GL context must be current; present is called
 * to show each finished frame (null for none). The caller holds the first
 * reference. Throws gr::GraphicsException when the GL refuses a resource.
 */
Context* GL_createContext(int width, int height, Context::OrientationType orientation, void (*present)());

} // gles1

namespace gles2
{

/**
 * The OpenGL ES 2.0 rendering context for a screen of width x height
 * pixels (exchanged for orientations 1 and 3). The GL context must be
 * current; present is called to show each finished frame (null for none).
 * The caller holds the first reference.
 */
Context* GL_createContext(int width, int height, Context::OrientationType orientation, void (*present)());

} // gles2

namespace gl
{

/**
 * What a back end is to the code that picks one: its name, the GL it
 * needs and how its context is made. One per back end, in GL_backends();
 * they live as long as the program and are compared by address.
 */
struct GL_BackendDescription
{
	/** Short name ("gles1"), as in file names of its output. */
	char const* name;

	/** The GL it draws with, for messages ("OpenGL ES 1.1"). */
	char const* title;

	/** Its code in App::Configuration::renderers. */
	int renderer;

	/** What Context::platform() of its contexts returns. */
	Context::PlatformType platform;

	/** Major and minor version of the OpenGL ES context it needs. */
	int glMajor;
	int glMinor;

	/** EGL_RENDERABLE_TYPE bit of a configuration that can make such a context. */
	int eglRenderableBit;

	/** Suffix of the frame and render buffer entry points of its GL ("OES" or none). */
	char const* framebufferSuffix;

	/** Creates its rendering context (see gles1::GL_createContext). */
	Context* (*create)(int width, int height, Context::OrientationType orientation, void (*present)());

	/** Its 2D drawing reads effect files (shaders) that the application loads ahead. */
	bool loadsEffects;
};

/** The OpenGL ES 1.1 back end. */
extern GL_BackendDescription const GL_BACKEND_GLES1;

/** The OpenGL ES 2.0 back end. */
extern GL_BackendDescription const GL_BACKEND_GLES2;

/** Every back end, GL_BACKEND_GLES1 first. */
std::span<GL_BackendDescription const* const> GL_backends();

/** The back end of a renderer code of App::Configuration::renderers; null for an unknown code. */
GL_BackendDescription const* GL_backendOfRenderer(int renderer);

/** The back end whose contexts report platform; null for none. */
GL_BackendDescription const* GL_backendOfPlatform(Context::PlatformType platform);

} // gl
} // gr
