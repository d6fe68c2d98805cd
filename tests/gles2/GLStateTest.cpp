/*
 * GoogleTest checks of GL_State, a shadow of GLES2 state that sits in front of the GL on a
 * headless 16 x 16 context. Each fixture test opens a new context, which resets the shadow, then
 * calls begin(true) so the GL matches the shadow. The tests change the GL behind the shadow with
 * raw gl calls and read it back with glGet, to show when a shadow setter issues a GL call and when
 * it skips one. A last table test runs GL_State::parse on key/value text and checks the fields it
 * sets or the GraphicsException message it throws.
 */
#include <framework/linux/HeadlessGL.h>
#include <gr/GraphicsException.h>
#include <gr/gl/gles2/GL2_State.h>
#include <GLES2/gl2.h>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

using framework::HeadlessGL;
using gr::gles2::GL_State;

namespace
{

GLint getInt(GLenum pname)
{
	// Four slots because GL_VIEWPORT and GL_SCISSOR_BOX return four values; only the first is
	// returned, so the viewport case's viewport(2, 1, 5, 6) reads back 2.
	GLint v[4] = {};
	glGetIntegerv(pname, v);
	return v[0];
}

// A linked program that draws nothing in particular.
GLuint linkTrivialProgram()
{
	char const* vs = "attribute vec4 p; void main() { gl_Position = p; }";
	char const* fs = "void main() { gl_FragColor = vec4(1.0); }";
	GLuint program = glCreateProgram();
	for (int i = 0; i < 2; ++i)
	{
		GLuint sh = glCreateShader(i ? GL_FRAGMENT_SHADER : GL_VERTEX_SHADER);
		glShaderSource(sh, 1, i ? &fs : &vs, nullptr);
		glCompileShader(sh);
		glAttachShader(program, sh);
		// An attached shader is only flagged for deletion and lives on until the program is
		// deleted.
		glDeleteShader(sh);
	}
	glLinkProgram(program);
	GLint ok = 0;
	glGetProgramiv(program, GL_LINK_STATUS, &ok);
	// EXPECT rather than ASSERT, so the program name is returned even when linking fails.
	EXPECT_TRUE(ok);
	return program;
}

class GLStateTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		m_gl = std::make_unique<HeadlessGL>(gr::gl::GL_BACKEND_GLES2, 16, 16);
		// The new context reset the shadow; make the GL agree with it.
		GL_State().begin(true);
		// Going through the shadow leaves it believing both capabilities are on.
		// BeginForcesScalarStatesButNotCapabilities relies on this when a raw glDisable of cull
		// face survives begin(true).
		GL_State::enable(GL_DEPTH_TEST);
		GL_State::enable(GL_CULL_FACE);
	}

	void TearDown() override
	{
		// A GL error left by any test fails it here, before the context goes away.
		EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
		m_gl.reset();
	}

	std::unique_ptr<HeadlessGL> m_gl;
};

// One shadow setter: set(v) goes through the shadow, raw(v) changes the GL
// behind its back, get() reads what the GL holds.
struct SetterCase
{
	char const* name;
	std::function<void(int)> set;
	std::function<void(int)> raw;
	std::function<int()> get;
	// With b equal to the GL value after the skipped set, the second check tells a skip from a
	// call. Example: enable/disable uses 1, 0, 0.
	int a, b, c; // b and c differ from a
};

} // namespace

TEST_F(GLStateTest, SettersSkipWhatTheShadowHoldsAndApplyChanges)
{
	GLuint tex[3];
	glGenTextures(3, tex);
	GLuint buf[3];
	glGenBuffers(3, buf);
	// Index 0 maps to name 0, which unbinds; indexes 1 to 3 map to the generated names.
	auto texName = [&](int i) { return i ? tex[i - 1] : 0u; };
	auto bufName = [&](int i) { return i ? buf[i - 1] : 0u; };
	// Holds the last index the texture getter matched, so a name that matches none returns the
	// previous result.
	int boundTexture = 0;

	std::vector<SetterCase> cases = {
		{"enable/disable",
			[](int v) { v ? GL_State::enable(GL_BLEND) : GL_State::disable(GL_BLEND); },
			[](int v) { v ? glEnable(GL_BLEND) : glDisable(GL_BLEND); },
			[] { return int(glIsEnabled(GL_BLEND)); }, 1, 0, 0},
		{"cullFace", [](int v) { GL_State::cullFace(v); }, [](int v) { glCullFace(v); },
			[] { return getInt(GL_CULL_FACE_MODE); }, GL_FRONT, GL_BACK, GL_FRONT_AND_BACK},
		{"depthMask", [](int v) { GL_State::depthMask(v != 0); }, [](int v) { glDepthMask(GLboolean(v)); },
			[] { return getInt(GL_DEPTH_WRITEMASK); }, 0, 1, 1},
		{"depthFunc", [](int v) { GL_State::depthFunc(v); }, [](int v) { glDepthFunc(v); },
			[] { return getInt(GL_DEPTH_FUNC); }, GL_ALWAYS, GL_NEVER, GL_GEQUAL},
		{"blendFunc dst only", [](int v) { GL_State::blendFunc(GL_SRC_ALPHA, v); },
			[](int v) { glBlendFunc(GL_SRC_ALPHA, v); }, [] { return getInt(GL_BLEND_DST_RGB); },
			GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_DST_ALPHA},
		{"blendFunc src only", [](int v) { GL_State::blendFunc(v, GL_ONE); },
			[](int v) { glBlendFunc(v, GL_ONE); }, [] { return getInt(GL_BLEND_SRC_RGB); },
			GL_SRC_ALPHA, GL_ZERO, GL_DST_COLOR},
		{"blendEquation", [](int v) { GL_State::blendEquation(v); }, [](int v) { glBlendEquation(v); },
			[] { return getInt(GL_BLEND_EQUATION_RGB); }, GL_FUNC_SUBTRACT, GL_FUNC_ADD, GL_FUNC_REVERSE_SUBTRACT},
		{"frontFace", [](int v) { GL_State::frontFace(v); }, [](int v) { glFrontFace(v); },
			[] { return getInt(GL_FRONT_FACE); }, GL_CW, GL_CCW, GL_CCW},
		{"viewport", [](int v) { GL_State::viewport(v, 1, 5, 6); }, [](int v) { glViewport(v, 1, 5, 6); },
			[] { return getInt(GL_VIEWPORT); }, 2, 3, 4},
		{"scissor", [](int v) { GL_State::scissor(1, 2, v, 6); }, [](int v) { glScissor(1, 2, v, 6); },
			[] { GLint r[4]; glGetIntegerv(GL_SCISSOR_BOX, r); return r[2]; }, 2, 3, 4},
		{"clearColor", [](int v) { GL_State::clearColor(0.f, 0.f, v / 4.f, 1.f); },
			[](int v) { glClearColor(0.f, 0.f, v / 4.f, 1.f); },
			[] { GLfloat c[4]; glGetFloatv(GL_COLOR_CLEAR_VALUE, c); return int(c[2] * 4.f + 0.5f); }, 1, 2, 3},
		{"activeTexture", [](int v) { GL_State::activeTexture(v); }, [](int v) { glActiveTexture(v); },
			[] { return getInt(GL_ACTIVE_TEXTURE); }, GL_TEXTURE3, GL_TEXTURE0, GL_TEXTURE7},
		{"bindTexture",
			[&](int v) { GL_State::bindTexture(GL_TEXTURE_2D, texName(v)); },
			[&](int v) { glBindTexture(GL_TEXTURE_2D, texName(v)); },
			[&] {
				// Maps the bound GL name back to its case index by scanning indexes 0 to 3.
				GLint n = getInt(GL_TEXTURE_BINDING_2D);
				for (int i = 0; i < 4; ++i)
					if (texName(i) == GLuint(n))
						boundTexture = i;
				return boundTexture;
			},
			1, 2, 3},
		{"bindBuffer",
			[&](int v) { GL_State::bindBuffer(GL_ARRAY_BUFFER, bufName(v)); },
			[&](int v) { glBindBuffer(GL_ARRAY_BUFFER, bufName(v)); },
			[&] {
				GLint n = getInt(GL_ARRAY_BUFFER_BINDING);
				for (int i = 0; i < 4; ++i)
					if (bufName(i) == GLuint(n))
						return i;
				// Returns -1 when the bound name is none of the four, which fails the comparison.
				return -1;
			},
			1, 2, 3},
	};

	for (SetterCase const& c : cases)
	{
		SCOPED_TRACE(c.name);
		// Example for depthFunc: set(ALWAYS) reaches the GL. raw(NEVER) follows. set(ALWAYS) is
		// skipped because the shadow still holds ALWAYS, so NEVER stays.
		c.set(c.a);
		EXPECT_EQ(c.a, c.get()) << "a change reaches the GL";
		c.raw(c.b);
		c.set(c.a);
		EXPECT_EQ(c.b, c.get()) << "a value the shadow holds is skipped";
		// Brings the GL back in line with the shadow, so the third check sees only what set(c)
		// does.
		c.raw(c.a);
		c.set(c.c);
		EXPECT_EQ(c.c, c.get()) << "a new value is applied";
		EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
	}
	glDeleteTextures(3, tex);
	glDeleteBuffers(3, buf);
}

TEST_F(GLStateTest, BeginForcesScalarStatesButNotCapabilities)
{
	// Linked so that a raw glUseProgram can be checked against the record's m_program of 0.
	GLuint program = linkTrivialProgram();
	GL_State record;
	record.m_cullFace = GL_FRONT;
	record.m_depthMaskEnabled = false;
	record.m_depthFunc = GL_LEQUAL;
	record.m_blendingEnabled = true;
	record.m_blendFuncSrc = GL_SRC_ALPHA;
	record.m_blendFuncDst = GL_ONE_MINUS_SRC_ALPHA;
	record.m_blendEquation = GL_FUNC_REVERSE_SUBTRACT;
	record.m_program = 0;
	// The record's values reach the GL here because each differs from what the shadow held after
	// SetUp.
	record.begin(false);
	EXPECT_EQ(GL_FRONT, getInt(GL_CULL_FACE_MODE));
	EXPECT_EQ(GL_FALSE, getInt(GL_DEPTH_WRITEMASK));
	EXPECT_EQ(GL_LEQUAL, getInt(GL_DEPTH_FUNC));
	EXPECT_TRUE(glIsEnabled(GL_BLEND));
	EXPECT_EQ(GL_ONE_MINUS_SRC_ALPHA, getInt(GL_BLEND_DST_RGB));
	EXPECT_EQ(GL_FUNC_REVERSE_SUBTRACT, getInt(GL_BLEND_EQUATION_RGB));

	// Changes every recorded state and also the two capabilities, so begin(true) shows which kinds
	// it re-applies.
	auto changeBehindTheShadow = [&] {
		glCullFace(GL_BACK);
		glDepthMask(GL_TRUE);
		glDepthFunc(GL_ALWAYS);
		glDisable(GL_BLEND);
		glDisable(GL_CULL_FACE);
		glBlendFunc(GL_ONE, GL_ZERO);
		glBlendEquation(GL_FUNC_ADD);
		glUseProgram(program);
	};

	changeBehindTheShadow();
	record.begin(false); // everything matches the shadow: no call
	EXPECT_EQ(GL_BACK, getInt(GL_CULL_FACE_MODE));
	EXPECT_EQ(GL_TRUE, getInt(GL_DEPTH_WRITEMASK));
	EXPECT_EQ(GL_ALWAYS, getInt(GL_DEPTH_FUNC));
	EXPECT_EQ(GL_ZERO, getInt(GL_BLEND_DST_RGB));
	EXPECT_EQ(GL_FUNC_ADD, getInt(GL_BLEND_EQUATION_RGB));
	EXPECT_EQ(GLint(program), getInt(GL_CURRENT_PROGRAM));

	record.begin(true); // scalar states forced, capabilities not
	EXPECT_EQ(GL_FRONT, getInt(GL_CULL_FACE_MODE));
	EXPECT_EQ(GL_FALSE, getInt(GL_DEPTH_WRITEMASK));
	EXPECT_EQ(GL_LEQUAL, getInt(GL_DEPTH_FUNC));
	EXPECT_EQ(GL_ONE_MINUS_SRC_ALPHA, getInt(GL_BLEND_DST_RGB));
	EXPECT_EQ(GL_FUNC_REVERSE_SUBTRACT, getInt(GL_BLEND_EQUATION_RGB));
	// The program is a forced scalar state too: begin(true) unbinds the raw glUseProgram.
	EXPECT_EQ(0, getInt(GL_CURRENT_PROGRAM));
	EXPECT_FALSE(glIsEnabled(GL_BLEND));
	EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
	glDeleteProgram(program);
}

TEST_F(GLStateTest, TexturingIsTrackedPerUnit)
{
	GL_State::activeTexture(GL_TEXTURE2);
	GL_State::enable(GL_TEXTURE_2D);
	// Enabling on unit 2 sets one entry and leaves the entry unit 0 uses clear.
	EXPECT_TRUE(GL_State::sm_current.m_caps[0x0DE3]);
	EXPECT_FALSE(GL_State::sm_current.m_caps[0x0DE1]);
	GL_State::activeTexture(GL_TEXTURE0);
	GL_State::enable(GL_TEXTURE_2D);
	EXPECT_TRUE(GL_State::sm_current.m_caps[0x0DE1]);
	GL_State::disable(GL_TEXTURE_2D);
	// Disabling on unit 0 clears only its own entry; the unit 2 entry stays set.
	EXPECT_FALSE(GL_State::sm_current.m_caps[0x0DE1]);
	EXPECT_TRUE(GL_State::sm_current.m_caps[0x0DE3]);
	EXPECT_EQ(18u, GL_State::sm_current.m_caps.size());
}

TEST_F(GLStateTest, ResetAndNewContextForgetTheShadow)
{
	GL_State::depthMask(false);
	// The GL now holds false. reset() makes the shadow assume its default of true again.
	glDepthMask(GL_FALSE);
	GL_State::reset();
	GL_State::depthMask(true); // the shadow believes true: no call
	EXPECT_EQ(GL_FALSE, getInt(GL_DEPTH_WRITEMASK));

	GL_State::depthFunc(GL_GREATER);
	// Creating this context makes it current and resets the shadow to GL_LESS, so the next
	// depthFunc(GL_GREATER) is issued in this context.
	HeadlessGL other(gr::gl::GL_BACKEND_GLES2, 4, 4);
	EXPECT_EQ(GLenum(GL_LESS), GL_State::sm_current.m_depthFunc);
	GL_State::depthFunc(GL_GREATER);
	EXPECT_EQ(GL_GREATER, getInt(GL_DEPTH_FUNC));
	m_gl->makeCurrent(); // switching back resets the shadow too
	EXPECT_EQ(GLenum(GL_LESS), GL_State::sm_current.m_depthFunc);
}

TEST_F(GLStateTest, VertexAttribArraysFollowTheMaskAndAreUnknownAfterReset)
{
	auto enabled = [](GLuint i) {
		GLint v = 0;
		glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &v);
		return v != 0;
	};
	// The new context left the shadow unknowing: arrays on behind its
	// back are switched off by the first call.
	EXPECT_EQ(GL_State::VERTEX_ATTRIB_ARRAYS_UNKNOWN, GL_State::sm_current.m_vertexAttribArrays);
	// Enabled behind the shadow while the mask is unknown.
	glEnableVertexAttribArray(3);
	// Mask 0x5 is bits 0 and 2. Arrays 0 and 2 go on, and from the unknown state array 3 is
	// switched off as well.
	GL_State::vertexAttribArrays(0x5u);
	EXPECT_TRUE(enabled(0));
	EXPECT_FALSE(enabled(1));
	EXPECT_TRUE(enabled(2));
	EXPECT_FALSE(enabled(3));

	glEnableVertexAttribArray(1);
	GL_State::vertexAttribArrays(0x5u); // the shadow holds the mask: no call
	EXPECT_TRUE(enabled(1));
	glDisableVertexAttribArray(1);

	// Mask 0x3 is bits 0 and 1, so array 1 goes on and array 2 goes off.
	GL_State::vertexAttribArrays(0x3u);
	EXPECT_TRUE(enabled(0));
	EXPECT_TRUE(enabled(1));
	EXPECT_FALSE(enabled(2));

	GL_State::reset();
	glEnableVertexAttribArray(5);
	// After reset the mask is unknown again, so array 5, enabled behind the shadow, is switched
	// off.
	GL_State::vertexAttribArrays(0x1u);
	EXPECT_TRUE(enabled(0));
	EXPECT_FALSE(enabled(1));
	EXPECT_FALSE(enabled(5));
	EXPECT_EQ(0x1u, GL_State::sm_current.m_vertexAttribArrays);
}

TEST(GLStateKeywords, ParseTable)
{
	struct Case
	{
		char const* key;
		char const* value;
		unsigned int GL_State::*field; // null for bool fields checked by flag
		bool GL_State::*flag;
		unsigned int expected;
		char const* error;
	};
	using S = GL_State;
	// Keys and values are case sensitive: "true", "less" and "blendfuncdst" are rejected. Each
	// blend factor list is separate, as SRC_COLOR shows, which BlendFuncDst accepts but
	// BlendFuncSrc rejects. "Program" is not a parsed key.
	Case const cases[] = {
		{"EnableCulling", "FALSE", nullptr, &S::m_cullingEnabled, 0, nullptr},
		{"EnableDepthTest", "FALSE", nullptr, &S::m_depthTestEnabled, 0, nullptr},
		{"EnableDepthMask", "FALSE", nullptr, &S::m_depthMaskEnabled, 0, nullptr},
		{"EnableBlending", "TRUE", nullptr, &S::m_blendingEnabled, 1, nullptr},
		{"EnableBlending", "true", nullptr, nullptr, 0, "Unsupported value \"true\""},
		{"CullFace", "FRONT_AND_BACK", &S::m_cullFace, nullptr, GL_FRONT_AND_BACK, nullptr},
		{"CullFace", "FRONT", &S::m_cullFace, nullptr, GL_FRONT, nullptr},
		{"DepthFunc", "NOTEQUAL", &S::m_depthFunc, nullptr, GL_NOTEQUAL, nullptr},
		{"DepthFunc", "ALWAYS", &S::m_depthFunc, nullptr, GL_ALWAYS, nullptr},
		{"DepthFunc", "LEQUAL", &S::m_depthFunc, nullptr, GL_LEQUAL, nullptr},
		{"DepthFunc", "less", nullptr, nullptr, 0, "Unsupported value \"less\""},
		{"BlendEquation", "FUNC_SUBTRACT", &S::m_blendEquation, nullptr, GL_FUNC_SUBTRACT, nullptr},
		{"BlendEquation", "FUNC_REVERSE_SUBTRACT", &S::m_blendEquation, nullptr, GL_FUNC_REVERSE_SUBTRACT, nullptr},
		{"BlendFuncSrc", "SRC_ALPHA_SATURATE", &S::m_blendFuncSrc, nullptr, GL_SRC_ALPHA_SATURATE, nullptr},
		{"BlendFuncSrc", "ONE_MINUS_DST_COLOR", &S::m_blendFuncSrc, nullptr, GL_ONE_MINUS_DST_COLOR, nullptr},
		{"BlendFuncSrc", "SRC_COLOR", nullptr, nullptr, 0, "Unsupported value \"SRC_COLOR\""},
		{"BlendFuncDst", "SRC_COLOR", &S::m_blendFuncDst, nullptr, GL_SRC_COLOR, nullptr},
		{"BlendFuncDst", "ONE_MINUS_DST_ALPHA", &S::m_blendFuncDst, nullptr, GL_ONE_MINUS_DST_ALPHA, nullptr},
		{"BlendFuncDst", "SRC_ALPHA_SATURATE", nullptr, nullptr, 0, "Unsupported value \"SRC_ALPHA_SATURATE\""},
		{"blendfuncdst", "ONE", nullptr, nullptr, 0, "Unsupported key \"blendfuncdst\""},
		{"Program", "1", nullptr, nullptr, 0, "Unsupported key \"Program\""},
	};
	for (Case const& c : cases)
	{
		SCOPED_TRACE(std::string(c.key) + " = " + c.value);
		// A fresh GL_State per case, so an earlier case's fields cannot satisfy a later check.
		GL_State s;
		if (c.error)
		{
			try
			{
				s.parse(c.key, c.value);
				// Reached only when parse returned normally, which an error case counts as a
				// failure.
				ADD_FAILURE() << "no exception";
			}
			catch (gr::GraphicsException const& e)
			{
				// Compares the formatted message text exactly, quotes included.
				EXPECT_EQ(c.error, e.getMessage().format());
			}
		}
		else
		{
			s.parse(c.key, c.value);
			// Enum fields compare the GL constant; bool fields compare against expected != 0.
			if (c.field)
				EXPECT_EQ(c.expected, s.*c.field);
			else
				EXPECT_EQ(c.expected != 0, s.*c.flag);
		}
	}
	// A later line for the same key overwrites the earlier one.
	GL_State s;
	s.parse("DepthFunc", "GREATER");
	s.parse("DepthFunc", "EQUAL");
	EXPECT_EQ(unsigned(GL_EQUAL), s.m_depthFunc);
}
