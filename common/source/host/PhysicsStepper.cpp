// The frame's physics: fixed steps from the time accumulator, interpolated
// poses, destruction timers, the pass that writes each body's state into
// its object's table, and the rolling sounds it measures.
#include <host/PhysicsStepper.h>
#include <host/Angles.h>
#include <host/ContactRules.h>
#include <host/RenderObjectData.h>
#include <host/SceneObjects.h>
#include <host/WorldForces.h>
#include <audio/AudioOutput.h>
#include <game/Resources.h>
#include <lang/Debug.h>
#include <lang/System.h>
#include <lua/LuaObject.h>
#include <lua/LuaTable.h>
#include <lua/LuaState.h>
#include <physics/PhysicsWorld.h>
#include <lua.hpp>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <iterator>
#include <utility>
#include <vector>

namespace host
{

namespace
{

/** The fixed step (0.033333335 as a float) and the most steps one frame runs. */
float const STEP = 1.f / 30.f;
int const MAX_STEPS = 120;
/** Poses are saved only while at most this much time is left to simulate. */
float const SNAPSHOT_LIMIT = 1.f / 15.f;

/** Seconds of CPU time the calling thread has used (what the measured costs count). */
double threadSeconds()
{
	timespec now;
	if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0)
		return 0.0;
	return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

/**
 * Writes the object pass's fields into object tables, with the key strings
 * pushed once per pass and every write raw. The writes are held back until
 * flush() and then made in groups of tables, each key written across the
 * group in turn, with the next group's tables asked for meanwhile: a table
 * of a large scene is rarely in the cache, and the fetches of many tables
 * then overlap instead of waiting one after the other. The pass flushes
 * before every script call and at its end, so that a script sees every
 * field as if each had been written on its turn. The held writes and the
 * tables' addresses live in the stepper, so nothing is allocated per object
 * once a scene's first pass has run.
 */
class FieldWriter
{
public:
	using Key = PhysicsStepper::FieldKey;

	/**
	 * held keeps the writes (emptied here and by each flush); addresses holds, by
	 * the objects' place in the pass, where each one's table lay at its last
	 * write (or anything: the writer only asks for them ahead, and sets
	 * them as it writes). costs, when not null, gets the writes' time.
	 */
	FieldWriter(lua::LuaState* state, std::vector<PhysicsStepper::HeldFields>& held, std::vector<void const*>& addresses,
		PhysicsStepper::Costs* costs) :
		m_lua(lua::LuaAccess::get(state)),
		m_restore(m_lua),
		m_held(held),
		m_addresses(addresses),
		m_costs(costs)
	{
		static char const* const NAMES[PhysicsStepper::KEY_COUNT] = {"x", "y", "frozen", "velocity", "xVel", "yVel", "angle",
			"sleeping"};
		luaL_checkstack(m_lua, PhysicsStepper::KEY_COUNT + GROUP + 4, "object pass");
		m_keys = lua_gettop(m_lua) + 1;
		for (char const* name : NAMES)
			lua_pushstring(m_lua, name);
		m_tables = lua_gettop(m_lua) + 1;
		m_held.clear();
	}

	/**
	 * Makes table, of the object at place in the pass, the one the next set
	 * calls write to (the table must stay alive until the next flush).
	 */
	void select(lua::LuaTable const& table, size_t place)
	{
		m_selected = &table;
		m_place = place;
		m_entry = false;
	}

	/** A number field of the selected table. */
	void set(Key key, float value) { hold(key, value); }

	/** A boolean field of the selected table. */
	void set(Key key, bool value) { hold(key, value ? 1.f : 0.f); }

	/** Makes the held writes. */
	void flush()
	{
		if (m_held.empty())
			return;
		double start = m_costs ? threadSeconds() : 0.0;
		size_t const count = m_held.size();
		prefetchTables(0, std::min(count, size_t(GROUP)));
		for (size_t first = 0; first < count; first += GROUP)
		{
			size_t const end = std::min(count, first + GROUP);
			prefetchTables(end, std::min(count, end + GROUP));
			for (size_t i = first; i < end; ++i)
			{
				lua::LuaState::pushTable(m_lua, m_held[i].table);
				if (m_held[i].place < m_addresses.size())
					m_addresses[m_held[i].place] = lua_topointer(m_lua, -1);
			}
			for (int key = 0; key < PhysicsStepper::KEY_COUNT; ++key)
			{
				for (size_t i = first; i < end; ++i)
				{
					PhysicsStepper::HeldFields const& held = m_held[i];
					if (!(held.keys & (1u << key)))
						continue;
					lua_pushvalue(m_lua, m_keys + key);
					if (key == PhysicsStepper::FROZEN || key == PhysicsStepper::SLEEPING)
						lua_pushboolean(m_lua, held.values[key] != 0.f ? 1 : 0);
					else
						lua_pushnumber(m_lua, held.values[key]);
					lua_rawset(m_lua, m_tables + int(i - first));
				}
			}
			lua_settop(m_lua, m_tables - 1);
		}
		m_held.clear();
		m_entry = false;
		if (m_costs)
			m_costs->writes += threadSeconds() - start;
	}

private:
	/**
	 * Tables written together: enough that the fetches of many overlap,
	 * few enough that the group's tables stay in the core's first cache
	 * while its keys are written.
	 */
	static int const GROUP = 64;

	lua_State* m_lua;
	lua::LuaStackRestore m_restore;
	std::vector<PhysicsStepper::HeldFields>& m_held;
	std::vector<void const*>& m_addresses;
	PhysicsStepper::Costs* m_costs;
	int m_keys;
	int m_tables;
	lua::LuaTable const* m_selected = nullptr;
	size_t m_place = 0;
	/** The selected table has an entry (the last one) in m_held. */
	bool m_entry = false;

	/**
	 * Asks for what writing the held tables first to end reads first: each
	 * one's handle (in its object's record, which the pass left long ago)
	 * and the table's first lines, where it lay at the last pass (a table
	 * never moves while it lives).
	 */
	void prefetchTables(size_t first, size_t end) const
	{
		for (size_t i = first; i < end; ++i)
		{
			__builtin_prefetch(m_held[i].table);
			size_t place = m_held[i].place;
			if (place >= m_addresses.size())
				continue;
			if (char const* address = static_cast<char const*>(m_addresses[place]))
			{
				__builtin_prefetch(address);
				__builtin_prefetch(address + 63);
			}
		}
	}

	void hold(Key key, float value)
	{
		if (!m_entry)
		{
			// Writes made earlier, but before any script call, change nothing a script sees.
			m_held.push_back(PhysicsStepper::HeldFields{m_selected, m_place, 0u, {}});
			m_entry = true;
		}
		PhysicsStepper::HeldFields& entry = m_held.back();
		entry.keys |= 1u << key;
		entry.values[key] = value;
	}
};

/**
 * Whether a and b are the same number to the bit: 0 and -0 are two (a
 * script tells them apart), and a NaN is itself.
 */
bool same(float a, float b)
{
	return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

bool same(b2Rot const& a, b2Rot const& b)
{
	return same(a.s, b.s) && same(a.c, b.c);
}

/** The body's angle from its rotation, through the object's memo of the last one worked out. */
float angleOf(RenderObjectData& o, b2Body const* body)
{
	b2Rot const& q = body->GetTransform().q;
	if (!o.angleKnown || !same(q, o.angleRotation))
	{
		o.angleRotation = q;
		o.angleOfRotation = std::atan2(q.s, q.c);
		o.angleKnown = true;
	}
	return o.angleOfRotation;
}

/**
 * Asks for what a pass over order reads ahead of index: the record AHEAD
 * places on (its first lines hold what the passes read) and the body of
 * the record half as far, whose record the call AHEAD / 2 places back asked
 * for. The records and bodies of a large scene lie apart, in no order the
 * processor could foresee; without this each one is a wait of its own.
 * Only order's records are read (they are alive while it is current); a
 * prefetch itself reads nothing a script could see. Always inlined: g++
 * takes a function that only prefetches for one without effect and drops
 * its calls.
 */
[[gnu::always_inline]] inline void prefetchAhead(std::vector<RenderObjectData*> const& order, size_t index)
{
	size_t const AHEAD = 8;
	if (index + AHEAD < order.size())
	{
		char const* record = reinterpret_cast<char const*>(order[index + AHEAD]);
		__builtin_prefetch(record);
		__builtin_prefetch(record + 64);
	}
	if (index + AHEAD / 2 < order.size())
	{
		// The body's flags, transform and velocities, and its mass after them.
		if (char const* body = reinterpret_cast<char const*>(order[index + AHEAD / 2]->body))
		{
			__builtin_prefetch(body);
			__builtin_prefetch(body + 64);
			__builtin_prefetch(body + 128);
		}
	}
}

} // namespace

PhysicsStepper::PhysicsStepper(Core const& core, SceneObjects& scene, WorldForces& forces, ContactRules& contacts) :
	m_core(core),
	m_scene(scene),
	m_forces(forces),
	m_contacts(contacts)
{
}

void PhysicsStepper::stepPhysics(float dt, long long& micros)
{
	if (!std::isnan(dt))
		m_accumulator += dt;
	// A frame runs at most MAX_STEPS steps; the time beyond is dropped.
	if (!(m_accumulator <= MAX_STEPS * STEP))
		m_accumulator = MAX_STEPS * STEP;
	for (int steps = 0; m_accumulator >= STEP; ++steps)
	{
		if (steps == MAX_STEPS)
		{
			m_accumulator = 0.f;
			break;
		}
		m_core.table.call("applyForcesAtPhysicsStep");
		m_forces.applySensorForces();
		if (m_scene.flyerTimers())
		{
			bool running = false;
			for (RenderObjectData* o : m_scene.objectOrder())
			{
				if (o->startsInactive && o->flyerTimer >= 0.f)
				{
					o->flyerTimer += STEP;
					running = true;
				}
			}
			if (!running)
				m_scene.forgetFlyerTimers();
		}
		int64_t start = lang::System::currentTimeMicros();
		double cpuStart = m_costs ? threadSeconds() : 0.0;
		m_scene.world().step(STEP, 10, 10);
		if (m_costs)
			m_costs->steps += threadSeconds() - cpuStart;
		micros += lang::System::currentTimeMicros() - start;
		m_accumulator -= STEP;
		m_scene.world().clearForces();
		m_core.table.call("removeBlocks");

		if (m_scene.takePendingVelocities())
		{
			for (RenderObjectData* o : m_scene.objectOrder())
			{
				if (!o->hasPendingVelocity)
					continue;
				if (o->body && o->body->GetType() != b2_staticBody)
					m_scene.world().setLinearVelocity(o->body, o->pendingVelocity);
				o->hasPendingVelocity = false;
			}
		}

		// Only the last two steps of a frame are interpolated between.
		if (m_accumulator <= SNAPSHOT_LIMIT)
		{
			m_snapshotIndex ^= 1;
			std::vector<RenderObjectData*> const& order = m_scene.objectOrder();
			for (size_t i = 0; i < order.size(); ++i)
			{
				prefetchAhead(order, i);
				RenderObjectData* o = order[i];
				if (!o->body || !o->body->IsAwake())
					continue;
				RenderObjectData::Snapshot& snapshot = o->snapshot[m_snapshotIndex];
				snapshot.x = o->body->GetPosition().x;
				snapshot.y = o->body->GetPosition().y;
				snapshot.angle = angleOf(*o, o->body);
				if (o->startsInactive && o->body->GetMass() != 0.f)
					m_scene.world().setBullet(o->body, true);
			}
		}
	}
	m_scene.world().clearForces();
	m_core.table.call("clearLuaForceFunctions");

	// Interpolation and destruction timers, in one pass over the objects.
	float alpha = m_accumulator / STEP;
	std::vector<RenderObjectData*> const& order = m_scene.objectOrder();
	for (size_t i = 0; i < order.size(); ++i)
	{
		prefetchAhead(order, i);
		RenderObjectData* o = order[i];
		if (o->body && o->body->IsAwake())
		{
			RenderObjectData::Snapshot const& now = o->snapshot[m_snapshotIndex];
			RenderObjectData::Snapshot const& before = o->snapshot[m_snapshotIndex ^ 1];
			o->renderX = now.x * alpha + before.x * (1.f - alpha);
			o->renderY = now.y * alpha + before.y * (1.f - alpha);
			float old = before.angle;
			// Across the +-pi seam the blend goes the short way round.
			if (std::fabs(now.angle - old) >= PI)
				old = now.angle <= old ? old - 2.f * PI : old + 2.f * PI;
			o->renderAngle = now.angle * alpha + old * (1.f - alpha);
		}
		if (!o->destroyPending)
			continue;
		o->destroyTimer -= dt;
		if (o->destroyTimer > 0.f)
			continue;
		o->luaTable.setNumber("strength", 0.f);
		m_contacts.handToDeadBlocks(o->name, o->luaTable);
		o->destroyPending = false;
	}
}

void PhysicsStepper::objectPass(float dt)
{
	clearRollingLevels();
	bool moving = false;
	bool awake = false;
	bool movingZeroTolerance = false;
	if (m_scene.renderObjects().empty())
	{
		m_core.table.setBoolean("hasMovingObjects", false);
		m_core.table.setBoolean("hasAwakeObjects", false);
		m_core.table.setBoolean("hasMovingObjectsZeroTolerance", false);
		return;
	}
	float const count = static_cast<float>(m_scene.renderObjects().size());
	float const left = static_cast<float>(m_scene.levelLeft());
	float const right = static_cast<float>(m_scene.levelRight());
	float const top = static_cast<float>(m_scene.levelTop());
	float const bottom = static_cast<float>(m_scene.levelBottom());
	int position = 0;
	std::vector<RenderObjectData*> const* order = &m_scene.objectOrder();
	// Kept from pass to pass; grows or shrinks only with the scene.
	m_tableAddresses.resize(order->size());
	FieldWriter writer(m_core.table.getLuaState(), m_heldFields, m_tableAddresses, m_costs);
	for (size_t index = 0; index < order->size();)
	{
		prefetchAhead(*order, index);
		RenderObjectData* o = (*order)[index];
		b2Body* body = o->body;
		writer.select(o->luaTable, index);
		++position;
		// Whether a script runs for the object before its angle is written.
		bool const animated = o->animated;
		float speedSquared = 0.f;
		b2Vec2 v = b2Vec2_zero;
		bool counted = false;
		if ((o->wasAwake || body->IsAwake()) && body->GetMass() > 0.f)
		{
			writer.set(PhysicsStepper::X, o->renderX);
			writer.set(PhysicsStepper::Y, o->renderY);
			if (o->renderY > bottom || o->renderX < left || o->renderX > right || o->renderY < top)
				writer.set(PhysicsStepper::FROZEN, true);
			if (isFlyerType(o->objectType) &&
				(o->renderY > bottom * 0.95f || o->renderX < left * 0.95f || o->renderX > right * 0.95f ||
					o->renderY < top * 0.95f))
				o->destroyPending = true;
			v = body->GetLinearVelocity();
			float w = body->GetAngularVelocity();
			speedSquared = v.x * v.x + v.y * v.y;
			if (speedSquared > 0.f && !o->startsInactive && !o->excludeFromMoving)
				movingZeroTolerance = true;
			if (speedSquared > 9.f || std::fabs(w) > 0.1f)
			{
				if (!o->excludeFromMoving)
					moving = true;
				if (o->mirrorByVelocity && std::fabs(v.x) > 3.f)
					o->mirrored = v.x >= 0.f;
			}
			writer.set(PhysicsStepper::VELOCITY, std::sqrt(speedSquared));
			if (o->startsInactive || o->material == 4 || o->recordVelocity)
			{
				writer.set(PhysicsStepper::X_VEL, v.x);
				writer.set(PhysicsStepper::Y_VEL, v.y);
				// Without a script call before it, the body's angle below replaces this one.
				if (animated)
					writer.set(PhysicsStepper::ANGLE, o->renderAngle);
			}
			if (!o->startsInactive && o->rolls && o->material >= 1 && o->material <= 3)
			{
				float level = std::min(1.f, std::fabs(w) * o->radius / 400.f * body->GetMass());
				m_rollingLevel[o->material - 1] = std::max(m_rollingLevel[o->material - 1], level);
			}
			awake = true;
			counted = true;
		}
		if (animated)
		{
			// The script may remove objects, this one too.
			std::string& name = m_visitedName;
			name = o->name;
			float heading = counted ? std::atan2(v.y, v.x) * 57.29578f : 0.f;
			writer.flush();
			m_core.table.call("selectObjectAnimation", name, std::sqrt(speedSquared), heading, dt);
			if (m_scene.orderDirty())
			{
				order = &m_scene.objectOrder();
				auto byName = [](RenderObjectData const* a, std::string const& b) { return a->name < b; };
				index = std::lower_bound(order->begin(), order->end(), name, byName) - order->begin();
				if (index == order->size() || (*order)[index] != o)
				{
					// This object is gone: go on with the next name.
					if (index < order->size() && (*order)[index]->name == name)
						++index;
					continue;
				}
			}
			body = o->body;
			writer.select(o->luaTable, index);
		}
		o->wasAwake = body->IsAwake();
		writer.set(PhysicsStepper::ANGLE, angleOf(*o, body));
		writer.set(PhysicsStepper::SLEEPING, !o->wasAwake);

		if (o->wobbling)
		{
			o->wobbleTime += dt;
			o->wobbleAmplitude = std::min(4.f, (o->wobbleStartAmplitude - o->wobbleStartAmplitude * o->wobbleTime) * o->wobbleStrength);
			if (o->wobbleAmplitude > 0.01f)
			{
				float phase = std::floor(position / count) * PI * 0.5f;
				float a = (o->wobbleSpeed * 5.f + o->wobbleAmplitude * 100.f) * o->wobbleTime + phase;
				o->scaleX = o->baseScaleX + std::sin(a) * o->wobbleAmplitude;
				o->scaleY = o->baseScaleY + std::sin(a + PI) * o->wobbleAmplitude;
			}
			else
			{
				o->wobbling = false;
				o->wobbleTime = o->wobbleAmplitude = o->wobbleStartAmplitude = 0.f;
			}
		}
		++index;
	}
	writer.flush();
	m_core.table.setBoolean("hasMovingObjects", moving);
	m_core.table.setBoolean("hasAwakeObjects", awake);
	m_core.table.setBoolean("hasMovingObjectsZeroTolerance", movingZeroTolerance);
}

void PhysicsStepper::clearRollingLevels()
{
	std::fill(std::begin(m_rollingLevel), std::end(m_rollingLevel), 0.f);
}

float PhysicsStepper::rollingLevel(int material) const
{
	return material >= 1 && material <= 3 ? m_rollingLevel[material - 1] : 0.f;
}

int PhysicsStepper::rollingClip(int material) const
{
	return material >= 1 && material <= 3 ? m_rollingClip[material - 1] : -1;
}

void PhysicsStepper::playRollingSounds()
{
	static char const* const s_clips[3] = {"wood_rolling", "rock_rolling", "light_rolling"};
	audio::AudioOutput* output = m_core.resources->getAudioOutput();
	// The resource manager refuses to play or stop without an output.
	if (!output)
		return;
	for (int i = 0; i < 3; ++i)
	{
		float const level = m_rollingLevel[i];
		if (level > 0.f)
		{
			if (!m_core.resources->isAudioPlaying(m_rollingClip[i]))
				m_rollingClip[i] = m_core.resources->playAudio(s_clips[i], level, true, 2);
			else
				output->setClipVolume(m_rollingClip[i], level);
		}
		else
		{
			m_core.resources->stopAudio(s_clips[i]);
		}
	}
}

} // namespace host
