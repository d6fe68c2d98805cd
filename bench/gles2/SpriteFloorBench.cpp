#include <support/BareShader.h>
#include <benchmark/benchmark.h>
#include <framework/linux/HeadlessGL.h>
#include <gr/Image.h>
#include <gr/gl/gles2/GL2_Context.h>
#include <gr/gl/GLPlatform.h>
#include <io/detail/detail.h>
#include <lang/Ptr.h>
#include <GLES2/gl2.h>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <iterator>
#include <stdexcept>
#include <sys/resource.h>
#include <string>
#include <vector>

// The engine's 2D batcher against a bare-GL floor in the same run: 1,000
// blended sprites of S x S pixels, sprite i taking image i mod N, each
// frame drawn and waited for (glFinish). Each iteration draws one frame of
// the engine and one of each bare strategy, interleaved, each in a GL
// context of its own, and times each by the CPU time of all the process's
// threads (the software rasteriser's included) and by the wall clock.
// The floor draws the same pixels with a plain textured fragment
// (texel only, premultiplied blending as the engine's): for one image one
// texture and one draw; for N images the better of one draw over N units
// (the sprite's image picked by a vertex attribute) and one bind-and-draw
// per sprite. Counters: "cpu/floor" and "wall/floor", the engine's frame
// over the floor's; "drawcalls/frame" of the engine; "faults/frame" and
// "floor_faults/frame", the page faults of the process's threads during
// each. The benchmark sets nothing for the allocator: the process starts
// with glibc's defaults, as any program that links the engine does, and has
// what the engine's first GL context sets (gr/gl/detail/GL_HeapPolicy.h).

// A named namespace: the benchmark's files may share a unity batch.
namespace spritefloor
{

int const SPRITES = 1000;
int const TARGET = 256;
int const MAX_IMAGES = 8;

char const* const VERTEX = R"(
attribute vec4 a_position;
attribute vec2 a_uv;
attribute float a_image;
varying vec2 v_uv;
varying float v_image;
void main()
{
	gl_Position = a_position;
	v_uv = a_uv;
	v_image = a_image;
}
)";

// The plain textured fragment; IMAGES picks the sprite's image among
// IMAGES units as the engine's forms do.
char const* const FRAGMENT = R"(
precision mediump float;
varying vec2 v_uv;
varying float v_image;
uniform sampler2D u_tex[8];
void main()
{
#if IMAGES == 1
	gl_FragColor = texture2D(u_tex[0], v_uv);
#else
	vec4 t;
	if (v_image < 0.5)
		t = texture2D(u_tex[0], v_uv);
#if IMAGES > 2
	else if (v_image < 1.5)
		t = texture2D(u_tex[1], v_uv);
	else if (v_image < 2.5)
		t = texture2D(u_tex[2], v_uv);
#endif
#if IMAGES > 4
	else if (v_image < 3.5)
		t = texture2D(u_tex[3], v_uv);
	else if (v_image < 4.5)
		t = texture2D(u_tex[4], v_uv);
	else if (v_image < 5.5)
		t = texture2D(u_tex[5], v_uv);
	else if (v_image < 6.5)
		t = texture2D(u_tex[6], v_uv);
#endif
	else
		t = texture2D(u_tex[IMAGES - 1], v_uv);
	gl_FragColor = t;
#endif
}
)";

double cpuSeconds()
{
	timespec t{};
	clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
	return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

double threadSeconds()
{
	timespec t{};
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
	return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// Page faults of every thread of the process so far.
long pageFaults()
{
	rusage r{};
	getrusage(RUSAGE_SELF, &r);
	return r.ru_minflt + r.ru_majflt;
}

double wallSeconds()
{
	return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// CPU seconds of all threads and of the calling one, wall seconds and
// page faults of calls of f, summed.
struct Cost
{
	double cpu = 0.0;
	double thread = 0.0;
	double wall = 0.0;
	long faults = 0;

	template <class F>
	void add(F&& f)
	{
		long const p = pageFaults();
		double const c = cpuSeconds();
		double const t = threadSeconds();
		double const w = wallSeconds();
		f();
		wall += wallSeconds() - w;
		thread += threadSeconds() - t;
		cpu += cpuSeconds() - c;
		faults += pageFaults() - p;
	}
};

float spriteX(int i, int size)
{
	return float((i * 37) % (TARGET - size + 1));
}

float spriteY(int i, int size)
{
	return float((i * 53) % (TARGET - size + 1));
}

// Premultiplied texels of image i: colour and coverage differ by image and
// by texel, about half of them translucent.
std::vector<unsigned char> texels(int image, int size)
{
	std::vector<unsigned char> p(std::size_t(size * size * 4));
	for (int y = 0; y < size; ++y)
	{
		for (int x = 0; x < size; ++x)
		{
			unsigned char* t = &p[std::size_t((y * size + x) * 4)];
			int const a = ((x + y + image) & 1) ? 255 : 128;
			t[0] = (unsigned char)((40 + 25 * image + 3 * x) % 256 * a / 255);
			t[1] = (unsigned char)((200 - 20 * image + 5 * y) % 256 * a / 255);
			t[2] = (unsigned char)((90 + 11 * image) % 256 * a / 255);
			t[3] = (unsigned char)a;
		}
	}
	return p;
}

struct Engine
{
	framework::HeadlessGL gl{gr::gl::GL_BACKEND_GLES2, TARGET, TARGET};
	lang::Ptr<gr::gles2::GL_Context> ctx;
	lang::Ptr<gr::Image> images[MAX_IMAGES];
	int size;
	int count;

	Engine(int size_, int count_) :
		size(size_),
		count(count_)
	{
		io::detail::setBundlePath(ENGINE_DATA_DIR);
		ctx = static_cast<gr::gles2::GL_Context*>(gr::gles2::GL_createContext(TARGET, TARGET, gr::Context::ORIENTATION_0, updateScrFunc));
		ctx->setShaderPath("shaders");
		for (int i = 0; i < count; ++i)
		{
			std::vector<unsigned char> const p = texels(i, size);
			images[i] = ctx->createImage(size, size, 0, gr::SurfaceFormat::SURFACE_A8B8G8R8, gr::Context::USAGE_STATIC);
			images[i]->blt(0, 0, p.data(), size * 4, 0, size, size, gr::SurfaceFormat::SURFACE_A8B8G8R8);
		}
	}

	void frame(int sprites = SPRITES)
	{
		for (int i = 0; i < sprites; ++i)
			images[i % count]->draw(ctx, spriteX(i, size), spriteY(i, size), 0, 0, size, size, float(size), float(size));
		ctx->flush();
		glFinish();
	}
};

struct Bare
{
	framework::HeadlessGL gl{gr::gl::GL_BACKEND_GLES2, TARGET, TARGET};
	GLuint programs[2] = {}; // one image; count images
	GLuint textures[MAX_IMAGES] = {};
	GLuint buffer = 0;
	int count;

	// sprites: the sprites the vertex buffer holds.
	Bare(int size, int count_, int sprites = SPRITES) :
		count(count_)
	{
		for (int form = 0; form < 2; ++form)
		{
			std::string const defines = "#define IMAGES " + std::to_string(form == 0 ? 1 : std::max(2, count)) + "\n";
			GLuint& program = programs[form];
			program = glCreateProgram();
			glAttachShader(program, compileBareShader(GL_VERTEX_SHADER, VERTEX));
			glAttachShader(program, compileBareShader(GL_FRAGMENT_SHADER, defines + FRAGMENT));
			glBindAttribLocation(program, 0, "a_position");
			glBindAttribLocation(program, 1, "a_uv");
			glBindAttribLocation(program, 2, "a_image");
			glLinkProgram(program);
			glUseProgram(program);
			GLint const units[MAX_IMAGES] = {0, 1, 2, 3, 4, 5, 6, 7};
			glUniform1iv(glGetUniformLocation(program, "u_tex"), form == 0 ? 1 : std::max(2, count), units);
		}
		glGenTextures(count, textures);
		for (int i = count - 1; i >= 0; --i)
		{
			std::vector<unsigned char> const p = texels(i, size);
			glActiveTexture(GLenum(GL_TEXTURE0 + i));
			glBindTexture(GL_TEXTURE_2D, textures[i]);
			glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
			glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
			glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
			glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
			glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
		}
		glDisable(GL_DEPTH_TEST);
		glDisable(GL_CULL_FACE);
		glEnable(GL_BLEND);
		glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

		// x, y, u, v, image per vertex; two triangles per sprite.
		std::vector<float> v;
		float const corner[6][2] = {{0, 0}, {1, 0}, {0, 1}, {0, 1}, {1, 0}, {1, 1}};
		for (int i = 0; i < sprites; ++i)
		{
			for (auto const& c : corner)
			{
				float const px = spriteX(i, size) + c[0] * float(size);
				float const py = spriteY(i, size) + c[1] * float(size);
				v.insert(v.end(), {2.f * px / TARGET - 1.f, 1.f - 2.f * py / TARGET, c[0], c[1], float(i % count)});
			}
		}
		glGenBuffers(1, &buffer);
		glBindBuffer(GL_ARRAY_BUFFER, buffer);
		glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(float)), v.data(), GL_STATIC_DRAW);
		GLsizei const stride = 5 * sizeof(float);
		glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
		glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void const*>(2 * sizeof(float)));
		glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void const*>(4 * sizeof(float)));
		for (GLuint a = 0; a < 3; ++a)
			glEnableVertexAttribArray(a);
	}

	// The first sprites in one draw: one texture, or every image on its unit.
	void oneDraw(int sprites = SPRITES)
	{
		glUseProgram(programs[count == 1 ? 0 : 1]);
		glClear(GL_COLOR_BUFFER_BIT);
		glDrawArrays(GL_TRIANGLES, 0, sprites * 6);
		glFinish();
	}

	// One bind of the sprite's image and one draw per sprite.
	void drawPerSprite()
	{
		glUseProgram(programs[0]);
		glActiveTexture(GL_TEXTURE0);
		glClear(GL_COLOR_BUFFER_BIT);
		for (int i = 0; i < SPRITES; ++i)
		{
			glBindTexture(GL_TEXTURE_2D, textures[i % count]);
			glDrawArrays(GL_TRIANGLES, i * 6, 6);
		}
		glFinish();
	}
};

// state.range(0): sprite size; state.range(1): images.
void BM_SpriteFloor(benchmark::State& state)
{
	int const size = int(state.range(0));
	int const count = int(state.range(1));
	Bare bare(size, count);
	Engine engine(size, count);
	auto engineFrame = [&] {
		engine.gl.makeCurrent();
		engine.ctx->clear(0, true, false, false);
		engine.frame();
	};
	// Warm-up: shaders, the driver's variants, pooled buffers.
	engineFrame();
	bare.gl.makeCurrent();
	bare.oneDraw();
	bare.drawPerSprite();

	Cost ours, one, separate;
	long drawCalls = 0;
	for (auto _ : state)
	{
		engine.gl.makeCurrent();
		engine.ctx->statistics.reset();
		ours.add([&] { engine.ctx->clear(0, true, false, false); engine.frame(); });
		drawCalls += engine.ctx->statistics.counters[gr::Context::Statistics::COUNTER_DRAWCALLS];
		bare.gl.makeCurrent();
		one.add([&] { bare.oneDraw(); });
		if (count > 1)
			separate.add([&] { bare.drawPerSprite(); });
	}
	// The engine's objects go in its own context.
	engine.gl.makeCurrent();
	double const frames = double(state.iterations());
	bool const separateBetter = count > 1 && separate.cpu < one.cpu;
	Cost const& floor = separateBetter ? separate : one;
	state.counters["cpu/floor"] = ours.cpu / floor.cpu;
	state.counters["wall/floor"] = ours.wall / (count > 1 ? std::min(one.wall, separate.wall) : one.wall);
	state.counters["floor_us"] = 1e6 * floor.cpu / frames;
	state.counters["ours_us"] = 1e6 * ours.cpu / frames;
	state.counters["floor_is_separate"] = separateBetter ? 1 : 0;
	state.counters["drawcalls/frame"] = double(drawCalls) / frames;
	state.counters["faults/frame"] = double(ours.faults) / frames;
	state.counters["floor_faults/frame"] = double(floor.faults) / frames;
}

// Sprite counts of the scale series, and the 8 x 8 pixel sprites it draws.
int const SCALE_COUNTS[] = {1000, 10000, 50000};
int const SCALE_SIZE = 8;

// The engine's cost per sprite as the sprites grow from 1,000 to 50,000
// (8 x 8 pixels, sprite i taking image i mod state.range(0)) against the
// bare GL's one draw of the same sprites (every image on its unit), each in
// a context of its own. An iteration draws, interleaved, frames of each
// count, as many as make 10,000 sprites or one frame, and as many empty
// frames (clear, flush, finish) of each side: the cost of a frame less an
// empty one's is what its sprites cost. Counters, per count n:
// "main_us/n" and "cpu_us/n", the engine's main thread's and all threads'
// CPU time a sprite (microseconds); "cpu/floor/n", the engine's all
// threads' CPU time for the sprites over the bare GL's; "faults/n", the
// engine's page faults a frame. "main_step" and "cpu_step": the largest of
// the engine's per-sprite costs over the smallest; "empty_main_us" and
// "empty_cpu_us", the engine's empty frame.
void BM_SpriteScale(benchmark::State& state)
{
	int const count = int(state.range(0));
	int const most = SCALE_COUNTS[std::size(SCALE_COUNTS) - 1];
	Bare bare(SCALE_SIZE, count, most);
	Engine engine(SCALE_SIZE, count);
	auto frame = [&](int sprites) {
		engine.ctx->clear(0, true, false, false);
		engine.frame(sprites);
	};
	// Warm-up: the largest frame sizes the batcher's arrays and the pools.
	engine.gl.makeCurrent();
	frame(most);
	bare.gl.makeCurrent();
	bare.oneDraw(most);
	auto framesOf = [](int sprites) { return std::max(1, 10000 / sprites); };
	int const emptyFrames = framesOf(SCALE_COUNTS[0]);
	Cost empty, bareEmpty;
	Cost costs[std::size(SCALE_COUNTS)], bareCosts[std::size(SCALE_COUNTS)];
	for (auto _ : state)
	{
		for (std::size_t i = 0; i < std::size(SCALE_COUNTS); ++i)
		{
			int const n = SCALE_COUNTS[i];
			for (int f = 0; f < framesOf(n); ++f)
			{
				engine.gl.makeCurrent();
				costs[i].add([&] { frame(n); });
				bare.gl.makeCurrent();
				bareCosts[i].add([&] { bare.oneDraw(n); });
			}
		}
		for (int f = 0; f < emptyFrames; ++f)
		{
			engine.gl.makeCurrent();
			empty.add([&] { frame(0); });
			bare.gl.makeCurrent();
			bareEmpty.add([&] { bare.oneDraw(0); });
		}
	}
	// The engine's objects go in its own context.
	engine.gl.makeCurrent();
	double const iterations = double(state.iterations());
	double const emptyCount = iterations * emptyFrames;
	state.counters["empty_main_us"] = 1e6 * empty.thread / emptyCount;
	state.counters["empty_cpu_us"] = 1e6 * empty.cpu / emptyCount;
	double mainMin = 1e30, mainMax = 0.0, cpuMin = 1e30, cpuMax = 0.0;
	for (std::size_t i = 0; i < std::size(SCALE_COUNTS); ++i)
	{
		double const frames = iterations * framesOf(SCALE_COUNTS[i]);
		double const sprites = frames * SCALE_COUNTS[i];
		double const main = 1e6 * (costs[i].thread - frames * empty.thread / emptyCount) / sprites;
		double const cpu = 1e6 * (costs[i].cpu - frames * empty.cpu / emptyCount) / sprites;
		double const bareCpu = 1e6 * (bareCosts[i].cpu - frames * bareEmpty.cpu / emptyCount) / sprites;
		std::string const n = std::to_string(SCALE_COUNTS[i]);
		state.counters["main_us/" + n] = main;
		state.counters["cpu_us/" + n] = cpu;
		state.counters["cpu/floor/" + n] = cpu / bareCpu;
		state.counters["faults/" + n] = double(costs[i].faults) / frames;
		mainMin = std::min(mainMin, main);
		mainMax = std::max(mainMax, main);
		cpuMin = std::min(cpuMin, cpu);
		cpuMax = std::max(cpuMax, cpu);
	}
	state.counters["main_step"] = mainMax / mainMin;
	state.counters["cpu_step"] = cpuMax / cpuMin;
}

} // namespace spritefloor

BENCHMARK(spritefloor::BM_SpriteFloor)
	->ArgsProduct({{8, 16, 32, 64, 128}, {1, 2, 8}})
	->ArgNames({"size", "images"})
	->Unit(benchmark::kMillisecond)
	->UseRealTime();
BENCHMARK(spritefloor::BM_SpriteScale)
	->ArgName("images")
	->Arg(1)
	->Arg(8)
	->Unit(benchmark::kMillisecond)
	->UseRealTime();
