/*
 * Exercises DIPrimitive through FakePrimitive: stream layout and format conversion of vertex data,
 * index storage widths and counts, draw ranges, format resets, bone packing, scale-bias flags and
 * per-triangle sorting. Data goes in through typed or generic setters, is stored in each stream's
 * own data format, and comes back through the getters as float4, so most tests write, read back
 * and compare. The sort tests build one triangle per vertex triple with trianglesAt, let a sort
 * reorder the index list in place, then read the triangle sequence back with triangleOrder; one
 * SortBuffer is reused across sorts and its guard is checked afterwards.
 */
#include <gr/gl/fake/FakeContext.h>
#include <gr/DIPrimitive.h>
#include <gr/SortBuffer.h>
#include <support/DeathRun.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

using gr::Primitive;
using gr::VertexFormat;
using math::float3;
using math::float4;
using math::float4x4;

namespace
{

// Each primitive gets its own fresh log and the name p; these tests check data, not logged calls.
lang::Ptr<gr::fake::FakePrimitive> makePrimitive(Primitive::PrimType type, VertexFormat const& vf, int vertices, int indices)
{
	return new gr::fake::FakePrimitive(std::make_shared<gr::fake::CallLog>(), "p", type, vf, vertices, indices);
}

VertexFormat positionsOnly()
{
	VertexFormat vf;
	// A single position stream of three 32-bit floats.
	vf.addPosition(VertexFormat::DF_V3_32F);
	return vf;
}

/** Value of component c of type dt at vertex v: exact in every storage format. */
float pattern(int dt, int v, int c)
{
	if (c == 3)
		return float((dt + v) % 2);
	// Components 0..2 are whole numbers in 0..31 and component 3 is 0 or 1; for example dt 2,
	// vertex 3, component 1 gives (10 + 33 + 3) % 32 = 14.
	return float((dt * 5 + v * 11 + c * 3) % 32);
}

std::vector<int> indicesOf(gr::DIPrimitive& p)
{
	// Reads back the whole index list as ints, whatever width it is stored in.
	std::vector<int> out(p.indices());
	p.getIndices(0, out.data(), p.indices());
	return out;
}

/** A triangle list with one triangle per centroid x (spread sideways by the given amount). */
lang::Ptr<gr::fake::FakePrimitive> trianglesAt(std::vector<std::pair<float3, float>> const& tris)
{
	int const n = int(tris.size());
	auto p = makePrimitive(Primitive::PRIM_TRI, positionsOnly(), 3 * n, 3 * n);
	for (int t = 0; t < n; ++t)
	{
		float3 const c = tris[t].first;
		float const s = tris[t].second;
		// The vertices sit at x - s, x + s and x, so the centroid is exactly c: the spread widens
		// the bounding box without moving the centroid.
		float4 const v[3] = {float4(c.x - s, c.y, c.z, 1), float4(c.x + s, c.y, c.z, 1), float4(c.x, c.y, c.z, 1)};
		p->setVertexPositions(3 * t, v, 3);
		int const ix[3] = {3 * t, 3 * t + 1, 3 * t + 2};
		// Triangle t uses vertices 3t..3t+2 in that order, which triangleOrder relies on.
		p->setIndices(3 * t, ix, 3);
	}
	return p;
}

/** Triangle numbers in index-list order (triangle t uses vertices 3t..3t+2). */
std::vector<int> triangleOrder(gr::DIPrimitive& p)
{
	std::vector<int> ix = indicesOf(p);
	std::vector<int> order;
	for (size_t i = 0; i < ix.size(); i += 3)
	{
		// A sort must move whole triangles: the three indices stay consecutive, so the first index
		// divided by 3 identifies the triangle.
		EXPECT_EQ(ix[i] + 1, ix[i + 1]);
		EXPECT_EQ(ix[i] + 2, ix[i + 2]);
		order.push_back(ix[i] / 3);
	}
	return order;
}

} // namespace

TEST(DIPrimitive, EveryComponentInEveryFormatRoundTrips)
{
	int const vertices = 7;
	int const indices = 9;
	int const alignments[] = {1, 2, 4, 8, 16};
	for (int align : alignments)
	{
		// Each shift rotates the format assignment; (dt + shift) % 15 + 1 stays in 1..15, so
		// across the 15 shifts every data type meets each of those formats, e.g. dt 0 with shift
		// 14 gets format 15.
		for (int shift = 0; shift < 15; ++shift)
		{
			VertexFormat vf;
			for (int dt = 0; dt < VertexFormat::DT_SIZE; ++dt)
				vf.setDataFormat(VertexFormat::DataType(dt), VertexFormat::DataFormat((dt + shift) % 15 + 1));
			vf.setAlignEach(align);
			auto p = makePrimitive(Primitive::PRIM_LINE, vf, vertices, indices);

			// Streams are aligned, sized by the aligned element, and disjoint.
			std::vector<std::pair<uintptr_t, uintptr_t>> ranges;
			for (int dt = 0; dt < VertexFormat::DT_SIZE; ++dt)
			{
				unsigned char* data = nullptr;
				int pitch = 0;
				p->getVertexDataPtr(VertexFormat::DataType(dt), &data, &pitch);
				ASSERT_NE(nullptr, data);
				// Stream starts are 16-byte aligned whatever per-element alignment is requested.
				EXPECT_EQ(0u, uintptr_t(data) % 16);
				EXPECT_EQ(VertexFormat::getDataSizeAligned(vf.getDataFormat(VertexFormat::DataType(dt)), align), pitch);
				ranges.push_back({uintptr_t(data), uintptr_t(data) + uintptr_t(pitch) * vertices});
			}
			unsigned short* ix = nullptr;
			int ipitch = 0;
			p->getIndexDataPtr(&ix, &ipitch);
			// Indices are stored as 16-bit values.
			EXPECT_EQ(2, ipitch);
			ranges.push_back({uintptr_t(ix), uintptr_t(ix + indices)});
			// After sorting by start address, each range must end before the next begins, so no
			// stream overlaps another stream or the index list.
			std::sort(ranges.begin(), ranges.end());
			for (size_t i = 1; i < ranges.size(); ++i)
				EXPECT_LE(ranges[i - 1].second, ranges[i].first);

			// Write everything first, then read everything back.
			for (int dt = 0; dt < VertexFormat::DT_SIZE; ++dt)
				for (int v = 0; v < vertices; ++v)
				{
					float4 const value(pattern(dt, v, 0), pattern(dt, v, 1), pattern(dt, v, 2), pattern(dt, v, 3));
					// Every value is written as four floats and converted into the stream's own
					// format; writing all streams before reading any shows up a write that spills
					// into a neighbouring stream.
					p->setVertexData(VertexFormat::DataType(dt), v, &value, VertexFormat::DF_V4_32F, 1);
				}
			// Every index is below the vertex count of 7; 6 and 0 appear twice.
			int const written[indices] = {6, 0, 5, 1, 4, 2, 3, 6, 0};
			p->setIndices(0, written, indices);

			for (int dt = 0; dt < VertexFormat::DT_SIZE; ++dt)
			{
				// Components past the format's dimension must read back as 0, including w.
				int const dim = VertexFormat::getDataDim(vf.getDataFormat(VertexFormat::DataType(dt)));
				float4 out[vertices];
				p->getVertexData(VertexFormat::DataType(dt), 0, out, vertices);
				for (int v = 0; v < vertices; ++v)
				{
					float const* got = &out[v].x;
					for (int c = 0; c < 4; ++c)
						ASSERT_EQ(c < dim ? pattern(dt, v, c) : 0.f, got[c]) << "align " << align << " type " << dt << " format "
																			   << vf.getDataFormat(VertexFormat::DataType(dt)) << " vertex " << v << " component " << c;
				}
			}
			EXPECT_EQ(std::vector<int>(written, written + indices), indicesOf(*p));
		}
	}
}

TEST(DIPrimitive, TypedAccessorsUseTheirStreams)
{
	VertexFormat vf;
	// Position is three 16-bit integers, normals 32-bit floats, and the two texture-coordinate
	// sets use different formats.
	vf.addPosition(VertexFormat::DF_V3_16);
	vf.setDataFormat(VertexFormat::DT_NORMAL, VertexFormat::DF_V3_32F);
	vf.addTextureCoordinate(VertexFormat::DF_V2_32F);
	vf.addTextureCoordinate(VertexFormat::DF_V2_16F);
	auto p = makePrimitive(Primitive::PRIM_POINT, vf, 2, 0);

	float4 const pos[2] = {float4(1.9f, -2.7f, 300.5f, 1), float4(4, 5, 6, 1)};
	p->setVertexPositions(0, pos, 2);
	int16_t raw[3];
	unsigned char* data = nullptr;
	int pitch = 0;
	p->getVertexDataPtr(VertexFormat::DT_POSITION, &data, &pitch);
	// The raw 16-bit position shows conversion truncates toward zero: 1.9 to 1, -2.7 to -2, 300.5
	// to 300.
	std::memcpy(raw, data, 6);
	EXPECT_EQ(1, raw[0]);
	EXPECT_EQ(-2, raw[1]);
	EXPECT_EQ(300, raw[2]);

	float4 const n(0, 0, 1, 0);
	p->setVertexNormals(1, &n, 1);
	float4 const uv(0.25f, 0.75f, 0, 0);
	p->setVertexTextureCoordinates(1, 1, &uv, 1);

	float4 out[2];
	p->getVertexPositions(0, out, 2);
	// With only three stored components, w reads back as 0, not the 1 that was written.
	EXPECT_EQ(float4(4, 5, 6, 0), out[1]);
	p->getVertexNormals(1, out, 1);
	EXPECT_EQ(n, out[0]);
	p->getVertexTextureCoordinates(0, 1, out, 2);
	// Vertex 0 of set 1 and vertex 1 of set 0 were never written and read as zero, so each
	// texture-coordinate set has its own stream.
	EXPECT_EQ(float4(), out[0]);
	EXPECT_EQ(uv, out[1]);
	p->getVertexTextureCoordinates(1, 0, out, 1);
	EXPECT_EQ(float4(), out[0]);
}

TEST(DIPrimitive, IndexDataWidthsAndCounts)
{
	auto p = makePrimitive(Primitive::PRIM_TRI, positionsOnly(), 300, 6);
	unsigned char const bytes[3] = {200, 0, 255};
	// The element size argument (1, 4 or 2 bytes) selects how the source array is read; storage is
	// 16 bits, so 65535 is kept exactly.
	p->setIndexData(0, bytes, 1, 3);
	uint32_t const words[2] = {65535, 7};
	p->setIndexData(3, words, 4, 2);
	uint16_t const shorts[1] = {299};
	p->setIndexData(5, shorts, 2, 1);
	EXPECT_EQ((std::vector<int>{200, 0, 255, 65535, 7, 299}), indicesOf(*p));
	// With no ranges set, the index range spans all 6 indices and the vertex range all 300
	// vertices.
	EXPECT_EQ(0, p->indexRangeBegin());
	EXPECT_EQ(6, p->indexRangeEnd());
	EXPECT_EQ(300, p->vertexRangeEnd());

	uint32_t const tooWide[1] = {70000};
	// 70000 does not fit 16 bits and must fail a debug check.
	EXPECT_TRUE(test::diesInDebug([&] { p->setIndexData(0, tooWide, 4, 1); }, ""));

	// The largest triangle list fits; counts that are not multiples of 3
	// or do not fit 16 bits are refused.
	EXPECT_EQ(65535, makePrimitive(Primitive::PRIM_TRI, positionsOnly(), 3, 65535)->indices());
	// 65538 is a multiple of 3 but too large for 16 bits, and 100 is not a multiple of 3; both
	// fail the same debug check.
	EXPECT_TRUE(test::diesInDebug([&] { makePrimitive(Primitive::PRIM_TRI, positionsOnly(), 3, 65538); }, "indices % 3 == 0"));
	EXPECT_TRUE(test::diesInDebug([&] { makePrimitive(Primitive::PRIM_TRI, positionsOnly(), 3, 100); }, "indices % 3 == 0"));

	// Other kinds keep their full index count.
	auto lines = makePrimitive(Primitive::PRIM_LINE, positionsOnly(), 4, 70000);
	// Line lists keep all 70000 indices, and the last two slots can be written and read.
	EXPECT_EQ(70000, lines->indices());
	EXPECT_EQ(70000, lines->indexRangeEnd());
	int const last[2] = {3, 2};
	lines->setIndices(69998, last, 2);
	int back[2];
	lines->getIndices(69998, back, 2);
	EXPECT_EQ(3, back[0]);
	EXPECT_EQ(2, back[1]);
}

TEST(DIPrimitive, DrawRangesStayInsideTheData)
{
	auto p = makePrimitive(Primitive::PRIM_TRI, positionsOnly(), 4, 6);
	// With 4 vertices and 6 indices, a vertex begin of 4 (equal to the count), ends past the
	// counts and a negative begin are refused, while an index end of 6, equal to the count, is
	// accepted.
	p->setVertexRangeBegin(1);
	p->setVertexRangeEnd(3);
	p->setIndexRangeBegin(3);
	p->setIndexRangeEnd(6);
	// Ranges past the data are refused and leave the old range in place.
	EXPECT_TRUE(test::diesInDebug([&] { p->setVertexRangeBegin(4); }, "begin >= 0"));
	EXPECT_TRUE(test::diesInDebug([&] { p->setVertexRangeEnd(5); }, "end >= 0"));
	EXPECT_TRUE(test::diesInDebug([&] { p->setIndexRangeBegin(-1); }, "begin >= 0"));
	EXPECT_TRUE(test::diesInDebug([&] { p->setIndexRangeEnd(7); }, "end >= 0"));
	EXPECT_EQ(1, p->vertexRangeBegin());
	EXPECT_EQ(3, p->vertexRangeEnd());
	EXPECT_EQ(3, p->indexRangeBegin());
	EXPECT_EQ(6, p->indexRangeEnd());
}

TEST(DIPrimitive, SetFormatDiscardsOldData)
{
	auto p = makePrimitive(Primitive::PRIM_TRI, positionsOnly(), 3, 3);
	unsigned char const bones[2] = {4, 9};
	p->setUsedBones(bones, 2);
	p->setVertexRangeBegin(1);
	VertexFormat vf = positionsOnly();
	vf.addDiffuse(VertexFormat::DF_V4_8);
	// Changing the format resizes to 6 vertices and 0 indices and clears the used bones and the
	// draw range, so begin drops from 1 back to 0.
	p->setFormat(vf, 6, 0);
	EXPECT_EQ(6, p->vertices());
	EXPECT_EQ(0, p->indices());
	EXPECT_EQ(0, p->usedBones());
	EXPECT_EQ(nullptr, p->usedBoneArray());
	EXPECT_EQ(0, p->vertexRangeBegin());
	EXPECT_TRUE(p->vertexFormat() == vf);
	float4 c[6];
	// The newly added diffuse stream reads as zeros.
	p->getVertexDiffuseColors(0, c, 6);
	EXPECT_EQ(float4(), c[5]);
}

TEST(DIPrimitive, PackBonesKeepsOnlyWeightedBones)
{
	VertexFormat vf = positionsOnly();
	vf.setDataFormat(VertexFormat::DT_BONEWEIGHTS, VertexFormat::DF_V4_32F);
	vf.setDataFormat(VertexFormat::DT_BONEINDICES, VertexFormat::DF_V4_8);
	auto p = makePrimitive(Primitive::PRIM_POINT, vf, 2, 0);
	float4 const weights[2] = {float4(0.5f, 0.5f, 0, 0), float4(1, 0, 0, 0)};
	float4 const bones[2] = {float4(7, 3, 9, 0), float4(3, 9, 0, 0)};
	p->setVertexBoneWeights(0, weights, 2);
	p->setVertexBoneIndices(0, bones, 2);
	// Vertex 0 refers to bones 7, 3 and 9, with 9 weighted 0; vertex 1 gives bone 3 weight 1 and
	// bone 9 weight 0. Only bones 3 and 7 carry weight, so they are kept in ascending order and
	// indices are remapped to their slots: 3 to 0, 7 to 1, and unweighted references to 0.
	p->packBones();

	ASSERT_EQ(2, p->usedBones());
	EXPECT_EQ(3, p->usedBoneArray()[0]);
	EXPECT_EQ(7, p->usedBoneArray()[1]);
	float4 out[2];
	p->getVertexBoneIndices(0, out, 2);
	EXPECT_EQ(float4(1, 0, 0, 0), out[0]);
	EXPECT_EQ(float4(0, 0, 0, 0), out[1]);

	// A primitive without bone indices has nothing to pack.
	auto plain = makePrimitive(Primitive::PRIM_POINT, positionsOnly(), 1, 0);
	// Without a bone-index stream packBones leaves the used count at 0.
	plain->packBones();
	EXPECT_EQ(0, plain->usedBones());
}

TEST(DIPrimitive, ScaleBiasesAndBound)
{
	auto p = makePrimitive(Primitive::PRIM_POINT, positionsOnly(), 1, 0);
	// Position scale-bias defaults to scale 1 and bias 0.
	EXPECT_EQ(float4(1, 0, 0, 0), p->vertexPositionScaleBias());
	EXPECT_TRUE(p->vertexTextureCoordinateScaleBiasIsIdentity());
	p->setVertexTextureCoordinateScaleBias(float4(1, -0.f, 0, -0.f));
	// Negative-zero biases still count as identity, so the check compares values rather than bit
	// patterns.
	EXPECT_TRUE(p->vertexTextureCoordinateScaleBiasIsIdentity());
	p->setVertexTextureCoordinateScaleBias(float4(2, 0, 0.5f, 0));
	EXPECT_FALSE(p->vertexTextureCoordinateScaleBiasIsIdentity());
	EXPECT_EQ(float4(2, 0, 0.5f, 0), p->vertexTextureCoordinateScaleBias());
	p->setVertexTextureCoordinateScaleBias(float4(1, 0, 0, std::numeric_limits<float>::quiet_NaN()));
	// A NaN component is not identity, since NaN compares unequal to 0.
	EXPECT_FALSE(p->vertexTextureCoordinateScaleBiasIsIdentity());
	p->setBound(float3(-1, -2, -3), float3(1, 2, 3), 4);
	EXPECT_EQ(-2.f, p->boundMin().y);
	EXPECT_EQ(3.f, p->boundMax().z);
	EXPECT_EQ(4.f, p->boundRadius());
}

TEST(DIPrimitive, DistanceSortsOrderTriangles)
{
	// Centroids at z = 1, 3, 2, 4 from a camera at the origin.
	std::vector<std::pair<float3, float>> const tris = {{float3(0, 0, 1), 1}, {float3(0, 0, 3), 1}, {float3(0, 0, 2), 1}, {float3(0, 0, 4), 1}};
	float4x4 const identity(1.f);
	gr::SortBuffer buffer;

	// Each sort reorders the index list in place, so the triangles are rebuilt before any sort
	// that must start from creation order.
	auto p = trianglesAt(tris);
	p->sortFrontToBack(float3(0, 0, 0), identity, nullptr, 0, buffer);
	// Centroid distances 1, 3, 2, 4 sorted nearest first give triangles 0, 2, 1, 3; back to front
	// reverses that.
	EXPECT_EQ((std::vector<int>{0, 2, 1, 3}), triangleOrder(*p));
	EXPECT_TRUE(buffer.guardIntact());

	p = trianglesAt(tris);
	p->sortBackToFront(float3(0, 0, 0), identity, nullptr, 0, buffer);
	EXPECT_EQ((std::vector<int>{3, 1, 2, 0}), triangleOrder(*p));
	EXPECT_TRUE(buffer.guardIntact());

	// The world transform places the centroids: mirrored in z, the camera
	// at z = -4 sees the last triangle nearest.
	float4x4 mirror(1.f);
	mirror(2, 2) = -1.f;
	p = trianglesAt(tris);
	// Mirroring puts the centroids at z = -1, -3, -2, -4; from z = -4 the distances are 3, 1, 2,
	// 0, so nearest first is 3, 1, 2, 0.
	p->sortFrontToBack(float3(0, 0, -4), mirror, nullptr, 0, buffer);
	EXPECT_EQ((std::vector<int>{3, 1, 2, 0}), triangleOrder(*p));

	// Two triangles at squared distances 4 and 9.
	p = trianglesAt({{float3(2, 0, 0), 1}, {float3(0, 3, 0), 1}});
	p->sortBackToFront(float3(0, 0, 0), identity, nullptr, 0, buffer);
	// The next sort starts from the order 1, 0 left by this one and must still yield nearest
	// first.
	EXPECT_EQ((std::vector<int>{1, 0}), triangleOrder(*p));
	p->sortFrontToBack(float3(0, 0, 0), identity, nullptr, 0, buffer);
	EXPECT_EQ((std::vector<int>{0, 1}), triangleOrder(*p));
	EXPECT_TRUE(buffer.guardIntact());
}

TEST(DIPrimitive, CentreSortsOrderTriangles)
{
	// The box around all vertices is -7..7 in x: centre 0, so the squared
	// distances are 1, 36, 4 and 16.
	std::vector<std::pair<float3, float>> const tris = {{float3(1, 0, 0), 1}, {float3(6, 0, 0), 1}, {float3(-2, 0, 0), 1}, {float3(-4, 0, 0), 3}};
	gr::SortBuffer buffer;
	auto p = trianglesAt(tris);
	// Triangle 3, spread by 3 around x = -4, reaches -7 and triangle 1 reaches 7, so the box
	// centre is 0.
	EXPECT_EQ(0.f, p->center().x);
	p->sortInsideOut(buffer);
	// Inside-out orders by squared distance from the centre, smallest first: 1, 4, 16, 36 give
	// triangles 0, 2, 3, 1; outside-in reverses it.
	EXPECT_EQ((std::vector<int>{0, 2, 3, 1}), triangleOrder(*p));
	p = trianglesAt(tris);
	p->sortOutsideIn(buffer);
	EXPECT_EQ((std::vector<int>{1, 3, 2, 0}), triangleOrder(*p));
	EXPECT_TRUE(buffer.guardIntact());
}

TEST(DIPrimitive, SortSurvivesNaNAndNonIndexedGeometry)
{
	float const nan = std::numeric_limits<float>::quiet_NaN();
	std::vector<std::pair<float3, float>> tris;
	for (int t = 0; t < 40; ++t)
		tris.push_back({float3(float((t * 7) % 13), t % 3 == 0 ? nan : 0.f, 0), 1});
	gr::SortBuffer buffer;
	for (bool backToFront : {false, true})
	{
		auto p = trianglesAt(tris);
		if (backToFront)
			p->sortBackToFront(float3(0, 0, 0), float4x4(1.f), nullptr, 0, buffer);
		else
			p->sortFrontToBack(float3(0, 0, 0), float4x4(1.f), nullptr, 0, buffer);
		std::vector<int> order = triangleOrder(*p);
		// Every triangle is still there once; the NaN ones come last.
		std::vector<int> sorted = order;
		std::sort(sorted.begin(), sorted.end());
		for (int t = 0; t < 40; ++t)
			ASSERT_EQ(t, sorted[t]);
		// The 26 finite triangles must fill the first 26 places in both directions.
		for (int i = 0; i < 26; ++i)
			EXPECT_NE(0, order[i] % 3) << "position " << i;
		EXPECT_TRUE(buffer.guardIntact());
	}

	// Without indices there is nothing to re-order.
	auto plain = makePrimitive(Primitive::PRIM_TRI, positionsOnly(), 6, 0);
	// Sorting a primitive without indices is accepted and leaves it unindexed.
	plain->sortBackToFront(float3(0, 0, 0), float4x4(1.f), nullptr, 0, buffer);
	plain->sortInsideOut(buffer);
	EXPECT_EQ(0, plain->indices());
}

TEST(DIPrimitive, SkinnedDistanceBlendsTwoBones)
{
	VertexFormat vf = positionsOnly();
	// One stored weight per vertex alongside two bone indices.
	vf.setDataFormat(VertexFormat::DT_BONEWEIGHTS, VertexFormat::DF_V1_32F);
	vf.setDataFormat(VertexFormat::DT_BONEINDICES, VertexFormat::DF_V2_8);
	auto p = makePrimitive(Primitive::PRIM_TRI, vf, 3, 3);
	float4 const pos[3] = {float4(1, 0, 0, 1), float4(0, 1, 0, 1), float4(0, 0, 1, 1)};
	float4 const w[3] = {float4(0.25f, 0, 0, 0), float4(0.25f, 0, 0, 0), float4(0.25f, 0, 0, 0)};
	float4 const ix[3] = {float4(0, 1, 0, 0), float4(0, 1, 0, 0), float4(0, 1, 0, 0)};
	p->setVertexPositions(0, pos, 3);
	p->setVertexBoneWeights(0, w, 3);
	p->setVertexBoneIndices(0, ix, 3);
	int const indices[3] = {0, 1, 2};
	p->setIndices(0, indices, 3);

	float4x4 bones[2] = {float4x4(1.f), float4x4(1.f)};
	// Element 12 carries a translation of 4 in x for bone 0 and element 14 one of 8 in z for bone
	// 1.
	bones[0][12] = 4.f;
	bones[1][14] = 8.f;
	// Every vertex moves by 0.25 * (4, 0, 0) + 0.75 * (0, 0, 8); the world
	// transform is not applied to skinned geometry.
	unsigned short order[1];
	float distance[1];
	p->getTriangleDistances(float3(0, 0, 0), float4x4(100.f), bones, 2, order, distance, 1);
	// With a single triangle the only order entry is 0.
	EXPECT_EQ(0, order[0]);
	// The centroid (1/3, 1/3, 1/3) moves by (1, 0, 6) to (4/3, 1/3, 19/3), whose squared distance
	// from the origin is (16 + 1 + 361) / 9 = 42, so the distances reported are squared.
	EXPECT_NEAR(42.f, distance[0], 1e-4f);

	// Unskinned: the world transform applies to the centroid.
	p->getTriangleDistances(float3(0, 0, 0), float4x4(3.f), nullptr, 0, order, distance, 1);
	// The centroid times 3 is (1, 1, 1, 3); against the camera at (0, 0, 0, 1) the squared
	// differences add up to 1 + 1 + 1 + 4.
	EXPECT_NEAR(3.f + 4.f, distance[0], 1e-4f); // (1,1,1) and w = 3 against the camera's w = 1
}
