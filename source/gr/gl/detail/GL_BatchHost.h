#pragma once

#include <gr/Context.h>
#include <gr/Primitive.h>
#include <gr/Rect.h>
#include <gr/RenderState2D.h>
#include <gr/VertexFormat.h>
#include <math/float4x4.h>

namespace gr
{

class Shader;

namespace gl
{

struct GL_Backend;

/**
 * What a 2D render batcher (GL_RenderBatcher) asks of the context it draws
 * for: the context's 2D state and size, its dynamic primitives and clip
 * rectangle, and the forms of its 2D shaders. The
 * rendering context (GL_ContextBase) is one; tests may stand in for it.
 * Main thread only.
 */
class GL_BatchHost
{
public:
	virtual ~GL_BatchHost() {}

	/** The back end the batch is drawn with. */
	virtual GL_Backend const& glBackend() const = 0;

	/** The current 2D render state, which a new batch copies. */
	virtual RenderState2D& getRenderState2D() = 0;

	/** The projection a batch is drawn under. */
	virtual math::float4x4 const& projectionTransform() const = 0;

	/** Size of the target in pixels (the fill a quad covers is measured against it). */
	virtual int width() const = 0;
	virtual int height() const = 0;

	/** A dynamic primitive to draw a batch with (see Context::getDynamicPrimitive). */
	virtual Primitive* getDynamicPrimitive(Primitive::PrimType type, VertexFormat const& vf, int vertices, int indices) = 0;

	/** Sets the clip rectangle a batch is drawn in. */
	virtual void setClipRect(Rect const& rect) = 0;

	/**
	 * The form of shader that draws images (2 up to
	 * GL_RenderBatcher::MAX_BATCH_IMAGES) in one call; null when there is none.
	 */
	virtual Shader* multiImageShader(Shader* shader, int images) = 0;

	/** The fragment form of shader for colorSaturation and alpha; shader itself when it needs none. */
	virtual Shader* fragmentForm(Shader* shader, float colorSaturation, float alpha) = 0;
};

} // gl
} // gr
