#pragma once

#include <gr/RenderState2D.h>
#include <gr/SurfaceFormat.h>

namespace gr
{

class Shader;
class Texture;

namespace gl
{

struct GL_Backend;
class GL_RenderBatcher;

/**
 * What an image (GL_Image) asks of the context that made it: a texture to
 * hold its pixels, the 2D batcher it is drawn through with the context's
 * sprite shaders, and the 2D state and size that place it on the target.
 * The rendering context (GL_ContextBase) is one. Main thread only.
 */
class GL_ImageHost
{
public:
	virtual ~GL_ImageHost() {}

	/** The back end (whether image textures are rounded up to powers of two). */
	virtual GL_Backend const& glBackend() const = 0;

	/** Whole-word search of the GL's extensions (the non-power-of-two ones). */
	virtual bool isExtensionSupported(char const* name) const = 0;

	/** An empty texture for the image's pixels (see Context::createTexture). */
	virtual Texture* createTexture(int width, int height, int mipLevels, SurfaceFormat const& format, int flags) = 0;

	/** The batcher images are drawn through. */
	virtual GL_RenderBatcher& getBatcher() = 0;

	/** The built-in sprite shaders, opaque and translucent. */
	virtual Shader* getSpriteShader() = 0;
	virtual Shader* getSpriteAlphaShader() = 0;

	/** The 2D state that places an image (translation, scale, rotation, alpha). */
	virtual RenderState2D& getRenderState2D() = 0;

	/** Size of the target in pixels. */
	virtual int width() const = 0;
	virtual int height() const = 0;
};

} // gl
} // gr
