/*
 * Collects the OpenGL ES 2.0 back end into one constant GL_Backend table that GL_backend()
 * returns. The table holds the state shadow and its scissor setter, the attribute stream feeder,
 * the core framebuffer and renderbuffer entry points, the texture-unit queries, the names of the
 * built-in effects and the batch callbacks. The callbacks give the shader a single matrix for the
 * 2D projection and transform, and make colourless batches white through the colour attribute's
 * constant value.
 */
#include <gr/gl/gles2/GL2_AttribStreams.h>
#include <gr/gl/gles2/GL2_Context.h>
#include <gr/gl/gles2/GL2_ShaderPlatform.h>
#include <gr/gl/gles2/GL2_State.h>
#include <gr/gl/detail/GL_Check.h>
#include <gr/Shader.h>
#include <math/float4x4.h>
#include <GLES2/gl2.h>

namespace gr
{
namespace gles2
{

namespace
{

// The built-in 2D effects, by slot.
char const* const BUILTIN_EFFECT_NAMES[] = {"2d-vertexcolor", "2d-vertexcolor-alpha", "2d-sprite", "2d-sprite-alpha",
	"2d-sprite-pair", "2d-sprite-images4", "2d-sprite-images8", "2d-sprite-images16",
	"2d-sprite-alpha-pair", "2d-sprite-alpha-images4", "2d-sprite-alpha-images8", "2d-sprite-alpha-images16"};

// A single feeder is shared by every draw; it keeps per-draw state between begin and finish, so
// draws must not interleave.
GL_AttribStreams s_attribStreams;

// Items without colours draw in opaque white: the colour attribute then
// reads its constant value, which the GL starts at black.
void whiteWithoutColors(bool hasColors)
{
	// Nothing happens when the items carry colours or when no shader pass is active.
	if (hasColors || !GL_Shader_Platform::sm_currentPlatformShader)
		return;
	// A location of -1 means the effect has no colour input, so there is nothing to set.
	int const location = GL_Shader_Platform::sm_currentPlatformShader->getAttribLocation(VertexFormat::DT_DIFFUSE);
	if (location >= 0)
	{
		glVertexAttrib4f(GLuint(location), 1.f, 1.f, 1.f, 1.f);
		GL_CHECK();
	}
}

GL_Backend const GLES2_BACKEND = {
	.shadow = &GL_State::sm_current,
	.scissor = &GL_State::scissor,
	.beginDefaultState = [] { GL_State().begin(true); },
	.vertexStreams = &s_attribStreams,
	.genFramebuffers = &glGenFramebuffers,
	.bindFramebuffer = &glBindFramebuffer,
	.deleteFramebuffers = &glDeleteFramebuffers,
	.framebufferTexture2D = &glFramebufferTexture2D,
	.checkFramebufferStatus = &glCheckFramebufferStatus,
	.genRenderbuffers = &glGenRenderbuffers,
	.bindRenderbuffer = &glBindRenderbuffer,
	.deleteRenderbuffers = &glDeleteRenderbuffers,
	.renderbufferStorage = &glRenderbufferStorage,
	.framebufferRenderbuffer = &glFramebufferRenderbuffer,
	.textureUnitsQuery = GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS,
	.fragmentTextureUnitsQuery = GL_MAX_TEXTURE_IMAGE_UNITS,
	.newTargetAlpha = 0.f,
	.powerOfTwoImages = false,
	.builtinShaderNames = BUILTIN_EFFECT_NAMES,
	.fragmentForms = true,
	.colorToFloats = &GL_Context::colorToFloats,
	// The effects take the 2D transform under the projection.
	.setBatchMatrices = [](Shader& shader, math::float4x4 const& projection, math::float4x4 const& transform) {
		// The shader receives projection times transform as one matrix under PARAM_PROJTM.
		shader.setMatrix(Shader::PARAM_PROJTM, projection * transform);
	},
	.batchPassBegun = &whiteWithoutColors,
};

} // namespace

GL_Backend const& GL_backend()
{
	// This returns the file-scope constant, which lives for the whole program.
	return GLES2_BACKEND;
}

} // gles2
} // gr
