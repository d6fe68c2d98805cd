// World forces: switching the physics simulation on and off, the world's
// gravity, time and scale factors, the per-object settings of gravity
// sensors, and the force a sensor exerts on the objects inside it.
#include <host/WorldForces.h>
#include <ArgumentCheck.h>
#include <host/ObjectType.h>
#include <host/View.h>
#include <host/RenderObjectData.h>
#include <host/SceneObjects.h>
#include <host/WorldSettings.h>
#include <lang/Format.h>
#include <lua/LuaException.h>
#include <lua/LuaObject.h>
#include <lua/LuaState.h>
#include <physics/PhysicsWorld.h>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <initializer_list>

namespace host
{

namespace
{

/** @exception lua::LuaException "<function>: <value> is not a finite number" unless every value is finite. */
void requireFiniteSetting(char const* function, std::initializer_list<float> values)
{
	// Checks the values in argument order and throws on the first one that is not finite.
	for (float value : values)
	{
		if (!std::isfinite(value))
			throw lua::LuaException(lang::Format("{0}: {1} is not a finite number", function, numberText(value)));
	}
}

} // namespace

// The anonymous requester starts at count 1, as if it had already disabled physics: the first
// anonymous enable lowers physicsDisabled, and a first anonymous disable does nothing.
WorldForces::WorldForces(Core const& core, WorldSettings& settings, SceneObjects& scene) :
	m_core(core),
	m_settings(settings),
	m_scene(scene),
	m_physicsDisableOwners{{std::string(), 1}}
{
}

int WorldForces::setPhysicsEnabled(lua::LuaState* state)
{
	bool enabled = lua::LuaValue::readBool(state, 1);
	std::string requester = state->top() >= 2 ? lua::LuaValue::readString(state, 2) : std::string();
	// operator[] creates a new requester with count 0.
	int& count = m_physicsDisableOwners[requester];
	if (requester.empty())
	{
		// One switch: repeated calls do not stack.
		if (enabled && count == 1)
		{
			m_settings.physicsDisabled = std::max(m_settings.physicsDisabled - 1, 0);
			count = 0;
		}
		else if (!enabled && count == 0)
		{
			++m_settings.physicsDisabled;
			count = 1;
		}
		return 0;
	}
	// Named requesters stack: "a" disabling twice adds 2 to physicsDisabled, and one enable still
	// leaves physics off. The shared counter never goes below 0.
	if (enabled)
	{
		m_settings.physicsDisabled = std::max(m_settings.physicsDisabled - 1, 0);
		--count;
	}
	else
	{
		++m_settings.physicsDisabled;
		++count;
	}
	return 0;
}

bool WorldForces::isPhysicsEnabled()
{
	return m_settings.physicsDisabled == 0;
}

void WorldForces::setGravityForceMultiplier(float multiplier)
{
	requireFiniteSetting("setGravityForceMultiplier", {multiplier});
	m_settings.gravityForceMultiplier = multiplier;
}

float WorldForces::getGravityForceMultiplier()
{
	return m_settings.gravityForceMultiplier;
}

void WorldForces::setDeltaTimeMultiplier(float multiplier)
{
	// NaN would stay in the time accumulator for good; a negative factor runs up a debt of time.
	requireFiniteSetting("setDeltaTimeMultiplier", {multiplier});
	if (multiplier < 0.f)
		throw lua::LuaException(lang::Format("setDeltaTimeMultiplier: {0} is negative", multiplier));
	m_settings.deltaTimeMultiplier = multiplier;
}

float WorldForces::getDeltaTimeMultiplier()
{
	return m_settings.deltaTimeMultiplier;
}

void WorldForces::setPhysicsSimulationScale(float scale)
{
	requireFiniteSetting("setPhysicsSimulationScale", {scale});
	// Stored in the view, where the themes read it when moving foreground layers.
	m_core.view.setPhysicsSimulationScale(scale);
}

void WorldForces::setWorldGravity(float x, float y)
{
	requireFiniteSetting("setWorldGravity", {x, y});
	m_scene.world().setGravity(b2Vec2(x, y));
}

void WorldForces::setSensorMinimumAndMaximumForces(std::string const& name, float minForce, float maxForce)
{
	requireFiniteSetting("setSensorMinimumAndMaximumForces", {minForce, maxForce});
	// When objectOrLog yields no object, nothing is set.
	if (RenderObjectData* o = m_scene.objectOrLog(name))
	{
		o->sensorMinForce = minForce;
		o->sensorMaxForce = maxForce;
	}
}

void WorldForces::setSensorGravityMask(std::string const& name, int mask)
{
	if (RenderObjectData* o = m_scene.objectOrLog(name))
		o->gravityMask = mask;
}

void WorldForces::setObjectGravityCategory(std::string const& name, int category)
{
	if (RenderObjectData* o = m_scene.objectOrLog(name))
		o->gravityCategory = category;
}

void WorldForces::setRecordVelocity(std::string const& name, bool record)
{
	if (RenderObjectData* o = m_scene.objectOrLog(name))
		o->recordVelocity = record;
}

void WorldForces::setRevertGravity(std::string const& name, bool revert)
{
	if (RenderObjectData* o = m_scene.objectOrLog(name))
		o->revertGravity = revert;
}

void WorldForces::setRevertGravityWithMultiplier(std::string const& name, bool revert, float multiplier, float speedLimit)
{
	requireFiniteSetting("setRevertGravityWithMultiplier", {multiplier, speedLimit});
	if (RenderObjectData* o = m_scene.objectOrLog(name))
	{
		o->revertGravityWithMultiplier = revert;
		// Stored negated: a multiplier of 2 becomes -2, so applySensorForceToObject reverses the
		// sensor's force and doubles it.
		o->revertGravityMultiplier = -multiplier;
		o->revertGravitySpeedLimit = speedLimit;
	}
}

void WorldForces::applySensorForces()
{
	if (!m_scene.sensorsEntered())
		return;
	bool inside = false;
	// inside is updated before the awake and flyer skip, so a sleeping object in a sensor still
	// keeps the sensors remembered.
	for (RenderObjectData* o : m_scene.objectOrder())
	{
		inside = inside || !o->sensors.empty();
		if (!o->body || !o->body->IsAwake() || isFlyerType(o->objectType))
			continue;
		// Walking backwards lets an erase at i leave the entries not yet visited in place; sensors
		// whose body is gone are dropped.
		for (size_t i = o->sensors.size(); i-- > 0;)
		{
			RenderObjectData* sensor = o->sensors[i];
			if (!sensor->body)
				o->sensors.erase(o->sensors.begin() + static_cast<std::ptrdiff_t>(i));
			else
				applySensorForceToObject(sensor, o);
		}
	}
	if (!inside)
		m_scene.forgetSensors();
}

void WorldForces::applySensorForceToObject(RenderObjectData* sensor, RenderObjectData* object)
{
	// The filter applies only when both values are non-negative: mask 0b0101 against category
	// 0b0010 gives 0, so there is no force. A negative value on either side lets the force
	// through.
	if (sensor->gravityMask >= 0 && object->gravityCategory >= 0 && (sensor->gravityMask & object->gravityCategory) == 0)
		return;
	if (sensor->objectType != ObjectType::GravitySensor || !sensor->body || !object->body)
		return;
	b2Vec2 sensorPosition = sensor->body->GetPosition();
	b2Vec2 objectPosition = object->body->GetPosition();
	float r = sensor->sensorRadius;
	float t;
	b2Vec2 d;
	// A radius above -1 selects a radial field: d points from the object to the sensor, and t is 0
	// at the centre and 1 at the radius.
	if (r > -1.f)
	{
		// A radius in (-1, 0] gives no finite ratio: no field.
		if (!(r > 0.f))
			return;
		d = sensorPosition - objectPosition;
		t = d.Length() / r;
	}
	else
	{
		float length = sensor->sensorLength;
		if (!(length > 0.f))
			return;
		// Otherwise the field is directional along the body's rotated y axis (-sin a, cos a). t is
		// the distance to a point half the length along that axis, divided by the length.
		double a = sensor->body->GetAngle();
		b2Vec2 reference(static_cast<float>(sensorPosition.x - length / 2.0 * std::sin(a)),
			static_cast<float>(sensorPosition.y + length / 2.0 * std::cos(a)));
		t = (reference - objectPosition).Length() / length;
		d = b2Vec2(static_cast<float>(-std::sin(a)), static_cast<float>(std::cos(a)));
	}
	// Linear from the maximum at t = 0 to the minimum at t = 1, and t is not clamped. With max 10,
	// min 2 and t = 0.5 the magnitude is 6; for a mass of 4 the strength is 6 * 0.4 = 2.4.
	float magnitude = sensor->sensorMaxForce - t * (sensor->sensorMaxForce - sensor->sensorMinForce);
	float strength = magnitude * (object->body->GetMass() * 0.1f);
	// An object at the sensor's centre has a zero d and so receives a zero force.
	if (d.Length() >= FLT_EPSILON)
		d.Normalize();
	b2Vec2 f = strength * d;
	if (object->startsInactive)
	{
		float g = m_settings.gravityForceMultiplier;
		if (object->flyerTimer < 0.f)
			f *= g;
		else
		{
			// With g = 3 and a timer of 1, k = 1.7 scales the force; with a timer of 2, k = 0.4 is
			// not applied, and the force stays unscaled.
			float k = g - 1.3f * object->flyerTimer;
			if (k > 1.f)
				f *= k;
		}
	}
	else if (object->revertGravity)
		f *= -0.1f;
	else if (object->revertGravityWithMultiplier)
	{
		// At or above the speed limit, no force is applied.
		if (object->body->GetLinearVelocity().Length() >= object->revertGravitySpeedLimit)
			return;
		f *= object->revertGravityMultiplier;
	}
	if (!std::isfinite(f.x) || !std::isfinite(f.y))
		return;
	if (object->body->GetType() != b2_dynamicBody)
		return;
	// The force is applied at the body's own position, so it adds no torque.
	m_scene.world().applyForce(object->body, f, object->body->GetPosition());
}

} // namespace host
