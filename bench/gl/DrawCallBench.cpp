#include <support/BareShader.h>
#include <benchmark/benchmark.h>
#include <framework/linux/HeadlessGL.h>
#include <gr/Image.h>
#include <gr/gl/GLBackends.h>
#include <gr/gl/GLPlatform.h>
#include <io/detail/detail.h>
#include <lang/Ptr.h>
#include <GLES/gl.h>
#include <GLES2/gl2.h>
#include <algorithm>
#include <ctime>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

// What a draw call costs the engine's main thread against the same draws
// made straight through the GL, on each back end, in one run. A frame
// draws n sprites of 48 x 48 pixels alternating between two images: too
// large to share a call in a form of two images, so each sprite is a draw
// call of its own. The bare GL binds the sprite's texture and draws its
// six vertices from one buffer object filled once (the least a draw call
// of its own can hand the GL), submitted in one piece as the engine's
// contexts submit frames of fewer than GL_ContextBase::DRAWS_PER_SUBMIT
// draws; the fixed-function pipeline on OpenGL ES 1.1, the
// engine's own 2D effect sources on 2.0. Frames of 250, 1,000 and 4,000
// draws and empty frames (clear, flush, finish) of each side, interleaved,
// each side in a GL context of its own, are timed by the CPU time of the
// main thread (the software rasteriser's threads are not the draw call's
// cost). Counters per n: "host_us/n" and "bare_us/n", a draw call's cost
// (the frame less an empty one, over n); "host/bare/n", their ratio;
// "host/bare", the largest of those ratios.

namespace drawcall
{

int const TARGET = 256;
int const SPRITE = 48;
int const COUNTS[] = {250, 1000, 4000};
int const MOST = 4000;

using Backend = gr::gl::GL_BackendDescription;

double threadSeconds()
{
	timespec t{};
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
	return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

float spriteX(int i)
{
	return float((i * 37) % (TARGET - SPRITE + 1));
}

float spriteY(int i)
{
	return float((i * 53) % (TARGET - SPRITE + 1));
}

std::vector<unsigned char> greyPixels(int image)
{
	return std::vector<unsigned char>(8 * 8 * 3, (unsigned char)(image == 0 ? 200 : 50));
}

struct Engine
{
	framework::HeadlessGL gl;
	lang::Ptr<gr::Context> ctx;
	lang::Ptr<gr::Image> images[2];

	explicit Engine(Backend const& backend) :
		gl(backend, TARGET, TARGET)
	{
		io::detail::setBundlePath(ENGINE_DATA_DIR);
		ctx = backend.create(TARGET, TARGET, gr::Context::ORIENTATION_0, updateScrFunc);
		ctx->setShaderPath("shaders");
		for (int i = 0; i < 2; ++i)
		{
			std::vector<unsigned char> const pixels = greyPixels(i);
			images[i] = ctx->createImage(8, 8, 0, gr::SurfaceFormat::SURFACE_B8G8R8, gr::Context::USAGE_STATIC);
			images[i]->blt(0, 0, pixels.data(), 8 * 3, 0, 8, 8, gr::SurfaceFormat::SURFACE_B8G8R8);
		}
	}

	~Engine()
	{
		gl.makeCurrent();
		for (lang::Ptr<gr::Image>& image : images)
			image = nullptr;
		ctx = nullptr;
	}

	void frame(int sprites)
	{
		ctx->clear(0, true, false, false);
		for (int i = 0; i < sprites; ++i)
			images[i & 1]->draw(ctx, spriteX(i), spriteY(i), 0, 0, 8, 8, float(SPRITE), float(SPRITE));
		ctx->flush();
		glFinish();
	}
};

std::string readShader(char const* name)
{
	std::ifstream in(std::string(ENGINE_DATA_DIR) + "/shaders/" + name);
	if (!in)
		throw std::runtime_error(std::string("cannot read ") + name);
	return "#define TEXTURED\n" + std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Bare
{
	framework::HeadlessGL gl;
	bool es2;
	GLuint program = 0;
	GLuint textures[2] = {};
	GLuint buffer = 0;

	explicit Bare(Backend const& backend) :
		gl(backend, TARGET, TARGET),
		es2(backend.glMajor >= 2)
	{
		// x, y, z, u, v per vertex; two triangles per sprite.
		std::vector<float> v;
		float const corner[6][2] = {{0, 0}, {1, 0}, {0, 1}, {0, 1}, {1, 0}, {1, 1}};
		for (int i = 0; i < MOST; ++i)
		{
			for (auto const& c : corner)
			{
				float const px = spriteX(i) + c[0] * SPRITE;
				float const py = spriteY(i) + c[1] * SPRITE;
				v.insert(v.end(), {2.f * px / TARGET - 1.f, 1.f - 2.f * py / TARGET, 0.001f, c[0], c[1]});
			}
		}
		glGenBuffers(1, &buffer);
		glBindBuffer(GL_ARRAY_BUFFER, buffer);
		glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(float)), v.data(), GL_STATIC_DRAW);
		GLsizei const stride = 5 * sizeof(float);
		void const* const uvs = reinterpret_cast<void const*>(3 * sizeof(float));

		glGenTextures(2, textures);
		for (int i = 0; i < 2; ++i)
		{
			std::vector<unsigned char> const pixels = greyPixels(i);
			glBindTexture(GL_TEXTURE_2D, textures[i]);
			glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 8, 8, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
			glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
			glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
			glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
			glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
		}
		glDisable(GL_DEPTH_TEST);
		glDisable(GL_CULL_FACE);
		glDisable(GL_BLEND);

		if (es2)
		{
			program = glCreateProgram();
			glAttachShader(program, compileBareShader(GL_VERTEX_SHADER, readShader("2d.vsh")));
			glAttachShader(program, compileBareShader(GL_FRAGMENT_SHADER, readShader("2d.fsh")));
			glBindAttribLocation(program, 0, "DT_POSITION");
			glBindAttribLocation(program, 1, "DT_TEX0");
			glBindAttribLocation(program, 2, "DT_DIFFUSE");
			glLinkProgram(program);
			glUseProgram(program);
			float const identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
			glUniformMatrix4fv(glGetUniformLocation(program, "PROJTM"), 1, GL_FALSE, identity);
			glUniform1f(glGetUniformLocation(program, "ALPHA_FACTOR"), 1.f);
			glUniform1f(glGetUniformLocation(program, "COLOR_SATURATION"), 1.f);
			glUniform1i(glGetUniformLocation(program, "BASEMAP"), 0);
			glVertexAttrib4f(2, 1.f, 1.f, 1.f, 1.f);
			glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
			glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, uvs);
			glEnableVertexAttribArray(0);
			glEnableVertexAttribArray(1);
		}
		else
		{
			glEnable(GL_TEXTURE_2D);
			glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
			glEnableClientState(GL_VERTEX_ARRAY);
			glEnableClientState(GL_TEXTURE_COORD_ARRAY);
			glVertexPointer(3, GL_FLOAT, stride, nullptr);
			glTexCoordPointer(2, GL_FLOAT, stride, uvs);
		}
	}

	~Bare()
	{
		gl.makeCurrent();
		glDeleteBuffers(1, &buffer);
		glDeleteTextures(2, textures);
		if (program)
			glDeleteProgram(program);
	}

	void frame(int sprites)
	{
		glClear(GL_COLOR_BUFFER_BIT);
		for (int i = 0; i < sprites; ++i)
		{
			glBindTexture(GL_TEXTURE_2D, textures[i & 1]);
			glDrawArrays(GL_TRIANGLES, i * 6, 6);
		}
		glFinish();
	}
};

void runDrawCalls(benchmark::State& state, Backend const& backend)
{
	Engine engine(backend);
	Bare bare(backend);
	// Warm-up: shaders, the driver's variants, pooled buffers.
	engine.gl.makeCurrent();
	engine.frame(MOST);
	bare.gl.makeCurrent();
	bare.frame(MOST);

	std::size_t const sizes = std::size(COUNTS);
	std::vector<double> host(sizes, 0.0), bareTimes(sizes, 0.0);
	double hostEmpty = 0.0, bareEmpty = 0.0;
	long emptyFrames = 0;
	std::vector<long> frames(sizes, 0);
	auto timed = [](auto&& f) {
		double const t = threadSeconds();
		f();
		return threadSeconds() - t;
	};
	for (auto _ : state)
	{
		for (std::size_t i = 0; i < sizes; ++i)
		{
			int const n = COUNTS[i];
			// About as many draws for each count.
			for (int f = 0; f < MOST / n; ++f)
			{
				engine.gl.makeCurrent();
				host[i] += timed([&] { engine.frame(n); });
				bare.gl.makeCurrent();
				bareTimes[i] += timed([&] { bare.frame(n); });
				++frames[i];
			}
		}
		for (int f = 0; f < 4; ++f)
		{
			engine.gl.makeCurrent();
			hostEmpty += timed([&] { engine.frame(0); });
			bare.gl.makeCurrent();
			bareEmpty += timed([&] { bare.frame(0); });
			++emptyFrames;
		}
	}
	double worst = 0.0;
	for (std::size_t i = 0; i < sizes; ++i)
	{
		double const n = double(COUNTS[i]);
		double const count = double(frames[i]);
		double const hostDraw = 1e6 * (host[i] / count - hostEmpty / double(emptyFrames)) / n;
		double const bareDraw = 1e6 * (bareTimes[i] / count - bareEmpty / double(emptyFrames)) / n;
		std::string const suffix = "/" + std::to_string(COUNTS[i]);
		state.counters["host_us" + suffix] = hostDraw;
		state.counters["bare_us" + suffix] = bareDraw;
		state.counters["host/bare" + suffix] = hostDraw / bareDraw;
		worst = std::max(worst, hostDraw / bareDraw);
	}
	state.counters["host/bare"] = worst;
}

void BM_DrawCallGles1(benchmark::State& state)
{
	runDrawCalls(state, gr::gl::GL_BACKEND_GLES1);
}

void BM_DrawCallGles2(benchmark::State& state)
{
	runDrawCalls(state, gr::gl::GL_BACKEND_GLES2);
}

} // namespace drawcall

BENCHMARK(drawcall::BM_DrawCallGles1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(drawcall::BM_DrawCallGles2)->Unit(benchmark::kMillisecond)->UseRealTime();
