/*
 * Keeps vertices and indices in system memory through DIPrimitive and, at render time, hands them
 * to the GL in one of three ways. System-memory primitives use client arrays. Others get one
 * buffer object per vertex component plus one for indices, uploaded at unlock after a write lock.
 * Streamed unindexed primitives copy the drawn range into one growing-then-wrapping stream store.
 * Every bind goes through the back end's state shadow, and buffers are unbound there before they
 * are deleted. render sorts triangles when the shader asks, then attaches each component through
 * the back end's vertex streams between begin and end, issues one draw call and adds to the host's
 * statistics.
 */
#include "GL_Primitive.h"
#include "GL_Check.h"
#include <cassert>
#include <cstdint>

#include "GL_Backend.h"
#include "GL_StateBase.h"
#include "GL_VertexStreams.h"
#include <GLES2/gl2.h>

namespace gr
{
namespace gl
{

// Shared by all primitives and overwritten by each construction from its host's extensions.
// createStreamed reads it right after its constructor has set it.
bool GL_Primitive::s_hasVBOsupport = false;

namespace
{

GLenum glMode(Primitive::PrimType type)
{
	switch (type)
	{
	case Primitive::PRIM_POINT:
		return GL_POINTS;
	case Primitive::PRIM_LINE:
		return GL_LINES;
	case Primitive::PRIM_LINESTRIP:
		return GL_LINE_STRIP;
	case Primitive::PRIM_TRI:
		return GL_TRIANGLES;
	case Primitive::PRIM_TRISTRIP:
		return GL_TRIANGLE_STRIP;
	case Primitive::PRIM_TRIFAN:
		return GL_TRIANGLE_FAN;
	}
	// An unknown type asserts, and in release builds it draws as triangles.
	assert(false);
	return GL_TRIANGLES;
}

// Triangles drawn by count vertices (or indices) in the given mode.
int triangleCount(Primitive::PrimType type, int count)
{
	// Example: a strip of 5 vertices draws 3 triangles and a list of 7 draws 2. Points and lines
	// count 0.
	switch (type)
	{
	case Primitive::PRIM_TRI:
		return count / 3;
	case Primitive::PRIM_TRISTRIP:
	case Primitive::PRIM_TRIFAN:
		return count > 2 ? count - 2 : 0;
	default:
		return 0;
	}
}

// Binds buffer 0 to target in the shadow and the GL unless name is bound
// there already; used before a buffer object is deleted, since the GL then
// unbinds it behind the shadow's back.
void forgetBuffer(GL_StateBase& shadow, unsigned int target, unsigned int name)
{
	// Only the array target is told apart; any other target is compared with the element-array
	// binding.
	unsigned int const bound = target == GL_ARRAY_BUFFER ? shadow.m_arrayBuffer : shadow.m_elementArrayBuffer;
	if (bound == name)
		shadow.bindBuffer(target, 0);
}

} // namespace

GL_Primitive::GL_Primitive(GL_PrimitiveHost* host, PrimType type, VertexFormat const& vf, int vertices, int indices, int usage) :
	m_host(host),
	m_backend(host ? &host->glBackend() : nullptr),
	m_ibuffer(INVALID_BUFFER),
	m_type(type),
	m_lockType(LOCK_NONE),
	m_usage(usage)
{
	assert(host);
	for (unsigned int& b : m_vbuffers)
		b = INVALID_BUFFER;

	s_hasVBOsupport = host->isExtensionSupported("GL_ARB_vertex_buffer_object") ||
		host->isExtensionSupported("GL_OES_vertex_buffer_object");
	// Without buffer objects the usage is forced to system memory, so allocate creates no buffers
	// and render uses client arrays.
	if (!s_hasVBOsupport)
		m_usage = Context::USAGE_SYSMEM;

	// Each component is aligned to 4 bytes. The stream layout in streamRange reads this same
	// alignEach.
	VertexFormat aligned = vf;
	aligned.setAlignEach(4);
	setFormat(aligned, vertices, indices);
}

GL_Primitive* GL_Primitive::createStreamed(GL_PrimitiveHost* host, PrimType type, VertexFormat const& vf, int vertices, int indices)
{
	// The primitive is built in system memory, so it has no per-component buffers. It is streamed
	// only when buffer objects exist; otherwise it draws from client arrays.
	GL_Primitive* const p = new GL_Primitive(host, type, vf, vertices, indices, Context::USAGE_SYSMEM);
	p->m_streamed = s_hasVBOsupport;
	return p;
}

GL_Primitive::~GL_Primitive()
{
	GL_Primitive::deallocate();
	m_shader = nullptr;
}

void GL_Primitive::allocate(VertexFormat const& vf, int vertices, int indices)
{
	// The base storage is allocated first. For system-memory usage it is the only storage.
	DIPrimitive::allocate(vf, vertices, indices);
	if (m_usage == Context::USAGE_SYSMEM)
		return;

	// Slots for absent components stay INVALID_BUFFER, and unlock and deleteBuffers skip them.
	if (indices >= 1)
	{
		glGenBuffers(1, &m_ibuffer);
		GL_CHECK();
		assert(m_ibuffer != INVALID_BUFFER && "m_ibuffer != INVALID_BUFFER");
	}
	for (int i = 0; i < VertexFormat::DT_SIZE; ++i)
	{
		if (!vf.hasData(VertexFormat::DataType(i)))
			continue;
		glGenBuffers(1, &m_vbuffers[i]);
		GL_CHECK();
		assert(m_vbuffers[i] != INVALID_BUFFER && "m_vbuffers[i] != INVALID_BUFFER");
	}
}

void GL_Primitive::deallocate()
{
	DIPrimitive::deallocate();
	deleteBuffers();
}

void GL_Primitive::deleteBuffers()
{
	GL_StateBase& shadow = *m_backend->shadow;
	// Resetting capacity and the write position makes the next streamRange generate and lay out a
	// fresh store.
	if (m_streamBuffer != INVALID_BUFFER)
	{
		forgetBuffer(shadow, GL_ARRAY_BUFFER, m_streamBuffer);
		glDeleteBuffers(1, &m_streamBuffer);
		GL_CHECK();
		m_streamBuffer = INVALID_BUFFER;
		m_streamCapacity = 0;
		m_streamNext = 0;
	}
	if (m_ibuffer != INVALID_BUFFER)
	{
		forgetBuffer(shadow, GL_ELEMENT_ARRAY_BUFFER, m_ibuffer);
		glDeleteBuffers(1, &m_ibuffer);
		GL_CHECK();
		m_ibuffer = INVALID_BUFFER;
	}
	for (unsigned int& b : m_vbuffers)
	{
		if (b == INVALID_BUFFER)
			continue;
		forgetBuffer(shadow, GL_ARRAY_BUFFER, b);
		glDeleteBuffers(1, &b);
		GL_CHECK();
		b = INVALID_BUFFER;
	}
}

void GL_Primitive::lock(LockType type)
{
	// Locking only records the type; writes go to the system copy and are uploaded at unlock.
	m_lockType = type;
}

void GL_Primitive::unlock()
{
	// A system-memory primitive or a lock without write access uploads nothing, but the lock is
	// still cleared.
	if (m_usage == Context::USAGE_SYSMEM || !(m_lockType & LOCK_WRITE))
	{
		m_lockType = LOCK_NONE;
		return;
	}

	GL_StateBase& shadow = *m_backend->shadow;
	if (m_ibuffer != INVALID_BUFFER)
	{
		unsigned short* data = nullptr;
		int pitch = 0;
		getIndexDataPtr(&data, &pitch);
		shadow.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_ibuffer);
		// The whole index list is re-specified at each unlock: 2 bytes times indices(). It is
		// unbound afterwards through the shadow.
		glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(sizeof(unsigned short)) * indices(), data, GL_DYNAMIC_DRAW);
		GL_CHECK();
		shadow.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
	}
	for (int i = 0; i < VertexFormat::DT_SIZE; ++i)
	{
		if (m_vbuffers[i] == INVALID_BUFFER)
			continue;
		unsigned char* data = nullptr;
		int pitch = 0;
		getVertexDataPtr(VertexFormat::DataType(i), &data, &pitch);
		shadow.bindBuffer(GL_ARRAY_BUFFER, m_vbuffers[i]);
		// Example: a pitch of 12 bytes and 100 vertices uploads 1,200 bytes for that component.
		glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(pitch) * vertices(), data, GL_DYNAMIC_DRAW);
		GL_CHECK();
		shadow.bindBuffer(GL_ARRAY_BUFFER, 0);
	}
	m_lockType = LOCK_NONE;
}

void GL_Primitive::setShader(Shader* shader)
{
	m_shader = shader;
}

void GL_Primitive::getVertexDataPtr(VertexFormat::DataType dt, unsigned char** data, int* pitch)
{
	DIPrimitive::getVertexDataPtr(dt, data, pitch);
}

void GL_Primitive::getIndexDataPtr(unsigned short** data, int* pitch)
{
	DIPrimitive::getIndexDataPtr(data, pitch);
}

void GL_Primitive::sort()
{
	Shader::SortType const mode = m_shader->sort();
	// Sorting is skipped without a sort mode, for anything but triangle lists, or with 2 or fewer
	// indices (vertices when unindexed).
	if (mode == Shader::SORT_NONE || m_type != PRIM_TRI || (indices() > 0 ? indices() : vertices()) <= 2)
		return;

	// The lock's release sends the re-ordered index list to the GL.
	ContextObject::Lock lock(this, LOCK_READ | LOCK_WRITE);
	SortBuffer& buffer = m_host->sortBuffer();
	math::float4 const& camera4 = m_host->sortCameraPosition();
	math::float3 const camera(camera4.x, camera4.y, camera4.z);
	std::vector<math::float4x4> const& bones = m_host->sortBoneTransforms();
	// With no bones, the sort gets a null pointer and a count of 0.
	math::float4x4 const* boneTms = bones.empty() ? nullptr : bones.data();
	int const boneCount = int(bones.size());
	switch (mode)
	{
	case Shader::SORT_BACKTOFRONT:
		sortBackToFront(camera, m_host->sortWorldTransform(), boneTms, boneCount, buffer);
		break;
	case Shader::SORT_FRONTTOBACK:
		sortFrontToBack(camera, m_host->sortWorldTransform(), boneTms, boneCount, buffer);
		break;
	case Shader::SORT_INSIDEOUT:
		sortInsideOut(buffer);
		break;
	case Shader::SORT_OUTSIDEIN:
		sortOutsideIn(buffer);
		break;
	default:
		break;
	}
}

// Returns where the current vertex range starts in the stream store, for glDrawArrays. Each
// component owns a region of capacity times its aligned size, laid out in DataType order. Example:
// capacity 1000 with aligned sizes 12 and 4 gives regions at 0 and 12,000, 16,000 bytes in all.
int GL_Primitive::streamRange()
{
	int const begin = vertexRangeBegin();
	int const count = vertexRangeEnd() - begin;
	VertexFormat const& vf = vertexFormat();
	GL_StateBase& shadow = *m_backend->shadow;
	bool renew = false;
	if (m_streamBuffer == INVALID_BUFFER)
	{
		glGenBuffers(1, &m_streamBuffer);
		GL_CHECK();
		// The capacity is STREAM_VERTICES, or all the primitive's vertices when there are more,
		// and the region offsets are fixed at this first use.
		m_streamCapacity = vertices() > STREAM_VERTICES ? vertices() : STREAM_VERTICES;
		std::size_t region = 0;
		for (int i = 0; i < VertexFormat::DT_SIZE; ++i)
		{
			VertexFormat::DataFormat const df = vf.getDataFormat(VertexFormat::DataType(i));
			m_streamRegion[i] = region;
			if (df != VertexFormat::DF_NONE)
				region += std::size_t(VertexFormat::getDataSizeAligned(df, vf.alignEach())) * std::size_t(m_streamCapacity);
		}
		m_streamNext = 0;
		renew = true;
	}
	else if (m_streamNext + count > m_streamCapacity)
	{
		// When the range does not fit after the write position, writing wraps to 0 and the store
		// is re-specified with null data. New writes then go to fresh storage rather than over
		// data that earlier draws read.
		m_streamNext = 0;
		renew = true;
	}
	// The store stays bound for both the copies below and the attribute offsets set in render.
	shadow.bindBuffer(GL_ARRAY_BUFFER, m_streamBuffer);
	if (renew)
	{
		// The whole store: every component's region after the last one's start.
		std::size_t bytes = 0;
		for (int i = 0; i < VertexFormat::DT_SIZE; ++i)
		{
			VertexFormat::DataFormat const df = vf.getDataFormat(VertexFormat::DataType(i));
			if (df != VertexFormat::DF_NONE)
				bytes = m_streamRegion[i] + std::size_t(VertexFormat::getDataSizeAligned(df, vf.alignEach())) * std::size_t(m_streamCapacity);
		}
		// Written once and drawn once: GL_STREAM_DRAW.
		glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes), nullptr, GL_STREAM_DRAW);
		GL_CHECK();
	}
	for (int i = 0; i < VertexFormat::DT_SIZE; ++i)
	{
		VertexFormat::DataType const dt = VertexFormat::DataType(i);
		// An empty range copies nothing and leaves the write position where it was.
		if (!vf.hasData(dt) || count <= 0)
			continue;
		unsigned char* data = nullptr;
		int pitch = 0;
		getVertexDataPtr(dt, &data, &pitch);
		std::size_t const at = m_streamRegion[i] + std::size_t(pitch) * std::size_t(m_streamNext);
		glBufferSubData(GL_ARRAY_BUFFER, GLintptr(at), GLsizeiptr(pitch) * count, data + std::ptrdiff_t(pitch) * begin);
		GL_CHECK();
	}
	// Example: with capacity 1000, position 900 and count 200, the store is renewed, first is 0
	// and the next position is 200.
	int const first = m_streamNext;
	m_streamNext += count > 0 ? count : 0;
	return first;
}

void GL_Primitive::render()
{
	assert(shader() && "shader()");
	sort();

	// Indexed streamed primitives are not streamed: having been created in system memory, they
	// fall back to client arrays.
	bool const stream = m_streamed && indices() == 0;
	bool const sysmem = m_usage == Context::USAGE_SYSMEM && !stream;
	VertexFormat const& vf = vertexFormat();
	GL_StateBase& shadow = *m_backend->shadow;

	// Where the vertex range starts in the stream's store.
	int const streamFirst = stream ? streamRange() : 0;

	// Client arrays need no buffer object bound, whoever bound one last.
	if (sysmem)
		shadow.bindBuffer(GL_ARRAY_BUFFER, 0);

	GL_VertexStreams& streams = *m_backend->vertexStreams;
	streams.begin(*m_host);

	for (int i = 0; i < VertexFormat::DT_SIZE; ++i)
	{
		VertexFormat::DataType const dt = VertexFormat::DataType(i);
		VertexFormat::DataFormat const df = vf.getDataFormat(dt);
		if (df == VertexFormat::DF_NONE)
			continue;

		int const dim = VertexFormat::getDataDim(df);
		// Bytes per element choose the GL type: 4 for float, 2 for short, 1 for unsigned byte for
		// diffuse colour, and signed byte otherwise. Example: a 12-byte three-component format
		// gives 4, so GL_FLOAT.
		int const bytes = VertexFormat::getDataSize(df) / dim;
		assert(bytes >= 1 && bytes <= 4 && bytes != 3 && "bytes >= 1 && bytes <= 4 && bytes != 3");
		GLenum const type = bytes == 4 ? GL_FLOAT : bytes == 2 ? GL_SHORT : dt == VertexFormat::DT_DIFFUSE ? GL_UNSIGNED_BYTE : GL_BYTE;

		unsigned char* data = nullptr;
		int pitch = 0;
		getVertexDataPtr(dt, &data, &pitch);
		void const* pointer = data;
		// The pointer is a region offset into the bound stream store, or offset 0 into this
		// component's own buffer, or else the system-memory address.
		if (stream)
		{
			// The stream's store is bound (streamRange).
			pointer = reinterpret_cast<void const*>(m_streamRegion[i]);
		}
		else if (!sysmem)
		{
			shadow.bindBuffer(GL_ARRAY_BUFFER, m_vbuffers[i]);
			pointer = nullptr;
		}
		streams.attach({dt, df, dim, type, pitch, pointer});
	}
	streams.finish(*this);

	GLenum const mode = glMode(m_type);
	Context::Statistics& stats = m_host->renderStatistics();
	if (indices() == 0)
	{
		shadow.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
		int const count = vertexRangeEnd() - vertexRangeBegin();
		// A streamed draw starts at its offset in the store; otherwise it starts at the range's
		// first vertex in the primitive's own arrays.
		glDrawArrays(mode, stream ? streamFirst : vertexRangeBegin(), count);
		GL_CHECK();
		stats.counters[Context::Statistics::COUNTER_VERTICES] += count;
		stats.counters[Context::Statistics::COUNTER_TRIANGLES] += triangleCount(m_type, count);
	}
	else
	{
		// Offset into the index buffer object, or address in system memory.
		std::uintptr_t base = 0;
		if (sysmem)
		{
			unsigned short* data = nullptr;
			int pitch = 0;
			getIndexDataPtr(&data, &pitch);
			base = reinterpret_cast<std::uintptr_t>(data);
		}
		shadow.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, sysmem ? 0 : m_ibuffer);
		int const count = indexRangeEnd() - indexRangeBegin();
		glDrawElements(mode, count, GL_UNSIGNED_SHORT, reinterpret_cast<void const*>(base + sizeof(unsigned short) * std::uintptr_t(indexRangeBegin())));
		GL_CHECK();
		// Vertices are counted as the vertex range, while triangles come from the drawn index
		// count.
		stats.counters[Context::Statistics::COUNTER_VERTICES] += vertexRangeEnd() - vertexRangeBegin();
		stats.counters[Context::Statistics::COUNTER_TRIANGLES] += triangleCount(m_type, count);
	}
	stats.counters[Context::Statistics::COUNTER_DRAWCALLS] += 1;
	m_host->drawCallIssued();

	// The vertex streams are ended only after the draw call has read them.
	streams.end();
}

} // gl
} // gr
