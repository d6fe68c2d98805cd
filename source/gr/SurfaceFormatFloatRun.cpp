#include <gr/SurfaceFormatRun.h>
#include <cassert>
#include <cstring>

// Integer pixels into 32-bit float channels: the channels of four pixels
// widened side by side, scaled and transposed into the pixels' floats.

namespace gr
{
namespace detail
{

namespace
{

/** What one channel of the source gives a float channel of the destination. */
struct FloatChannel
{
	/** Slot of the channel among the destination's floats; -1 when it has none. */
	int slot;
	/** Source bits of the channel; 0 when the source lacks it. */
	u32 mask;
	int pos;
	/** Widening to 8 bits as the general path's (see Channel). */
	u32 mul;
	int mulShift;
	/** The float of a channel the source lacks: 0 for a colour, 1 for alpha. */
	float missing;
};

float const BYTE_SCALE = 1.f / 255.f;

/** The float of channel c of the word w, as convertPerPixel computes it. */
inline float channelFloat(u32 w, FloatChannel const& c)
{
	if (!c.mask)
		return c.missing;
	u32 const v = (((w & c.mask) >> c.pos) * c.mul) >> c.mulShift;
	return float(v) * BYTE_SCALE;
}

/** Converts one pixel of SB bytes at s into floats at d. */
template <int SB>
inline void floatPixel(FloatChannel const* ch, u8* d, u8 const* s)
{
	u32 const w = load<SB>(s);
	for (int k = 0; k < 4; ++k)
	{
		if (ch[k].slot < 0)
			continue;
		float const f = channelFloat(w, ch[k]);
		std::memcpy(d + ch[k].slot * 4, &f, 4);
	}
}

#if defined(__SSE2__)

/** The floats of channel c of four pixel words, as channelFloat computes each. */
inline __m128 channelFloats(V4 w, FloatChannel const& c, bool bytes)
{
	if (!c.mask)
		return _mm_set1_ps(c.missing);
	V4 v = (w & c.mask) >> u32(c.pos);
	// A channel of 8 bits widens to itself; others take the multiply.
	if (!bytes)
		v = (v * c.mul) >> u32(c.mulShift);
	__m128i i;
	std::memcpy(&i, &v, 16);
	// Values up to 255: the signed conversion is exact, as the scalar one.
	return _mm_mul_ps(_mm_cvtepi32_ps(i), _mm_set1_ps(BYTE_SCALE));
}

/**
 * Four pixels of SB bytes into DC floats each. bytes: every present channel
 * is 8 bits wide. The channels of a slot the destination has come in slot
 * order (order[slot] is the channel).
 */
template <int SB, int DC>
void floatRun4(FloatChannel const* ch, int const* order, bool bytes, u8* d, u8 const* s, int count)
{
	int i = 0;
	// SB == 3 reads 12 bytes per 4 pixels, the others SB * 4: never past the run.
	for (; i + 4 <= count; i += 4, s += 4 * SB, d += 16 * DC)
	{
		V4 const w = load4<SB>(s);
		__m128 f[4];
		for (int slot = 0; slot < DC; ++slot)
			f[slot] = channelFloats(w, ch[order[slot]], bytes);
		if constexpr (DC == 1)
		{
			_mm_storeu_ps(reinterpret_cast<float*>(d), f[0]);
		}
		else if constexpr (DC == 2)
		{
			_mm_storeu_ps(reinterpret_cast<float*>(d), _mm_unpacklo_ps(f[0], f[1]));
			_mm_storeu_ps(reinterpret_cast<float*>(d + 16), _mm_unpackhi_ps(f[0], f[1]));
		}
		else
		{
			_MM_TRANSPOSE4_PS(f[0], f[1], f[2], f[3]);
			for (int k = 0; k < 4; ++k)
				_mm_storeu_ps(reinterpret_cast<float*>(d + 16 * k), f[k]);
		}
	}
	for (; i < count; ++i, s += SB, d += 4 * DC)
		floatPixel<SB>(ch, d, s);
}

/**
 * Four pixels of 4 bytes, each of its four floats a byte of the pixel
 * (IMM: the bytes in slot order, as _mm_shuffle_epi32 takes them) times
 * 1 / 255: every byte widened in place, no shifts or masks.
 */
template <int IMM>
void byteFloatRun(FloatChannel const* ch, int const* order, u8* d, u8 const* s, int count)
{
	__m128i const zero = _mm_setzero_si128();
	__m128 const scale = _mm_set1_ps(BYTE_SCALE);
	int i = 0;
	for (; i + 4 <= count; i += 4, s += 16, d += 64)
	{
		__m128i const v = loadBytes(s);
		__m128i const lo = _mm_unpacklo_epi8(v, zero);
		__m128i const hi = _mm_unpackhi_epi8(v, zero);
		__m128i const px[4] = {_mm_unpacklo_epi16(lo, zero), _mm_unpackhi_epi16(lo, zero), _mm_unpacklo_epi16(hi, zero),
			_mm_unpackhi_epi16(hi, zero)};
		for (int k = 0; k < 4; ++k)
			_mm_storeu_ps(reinterpret_cast<float*>(d + 16 * k), _mm_mul_ps(_mm_cvtepi32_ps(_mm_shuffle_epi32(px[k], IMM)), scale));
	}
	if (i < count)
		floatRun4<4, 4>(ch, order, true, d, s, count - i);
}

template <int SB>
void floatRunOf(FloatChannel const* ch, int const* order, int slots, bool bytes, u8* d, u8 const* s, int count)
{
	switch (slots)
	{
	case 1:
		floatRun4<SB, 1>(ch, order, bytes, d, s, count);
		break;
	case 2:
		floatRun4<SB, 2>(ch, order, bytes, d, s, count);
		break;
	default:
		floatRun4<SB, 4>(ch, order, bytes, d, s, count);
		break;
	}
}

#else

template <int SB>
void floatRunOf(FloatChannel const* ch, int const*, int slots, bool, u8* d, u8 const* s, int count)
{
	for (int i = 0; i < count; ++i, s += SB, d += 4 * slots)
		floatPixel<SB>(ch, d, s);
}

#endif

} // namespace

bool integerToFloat32(Plan const& p)
{
	return p.dstFloat && p.dstHdr[1] == 32 && !p.srcFloat && !p.srcPal && p.srcBpp % 8 == 0 && p.srcBpp > 0 && p.srcBpp <= 32;
}

void floatRun(Plan const& p, u8* d, u8 const* s, int count)
{
	assert(integerToFloat32(p));
	FloatChannel ch[4];
	int order[4] = {0, 0, 0, 0};
	int slots = 0;
	bool bytes = true;
	for (int k = 0; k < 4; ++k)
	{
		Channel const& c = p.srcCh[k];
		ch[k] = {p.dstHdr[2 + k], c.mask, c.pos, c.mul, c.mulShift, k == 3 ? 1.f : 0.f};
		if (ch[k].slot >= 0)
		{
			order[ch[k].slot] = k;
			++slots;
		}
		if (c.mask && c.bits != 8)
			bytes = false;
	}
	assert(slots == 1 || slots == 2 || slots == 4);
#if defined(__SSE2__)
	if (p.srcBpp == 32 && slots == 4)
	{
		// Four whole bytes into four floats: the byte of each slot.
		int bytesOfSlots = 0;
		bool whole = true;
		for (int slot = 0; slot < 4; ++slot)
		{
			FloatChannel const& c = ch[order[slot]];
			whole = whole && c.mask == 0xFFu << c.pos && c.pos % 8 == 0;
			bytesOfSlots |= (c.pos / 8) << (2 * slot);
		}
		if (whole && bytesOfSlots == _MM_SHUFFLE(3, 2, 1, 0))
		{
			byteFloatRun<_MM_SHUFFLE(3, 2, 1, 0)>(ch, order, d, s, count);
			return;
		}
		if (whole && bytesOfSlots == _MM_SHUFFLE(3, 0, 1, 2))
		{
			byteFloatRun<_MM_SHUFFLE(3, 0, 1, 2)>(ch, order, d, s, count);
			return;
		}
	}
#endif
	switch (p.srcBpp / 8)
	{
	case 1:
		floatRunOf<1>(ch, order, slots, bytes, d, s, count);
		break;
	case 2:
		floatRunOf<2>(ch, order, slots, bytes, d, s, count);
		break;
	case 3:
		floatRunOf<3>(ch, order, slots, bytes, d, s, count);
		break;
	default:
		floatRunOf<4>(ch, order, slots, bytes, d, s, count);
		break;
	}
}

} // detail
} // gr
