#pragma once

#include "GL_PrimitiveHost.h"
#include "GL_VertexStreams.h"
#include <gr/Context.h>
#include <gr/DIPrimitive.h>
#include <gr/Shader.h>
#include <gr/SortBuffer.h>
#include <lang/Ptr.h>
#include <math/float4.h>
#include <math/float4x4.h>
#include <cstddef>
#include <vector>

namespace gr
{
namespace gl
{

struct GL_Backend;

/**
 * Geometry of the GL back end: the system-memory streams of
 * gr::DIPrimitive, mirrored into one GL buffer object per vertex component
 * and one for the index list when buffer objects are available
 * ("GL_ARB_vertex_buffer_object" or "GL_OES_vertex_buffer_object") and the
 * usage is not USAGE_SYSMEM. A write lock's unlock sends every stream and
 * the whole index list again. render() sorts triangles when the shader
 * asks for it and draws the vertex or index range with the shader program
 * that is current.
 *
 * locked() always answers LOCK_READ | LOCK_WRITE: data may be read and
 * written at any time; only a write lock's unlock reaches the GL.
 *
 * A streamed primitive (the contexts' dynamic ones) keeps its data in
 * system memory as USAGE_SYSMEM does, and whatever is there when it is
 * drawn is drawn; where buffer objects are available, render() of a
 * primitive without indices copies the drawn vertex range of each
 * component into one buffer object of its own (glBufferSubData, each
 * component in a region of its own) at the next free place, and draws from
 * there. A range that no longer fits replaces the buffer's store
 * (glBufferData of null: the GL keeps the old store for draws that still
 * read it) and starts again at its beginning. Client arrays have the GL copy
 * every draw's vertices before it reads them; a buffer object is read in
 * place under the same bindings draw after draw. (On the software
 * rasteriser the two cost the same within the noise, bench_gl's draw-call
 * benchmark: its draw calls' time goes to the driver's copies of its
 * fragment state and their fresh memory, not to the vertices.)
 *
 * Main thread only, with the GL context current.
 */
class GL_Primitive : public DIPrimitive
{
public:
	/** The name of no buffer object. */
	enum { INVALID_BUFFER = 0 };

	/**
	 * Creates the primitive and its buffers.
	 * @param host The creating context, not owned; must outlive the primitive.
	 * @param usage Context::UsageFlags; USAGE_SYSMEM (4) keeps the data in
	 *        system memory only, as does every usage when buffer objects are
	 *        missing.
	 */
	GL_Primitive(GL_PrimitiveHost* host, PrimType type, VertexFormat const& vf, int vertices, int indices, int usage);

	/**
	 * A streamed primitive (see the class), its data in system memory;
	 * without buffer objects a USAGE_SYSMEM one.
	 */
	static GL_Primitive* createStreamed(GL_PrimitiveHost* host, PrimType type, VertexFormat const& vf, int vertices, int indices);

	/**
	 * Vertices of each component the buffer of a streamed primitive holds
	 * at least (more when the primitive has more): the stream is
	 * replaced once per this many vertices drawn, and a 2D batch of a
	 * few sprites takes tens of them. About 400 kB for the batcher's
	 * largest vertex (position, two texture coordinates, a colour).
	 */
	static constexpr int STREAM_VERTICES = 12288;

	~GL_Primitive() override;

	/** Stores the lock type; data is always accessible. */
	void lock(LockType type) override;

	/** After a write lock sends all streams and the index list to their buffers. */
	void unlock() override;

	void setShader(Shader* shader) override;
	Shader* shader() const override { return m_shader; }
	PrimType type() const override { return m_type; }

	/**
	 * Sorts (triangle lists with a sorting shader), binds the components
	 * the current program uses, draws the vertex range (no indices) or the
	 * index range, and counts vertices, triangles and the draw call. On
	 * OpenGL ES 2.0 the attribute arrays of the components stay enabled
	 * after the draw and every other array is off (see the back end's
	 * GL_VertexStreams).
	 */
	void render() override;

	void getVertexDataPtr(VertexFormat::DataType dt, unsigned char** data, int* pitch) override;
	void getIndexDataPtr(unsigned short** data, int* pitch) override;

	/** System memory, then the buffer objects (no data is sent). */
	void allocate(VertexFormat const& vf, int vertices, int indices) override;

	/** Frees system memory and deletes the buffer objects. */
	void deallocate() override;

	/** The usage in effect (USAGE_SYSMEM when buffer objects are missing). */
	int usage() const { return m_usage; }

	/** Buffer object of the index list; INVALID_BUFFER when none. */
	unsigned int indexBuffer() const { return m_ibuffer; }

	/** Buffer object of a component; INVALID_BUFFER when none. */
	unsigned int vertexBuffer(VertexFormat::DataType dt) const { return m_vbuffers[dt]; }

	/** Whether the last primitive created found buffer objects. */
	static bool hasVBOSupport() { return s_hasVBOsupport; }

	/** Whether render() streams the vertices through a buffer object (see the class). */
	bool streamed() const { return m_streamed; }

	/** The buffer object of the stream; INVALID_BUFFER before the first streamed draw. */
	unsigned int streamBuffer() const { return m_streamBuffer; }

private:
	GL_PrimitiveHost* m_host;
	/** The host's back end. */
	GL_Backend const* m_backend;
	lang::Ptr<Shader> m_shader;
	unsigned int m_ibuffer;
	unsigned int m_vbuffers[VertexFormat::DT_SIZE];
	PrimType m_type;
	LockType m_lockType;
	int m_usage;

	/** Streamed (see the class). */
	bool m_streamed = false;
	unsigned int m_streamBuffer = INVALID_BUFFER;
	/** Vertices per component the stream's store holds; 0 before it exists. */
	int m_streamCapacity = 0;
	/** Where the next range goes, in vertices from each region's start. */
	int m_streamNext = 0;
	/** Byte offset of each component's region in the stream's store. */
	std::size_t m_streamRegion[VertexFormat::DT_SIZE] = {};

	static bool s_hasVBOsupport;

	void sort();
	void deleteBuffers();
	/**
	 * Copies the vertex range of every component into the stream, creating
	 * or replacing its store as needed; returns the index the range's
	 * first vertex has there.
	 */
	int streamRange();
};

} // gl
} // gr
