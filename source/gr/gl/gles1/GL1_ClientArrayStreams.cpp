/*
 * Binds a primitive's vertex components to the fixed-function client arrays for one draw. begin
 * clears the record of enabled arrays, and attach, called once per stream, enables and points the
 * matching array. finish then loads a texture matrix for each unit up to the last one given
 * coordinates, and end disables only the arrays this draw enabled. Texture coordinate streams
 * switch the client-active unit through the shadow in GL_State, so glClientActiveTexture is issued
 * only on a change.
 */
#include <gr/gl/gles1/GL1_ClientArrayStreams.h>
#include <gr/gl/gles1/GL1_State.h>
#include <gr/gl/detail/GL_Check.h>
#include <math/float4x4.h>
#include <GLES/gl.h>

namespace gr
{
namespace gles1
{


void GL_ClientArrayStreams::begin(gl::GL_PrimitiveHost&)
{
	for (bool& enabled : m_enabledArrays)
		enabled = false;
	m_texLayers = 0;
}

void GL_ClientArrayStreams::attach(gl::GL_VertexStream const& stream)
{
	int const dim = stream.dim;
	GLenum const type = stream.type;
	int const pitch = stream.pitch;
	void const* const pointer = stream.pointer;
	VertexFormat::DataType const dt = stream.dataType;
	switch (dt)
	{
	case VertexFormat::DT_POSITION:
		GL_State::enableClientState(GL_VERTEX_ARRAY);
		glVertexPointer(dim, type, pitch, pointer);
		GL_CHECK();
		m_enabledArrays[0] = true;
		break;
	case VertexFormat::DT_NORMAL:
		GL_State::enableClientState(GL_NORMAL_ARRAY);
		glNormalPointer(type, pitch, pointer);
		GL_CHECK();
		m_enabledArrays[1] = true;
		break;
	case VertexFormat::DT_DIFFUSE:
		GL_State::enableClientState(GL_COLOR_ARRAY);
		glColorPointer(dim, type, pitch, pointer);
		GL_CHECK();
		m_enabledArrays[2] = true;
		break;
	case VertexFormat::DT_TEX0:
	case VertexFormat::DT_TEX1:
	case VertexFormat::DT_TEX2:
	case VertexFormat::DT_TEX3:
	{
		// The four TEX data types are taken as consecutive; for example, DT_TEX2 gives unit
		// GL_TEXTURE0 + 2.
		unsigned int const unit = GL_TEXTURE0 + (dt - VertexFormat::DT_TEX0);
		if (GL_State::sm_current.m_clientActiveTexture != unit)
		{
			GL_State::sm_current.m_clientActiveTexture = unit;
			glClientActiveTexture(unit);
			GL_CHECK();
		}
		GL_State::enableClientState(GL_TEXTURE_COORD_ARRAY);
		glTexCoordPointer(dim, type, pitch, pointer);
		GL_CHECK();
		m_enabledArrays[3] = true;
		// The count follows the last attached unit, not the highest: attaching TEX2 and then TEX0
		// leaves 1.
		m_texLayers = dt - VertexFormat::DT_TEX0 + 1;
		break;
	}
	default:
		break;
	}
}

void GL_ClientArrayStreams::finish(Primitive const& primitive)
{
	for (int layer = 0; layer < m_texLayers; ++layer)
	{
		math::float4x4 tm(1.f);
		// Both axes are scaled by sb.x, and sb.y and sb.z go into elements 3 and 7; sb.w is not
		// used here.
		if (!primitive.vertexTextureCoordinateScaleBiasIsIdentity())
		{
			math::float4 const& sb = primitive.vertexTextureCoordinateScaleBias();
			tm[0] = sb.x;
			tm[5] = sb.x;
			tm[3] = sb.y;
			tm[7] = sb.z;
		}
		// The texture matrix belongs to the active unit, so the unit is chosen first. The matrix
		// mode is left at GL_TEXTURE, and units past m_texLayers keep whatever matrix they had.
		GL_State::activeTexture(GL_TEXTURE0 + layer);
		GL_State::matrixMode(GL_TEXTURE);
		GL_State::loadMatrixf(tm);
	}
}

void GL_ClientArrayStreams::end()
{
	// Only arrays flagged by this draw are disabled, so arrays enabled elsewhere are left as they
	// were.
	if (m_enabledArrays[0])
		GL_State::disableClientState(GL_VERTEX_ARRAY);
	if (m_enabledArrays[1])
		GL_State::disableClientState(GL_NORMAL_ARRAY);
	if (m_enabledArrays[2])
		GL_State::disableClientState(GL_COLOR_ARRAY);
	if (m_enabledArrays[3])
		GL_State::disableClientState(GL_TEXTURE_COORD_ARRAY);
}

} // gles1
} // gr
