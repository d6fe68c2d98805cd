// Contacts of scene objects: which of them touch, sensor callbacks, impacts
// and damage of flyers and blocks, the score, hit wobble, broken joints, and
// leaving sensors and killing volumes. Everything here runs inside the
// physics step: script tables are read raw with defaults, nothing is created
// or destroyed, and what scripts ask for waits in the physics world's queue.
#include <host/ContactRules.h>
#include <host/ContactRecord.h>
#include <host/Joints.h>
#include <host/RenderObjectData.h>
#include <host/SceneObjects.h>
#include <host/WorldSettings.h>
#include <ScriptValues.h>
#include <lang/Debug.h>
#include <lua/LuaObject.h>
#include <lua/LuaState.h>
#include <physics/PhysicsWorld.h>
#include <algorithm>
#include <cmath>

namespace host
{

namespace
{

/** Every impact is divided by it. */
float const IMPACT_SCALE = 10.f;
/** Kept fraction of a HOMING flyer's damage before its first hit. */
float const HOMING_FACTOR = 0.2f;
// Factor of the legacy bounce; with the block's strength at or below zero it makes that factor
// non-negative.
float const LEGACY_BOUNCE = -0.5f;
/** Linear damping of a body leaving a killing volume. */
float const KILL_DAMPING = 100.f;

float wobbleFor(float impact)
{
	// For example, impact 3 gives 0.06, and impact 10 or more is capped at 0.1.
	return std::min(0.1f, impact * 0.02f);
}

/** Starts the hit wobble unless one at least as strong runs. */
void wobble(RenderObjectData* o, float w)
{
	// The running amplitude is compared; only the start amplitude is set here.
	if (o->wobbleAmplitude < w)
	{
		o->wobbling = true;
		o->wobbleStartAmplitude = w;
	}
}

} // namespace

ContactRules::ContactRules(Core const& core, SceneObjects& scene, Joints& joints, WorldSettings const& settings) :
	m_core(core),
	m_scene(scene),
	m_joints(joints),
	m_settings(settings)
{
}

bool ContactRules::shouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) const
{
	RenderObjectData const* a = recordOf(fixtureA);
	RenderObjectData const* b = recordOf(fixtureB);
	// A fixture without a record collides with everything.
	if (!a || !b)
		return true;
	// Killing volumes catch flyers whatever their collision flags.
	if (a->killingVolume || b->killingVolume)
	{
		// Any flyer meets a killing volume, even with its collision turned off.
		if (isFlyerType(a->objectType) || isFlyerType(b->objectType))
			return true;
	}
	if (!a->collisionEnabled || !b->collisionEnabled)
		return false;
	if ((a->objectType == ObjectType::PassingFlyer && b->startsInactive) ||
		(b->objectType == ObjectType::PassingFlyer && a->startsInactive))
		return false;
	// The checks are ordered and not symmetric: a killing volume as A never meets a non-flyer,
	// while as B it is excluded only when either side ignores killing volumes.
	if (a->killingVolume)
		return false;
	if (b->killingVolume && (a->ignoresKillingVolumes || b->ignoresKillingVolumes))
		return false;
	if (isFlyerType(a->objectType) && isFlyerType(b->objectType))
		return false;
	if ((a->objectType == ObjectType::Special || b->objectType == ObjectType::Special) && (a->startsInactive || b->startsInactive))
		return false;
	if ((a->ignoreImmovable && b->material == 5) || (b->ignoreImmovable && a->material == 5))
		return false;
	// Two active objects, neither Special, collide only when both or neither are Flyer; an active
	// Flyer against an active block does not.
	if (!a->startsInactive && !b->startsInactive && a->objectType != ObjectType::Special &&
		b->objectType != ObjectType::Special && (a->objectType == ObjectType::Flyer) != (b->objectType == ObjectType::Flyer))
		return false;
	return true;
}

void ContactRules::handToDeadBlocks(std::string const& name, lua::LuaTable const& table)
{
	lua::LuaTable dead;
	// Without a "deadBlocks" table the dead block is only printed.
	if (scriptvalues::table(m_core.table, "deadBlocks", dead))
		dead.setTable(name, table);
	else
		lang::Debug::printf("No level loaded: \"%s\" is not handed to deadBlocks\n", name.c_str());
}

/** The level's block definitions and damage factors, read once per contact. */
struct ContactRules::BlockTables
{
	lua::LuaTable blockTable;
	lua::LuaTable blocks;
	lua::LuaTable damageFactors;

	/** The block definition o's "definition" names, into out; false when there is none. */
	bool blockOf(RenderObjectData const* o, lua::LuaTable& out) const
	{
		// False when there are no blocks or the definition names no table there.
		return blocks.hasReference() && scriptvalues::table(blocks, scriptvalues::text(o->luaTable, "definition"), out);
	}
};

/** What the sensor side of a contact found: a hit, whether by a flyer, and its block's damage. */
struct ContactRules::SensorHit
{
	bool hit = false;
	bool flyer = false;
	float damage = 0.f;
};

void ContactRules::beginContact(b2Contact* contact)
{
	b2Fixture* fixtureA = contact->GetFixtureA();
	b2Fixture* fixtureB = contact->GetFixtureB();
	RenderObjectData* a = recordOf(fixtureA);
	RenderObjectData* b = recordOf(fixtureB);
	// While a level loads, or for fixtures without records, no rule runs.
	if (m_settings.loadingLevel || !a || !b)
		return;

	// Missing tables stay without reference, and every lookup through them falls back to its
	// default.
	BlockTables tables;
	if (scriptvalues::table(m_core.table, "blockTable", tables.blockTable))
	{
		scriptvalues::table(tables.blockTable, "blocks", tables.blocks);
		scriptvalues::table(tables.blockTable, "damageFactors", tables.damageFactors);
	}

	SensorHit sensor;
	// A sensor contact goes no further unless a sensor side reports a hit.
	if (fixtureA->IsSensor() || fixtureB->IsSensor())
	{
		sensor = sensorContact(fixtureA, fixtureB, tables);
		if (!sensor.hit)
			return;
	}
	// While editing, the sensor callbacks still run but nothing is damaged.
	if (m_settings.editing)
		return;

	b2Body* bodyA = fixtureA->GetBody();
	b2Body* bodyB = fixtureB->GetBody();
	// startsInactive marks the flyer side, and the flyer is always passed first; a sensor hit by a
	// flyer between two active objects ends here.
	if (a->startsInactive && b->startsInactive)
		flyerAgainstFlyer(a, b, bodyA, bodyB);
	else if (a->startsInactive)
		flyerAgainstBlock(contact, a, b, bodyA, bodyB, tables);
	else if (b->startsInactive)
		flyerAgainstBlock(contact, b, a, bodyB, bodyA, tables);
	else if (!sensor.flyer)
		blockAgainstBlock(a, b, bodyA, bodyB, tables, sensor);
}

ContactRules::SensorHit ContactRules::sensorContact(b2Fixture* fixtureA, b2Fixture* fixtureB, BlockTables const& tables)
{
	RenderObjectData* a = recordOf(fixtureA);
	RenderObjectData* b = recordOf(fixtureB);
	// The names are copied before the call, so the arguments do not point into records the script
	// can change.
	std::string nameA = a->name;
	std::string nameB = b->name;
	m_core.table.call("enterCollision", nameA, nameB);
	SensorHit sensor;
	// Each side is tried as the sensor against the other; when both hit, B's damage and flyer flag
	// win.
	for (int side = 0; side < 2; ++side)
	{
		RenderObjectData* s = side == 0 ? a : b;
		if (checkSensorContact(side == 0 ? fixtureA : fixtureB, side == 0 ? fixtureB : fixtureA) != 1)
			continue;
		sensor.hit = true;
		lua::LuaTable block;
		sensor.damage = tables.blockOf(s, block) ? scriptvalues::number(block, "damage", 0.f) : 0.f;
		sensor.flyer = isFlyerType(s->objectType);
	}
	return sensor;
}

void ContactRules::flyerAgainstFlyer(RenderObjectData* a, RenderObjectData* b, b2Body* bodyA, b2Body* bodyB)
{
	// The faster body's momentum.
	b2Body* faster = bodyA->GetLinearVelocity().LengthSquared() <= bodyB->GetLinearVelocity().LengthSquared() ? bodyB : bodyA;
	float impact = faster->GetMass() * faster->GetLinearVelocity().Length() / IMPACT_SCALE;
	float w = wobbleFor(impact);
	if (!a->noHitWobble)
		wobble(a, w);
	if (!b->noHitWobble)
		wobble(b, w);
	std::string nameA = a->name;
	std::string nameB = b->name;
	// A flyer against a flyer reports damage 0.
	m_core.table.call("flyerCollision", nameA, nameB, impact, 0.f);
}

void ContactRules::flyerAgainstBlock(b2Contact* contact, RenderObjectData* flyer, RenderObjectData* block, b2Body* flyerBody,
	b2Body* blockBody, BlockTables const& tables)
{
	std::string flyerName = flyer->name;
	std::string blockName = block->name;

	std::string material = scriptvalues::text(block->luaTable, "material");
	// Both multipliers stay 1 unless the flyer's "damageFactors" entry has a value for the block's
	// material.
	float dm = 1.f;
	float vm = 1.f;
	lua::LuaTable factors, table;
	if (tables.damageFactors.hasReference() &&
		scriptvalues::table(tables.damageFactors, scriptvalues::text(flyer->luaTable, "damageFactors"), factors))
	{
		if (scriptvalues::table(factors, "damageMultiplier", table) && !material.empty())
			dm = scriptvalues::number(table, material.c_str(), 1.f);
		if (scriptvalues::table(factors, "velocityMultiplier", table) && !material.empty())
			vm = scriptvalues::number(table, material.c_str(), 1.f);
	}
	bool legacy = scriptvalues::boolean(flyer->luaTable, "useLegacyCollisionPath", false);

	b2Vec2 flyerVelocity = flyerBody->GetLinearVelocity();
	// For example, flyer mass 1 at (20, 0) with dm 1.5 against a resting block gives momentum (30,
	// 0) and impact 3.
	b2Vec2 momentum = dm * flyerBody->GetMass() * flyerVelocity - blockBody->GetMass() * blockBody->GetLinearVelocity();
	float impact = momentum.Length() / IMPACT_SCALE;

	// The block's breakable joints get the impact before any damage is worked out.
	m_joints.removeBreakableJointsFromObject(blockName, impact);

	float damage = 0.f;
	lua::LuaTable world, blockState;
	// Damage needs objects.world[blockName] with a numeric strength; otherwise it stays 0, but the
	// wobble and callback still run.
	if (scriptvalues::table(m_core.objects, "world", world) && scriptvalues::table(world, blockName, blockState) &&
		blockState.isNumber("strength"))
	{
		float strength = blockState.getNumber("strength");
		damage = impact - scriptvalues::number(blockState, "defence", 0.f);
		lua::LuaTable flyerBlock;
		if (tables.blockOf(flyer, flyerBlock) && scriptvalues::text(flyerBlock, "specialty") == "HOMING" &&
			!scriptvalues::boolean(flyer->luaTable, "hasCollided", false))
			damage *= HOMING_FACTOR;
		if (damage > 0.f)
		{
			// Strength 10 against damage 12 leaves -2, so the block dies.
			float left = strength - damage;
			blockState.setNumber("strength", left);
			if (left <= 0.f)
			{
				handToDeadBlocks(blockName, blockState);
				if (legacy)
				{
					// The limit of the bounce factor for no mass or impact is 1.
					float mass = flyerBody->GetMass();
					// For example, left -1, mass 2, impact 5: -1 / 2 / 5 * 10 * -0.5 = 0.5, so the
					// flyer keeps half its velocity.
					float f = mass != 0.f && impact != 0.f ? std::min(1.f, left / mass / impact * IMPACT_SCALE * LEGACY_BOUNCE) : 1.f;
					if (std::isfinite(f) && flyer->body && flyer->body->GetType() != b2_staticBody)
						m_scene.world().setLinearVelocity(flyer->body, f * flyerVelocity);
				}
				else
				{
					// Impact 12 against strength 10 with vm 1 keeps 1/6 of the velocity, applied
					// after the step through pendingVelocity.
					float f = impact != 0.f ? std::min(1.f, (impact - strength) / impact * vm) : 0.f;
					if (std::isfinite(f))
					{
						flyer->pendingVelocity = f * flyerVelocity;
						flyer->hasPendingVelocity = true;
						m_scene.notePendingVelocity();
					}
				}
				// The flyer passes through the broken block.
				contact->SetEnabled(false);
				// A broken block reports the strength it had, not the larger damage.
				damage = strength;
			}
		}
	}

	float w = wobbleFor(impact);
	wobble(flyer, w);
	if (block->wobbleStrength > 0.f)
		wobble(block, w);
	// The damage is floored, so 2.7 is reported as 2.
	m_core.table.call("flyerCollision", flyerName, blockName, impact, std::floor(damage));
	// The script may have changed the flyer's record, never removed it (removal waits).
	if (flyer->flyerTimer < 0.f)
	{
		// A negative timer is restarted at 0 and the scene is told of it.
		flyer->flyerTimer = 0.f;
		m_scene.noteFlyerTimer();
	}
}

void ContactRules::blockAgainstBlock(RenderObjectData* a, RenderObjectData* b, b2Body* bodyA, b2Body* bodyB, BlockTables const& tables,
	SensorHit const& sensor)
{
	// Each is damaged with the other's factors.
	auto factorFor = [&](RenderObjectData const* damaged, RenderObjectData const* other) {
		// The damaged side's material selects a multiplier from the other side's "damageFactors"
		// entry.
		lua::LuaTable factors, multipliers;
		std::string material = scriptvalues::text(damaged->luaTable, "material");
		if (tables.damageFactors.hasReference() && !material.empty() &&
			scriptvalues::table(tables.damageFactors, scriptvalues::text(other->luaTable, "damageFactors"), factors) &&
			scriptvalues::table(factors, "damageMultiplier", multipliers))
			return scriptvalues::number(multipliers, material.c_str(), 1.f);
		return 1.f;
	};
	float fA = factorFor(a, b);
	float fB = factorFor(b, a);
	// After a sensor hit the impact is the sensor block's damage, not a momentum.
	float impact = sensor.hit ? sensor.damage
		: (bodyA->GetMass() * bodyA->GetLinearVelocity() - bodyB->GetMass() * bodyB->GetLinearVelocity()).Length() / IMPACT_SCALE;

	struct Side
	{
		bool hit = false;
		bool damaged = false;
		float contribution = 0.f;
		float lastHit = 0.f;
	};
	auto damageSide = [&](RenderObjectData const* o, float factor) {
		Side side;
		lua::LuaTable& t = const_cast<RenderObjectData*>(o)->luaTable;
		// A side without a numeric strength counts as hit but takes no damage.
		if (!t.isNumber("strength"))
		{
			side.hit = true;
			return side;
		}
		float defence = scriptvalues::number(t, "defence", 0.f);
		if (factor * impact < defence)
			return side;
		float strength = t.getNumber("strength");
		// The loss is floored: strength 10, factor 1.5, impact 4, defence 1 lose 5 and leave 5,
		// contributing impact - defence = 3; a broken side contributes its old strength.
		float left = strength - std::floor(factor * impact - defence);
		t.setNumber("strength", left);
		if (left > 0.f)
			side.contribution = impact - defence;
		else
		{
			handToDeadBlocks(o->name, t);
			side.contribution = strength;
		}
		side.hit = true;
		side.damaged = true;
		side.lastHit = factor * impact - defence;
		return side;
	};
	Side sideA = damageSide(a, fA);
	Side sideB = damageSide(b, fB);
	float total = sideA.contribution + sideB.contribution;
	// The score as it was before the callback (which may change it).
	lua::LuaTable scoreTable, scoreBlocks;
	// The score is read before the callback and written after it, so the callback's own score
	// changes are overwritten.
	bool hasScore = total > 0.f && scriptvalues::table(m_core.table, "scoreTable", scoreTable) &&
		scriptvalues::table(scoreTable, "blocks", scoreBlocks) && scoreBlocks.isNumber("score");
	float scoreBefore = hasScore ? scoreBlocks.getNumber("score") : 0.f;
	// B's last hit is reported when both sides were damaged.
	float lastHit = sideB.damaged ? sideB.lastHit : sideA.damaged ? sideA.lastHit : 0.f;

	float w = wobbleFor(impact);
	if (b->wobbleStrength > 0.f)
		wobble(b, w);
	if (a->wobbleStrength > 0.f)
		wobble(a, w);
	std::string nameA = a->name;
	std::string nameB = b->name;
	m_core.table.call("blockCollision", nameA, nameB, impact, sideA.hit || sideB.hit, false, std::floor(lastHit));

	if (hasScore)
	{
		lua::LuaTable attributes;
		if (scriptvalues::table(m_core.table, "worldAttributes", attributes) && attributes.isNumber("scoreDamageMultiplier"))
		{
			int multiplier = lua::LuaNumber::toInt(attributes.getNumber("scoreDamageMultiplier"));
			// For example, a total of 7.6 with multiplier 10 adds 70.
			scoreBlocks.setNumber("score", scoreBefore + std::floor(total) * static_cast<float>(multiplier));
		}
	}
}

void ContactRules::endContact(b2Contact* contact)
{
	b2Fixture* fixtureA = contact->GetFixtureA();
	b2Fixture* fixtureB = contact->GetFixtureB();
	RenderObjectData* a = recordOf(fixtureA);
	RenderObjectData* b = recordOf(fixtureB);
	if (!a || !b)
		return;
	// A body being removed is no longer the record's: only live ones wake.
	if (a->body)
		m_scene.world().setAwake(a->body, true);
	if (b->body)
		m_scene.world().setAwake(b->body, true);
	// Only contacts with a sensor go further.
	if (!fixtureA->IsSensor() && !fixtureB->IsSensor())
		return;
	std::string nameA = a->name;
	std::string nameB = b->name;
	m_core.table.call("exitCollision", nameA, nameB);
	// Both orders are tried, since either fixture may be the sensor; a non-sensor returns at once.
	sensorEndContact(fixtureA, fixtureB);
	sensorEndContact(fixtureB, fixtureA);
}

void ContactRules::sensorEndContact(b2Fixture* sensorFixture, b2Fixture* otherFixture)
{
	if (!sensorFixture->IsSensor())
		return;
	RenderObjectData* sensor = recordOf(sensorFixture);
	RenderObjectData* other = recordOf(otherFixture);
	if (!sensor || !other)
		return;
	// insideGravity is cleared once the other object's last sensor leaves, whatever kind that
	// sensor was.
	auto it = std::find(other->sensors.begin(), other->sensors.end(), sensor);
	if (it != other->sensors.end())
	{
		other->sensors.erase(it);
		if (other->sensors.empty())
			other->luaTable.setBoolean("insideGravity", false);
	}
	// Only a killing volume being left by something that is not one goes on.
	if (!sensor->killingVolume || other->killingVolume)
		return;
	// A flyer starts its removal timer, a killOnExit object is damped and marked for destruction,
	// and a tracked object that is not static is stopped and damped.
	if (other->startsInactive)
		other->luaTable.setBoolean("killingVolumeRemovalTimerEnabled", true);
	else if (other->killOnExit)
	{
		if (other->body)
			m_scene.world().setLinearDamping(other->body, KILL_DAMPING);
		other->destroyPending = true;
	}
	else if (other->tracked)
	{
		if (other->body && other->body->GetType() != b2_staticBody)
		{
			m_scene.world().setLinearVelocity(other->body, b2Vec2_zero);
			m_scene.world().setLinearDamping(other->body, KILL_DAMPING);
		}
	}
}

int ContactRules::checkSensorContact(b2Fixture* fixture, b2Fixture* other)
{
	if (!fixture->IsSensor())
		return 0;
	RenderObjectData* s = recordOf(fixture);
	RenderObjectData* o = recordOf(other);
	if (!s || !o)
		return 0;
	b2Body* body = other->GetBody();
	// 1 when the sensor is a flyer or Special and the other does not ignore killing volumes; the
	// switch below runs either way.
	int result = (isFlyerType(s->objectType) || s->objectType == ObjectType::Special) && !o->ignoresKillingVolumes ? 1 : 0;
	switch (s->objectType)
	{
	case ObjectType::ListingSensor:
		m_scene.world().setAwake(body, true);
		m_scene.enterSensor(*o, s);
		break;
	case ObjectType::GravitySensor:
		m_scene.world().setAwake(body, true);
		m_scene.enterSensor(*o, s);
		o->luaTable.setBoolean("insideGravity", true);
		break;
	case ObjectType::FuseSensor:
		// A fuse sensor marks itself for destruction when a non-sensor fixture touches it.
		if (!other->IsSensor())
			s->destroyPending = true;
		break;
	default:
		break;
	}
	return result;
}

} // namespace host
