#pragma once

// The GL code both back ends share (namespace gr::gl) under the names of the
// OpenGL ES 2.0 back end: gr::gles2::GL_Texture and the others are the shared
// classes. The hosts and the shadowed-texture list are this back end's own
// (they know it).

#include <gr/gl/detail/GL_ContextOf.h>
#include <gr/gl/detail/GL_Shared.h>

namespace gr
{
namespace gles2
{

using namespace gl;

/** The OpenGL ES 2.0 back end. */
GL_Backend const& GL_backend();

/** Hosts and shadowed-texture lists of this back end. */
using GL_TextureHost = gl::GL_TextureHostOf<&GL_backend>;
using GL_PrimitiveHost = gl::GL_PrimitiveHostOf<&GL_backend>;
using GL_TextureShadowing = gl::GL_TextureShadowingOf<&GL_backend>;

} // gles2
} // gr
