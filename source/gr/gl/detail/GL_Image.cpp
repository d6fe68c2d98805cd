/*
 * Turns each draw request into four corners in normalised device coordinates and hands them, with
 * four texture coordinates, to the host's 2D batcher as a single image quad. The constructor
 * rounds the texture up to powers of two only when the back end asks for it and neither
 * non-power-of-two extension is present. width() and height() keep the requested size, while
 * source rectangles are divided by the texture's own size. Pixel positions map x to -1..1 left to
 * right and y to 1..-1 top to bottom. Quads whose corners all lie beyond one side are dropped
 * before batching.
 */
#include "GL_Image.h"
#include "GL_Backend.h"
#include "GL_ImageHost.h"
#include "GL_RenderBatcher.h"
#include <cassert>

namespace gr
{
namespace gl
{

namespace
{

// Next power of two (a power of two stays, 0 stays 0).
unsigned nextPowerOfTwo(unsigned v)
{
	// Decrementing first keeps exact powers: 64 becomes 63, smears to 63 and returns 64, while 100
	// becomes 99, smears to 127 and returns 128. For 0, the value wraps to all ones and the final
	// +1 wraps back to 0.
	--v;
	v |= v >> 1;
	v |= v >> 2;
	v |= v >> 4;
	v |= v >> 8;
	v |= v >> 16;
	return v + 1;
}

// True when all four corners lie beyond one side of the square -1..1.
bool outside(math::float3 const* c)
{
	// Each flag stays true only while every corner lies beyond that side, so a quad whose corners
	// sit on different sides is kept, even if it misses the square.
	bool left = true, right = true, above = true, below = true;
	for (int i = 0; i < 4; ++i)
	{
		left = left && c[i].x < -1.f;
		right = right && c[i].x > 1.f;
		below = below && c[i].y < -1.f;
		above = above && c[i].y > 1.f;
	}
	return left || right || below || above;
}

} // namespace

GL_Image::GL_Image(GL_ImageHost* host, int width, int height, int mipLevels, SurfaceFormat const& format, int usage) :
	m_host(host),
	m_batcher(host->getBatcher()),
	m_width(width),
	m_height(height)
{
	assert(host && "host");
	int texWidth = width;
	int texHeight = height;
	// Rounding needs both conditions: the back end must ask for powers of two and the GL must lack
	// both non-power-of-two extensions.
	if (host->glBackend().powerOfTwoImages && !host->isExtensionSupported("GL_APPLE_texture_2D_limited_npot") &&
		!host->isExtensionSupported("GL_OES_texture_npot"))
	{
		texWidth = int(nextPowerOfTwo(unsigned(width)));
		texHeight = int(nextPowerOfTwo(unsigned(height)));
	}
	m_texture = host->createTexture(texWidth, texHeight, mipLevels, format, usage);
}

GL_Image::~GL_Image()
{
	// The pending batch still refers to this image, so it is drawn now, while the texture is
	// alive.
	if (m_batcher.holdsImage(this))
		m_batcher.flush();
}

Shader* GL_Image::defaultShader(bool followAlpha) const
{
	assert(m_texture && "texture");
	// A texture with alpha always gets the translucent shader. Otherwise the 2D alpha decides, but
	// only when followAlpha is set: position draws pass false.
	if (m_texture->format().hasAlpha())
		return m_host->getSpriteAlphaShader();
	if (followAlpha && m_host->getRenderState2D().alpha < 1.f)
		return m_host->getSpriteAlphaShader();
	return m_host->getSpriteShader();
}

void GL_Image::drawRect(float x, float y, float w, float h, math::float2 const* uv, bool worldSpaceAllowed)
{
	RenderState2D const& rs = m_host->getRenderState2D();
	// Corners run top-left, top-right, bottom-left, bottom-right, the same order as the uv array
	// built in draw.
	float const us[4] = {0.f, w, 0.f, w};
	float const vs[4] = {0.f, 0.f, h, h};
	math::float3 corners[4];
	// In world space the rectangle is used as given, at z 0, and is neither scaled nor culled.
	// Only the uv overload allows this.
	if (worldSpaceAllowed && rs.worldSpace)
	{
		for (int i = 0; i < 4; ++i)
			corners[i] = math::float3(x + us[i], y + vs[i], 0.f);
	}
	else
	{
		// Example: with width 800 and scale 1, sx is 0.0025, so X 400 maps to 0 and X 0 maps to
		// -1. Y is flipped, so Y 0 maps to 1.
		float const sx = 2.f * rs.scale.x / float(m_host->width());
		float const sy = 2.f * rs.scale.y / float(m_host->height());
		for (int i = 0; i < 4; ++i)
		{
			float X, Y;
			if (rs.angle == 0.f)
			{
				X = x + rs.translation.x + us[i];
				Y = y + rs.translation.y + vs[i];
			}
			else
			{
				// Rotation turns each corner about the pivot, which is measured from x, y in quad
				// units. x uses rotation elements 0 and 2, and y uses elements 1 and 3.
				float const du = us[i] - rs.pivot.x;
				float const dv = vs[i] - rs.pivot.y;
				X = x + rs.pivot.x + rs.translation.x + du * rs.rotation[0] + dv * rs.rotation[2];
				Y = y + rs.pivot.y + rs.translation.y + du * rs.rotation[1] + dv * rs.rotation[3];
			}
			corners[i] = math::float3(X * sx - 1.f, 1.f - Y * sy, 0.001f);
		}
		if (outside(corners))
			return;
	}
	m_batcher.render(GL_RenderBatcher::TYPE_IMAGE_QUADS, defaultShader(true), corners, uv, nullptr, this, 1);
}

void GL_Image::draw(Context*, float x, float y, int srcX, int srcY, int srcWidth, int srcHeight, float dstWidth, float dstHeight)
{
	assert(m_texture && "texture");
	// A padded texture shrinks the coordinates: a 100-pixel source on a 128-wide texture gives u
	// 0..0.78125.
	float const tw = float(m_texture->width());
	float const th = float(m_texture->height());
	float const u0 = float(srcX) / tw;
	float const u1 = float(srcX + srcWidth) / tw;
	float const v0 = float(srcY) / th;
	float const v1 = float(srcY + srcHeight) / th;
	math::float2 const uv[4] = {math::float2(u0, v0), math::float2(u1, v0), math::float2(u0, v1), math::float2(u1, v1)};
	drawRect(x, y, dstWidth, dstHeight, uv, false);
}

void GL_Image::draw(Context*, float x, float y, float width, float height, math::float2 const* uv)
{
	assert(uv && "uv");
	drawRect(x, y, width, height, uv, true);
}

void GL_Image::draw(Context* context, math::float3 const* positions, math::float2 const* uv, Shader* shader)
{
	draw(context, positions, uv, nullptr, shader);
}

void GL_Image::draw(Context*, math::float3 const* positions, math::float2 const* uv, math::float4 const* colors, Shader* shader)
{
	assert(positions && uv && "positions and uv");
	// The 2D state is not applied here: pixel positions map straight to device coordinates, and
	// each z is kept.
	float const sx = 2.f / float(m_host->width());
	float const sy = 2.f / float(m_host->height());
	math::float3 corners[4];
	for (int i = 0; i < 4; ++i)
		corners[i] = math::float3(positions[i].x * sx - 1.f, 1.f - positions[i].y * sy, positions[i].z);
	if (outside(corners))
		return;
	if (!shader)
		shader = defaultShader(false);
	m_batcher.render(GL_RenderBatcher::TYPE_IMAGE_QUADS, shader, corners, uv, colors, this, 1);
}

void GL_Image::blt(int x, int y, void const* data, int pitch, int mipLevel, int width, int height, SurfaceFormat const& format)
{
	assert(m_texture && "texture");
	m_texture->blt(x, y, data, pitch, mipLevel, width, height, format);
}

void GL_Image::clear()
{
	assert(false && "Not implemented!");
}

void GL_Image::lock(LockType type)
{
	assert(m_texture && "texture");
	m_texture->lock(type);
}

void GL_Image::unlock()
{
	assert(m_texture && "texture");
	m_texture->unlock();
}

SurfaceFormat GL_Image::format() const
{
	assert(m_texture && "texture");
	return m_texture->format();
}

void GL_Image::getData(void** data, int* size) const
{
	assert(m_texture && "texture");
	m_texture->getData(data, size);
}

} // gl
} // gr
