/*
 * Shadows the OpenGL ES 1.1 fixed-function state in the static record sm_current so that redundant
 * GL calls are skipped. Each setter compares the request with the shadow, updates the shadow,
 * makes the GL call and checks for an error. The matrix mode is only recorded by matrixMode;
 * setMatrixMode sends it, and loadMatrixf calls setMatrixMode only when a matrix actually changes.
 * The texture-coordinate array flag is kept per client-active unit, so clientActiveTexture must
 * select the unit before that array is enabled or disabled.
 */
#include <gr/gl/gles1/GL1_State.h>
#include <gr/gl/detail/GL_Check.h>
#include <gr/gl/GLPlatform.h>
#include <GLES/gl.h>
#include <algorithm>
#include <cassert>
#include <cstring>

namespace gr
{
namespace gles1
{

namespace
{

// The capabilities the shadow tracks, with 2D texturing once per texture
// unit (GL_TEXTURE_2D + unit). All start off except multisampling. They are
// what the shadow assumes, not the GL's own initial values.
const unsigned int CAP_KEYS[] = {
	GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_TEXTURE_COORD_ARRAY,
	GL_NORMALIZE, GL_RESCALE_NORMAL,
	GL_CLIP_PLANE0, GL_CLIP_PLANE1, GL_CLIP_PLANE2, GL_CLIP_PLANE3, GL_CLIP_PLANE4, GL_CLIP_PLANE5,
	GL_FOG, GL_LIGHTING, GL_COLOR_MATERIAL, GL_LIGHT0, GL_POINT_SMOOTH, GL_LINE_SMOOTH,
	GL_MULTISAMPLE, GL_SAMPLE_ALPHA_TO_ONE, GL_ALPHA_TEST, GL_COLOR_LOGIC_OP, GL_CULL_FACE,
	GL_POLYGON_OFFSET_FILL, GL_SAMPLE_ALPHA_TO_COVERAGE, GL_SAMPLE_COVERAGE, 0x80AB,
	0x0DE1, 0x0DE2, 0x0DE3, 0x0DE4, 0x0DE5, 0x0DE6, 0x0DE7, 0x0DE8,
	GL_SCISSOR_TEST, GL_STENCIL_TEST, GL_DEPTH_TEST, GL_BLEND, GL_DITHER,
	GL_POINT_SIZE_ARRAY_OES, GL_POINT_SPRITE_OES,
};
// The count comes from the array itself; the static_assert makes any added or removed key a
// compile error rather than a silent change in what the shadow tracks.
const int CAP_COUNT = int(sizeof(CAP_KEYS) / sizeof(CAP_KEYS[0]));
static_assert(CAP_COUNT == 42, "the shadow tracks 42 capabilities");

// The shadow flag of a client array, or null for a cap that is not tracked.
bool* clientStateFlag(unsigned int cap)
{
	// The flags live in the shadow, so the returned pointer lets callers compare and update
	// sm_current directly.
	GL_State& cur = GL_State::sm_current;
	switch (cap)
	{
	case GL_VERTEX_ARRAY:
		return &cur.m_vertexArrayEnabled;
	case GL_NORMAL_ARRAY:
		return &cur.m_normalArrayEnabled;
	case GL_COLOR_ARRAY:
		return &cur.m_colorArrayEnabled;
	case GL_POINT_SIZE_ARRAY_OES:
		return &cur.m_pointSizeArrayEnabled;
	case GL_TEXTURE_COORD_ARRAY:
		// The index is the client-active unit, so GL_TEXTURE1 selects element 1;
		// clientActiveTexture asserts that the unit is below TEXTURE_UNITS.
		return &cur.m_texCoordArrayEnabled[cur.m_clientActiveTexture - GL_TEXTURE0];
	default:
		return nullptr;
	}
}

GL_State::ResetOnContextSwitch s_resetOnContextSwitch;

} // namespace

// Default-constructed, so the shadow starts from the assumed defaults rather than from what a new
// GL context holds.
GL_State GL_State::sm_current;

GL_State::GL_State() :
	GL_StateSetters(CAP_KEYS, CAP_COUNT, true),
	m_glMatrixMode(GL_MODELVIEW),
	m_matrixMode(GL_MODELVIEW),
	m_pointSizeArrayEnabled(false)
{
	// Multisampling is the one capability the shadow assumes is on; the base constructor started
	// every key off.
	m_caps[GL_MULTISAMPLE] = true;
}

void GL_State::begin(bool force)
{
	// The shared code compares this record against sm_current, so only settings that differ reach
	// the GL unless force is set.
	beginCommon(sm_current, force);
}

void GL_State::scissor(int x, int y, int width, int height)
{
	Rect& s = sm_current.m_scissor;
	if (s.left == x && s.top == y && s.width() == width && s.height() == height)
		return;
	// Negative sizes are clamped: width -5 becomes 0, giving the stored rectangle (x, y, x, y +
	// h).
	int const w = std::max(width, 0);
	int const h = std::max(height, 0);
	s = Rect(x, y, x + w, y + h);
	glScissor(x, y, w, h);
	GL_CHECK();
}

void GL_State::lineWidth(float width)
{
	// This is an exact float comparison against the shadow, which starts at 1.
	if (sm_current.m_lineWidth == width)
		return;
	sm_current.m_lineWidth = width;
	glLineWidth(width);
	GL_CHECK();
}

void GL_State::matrixMode(unsigned int mode)
{
	// Only debug builds check the mode; release builds record whatever is passed.
	assert((mode == GL_MODELVIEW || mode == GL_PROJECTION || mode == GL_TEXTURE) && "matrix mode");
	// Only the request is recorded; the GL call waits until a load needs it, so switching modes
	// without loading costs nothing.
	sm_current.m_matrixMode = mode;
}

void GL_State::setMatrixMode()
{
	if (sm_current.m_glMatrixMode == sm_current.m_matrixMode)
		return;
	sm_current.m_glMatrixMode = sm_current.m_matrixMode;
	glMatrixMode(sm_current.m_matrixMode);
	GL_CHECK();
}

void GL_State::loadMatrixf(float const* m)
{
	GL_State& cur = sm_current;
	int index = MATRIX_MODELVIEW;
	// Picks the cache slot: GL_TEXTURE with active unit GL_TEXTURE2 gives MATRIX_TEXTURE0 + 2.
	if (cur.m_matrixMode == GL_PROJECTION)
		index = MATRIX_PROJECTION;
	else if (cur.m_matrixMode == GL_TEXTURE)
		index = MATRIX_TEXTURE0 + int(cur.m_activeTexture - GL_TEXTURE0);

	float* cached = cur.m_matrices[index].data();
	// A bytewise comparison, so 0.0 and -0.0 count as different and are sent again.
	if (std::memcmp(cached, m, sizeof(float) * 16) == 0)
		return;
	std::memcpy(cached, m, sizeof(float) * 16);
	// The mode is sent only now, immediately before the load that needs it.
	setMatrixMode();

	float columns[16];
	// Element (r, c) moves from m[4r + c] to columns[4c + r]; for example, m[3] (row 0, column 3)
	// lands at columns[12].
	for (int r = 0; r < 4; ++r)
	{
		for (int c = 0; c < 4; ++c)
			columns[4 * c + r] = m[4 * r + c];
	}
	glLoadMatrixf(columns);
	GL_CHECK();
}

void GL_State::enableClientState(unsigned int cap)
{
	bool* flag = clientStateFlag(cap);
	// Untracked caps and requests that match the shadow return without a GL call.
	if (!flag || *flag)
		return;
	*flag = true;
	glEnableClientState(cap);
	GL_CHECK();
}

void GL_State::disableClientState(unsigned int cap)
{
	bool* flag = clientStateFlag(cap);
	if (!flag || !*flag)
		return;
	*flag = false;
	glDisableClientState(cap);
	GL_CHECK();
}

void GL_State::clientActiveTexture(unsigned int texture)
{
	// The unsigned subtraction makes values below GL_TEXTURE0 wrap to large numbers, so they fail
	// the assert as well.
	assert(texture - GL_TEXTURE0 < unsigned(TEXTURE_UNITS) && "texture - GL_TEXTURE0 < TEXTURE_UNITS");
	if (sm_current.m_clientActiveTexture == texture)
		return;
	sm_current.m_clientActiveTexture = texture;
	glClientActiveTexture(texture);
	GL_CHECK();
}

} // gles1
} // gr
