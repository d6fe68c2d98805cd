/*
 * Implements the recording fakes. Each fake operation appends one Call to a CallLog, with its
 * arguments turned into text by the arg, color and list helpers. FakeContext creates the log and
 * passes the same shared_ptr to every FakeTexture, FakeImage, FakeShader and FakePrimitive it
 * makes, so a test reads one ordered record across all of them. Setters also store their values so
 * that the getters answer them. Objects get names from a running counter or from the name they
 * were loaded under. Image sizes come from setImageSize, then from the image file in the stream,
 * then default to 64 x 64.
 */
#include "FakeContext.h"
#include <gr/GraphicsException.h>
#include <gr/gl/GL_ScreenOrientation.h>
#include <img/ImageReader.h>
#include <io/ByteArrayInputStream.h>
#include <io/FileFormat.h>
#include <io/InputStream.h>
#include <lang/Throwable.h>
#include <io/OutputStream.h>
#include <cstdio>

namespace gr
{
namespace fake
{

// Joins the arguments with ", " inside parentheses, so a call with no arguments prints as "op()".
std::string Call::toString() const
{
	std::string s = op + "(";
	for (size_t i = 0; i < args.size(); ++i)
	{
		if (i > 0)
			s += ", ";
		s += args[i];
	}
	return s + ")";
}

std::string arg(int v)
{
	return std::to_string(v);
}

std::string arg(unsigned v)
{
	return std::to_string(v);
}

// %g drops trailing zeros and keeps six significant digits: 1.5f prints "1.5", 2.f prints "2",
// 1e7f prints "1e+07".
std::string arg(float v)
{
	char buf[32];
	std::snprintf(buf, sizeof(buf), "%g", double(v));
	return buf;
}

std::string arg(bool v)
{
	return v ? "true" : "false";
}

std::string arg(std::string const& v)
{
	return v;
}

// A null pointer is recorded as "null" instead of being passed to the std::string constructor.
std::string arg(char const* v)
{
	return v ? v : "null";
}

// Components are separated by blanks, not commas, so the vector stays one argument inside
// toString's ", " list: (1, 2) prints "(1 2)".
std::string arg(math::float2 const& v)
{
	return "(" + arg(v.x) + " " + arg(v.y) + ")";
}

std::string arg(math::float3 const& v)
{
	return "(" + arg(v.x) + " " + arg(v.y) + " " + arg(v.z) + ")";
}

std::string arg(math::float4 const& v)
{
	return "(" + arg(v.x) + " " + arg(v.y) + " " + arg(v.z) + " " + arg(v.w) + ")";
}

// Printed in brackets as left, top, right, bottom, which sets rectangles apart from vectors in the
// text.
std::string arg(gr::Rect const& v)
{
	return "[" + arg(v.left) + " " + arg(v.top) + " " + arg(v.right) + " " + arg(v.bottom) + "]";
}

std::string arg(gr::SurfaceFormat const& v)
{
	return v.toString();
}

// The casts are tried in order and the first match gives the name. Objects of no listed kind print
// as "object", and null prints as "null".
std::string arg(gr::ContextObject const* obj)
{
	if (!obj)
		return "null";
	if (auto t = dynamic_cast<gr::Texture const*>(obj))
		return t->getName();
	if (auto i = dynamic_cast<FakeImage const*>(obj))
		return i->name();
	if (auto s = dynamic_cast<gr::Shader const*>(obj))
		return s->name();
	if (auto p = dynamic_cast<FakePrimitive const*>(obj))
		return p->name();
	return "object";
}

// Always eight upper-case hex digits with leading zeros: 255 prints "0x000000FF".
std::string color(unsigned argb)
{
	char buf[16];
	std::snprintf(buf, sizeof(buf), "0x%08X", argb);
	return buf;
}

namespace
{

// Prints n values, blank-separated, in brackets, with each element formatted by its arg overload.
// A null array prints "null" and n of 0 prints "[]".
template <class T>
std::string list(T const* values, int n)
{
	if (!values)
		return "null";
	std::string s = "[";
	for (int i = 0; i < n; ++i)
		s += (i ? " " : "") + arg(values[i]);
	return s + "]";
}

} // namespace

// ---------------------------------------------------------------- texture

FakeTexture::FakeTexture(std::shared_ptr<CallLog> log, std::string name, int width, int height, gr::SurfaceFormat format) :
	m_log(std::move(log)), m_name(std::move(name)), m_width(width), m_height(height), m_format(format)
{
}

// The pixel data is neither read nor kept; only the upload parameters and the format are recorded.
void FakeTexture::blt(int x, int y, void const*, int pitch, int mipLevel, int width, int height, gr::SurfaceFormat const& format)
{
	m_log->add("Texture.blt", {m_name, arg(x), arg(y), arg(pitch), arg(mipLevel), arg(width), arg(height), arg(format)});
}

void FakeTexture::clear()
{
	m_log->add("Texture.clear", {m_name});
}

// A fake texture has no pixels, so this gives null and 0. The call is not recorded.
void FakeTexture::getData(void** data, int* size) const
{
	*data = nullptr;
	*size = 0;
}

// ---------------------------------------------------------------- image

FakeImage::FakeImage(std::shared_ptr<CallLog> log, std::string name, int width, int height, gr::SurfaceFormat format) :
	m_log(log), m_texture(new FakeTexture(log, std::move(name), width, height, format))
{
}

// addDraw also stores the context's 2D render state at the moment of drawing. A null context
// stores the default state.
void FakeImage::draw(gr::Context* context, float x, float y, int srcX, int srcY, int srcWidth, int srcHeight, float dstWidth, float dstHeight)
{
	m_log->addDraw(context, "Image.draw", {name(), arg(x), arg(y), arg(srcX), arg(srcY), arg(srcWidth), arg(srcHeight), arg(dstWidth), arg(dstHeight)});
}

// The uv pointer may be null; it is then recorded as "null" rather than as four values.
void FakeImage::draw(gr::Context* context, float x, float y, float width, float height, math::float2 const* uv)
{
	m_log->addDraw(context, "Image.draw", {name(), arg(x), arg(y), arg(width), arg(height), list(uv, 4)});
}

void FakeImage::draw(gr::Context* context, math::float3 const* positions, math::float2 const* uv, gr::Shader* shader)
{
	m_log->addDraw(context, "Image.draw", {name(), list(positions, 4), list(uv, 4), arg(shader)});
}

void FakeImage::draw(gr::Context* context, math::float3 const* positions, math::float2 const* uv, math::float4 const* colors, gr::Shader* shader)
{
	m_log->addDraw(context, "Image.draw", {name(), list(positions, 4), list(uv, 4), list(colors, 4), arg(shader)});
}

// Forwarded to the inner texture, so the log shows "Texture.blt" under the image's name, not an
// "Image.blt" entry.
void FakeImage::blt(int x, int y, void const* data, int pitch, int mipLevel, int width, int height, gr::SurfaceFormat const& format)
{
	m_texture->blt(x, y, data, pitch, mipLevel, width, height, format);
}

void FakeImage::clear()
{
	m_texture->clear();
}

void FakeImage::getData(void** data, int* size) const
{
	m_texture->getData(data, size);
}

// ---------------------------------------------------------------- shader

FakeShader::FakeShader(std::shared_ptr<CallLog> log, std::string name, int passes) :
	m_log(std::move(log)), m_name(std::move(name)), m_passes(passes), m_sort(SORT_NONE)
{
}

// The copy shares the log, name and pass count. It takes over the technique list, the selection,
// the sort and every stored parameter; the texture map copies lang::Ptr entries, so both shaders
// hold the same textures. Only the clone call itself is recorded.
gr::Shader* FakeShader::clone() const
{
	m_log->add("Shader.clone", {m_name});
	FakeShader* s = new FakeShader(m_log, m_name, m_passes);
	s->techniques = techniques;
	s->m_technique = m_technique;
	s->m_sort = m_sort;
	s->m_textures = m_textures;
	s->m_matrices = m_matrices;
	s->m_vectors = m_vectors;
	s->m_floats = m_floats;
	return s;
}

// A null name selects the empty technique but is recorded as "null".
void FakeShader::setTechnique(char const* name)
{
	m_technique = name ? name : "";
	m_log->add("Shader.setTechnique", {m_name, arg(name)});
}

// An empty techniques list accepts every non-empty name. A null or empty name is always refused.
bool FakeShader::hasTechnique(char const* name)
{
	if (!name || !*name)
		return false;
	if (techniques.empty())
		return true;
	for (auto const& t : techniques)
		if (t == name)
			return true;
	return false;
}

// Typed parameters are stored and recorded under toString(param), so getTexture with that text
// finds them. The same holds for the other typed setters.
void FakeShader::setTexture(ParamType param, gr::BaseTexture* texture)
{
	setTexture(toString(param), texture);
}

void FakeShader::setTexture(char const* name, gr::BaseTexture* texture)
{
	m_textures[name] = texture;
	m_log->add("Shader.setTexture", {m_name, arg(name), arg(texture)});
}

void FakeShader::setMatrix(ParamType param, math::float4x4 const& value)
{
	setMatrix(toString(param), value);
}

void FakeShader::setMatrix(char const* name, math::float4x4 const& value)
{
	m_matrices[name] = value;
	m_log->add("Shader.setMatrix", {m_name, arg(name)});
}

// Only the parameter and the count are recorded. The matrices are not stored, so getMatrix never
// returns them.
void FakeShader::setMatrixArray(ParamType param, math::float4x4**, int count)
{
	m_log->add("Shader.setMatrixArray", {m_name, toString(param), arg(count)});
}

void FakeShader::setVector(ParamType param, math::float4 const& value)
{
	setVector(toString(param), value);
}

void FakeShader::setVector(char const* name, math::float4 const& value)
{
	m_vectors[name] = value;
	m_log->add("Shader.setVector", {m_name, arg(name), arg(value)});
}

void FakeShader::setFloat(ParamType param, float value)
{
	setFloat(toString(param), value);
}

void FakeShader::setFloat(char const* name, float value)
{
	m_floats[name] = value;
	m_log->add("Shader.setFloat", {m_name, arg(name), arg(value)});
}

// Getters are not recorded. An unknown name gives null here, a default-constructed matrix or
// vector below, or 0 for floats.
gr::BaseTexture* FakeShader::getTexture(char const* name)
{
	auto it = m_textures.find(name);
	return it == m_textures.end() ? nullptr : it->second.ptr();
}

math::float4x4 FakeShader::getMatrix(char const* name)
{
	auto it = m_matrices.find(name);
	return it == m_matrices.end() ? math::float4x4() : it->second;
}

math::float4 FakeShader::getVector(char const* name)
{
	auto it = m_vectors.find(name);
	return it == m_vectors.end() ? math::float4() : it->second;
}

float FakeShader::getFloat(char const* name)
{
	auto it = m_floats.find(name);
	return it == m_floats.end() ? 0.f : it->second;
}

// Returns the pass count fixed at creation (setShaderPasses of the context). A count of 0 also
// makes enabled() false.
int FakeShader::begin()
{
	m_log->add("Shader.begin", {m_name});
	return m_passes;
}

void FakeShader::beginPass(int pass)
{
	m_log->add("Shader.beginPass", {m_name, arg(pass)});
}

void FakeShader::endPass()
{
	m_log->add("Shader.endPass", {m_name});
}

void FakeShader::end()
{
	m_log->add("Shader.end", {m_name});
}

// ---------------------------------------------------------------- primitive

FakePrimitive::FakePrimitive(std::shared_ptr<CallLog> log, std::string name, PrimType type, gr::VertexFormat const& vf, int vertices, int indices) :
	m_log(std::move(log)), m_name(std::move(name)), m_type(type)
{
	// The base class takes the vertex format and counts. getDynamicPrimitive later compares
	// against them through vertexFormat(), vertices() and indices().
	setFormat(vf, vertices, indices);
}

FakePrimitive::~FakePrimitive()
{
}

// The lock type is recorded as its integer value.
void FakePrimitive::lock(LockType type)
{
	m_log->add("Primitive.lock", {m_name, arg(int(type))});
}

void FakePrimitive::unlock()
{
	m_log->add("Primitive.unlock", {m_name});
}

// Records the shader last given to setShader, or "null" when none was set.
void FakePrimitive::render()
{
	m_log->add("Primitive.render", {m_name, arg(int(m_type)), arg(m_shader.ptr())});
}

// ---------------------------------------------------------------- context

FakeContext::FakeContext(int width, int height, PlatformType platform) :
	m_log(std::make_shared<CallLog>()),
	m_width(width),
	m_height(height),
	m_platform(platform),
	m_orientation(ORIENTATION_0),
	m_viewport(width, height),
	m_time(0.f),
	m_customModelTransform(1.f),
	m_customModelTransformEnabled(false),
	m_projection(1.f),
	m_fovScaleBias(1.f, 0.f),
	m_renderTarget(nullptr),
	m_shaderPasses(1),
	m_objects(0)
{
}

FakeContext::~FakeContext()
{
}

std::vector<std::string> FakeContext::ops() const
{
	std::vector<std::string> out;
	for (auto const& c : m_log->calls)
		out.push_back(c.op);
	return out;
}

// Adds the bool result of each comparison, 1 for a match and 0 otherwise.
int FakeContext::count(std::string const& op) const
{
	int n = 0;
	for (auto const& c : m_log->calls)
		n += c.op == op;
	return n;
}

std::vector<Call> FakeContext::callsOf(std::string const& op) const
{
	std::vector<Call> out;
	for (auto const& c : m_log->calls)
		if (c.op == op)
			out.push_back(c);
	return out;
}

std::string FakeContext::text() const
{
	std::string s;
	for (auto const& c : m_log->calls)
		s += c.toString() + "\n";
	return s;
}

void FakeContext::setImageSize(std::string const& name, int width, int height)
{
	m_imageSizes[name] = std::make_pair(width, height);
}

// One counter serves every kind and is incremented before use. A first createTexture followed by
// createImage gives "texture#1" and then "image#2".
std::string FakeContext::nextName(char const* kind)
{
	return std::string(kind) + "#" + std::to_string(++m_objects);
}

// Names never given to setImageSize get 64 x 64.
std::pair<int, int> FakeContext::imageSize(std::string const& name) const
{
	auto it = m_imageSizes.find(name);
	return it == m_imageSizes.end() ? std::make_pair(64, 64) : it->second;
}

gr::Shader* FakeContext::createShader(std::string const& name, int flags)
{
	m_log->add("createShader", {name, arg(flags)});
	return new FakeShader(m_log, name, m_shaderPasses);
}

// The file is not opened. The size comes from setImageSize (or 64 x 64), and the format is always
// A8R8G8B8.
gr::Texture* FakeContext::createTexture(std::string const& filename)
{
	m_log->add("createTexture", {filename});
	auto size = imageSize(filename);
	return new FakeTexture(m_log, filename, size.first, size.second, gr::SurfaceFormat::SURFACE_A8R8G8B8);
}

gr::Texture* FakeContext::createTexture(int width, int height, int mipLevels, gr::SurfaceFormat const& format, int flags)
{
	std::string name = nextName("texture");
	m_log->add("createTexture", {name, arg(width), arg(height), arg(mipLevels), arg(format), arg(flags)});
	return new FakeTexture(m_log, name, width, height, format);
}

// Recorded first, then always throws, so the function never returns.
gr::Texture* FakeContext::createCubeTexture(std::string const& filename)
{
	m_log->add("createCubeTexture", {filename});
	lang::throwError(gr::GraphicsException(lang::Format("Cube textures not supported")));
}

// The call is recorded before any reading. A size set with setImageSize wins, and the stream is
// then left unread.
gr::Image* FakeContext::createImage(io::InputStream& in, std::string const& name)
{
	m_log->add("createImage", {name});
	auto size = imageSize(name);
	if (m_imageSizes.find(name) == m_imageSizes.end())
	{
		// The real file's size, as a real context would give.
		try
		{
			// Reads the stream into memory and asks ImageReader for the surface size, with the
			// file format guessed from the name. Any Throwable, such as data that is no image,
			// keeps the 64 x 64 default.
			lang::Ptr<img::ImageReader> reader = new img::ImageReader(new io::ByteArrayInputStream(in), io::guessFileFormat(name));
			size = {reader->surfaceWidth(), reader->surfaceHeight()};
		}
		catch (lang::Throwable const&)
		{
		}
	}
	return new FakeImage(m_log, name, size.first, size.second, gr::SurfaceFormat::SURFACE_A8R8G8B8);
}

// The usage flags are recorded as one integer.
gr::Image* FakeContext::createImage(int width, int height, int mipLevels, gr::SurfaceFormat const& format, UsageFlags usage)
{
	std::string name = nextName("image");
	m_log->add("createImage", {name, arg(width), arg(height), arg(mipLevels), arg(format), arg(int(usage))});
	return new FakeImage(m_log, name, width, height, format);
}

gr::Primitive* FakeContext::createPrimitive(gr::Primitive::PrimType type, gr::VertexFormat const& vf, int vertices, int indices, UsageFlags usage)
{
	std::string name = nextName("primitive");
	m_log->add("createPrimitive", {name, arg(int(type)), arg(vertices), arg(indices), arg(int(usage))});
	return new FakePrimitive(m_log, name, type, vf, vertices, indices);
}

// Recorded on every call, even when a cached primitive is returned. The first cached primitive, in
// creation order, with an equal format and type and at least the asked capacity is reused.
gr::Primitive* FakeContext::getDynamicPrimitive(gr::Primitive::PrimType type, gr::VertexFormat const& vf, int vertices, int indices)
{
	m_log->add("getDynamicPrimitive", {arg(int(type)), arg(vertices), arg(indices)});
	for (auto const& p : m_dynamicPrimitives)
		if (p->vertexFormat() == vf && p->type() == type && p->vertices() >= vertices && p->indices() >= indices)
			return p;
	// Capacities grow in steps of 32; index counts of triangle lists in
	// steps of 96 so that they stay whole triangles.
	auto roundUp = [](int n, int step) { return (n + step - 1) / step * step; };
	// Rounding example: 10 vertices become 32. 100 indices become 192 for PRIM_TRI and 128 for
	// other types. 0 stays 0.
	int const indexStep = type == gr::Primitive::PRIM_TRI ? 96 : 32;
	lang::Ptr<FakePrimitive> p = new FakePrimitive(m_log, nextName("dynamic"), type, vf, roundUp(vertices, 32), roundUp(indices, indexStep));
	// The cache holds a lang::Ptr to each primitive, so the returned pointer stays valid for as
	// long as the context lives.
	m_dynamicPrimitives.push_back(p);
	return p;
}

void FakeContext::begin2D()
{
	m_log->add("begin2D");
}

void FakeContext::end2D()
{
	m_log->add("end2D");
}

void FakeContext::drawLine2D(unsigned c, int x0, int y0, int x1, int y1, int width)
{
	m_log->addDraw(this, "drawLine2D", {color(c), arg(x0), arg(y0), arg(x1), arg(y1), arg(width)});
}

void FakeContext::drawLine2D(unsigned c, int* points, int count, int width)
{
	// points holds count x, y pairs, so 2 * count integers are printed.
	m_log->addDraw(this, "drawLine2D", {color(c), list(points, 2 * count), arg(count), arg(width)});
}

void FakeContext::drawCircle2D(unsigned c, int x, int y, int radius, int width)
{
	m_log->addDraw(this, "drawCircle2D", {color(c), arg(x), arg(y), arg(radius), arg(width)});
}

void FakeContext::fillTriangle2D(unsigned c, int x0, int y0, int x1, int y1, int x2, int y2)
{
	m_log->addDraw(this, "fillTriangle2D", {color(c), arg(x0), arg(y0), arg(x1), arg(y1), arg(x2), arg(y2)});
}

void FakeContext::fillRect2D(unsigned c, int x, int y, int width, int height)
{
	m_log->addDraw(this, "fillRect2D", {color(c), arg(x), arg(y), arg(width), arg(height)});
}

void FakeContext::fillCircle2D(unsigned c, int x, int y, int radius)
{
	m_log->addDraw(this, "fillCircle2D", {color(c), arg(x), arg(y), arg(radius)});
}

void FakeContext::texturizeTriangle2D(gr::Image* image, math::float4 const& uvRect, int x0, int y0, int x1, int y1, int x2, int y2)
{
	m_log->addDraw(this, "texturizeTriangle2D", {arg(image), arg(uvRect), arg(x0), arg(y0), arg(x1), arg(y1), arg(x2), arg(y2)});
}

void FakeContext::texturizeRect2D(gr::Image* image, math::float4 const& uvRect, int x, int y, int width, int height)
{
	m_log->addDraw(this, "texturizeRect2D", {arg(image), arg(uvRect), arg(x), arg(y), arg(width), arg(height)});
}

void FakeContext::texturizeCircle2D(gr::Image* image, math::float4 const& uvRect, int x, int y, int radius)
{
	m_log->addDraw(this, "texturizeCircle2D", {arg(image), arg(uvRect), arg(x), arg(y), arg(radius)});
}

// Fixed, and not recorded.
gr::SurfaceFormat FakeContext::surfaceFormat() const
{
	return gr::SurfaceFormat::SURFACE_B8G8R8;
}

void FakeContext::setRenderState2D(gr::RenderState2D const& state)
{
	m_log->add("setRenderState2D");
	m_state2D = state;
}

void FakeContext::setViewport(gr::Rect const& rect)
{
	m_log->add("setViewport", {arg(rect)});
	m_viewport = rect;
}

void FakeContext::setClipRect(gr::Rect const& rect)
{
	m_log->add("setClipRect", {arg(rect)});
}

// Like a real target switch, this replaces the viewport with the target's full size, or with the
// context's size for null. Any earlier setViewport is lost.
void FakeContext::setRenderTarget(gr::Texture* target)
{
	m_log->add("setRenderTarget", {arg(target)});
	m_renderTarget = target;
	if (target)
		m_viewport = gr::Rect(target->width(), target->height());
	else
		m_viewport = gr::Rect(m_width, m_height);
}

void FakeContext::setWireframeEnabled(bool enabled)
{
	m_log->add("setWireframeEnabled", {arg(enabled)});
}

void FakeContext::setOrientation(OrientationType orientation)
{
	m_log->add("setOrientation", {arg(int(orientation))});
	m_orientation = orientation;
}

void FakeContext::setFovScaleBias(math::float2 const& scaleBias)
{
	m_log->add("setFovScaleBias", {arg(scaleBias)});
	m_fovScaleBias = scaleBias;
}

void FakeContext::setCustomModelTransform(math::float3x4 const& tm)
{
	m_log->add("setCustomModelTransform");
	m_customModelTransform = tm;
}

void FakeContext::setCustomModelTransformEnabled(bool enabled)
{
	m_log->add("setCustomModelTransformEnabled", {arg(enabled)});
	m_customModelTransformEnabled = enabled;
}

void FakeContext::setPerspectiveProjection(float fov, float front, float back, float aspect)
{
	m_log->add("setPerspectiveProjection", {arg(fov), arg(front), arg(back), arg(aspect)});
	m_projection.setPerspectiveProjection(fov, front, back, aspect);
}

void FakeContext::setOrthographicProjection()
{
	m_log->add("setOrthographicProjection");
	m_projection = math::float4x4(1.f);
}

void FakeContext::setProjection(math::float4x4 const& proj)
{
	m_log->add("setProjection");
	m_projection = proj;
}

void FakeContext::setTime(float time)
{
	m_log->add("setTime", {arg(time)});
	m_time = time;
}

void FakeContext::setShaderPath(std::string const& path)
{
	m_log->add("setShaderPath", {path});
	m_shaderPath = path;
}

// The requested sizes are recorded before GL_orientScreenSize adjusts them to the current
// orientation.
void FakeContext::reset(int width, int height)
{
	m_log->add("reset", {arg(width), arg(height)});
	gr::gl::GL_orientScreenSize(m_orientation, width, height);
	// Equal sizes return early and keep the current viewport. A new size resets the viewport to
	// the whole screen.
	if (width == m_width && height == m_height)
		return;
	m_width = width;
	m_height = height;
	m_viewport = gr::Rect(width, height);
}

void FakeContext::beginScene()
{
	m_log->add("beginScene");
}

void FakeContext::endScene()
{
	m_log->add("endScene");
}

void FakeContext::reloadShaders()
{
	m_log->add("reloadShaders");
}

void FakeContext::present()
{
	m_log->add("present");
}

void FakeContext::clear(unsigned c, bool clearColor, bool clearDepth, bool clearStencil)
{
	m_log->add("clear", {color(c), arg(clearColor), arg(clearDepth), arg(clearStencil)});
}

void FakeContext::capture(std::string const& filename)
{
	m_log->add("capture", {filename});
}

// Nothing is written to the stream. The marker "stream" and the file format as an integer are
// recorded.
void FakeContext::capture(io::OutputStream&, io::FileFormat fileFormat)
{
	m_log->add("capture", {"stream", arg(int(fileFormat))});
}

// The image is recorded by its name through arg(ContextObject const*).
void FakeContext::capture(gr::Image* image)
{
	m_log->add("capture", {arg(image)});
}

void FakeContext::flipWindingOrder()
{
	m_log->add("flipWindingOrder");
}

void FakeContext::flush()
{
	m_log->add("flush");
}

} // fake
} // gr
