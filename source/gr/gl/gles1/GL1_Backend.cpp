/*
 * Describes the OpenGL ES 1.1 back end to the shared GL code as one constant table. The table
 * holds the shadowed GL state, the client-array vertex streams, the OES frame and render buffer
 * entry points, the texture-unit query and the built-in 2D template names. GL_backend hands out
 * that table, and the shared code reaches this back end only through it.
 */
#include <gr/gl/gles1/GL1_ClientArrayStreams.h>
#include <gr/gl/gles1/GL1_Context.h>
#include <gr/gl/gles1/GL1_State.h>
#include <gr/Shader.h>
#include <math/float4x4.h>
#include <GLES/gl.h>
#include <GLES/glext.h>

namespace gr
{
namespace gles1
{

namespace
{

// The built-in 2D templates, by slot.
char const* const BUILTIN_TEMPLATE_NAMES[] = {"sprite-plain", "sprite-alphaplain", "sprite", "sprite-alpha",
	nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

// A single stream set serves every user of the table; begin clears its per-draw flags each time.
GL_ClientArrayStreams s_clientArrayStreams;

GL_Backend const GLES1_BACKEND = {
	.shadow = &GL_State::sm_current,
	.scissor = &GL_State::scissor,
	.beginDefaultState = [] { GL_State().begin(true); },
	.vertexStreams = &s_clientArrayStreams,
	.genFramebuffers = &glGenFramebuffersOES,
	.bindFramebuffer = &glBindFramebufferOES,
	.deleteFramebuffers = &glDeleteFramebuffersOES,
	.framebufferTexture2D = &glFramebufferTexture2DOES,
	.checkFramebufferStatus = &glCheckFramebufferStatusOES,
	.genRenderbuffers = &glGenRenderbuffersOES,
	.bindRenderbuffer = &glBindRenderbufferOES,
	.deleteRenderbuffers = &glDeleteRenderbuffersOES,
	.renderbufferStorage = &glRenderbufferStorageOES,
	.framebufferRenderbuffer = &glFramebufferRenderbufferOES,
	.textureUnitsQuery = GL_MAX_TEXTURE_UNITS,
	.fragmentTextureUnitsQuery = 0,
	.newTargetAlpha = 1.f,
	.powerOfTwoImages = true,
	.builtinShaderNames = BUILTIN_TEMPLATE_NAMES,
	.fragmentForms = false,
	.colorToFloats = &GL_Context::colorToFloats,
	// The fixed-function pipeline takes the 2D transform as the world
	// matrix; the view is the identity.
	.setBatchMatrices = [](Shader& shader, math::float4x4 const&, math::float4x4 const&) { shader.setMatrix(Shader::PARAM_VIEWTM, math::float4x4(1.f)); },
	.batchPassBegun = [](bool) {},
};

} // namespace

GL_Backend const& GL_backend()
{
	// Returns a reference to the namespace-scope constant, which stays valid for the whole run.
	return GLES1_BACKEND;
}

} // gles1
} // gr
