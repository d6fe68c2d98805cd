/*
 * Keeps a shadow of the OpenGL ES 2.0 state so that redundant GL calls are skipped, and parses
 * effect-file render-state lines into records. A record is filled by parse(), which maps keywords
 * through the tables below, and is applied by begin(). begin() hands the shared states to
 * beginCommon and then sets the program and blend equation itself. The static setters compare
 * against sm_current first and update it before calling the GL, so begin() and the setters share
 * one shadow and see each other's changes.
 */
#include <gr/gl/gles2/GL2_State.h>
#include <gr/gl/detail/GL_Check.h>
#include <gr/gl/GLPlatform.h>
#include <gr/GraphicsException.h>
#include <lang/Format.h>
#include <GLES2/gl2.h>
#include <cassert>

namespace gr
{
namespace gles2
{

namespace
{

// Capability keys of the shadow; texturing has one key per unit
// (GL_TEXTURE_2D + unit).
const unsigned int CAP_KEYS[] = {
	GL_CULL_FACE, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_DITHER, GL_BLEND, GL_SCISSOR_TEST,
	0x0DE1, 0x0DE2, 0x0DE3, 0x0DE4, 0x0DE5, 0x0DE6, 0x0DE7, 0x0DE8,
	GL_POLYGON_OFFSET_FILL, GL_SAMPLE_ALPHA_TO_COVERAGE, GL_SAMPLE_COVERAGE, 0x80AB,
};
// Entry count handed to the GL_StateSetters base together with the table.
const int CAP_COUNT = int(sizeof(CAP_KEYS) / sizeof(CAP_KEYS[0]));

// Render-state keyword tables: names ending with a null entry, values in parallel.
char const* CULLFACE_NAMES[] = {"FRONT", "BACK", "FRONT_AND_BACK", nullptr};
unsigned int const CULLFACE_VALUES[] = {GL_FRONT, GL_BACK, GL_FRONT_AND_BACK};

char const* DEPTHFUNC_NAMES[] = {"NEVER", "ALWAYS", "LESS", "LEQUAL", "EQUAL", "GREATER", "GEQUAL", "NOTEQUAL", nullptr};
unsigned int const DEPTHFUNC_VALUES[] = {GL_NEVER, GL_ALWAYS, GL_LESS, GL_LEQUAL, GL_EQUAL, GL_GREATER, GL_GEQUAL, GL_NOTEQUAL};

char const* BLENDEQ_NAMES[] = {"FUNC_ADD", "FUNC_SUBTRACT", "FUNC_REVERSE_SUBTRACT", nullptr};
unsigned int const BLENDEQ_VALUES[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT};

// The source list takes DST_COLOR and SRC_ALPHA_SATURATE but not SRC_COLOR; the destination list
// below is the reverse, so other names throw in parseValue.
char const* BLENDSRC_NAMES[] = {"ZERO", "ONE", "DST_COLOR", "ONE_MINUS_DST_COLOR", "SRC_ALPHA_SATURATE",
	"SRC_ALPHA", "ONE_MINUS_SRC_ALPHA", "DST_ALPHA", "ONE_MINUS_DST_ALPHA", nullptr};
unsigned int const BLENDSRC_VALUES[] = {GL_ZERO, GL_ONE, GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA_SATURATE,
	GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA};

char const* BLENDDST_NAMES[] = {"ZERO", "ONE", "SRC_COLOR", "ONE_MINUS_SRC_COLOR",
	"SRC_ALPHA", "ONE_MINUS_SRC_ALPHA", "DST_ALPHA", "ONE_MINUS_DST_ALPHA", nullptr};
unsigned int const BLENDDST_VALUES[] = {GL_ZERO, GL_ONE, GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR,
	GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA};

// Namespace-scope instance, built during static initialization and kept for the program's life.
GL_State::ResetOnContextSwitch s_resetOnContextSwitch;

} // namespace

// Default-constructed, so the shadow starts from the constructor's defaults with the vertex
// attribute arrays unknown.
GL_State GL_State::sm_current;

// The false is the initial state given for every key of CAP_KEYS, and the unknown mask makes the
// first vertexAttribArrays() call query and clear the GL.
GL_State::GL_State() :
	GL_StateSetters(CAP_KEYS, CAP_COUNT, false),
	m_blendEquation(GL_FUNC_ADD),
	m_program(0),
	m_vertexAttribArrays(VERTEX_ATTRIB_ARRAYS_UNKNOWN)
{
}

// The shared states come first through beginCommon, then the program and the blend equation; each
// state is compared against sm_current, not against this record's previous values.
void GL_State::begin(bool force)
{
	beginCommon(sm_current, force);
	GL_State& cur = sm_current;

	if (force || cur.m_program != m_program)
	{
		cur.m_program = m_program;
		glUseProgram(m_program);
		GL_CHECK();
	}

	if (force || cur.m_blendEquation != m_blendEquation)
	{
		cur.m_blendEquation = m_blendEquation;
		glBlendEquation(m_blendEquation);
		GL_CHECK();
	}
}

// Only stores values; nothing reaches the GL until begin(). For example ("DepthFunc", "LEQUAL")
// sets m_depthFunc to GL_LEQUAL, while an unknown key throws with the key in the message.
void GL_State::parse(std::string const& key, std::string const& value)
{
	if (key == "EnableCulling")
		m_cullingEnabled = parseBoolean(value);
	else if (key == "CullFace")
		m_cullFace = parseValue(value, CULLFACE_NAMES, CULLFACE_VALUES);
	else if (key == "EnableDepthTest")
		m_depthTestEnabled = parseBoolean(value);
	else if (key == "EnableDepthMask")
		m_depthMaskEnabled = parseBoolean(value);
	else if (key == "DepthFunc")
		m_depthFunc = parseValue(value, DEPTHFUNC_NAMES, DEPTHFUNC_VALUES);
	else if (key == "EnableBlending")
		m_blendingEnabled = parseBoolean(value);
	else if (key == "BlendEquation")
		m_blendEquation = parseValue(value, BLENDEQ_NAMES, BLENDEQ_VALUES);
	else if (key == "BlendFuncSrc")
		m_blendFuncSrc = parseValue(value, BLENDSRC_NAMES, BLENDSRC_VALUES);
	else if (key == "BlendFuncDst")
		m_blendFuncDst = parseValue(value, BLENDDST_NAMES, BLENDDST_VALUES);
	else
		lang::throwError(GraphicsException(lang::Format("Unsupported key \"{0}\"", key)));
}

// Example: the shadow holds 0b0110 and mask is 0b0011, so on is 0b0001 and off is 0b0100; index 2
// is disabled, index 0 enabled, and index 1 is left alone. The assert rules out ~0u, since that
// value is the sentinel.
void GL_State::vertexAttribArrays(unsigned int mask)
{
	assert(mask != VERTEX_ATTRIB_ARRAYS_UNKNOWN && "vertex attribute mask");
	unsigned int& cur = sm_current.m_vertexAttribArrays;
	if (cur == mask)
		return;
	unsigned int on = mask & ~cur;
	unsigned int off = cur & ~mask;
	if (cur == VERTEX_ATTRIB_ARRAYS_UNKNOWN)
	{
		GLint count = 0;
		glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &count);
		GL_CHECK();
		// The count >= 32 test avoids shifting by 32, which is undefined. With count 16, all is
		// 0xFFFF, so a mask of 0b11 disables indices 2 to 15.
		unsigned int const all = count >= 32 ? ~0u : (1u << count) - 1u;
		on = mask;
		off = all & ~mask;
	}
	cur = mask;
	// Each loop stops once no set bits remain, so it runs only up to the highest index it must
	// change.
	for (GLuint i = 0; off != 0; ++i, off >>= 1)
	{
		if (off & 1u)
		{
			glDisableVertexAttribArray(i);
			GL_CHECK();
		}
	}
	for (GLuint i = 0; on != 0; ++i, on >>= 1)
	{
		if (on & 1u)
		{
			glEnableVertexAttribArray(i);
			GL_CHECK();
		}
	}
}

// Shares m_blendEquation with begin(), so a later begin() with the same equation makes no GL call.
void GL_State::blendEquation(unsigned int mode)
{
	if (sm_current.m_blendEquation == mode)
		return;
	sm_current.m_blendEquation = mode;
	glBlendEquation(mode);
	GL_CHECK();
}

void GL_State::useProgram(unsigned int program)
{
	if (sm_current.m_program == program)
		return;
	sm_current.m_program = program;
	glUseProgram(program);
	GL_CHECK();
}

// The shadow keeps corners, not sizes: scissor(10, 20, 100, 50) stores Rect(10, 20, 110, 70), and
// a repeat of the same call returns early.
void GL_State::scissor(int x, int y, int width, int height)
{
	Rect r(x, y, x + width, y + height);
	if (sm_current.m_scissor == r)
		return;
	sm_current.m_scissor = r;
	glScissor(x, y, width, height);
	GL_CHECK();
}

// Matching is exact and case-sensitive, so "true" throws.
bool parseBoolean(std::string const& value)
{
	if (value == "TRUE")
		return true;
	if (value == "FALSE")
		return false;
	lang::throwError(GraphicsException(lang::Format("Unsupported value \"{0}\"", value)));
}

// Scans names linearly until the null entry; values must have an entry for each name before it.
unsigned int parseValue(std::string const& value, char const** names, unsigned int const* values)
{
	for (int i = 0; names[i]; ++i)
	{
		if (value == names[i])
			return values[i];
	}
	lang::throwError(GraphicsException(lang::Format("Unsupported value \"{0}\"", value)));
}

} // gles2
} // gr
