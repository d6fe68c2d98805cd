#pragma once

// The GL code every back end shares (namespace gr::gl), for a back end's
// own header (gles1/GL1_Shared.h, ...): it takes the shared names as its
// own with "using namespace gl;" and declares its GL_backend() and the
// hosts that know it. The contexts (GL_ContextBase.h, GL_ContextOf.h) are
// the back ends' to include.

#include <gr/gl/detail/GL_Backend.h>
#include <gr/gl/detail/GL_BackendHosts.h>
#include <gr/gl/detail/GL_Check.h>
#include <gr/gl/detail/GL_Image.h>
#include <gr/gl/detail/GL_Primitive.h>
#include <gr/gl/detail/GL_PrimitiveHost.h>
#include <gr/gl/detail/GL_RenderBatcher.h>
#include <gr/gl/GL_ScreenOrientation.h>
#include <gr/gl/detail/GL_StateBase.h>
#include <gr/gl/detail/GL_StateSetters.h>
#include <gr/gl/detail/GL_Texture.h>
#include <gr/gl/detail/GL_TextureHandle.h>
#include <gr/gl/detail/GL_VertexStreams.h>
