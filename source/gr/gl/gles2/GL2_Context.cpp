/*
 * Implements the ES 2.0 context's effect cache, colour conversion, 2D shape submission, frame
 * capture and extension lookup on top of GL_ContextOf. Effects are cached by base name, and every
 * later request gets a clone. 2D shapes are dropped when off screen, split into items of two or
 * four vertices and passed to the batcher with either the plain or the translucent effect. Capture
 * reads the frame as 8-bit RGBA and blits it into the given image or into a temporary one.
 */
#include <gr/gl/gles2/GL2_Context.h>
#include <gr/gl/gles2/GL2_Shader.h>
#include <gr/gl/detail/GL_Check.h>
#include <gr/gl/GL_ScreenOrientation.h>
#include <gr/GraphicsException.h>
#include <io/PathName.h>
#include <lang/Format.h>
#include <GLES2/gl2.h>
#include <algorithm>
#include <cmath>

namespace gr
{
namespace gles2
{

namespace
{

// An A8R8G8B8 colour as red, green, blue and alpha of 0 to 255.
math::float4 colorBytes(unsigned color)
{
	// Alpha is the top byte: 0x80FF0000 gives (255, 0, 0, 128).
	return math::float4(float((color >> 16) & 255), float((color >> 8) & 255), float(color & 255), float((color >> 24) & 255));
}

} // namespace

void GL_Context::colorToFloats(unsigned color, float rgba[4])
{
	// Scales bytes to 0 to 1, so 128 becomes about 0.502.
	math::float4 const c = colorBytes(color) * (1.f / 255.f);
	rgba[0] = c.x;
	rgba[1] = c.y;
	rgba[2] = c.z;
	rgba[3] = c.w;
}

GL_Context::GL_Context(int width, int height, OrientationType orientation, void (*present)()) :
	GL_ContextOf(GL_backend(), width, height, orientation, present)
{
}

GL_Context::~GL_Context()
{
	releaseResources();
	m_shaderCache.clear();
}

Shader* GL_Context::createShader(std::string const& name, int flags)
{
	io::PathName const pathName(name);
	// Names sharing a base name, such as "a/x" and "b/x", share one entry; the second request gets
	// a clone of the first and its own file is never read.
	std::string const key = pathName.basename();
	auto it = m_shaderCache.find(key);
	if (it != m_shaderCache.end())
		return it->second->clone();
	std::string const path = pathName.drive() + pathName.directory() + key + ".fx";
	// The effect is cached only after construction succeeds, so a failed load leaves no entry
	// behind.
	GL_Shader* shader = new GL_Shader(this, key, path, flags);
	m_shaderCache[key] = shader;
	return shader;
}

void GL_Context::submitShape(GL_RenderBatcher::Type type, unsigned color, math::float3 const* positions, int count, int lineWidth)
{
	if (!touchesScreen(positions, count))
		return;

	math::float4 const c = colorBytes(color);
	math::float4 const colors[4] = {c, c, c, c};
	// The opaque effect is used only when the colour's alpha byte is 255 and the 2D state's alpha
	// is exactly 1.
	bool const opaque = (color >> 24) == 255 && m_renderState2D.alpha == 1.f;
	Shader* shader = opaque ? getPlainShader() : getPlainAlphaShader();
	int const perItem = type == GL_RenderBatcher::TYPE_LINES ? 2 : 4;
	// Leftover vertices that do not fill an item are dropped: 7 vertices drawn as quads give one
	// item, from vertices 0 to 3.
	for (int i = 0; i + perItem <= count; i += perItem)
		m_batcher.render(type, shader, positions + i, nullptr, colors, nullptr, lineWidth);
}

void GL_Context::capture(Image* image)
{
	int w = 0, h = 0;
	targetSize(&w, &h);
	// Without an image one is made for the frame; nothing can hand it out,
	// so it goes again at the end.
	lang::Ptr<Image> created;
	if (!image)
	{
		// The Ptr owns the temporary image and releases it when the function returns.
		created = createImage(w, h, 0, SurfaceFormat::SURFACE_A8B8G8R8, USAGE_STATIC);
		image = created;
	}
	else if (image->width() < w || image->height() < h)
	{
		// Only a smaller image is an error; a larger one receives the frame at its top-left
		// corner.
		lang::throwError(GraphicsException(lang::Format("Image of {0}x{1} is too small to capture a frame of {2}x{3}",
			double(image->width()), double(image->height()), double(w), double(h))));
	}
	std::vector<unsigned char> pixels;
	int fw = 0, fh = 0;
	// readFrame reports its own size; the pitch is fw * 4 because each pixel takes four bytes.
	readFrame(pixels, &fw, &fh);
	// The texture converts from the captured format into its own.
	image->blt(0, 0, pixels.data(), fw * 4, 0, fw, fh, SurfaceFormat::SURFACE_A8B8G8R8);
}

bool GL_Context::isExtensionSupported(char const* name) const
{
	return GL_isExtensionAvailable(name);
}

Context* GL_createContext(int width, int height, Context::OrientationType orientation, void (*present)())
{
	// The size is adjusted for the orientation before the context is built.
	gl::GL_orientScreenSize(orientation, width, height);
	return new GL_Context(width, height, orientation, present);
}

} // gles2
} // gr
