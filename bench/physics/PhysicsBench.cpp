#include <support/BenchHost.h>
#include <GameLua.h>
#include <host/PhysicsStepper.h>
#include <physics/PhysicsWorld.h>
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>
#include <lua.hpp>
#include <cmath>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <string>

// The physics world of the game against bare Box2D 2.4.1 on the same scene:
// 300 blocks settling in 30 columns through host frames (one 1/30 s step
// each), through the layer's step of the host's own world, through
// b2World::Step alone and through bare steps each followed by a plain Lua
// pass writing every body's state into a table of its own, sleep off in
// all; the layer's sleep pass on a scene that never sleeps; the host's
// object pass (a frame without a step) at 100 to 10,000 awake objects
// against one bare step; and the settling at 100 to 10,000 blocks, sleep on
// and off, with the host's frame split into its parts. Every block lands on
// the ground.

namespace
{

float const STEP = 1.f / 30.f;
int const FRAMES = 90;
int const COLUMNS = 30;
int const ROWS = 10;
b2Vec2 const GRAVITY(0.f, -10.f);

/** Position of block i: COLUMNS columns of blocks 1 m wide, 1.5 m apart, stacked rows high. */
b2Vec2 blockPosition(int i, int columns)
{
	int column = i % columns;
	int row = i / columns;
	return b2Vec2(1.5f * column, 0.5f + row * 1.01f);
}

/** Centre x and half width of a ground 1 m thick under the columns, with 20 m to spare on each side. */
float groundCentre(int columns)
{
	return 0.75f * float(columns - 1);
}

float groundHalfWidth(int columns)
{
	return 0.75f * float(columns - 1) + 20.f;
}

/** Script text of the scene: ground and count blocks. */
std::string sceneText(int count, int columns)
{
	std::string text = "createBox('ground', '', " + std::to_string(groundCentre(columns)) + ", -0.5, " +
					   std::to_string(2.f * groundHalfWidth(columns)) + ", 1, 0, 0.6, 0, true, false, 1)\n";
	for (int i = 0; i < count; ++i)
	{
		b2Vec2 p = blockPosition(i, columns);
		text += "createBox('b" + std::to_string(i) + "', '', " + std::to_string(p.x) + ", " + std::to_string(p.y) +
				", 1, 1, 1, 0.6, 0, true, false, 2)\n";
	}
	return text;
}

/** The same scene in a bare world. */
void bareScene(b2World& world, int count, int columns)
{
	b2BodyDef def;
	def.position.Set(groundCentre(columns), -0.5f);
	b2Body* ground = world.CreateBody(&def);
	b2PolygonShape shape;
	shape.SetAsBox(groundHalfWidth(columns), 0.5f);
	b2FixtureDef fixture;
	fixture.shape = &shape;
	fixture.friction = 0.6f;
	ground->CreateFixture(&fixture);
	shape.SetAsBox(0.5f, 0.5f);
	fixture.density = 1.f;
	for (int i = 0; i < count; ++i)
	{
		def.type = b2_dynamicBody;
		def.position = blockPosition(i, columns);
		world.CreateBody(&def)->CreateFixture(&fixture);
	}
}

/** A host with the frame's script functions, physics on, and a world without sleep holding the scene. */
struct PhysicsBenchHost : test::BenchHost
{
	void scene(int count, int columns, bool allowSleep = false)
	{
		host->scene().resetPhysicsWorld(GRAVITY, allowSleep);
		run("setLevelLimits(-1000, -1000, 1000, 1000)\n" + sceneText(count, columns));
	}

	PhysicsBenchHost()
	{
		run("function applyForcesAtPhysicsStep() end\n"
			"function removeBlocks() end\n"
			"function clearLuaForceFunctions() end\n"
			"function update(dt, rawDt) end\n"
			// The contact handler calls it for every contact between blocks.
			"function blockCollision(a, b, impact, hit, flyer, lastHit) end\n"
			"setPhysicsEnabled(true)\n");
	}
};

/** Seconds of this thread's CPU time so far: what a frame costs whatever else the machine runs. */
double threadSeconds()
{
	timespec now;
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
	return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

/** Fails the run with the interpreter's message unless status is 0. */
void check(lua_State* lua, int status)
{
	if (status != 0)
		throw std::runtime_error(lua_tostring(lua, -1));
}

/**
 * A bare world with the scene and a plain Lua state beside it: each body a
 * userdata with the usual getters, and a table of its own shaped as the
 * host's object tables (the same fields, made in the same order), which a
 * pass in Lua fills from the getters after each step: x, y, angle, velocity
 * and sleeping of every body, as a game on a plain binding writes them.
 */
class LuaPassWorld
{
public:
	LuaPassWorld(int count, int columns, bool allowSleep) : m_world(GRAVITY), m_lua(luaL_newstate())
	{
		m_world.SetAllowSleeping(allowSleep);
		bareScene(m_world, count, columns);
		luaL_openlibs(m_lua);
		luaL_newmetatable(m_lua, "body");
		lua_newtable(m_lua);
		luaL_Reg const methods[] = {{"getPosition", getPosition}, {"getAngle", getAngle},
			{"getLinearVelocity", getLinearVelocity}, {"isAwake", isAwake}, {nullptr, nullptr}};
		for (luaL_Reg const* m = methods; m->name; ++m)
		{
			// The metatable as the upvalue each method checks its body against.
			lua_pushvalue(m_lua, -2);
			lua_pushcclosure(m_lua, m->func, 1);
			lua_setfield(m_lua, -2, m->name);
		}
		lua_setfield(m_lua, -2, "__index");
		lua_pop(m_lua, 1);
		lua_newtable(m_lua);
		int i = 0;
		for (b2Body* body = m_world.GetBodyList(); body; body = body->GetNext())
		{
			if (body->GetType() != b2_dynamicBody)
				continue;
			*static_cast<b2Body**>(lua_newuserdata(m_lua, sizeof(b2Body*))) = body;
			luaL_getmetatable(m_lua, "body");
			lua_setmetatable(m_lua, -2);
			lua_rawseti(m_lua, -2, ++i);
		}
		lua_setglobal(m_lua, "bodies");
		char const* const script =
			"objects = {}\n"
			"for i = 1, #bodies do\n"
			"  local x, y = bodies[i]:getPosition()\n"
			"  objects[i] = {name = 'b' .. i, sprite = '', type = 'box', x = x, y = y, width = 1, height = 1, angle = 0,\n"
			"    density = 1, friction = 0.6, restitution = 0, mass = 1, xVel = 0, yVel = 0, z_order = 2, animTimer = 0,\n"
			"    animFrame = 1, animThresholdTimer = 0, collisionEnabled = 1}\n"
			"end\n"
			"local sqrt = math.sqrt\n"
			"function pass()\n"
			"  local bodies, objects = bodies, objects\n"
			"  for i = 1, #bodies do\n"
			"    local b, t = bodies[i], objects[i]\n"
			"    t.x, t.y = b:getPosition()\n"
			"    t.angle = b:getAngle()\n"
			"    local vx, vy = b:getLinearVelocity()\n"
			"    t.velocity = sqrt(vx * vx + vy * vy)\n"
			"    t.sleeping = not b:isAwake()\n"
			"  end\n"
			"end\n";
		check(m_lua, luaL_loadstring(m_lua, script));
		check(m_lua, lua_pcall(m_lua, 0, 0, 0));
		lua_getglobal(m_lua, "pass");
		m_pass = luaL_ref(m_lua, LUA_REGISTRYINDEX);
	}

	~LuaPassWorld() { lua_close(m_lua); }

	/** One step and the pass; passSeconds grows by the pass's time. */
	void frame(double& passSeconds)
	{
		m_world.Step(STEP, 10, 10);
		double start = threadSeconds();
		lua_rawgeti(m_lua, LUA_REGISTRYINDEX, m_pass);
		check(m_lua, lua_pcall(m_lua, 0, 0, 0));
		passSeconds += threadSeconds() - start;
	}

private:
	b2World m_world;
	lua_State* m_lua;
	int m_pass = LUA_NOREF;

	static b2Body* body(lua_State* lua)
	{
		void* data = lua_touserdata(lua, 1);
		if (!data || !lua_getmetatable(lua, 1) || !lua_rawequal(lua, -1, lua_upvalueindex(1)))
			luaL_typerror(lua, 1, "body");
		lua_pop(lua, 1);
		return *static_cast<b2Body**>(data);
	}

	static int getPosition(lua_State* lua)
	{
		b2Vec2 const& p = body(lua)->GetPosition();
		lua_pushnumber(lua, p.x);
		lua_pushnumber(lua, p.y);
		return 2;
	}

	static int getAngle(lua_State* lua)
	{
		lua_pushnumber(lua, body(lua)->GetAngle());
		return 1;
	}

	static int getLinearVelocity(lua_State* lua)
	{
		b2Vec2 const& v = body(lua)->GetLinearVelocity();
		lua_pushnumber(lua, v.x);
		lua_pushnumber(lua, v.y);
		return 2;
	}

	static int isAwake(lua_State* lua)
	{
		lua_pushboolean(lua, body(lua)->IsAwake());
		return 1;
	}
};

/**
 * The settling of count blocks in columns four ways, sleep allowed in all or
 * in none: through host frames; through the layer's step alone on the host's
 * own world (the same scene, with the host's listeners: what the frame's
 * step costs without the frame around it); through bare steps; and through
 * bare steps each followed by a plain Lua pass writing x, y, angle, velocity
 * and sleeping of every block into a table of its own (LuaPassWorld: what a
 * game on a plain binding pays for the same fields). Each iteration runs the
 * four, then again in the opposite order: whichever runs later meets a
 * machine and caches the earlier one left, and that falls on every side
 * alike. Each world is built just before its run and keeps its own memory
 * warm between its steps, as in a game. Every time is the thread's CPU time.
 *
 * The counters, each a fraction of the bare step's time: host_over_bare (the
 * host's frame) and its split, host_step (the world's steps inside the
 * frames), host_writes (the object pass's writes into the tables) and
 * host_rest (the rest of the frame: the snapshots, the drawn poses, the
 * pass's own work, the script calls); step_over_bare (the layer's step run
 * alone); lua_row_over_bare (bare step plus the Lua pass) and lua_pass (the
 * pass alone). Also each one's time per step in microseconds and
 * host_over_lua_row. After each host run every block must rest on the
 * ground; "asleep" is the share of blocks asleep at the end. Without split
 * the host's frames are not measured in parts (the clock read for each
 * part costs a small scene's frame a share of its own) and the split's
 * counters are left out.
 */
void settle(benchmark::State& state, int count, int columns, bool allowSleep, bool split = true)
{
	PhysicsBenchHost bench;
	host::PhysicsStepper::Costs costs;
	double host = 0;
	double layer = 0;
	double bare = 0;
	double luaRow = 0;
	double luaPass = 0;
	double asleep = 0;
	bool fell = false;
	auto runHost = [&] {
		bench.scene(count, columns, allowSleep);
		if (split)
			bench.host->physicsStepper().measureCosts(&costs);
		double start = threadSeconds();
		for (int f = 0; f < FRAMES; ++f)
			bench.host->update(STEP);
		host += threadSeconds() - start;
		bench.host->physicsStepper().measureCosts(nullptr);
		int sleeping = 0;
		for (b2Body const* body = bench.host->scene().world().world()->GetBodyList(); body; body = body->GetNext())
		{
			if (body->GetType() != b2_dynamicBody)
				continue;
			// A block on the ground has its centre at least 0.5 m above it, whichever side it lies on.
			fell = fell || body->GetPosition().y < 0.4f;
			sleeping += body->IsAwake() ? 0 : 1;
		}
		asleep += double(sleeping) / count;
	};
	auto runLayer = [&] {
		bench.scene(count, columns, allowSleep);
		physics::PhysicsWorld& world = bench.host->scene().world();
		double start = threadSeconds();
		for (int f = 0; f < FRAMES; ++f)
		{
			world.step(STEP, 10, 10);
			world.clearForces();
		}
		layer += threadSeconds() - start;
	};
	auto runBare = [&] {
		std::unique_ptr<b2World> world(new b2World(GRAVITY));
		world->SetAllowSleeping(allowSleep);
		bareScene(*world, count, columns);
		double start = threadSeconds();
		for (int f = 0; f < FRAMES; ++f)
			world->Step(STEP, 10, 10);
		bare += threadSeconds() - start;
	};
	auto runLuaRow = [&] {
		LuaPassWorld world(count, columns, allowSleep);
		double start = threadSeconds();
		for (int f = 0; f < FRAMES; ++f)
			world.frame(luaPass);
		luaRow += threadSeconds() - start;
	};
	for (auto _ : state)
	{
		runHost();
		runLayer();
		runBare();
		runLuaRow();
		runLuaRow();
		runBare();
		runLayer();
		runHost();
	}
	if (fell)
		state.SkipWithError("a block fell past the ground");
	double steps = double(state.iterations()) * 2 * FRAMES;
	state.counters["host_us_per_step"] = host / steps * 1e6;
	state.counters["step_us_per_step"] = layer / steps * 1e6;
	state.counters["bare_us_per_step"] = bare / steps * 1e6;
	state.counters["lua_row_us_per_step"] = luaRow / steps * 1e6;
	state.counters["host_over_bare"] = host / bare;
	if (split)
	{
		state.counters["host_step"] = costs.steps / bare;
		state.counters["host_writes"] = costs.writes / bare;
		state.counters["host_rest"] = (host - costs.steps - costs.writes) / bare;
	}
	state.counters["step_over_bare"] = layer / bare;
	state.counters["lua_row_over_bare"] = luaRow / bare;
	state.counters["lua_pass"] = luaPass / bare;
	state.counters["host_over_lua_row"] = host / luaRow;
	state.counters["asleep"] = asleep / (double(state.iterations()) * 2);
}

/** 300 blocks in 30 columns, sleep off; the host's frames whole. */
void BM_Settle(benchmark::State& state)
{
	settle(state, COLUMNS * ROWS, COLUMNS, false, false);
}

/**
 * BM_Settle's layout at a count of blocks in ROWS rows (count / ROWS
 * columns, the ground under all of them), sleep on (1) or off (0) in every
 * world. The smoke run's single iteration (six runs of 90 frames) keeps
 * 10,000 blocks to about 10 s.
 */
void BM_Scale(benchmark::State& state)
{
	int count = static_cast<int>(state.range(0));
	settle(state, count, count / ROWS, state.range(1) != 0);
}

/** Layer steps of a stack that never sleeps (a body per column may not), with the sleep pass (1) or without (0). */
void BM_SleepPass(benchmark::State& state)
{
	bool allowSleep = state.range(0) != 0;
	for (auto _ : state)
	{
		state.PauseTiming();
		std::unique_ptr<physics::PhysicsWorld> world(new physics::PhysicsWorld(GRAVITY, allowSleep));
		physics::PhysicsWorld::FixtureParams params;
		params.friction = 0.6f;
		b2Body* ground = world->createBody(b2_staticBody, b2Vec2(0.f, -0.5f), 0.f, nullptr);
		world->createBox(ground, 200.f, 0.5f, params);
		params.density = 1.f;
		for (int i = 0; i < COLUMNS * ROWS; ++i)
		{
			b2Body* body = world->createBody(b2_dynamicBody, blockPosition(i, COLUMNS), 0.f, nullptr);
			world->createBox(body, 0.5f, 0.5f, params);
			if (i >= COLUMNS * (ROWS - 1))
				world->setSleepingAllowed(body, false);
		}
		state.ResumeTiming();
		for (int f = 0; f < FRAMES; ++f)
		{
			world->step(STEP, 10, 10);
			world->clearForces();
		}
		state.PauseTiming();
		world.reset();
		state.ResumeTiming();
	}
	state.SetItemsProcessed(state.iterations() * FRAMES);
}

/** Host frames without a step over N awake blocks on the ground: the object pass and its neighbours. */
void BM_ObjectPass(benchmark::State& state)
{
	int count = static_cast<int>(state.range(0));
	PhysicsBenchHost bench;
	bench.scene(count, count);
	bench.host->update(STEP); // one step: every block awake and in its table
	for (auto _ : state)
		bench.host->update(0.f);
	state.SetItemsProcessed(state.iterations() * count);
}

/** One bare step over the same N blocks. */
void BM_BareStep(benchmark::State& state)
{
	int count = static_cast<int>(state.range(0));
	b2World world(GRAVITY);
	world.SetAllowSleeping(false);
	bareScene(world, count, count);
	for (auto _ : state)
		world.Step(STEP, 10, 10);
	state.SetItemsProcessed(state.iterations() * count);
}

} // namespace

BENCHMARK(BM_Settle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scale)
	->ArgsProduct({{100, 1000, 2000, 5000, 10000}, {0, 1}})
	->ArgNames({"bodies", "sleep"})
	->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SleepPass)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjectPass)->Arg(100)->Arg(1000)->Arg(2000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareStep)->Arg(100)->Arg(1000)->Arg(2000)->Arg(10000)->Unit(benchmark::kMicrosecond);
