// The joints between scene objects once made: destruction, forgetting an
// object's joints, breaking on impacts, the anchors published each frame,
// motors and limits. Making them is in JointCreation.cpp.
#include <host/Joints.h>
#include <host/RenderObjectData.h>
#include <host/SceneObjects.h>
#include <ArgumentCheck.h>
#include <ScriptValues.h>
#include <lua/LuaException.h>
#include <lua/LuaObject.h>
#include <lua/LuaState.h>
#include <physics/PhysicsWorld.h>
#include <box2d/box2d.h>
#include <algorithm>
#include <cmath>

namespace host
{

namespace
{

// Revolute and prismatic joints are the two kinds with a motor and a pair of limits;
// setJointParameters and its deferred step use this to gate those keys.
bool isLimited(b2Joint const* joint)
{
	return joint->GetType() == e_revoluteJoint || joint->GetType() == e_prismaticJoint;
}

// The caller must first check isLimited, because any joint that is not revolute is cast to a
// prismatic joint.
float lowerLimit(b2Joint* joint)
{
	return joint->GetType() == e_revoluteJoint ? static_cast<b2RevoluteJoint*>(joint)->GetLowerLimit()
		: static_cast<b2PrismaticJoint*>(joint)->GetLowerLimit();
}

float upperLimit(b2Joint* joint)
{
	return joint->GetType() == e_revoluteJoint ? static_cast<b2RevoluteJoint*>(joint)->GetUpperLimit()
		: static_cast<b2PrismaticJoint*>(joint)->GetUpperLimit();
}

} // namespace

Joints::Joints(Core const& core, SceneObjects& scene) :
	m_core(core),
	m_scene(scene)
{
}

// Only the three lists are emptied; no Box2D joint is destroyed and the scripts' "joints" table is
// left alone.
void Joints::clear()
{
	m_joints.clear();
	m_timedLinks.clear();
	m_brokenJoints.clear();
}

// The search runs in the deferred step, so it sees the lists as they stand when the world is no
// longer busy. The name is also looked up among the timed links, so one call can remove both a
// joint and a link of that name.
void Joints::destroyJoint(std::string const& name)
{
	m_scene.world().defer([this, name] {
		auto byName = [&name](JointData const& entry) { return entry.name == name; };
		auto joint = std::find_if(m_joints.begin(), m_joints.end(), byName);
		if (joint != m_joints.end())
		{
			// jointsTable creates objects.joints when it is missing, so the removal always has a
			// table to act on. The list entry is erased before the world destroys the joint.
			jointsTable().remove(name);
			b2Joint* b2joint = joint->joint;
			m_joints.erase(joint);
			if (b2joint)
				m_scene.world().destroyJoint(b2joint);
		}
		auto link = std::find_if(m_timedLinks.begin(), m_timedLinks.end(), byName);
		if (link != m_timedLinks.end())
		{
			jointsTable().remove(name);
			m_timedLinks.erase(link);
		}
	});
}

void Joints::removeJointsFromObject(std::string const& name)
{
	// Deferred so that the lists and the world are not changed during a step or a listener;
	// forgetObjectJoints itself runs at once.
	m_scene.world().defer([this, name] { forgetObjectJoints(name); });
}

void Joints::forgetObjectJoints(std::string const& name)
{
	auto hasEnd = [&name](JointData const& entry) { return entry.end1 == name || entry.end2 == name; };
	lua::LuaTable joints;
	// When objects.joints is not a table, the links still get the default timer of 1 and the
	// joints still leave the list.
	bool hasJoints = scriptvalues::table(m_core.objects, "joints", joints);
	std::vector<JointData> links;
	// Matching links are first moved into a copy, so the second loop can use them after they have
	// left m_timedLinks.
	for (auto it = m_timedLinks.begin(); it != m_timedLinks.end();)
	{
		if (hasEnd(*it))
		{
			links.push_back(*it);
			it = m_timedLinks.erase(it);
		}
		else
			++it;
	}
	for (JointData const& link : links)
	{
		// The other end is the end whose name differs from the object's. A link whose other object
		// no longer exists is skipped.
		RenderObjectData* other = m_scene.findObject(link.end1 == name ? link.end2 : link.end1);
		if (!other)
			continue;
		lua::LuaTable description;
		// The timer is the link's description destroyTimer, or 1 when the description or the
		// number is missing. For example, a destroyTimer of 0.5 marks the other object to be
		// destroyed after 0.5.
		float timer = hasJoints && scriptvalues::table(joints, link.name, description)
			? scriptvalues::number(description, "destroyTimer", 1.f) : 1.f;
		other->destroyPending = true;
		other->destroyTimer = timer;
	}
	// Box2D joints are collected and only destroyed after the erase loop, so no world call happens
	// while the loop's iterator is live.
	std::vector<b2Joint*> destroyed;
	for (auto it = m_joints.begin(); it != m_joints.end();)
	{
		if (hasEnd(*it))
		{
			if (it->joint)
				destroyed.push_back(it->joint);
			if (hasJoints)
				joints.remove(it->name);
			it = m_joints.erase(it);
		}
		else
			++it;
	}
	for (b2Joint* joint : destroyed)
		m_scene.world().destroyJoint(joint);
}

void Joints::removeBreakableJointsFromObject(std::string const& name, float impact)
{
	lua::LuaTable joints;
	// Without objects.joints no joint can be breakable, so nothing changes.
	if (!scriptvalues::table(m_core.objects, "joints", joints))
		return;
	for (auto it = m_joints.begin(); it != m_joints.end();)
	{
		lua::LuaTable description;
		// A joint breaks only if it is live, touches the object, has a description marked
		// breakable and has a numeric breakForce strictly below impact. For example, breakForce 10
		// breaks at impact 12 but not at impact 10.
		if (it->joint && (it->end1 == name || it->end2 == name) && scriptvalues::table(joints, it->name, description) &&
			scriptvalues::boolean(description, "breakable", false) && description.isNumber("breakForce") &&
			description.getNumber("breakForce") < impact)
		{
			// The joint moves to the broken list instead of being destroyed here;
			// destroyBrokenJoints destroys it in a later frame step, and the world is not touched
			// in this call.
			m_brokenJoints.push_back(*it);
			joints.remove(it->name);
			it = m_joints.erase(it);
		}
		else
			++it;
	}
}

void Joints::destroyBrokenJoints()
{
	while (!m_brokenJoints.empty())
	{
		// The entry is popped before destroyJoint, so the loop holds no element of the list across
		// the world call.
		b2Joint* joint = m_brokenJoints.back().joint;
		m_brokenJoints.pop_back();
		if (joint)
			m_scene.world().destroyJoint(joint);
	}
}

void Joints::jointDestroyed(b2Joint* joint)
{
	if (!joint)
		return;
	// std::remove compares each entry with the pointer through JointData::operator==, so every
	// broken entry holding this joint is dropped.
	m_brokenJoints.erase(std::remove(m_brokenJoints.begin(), m_brokenJoints.end(), joint), m_brokenJoints.end());
	for (JointData& entry : m_joints)
	{
		// The entry stays in the list with a null joint. Later calls skip it because they all test
		// entry.joint.
		if (entry.joint == joint)
			entry.joint = nullptr;
	}
}

void Joints::publishJointAnchors()
{
	if (m_joints.empty())
		return;
	lua::LuaTable joints;
	if (!scriptvalues::table(m_core.objects, "joints", joints))
		return;
	for (JointData const& entry : m_joints)
	{
		lua::LuaTable description;
		// coordType 2 joints are skipped, so their description keeps the local anchors it was
		// created with. Every other live joint gets its two world anchors written as x1, y1 and
		// x2, y2.
		if (!entry.joint || entry.coordType == 2 || !scriptvalues::table(joints, entry.name, description))
			continue;
		b2Vec2 a = entry.joint->GetAnchorA();
		b2Vec2 b = entry.joint->GetAnchorB();
		description.setNumber("x1", a.x);
		description.setNumber("y1", a.y);
		description.setNumber("x2", b.x);
		description.setNumber("y2", b.y);
	}
}

int Joints::setJointParameters(lua::LuaState* state)
{
	// Every check runs now, before the deferred step, so a bad value throws to the script while
	// nothing has changed yet.
	lua::LuaTable t = lua::LuaValue::readTable(state, 1);
	std::string name = scriptvalues::text(t, "name");
	auto entry = std::find_if(m_joints.begin(), m_joints.end(), [&name](JointData const& e) { return e.name == name; });
	if (entry == m_joints.end() || !entry->joint)
		return 0;
	b2Joint* joint = entry->joint;
	for (char const* key : {"frequency", "dampingRatio", "motorSpeed", "maxTorque", "lowerLimit", "upperLimit"})
	{
		if (t.isNumber(key) && !std::isfinite(t.getNumber(key)))
			throw lua::LuaException(lang::Format("setJointParameters: joint \"{0}\": {1} is {2}", name, key, numberText(t.getNumber(key))));
	}
	// The sign of maxTorque is refused only for revolute and prismatic joints; the distance branch
	// never reads maxTorque.
	if (isLimited(joint) && t.isNumber("maxTorque") && t.getNumber("maxTorque") < 0.f)
		throw lua::LuaException(lang::Format("setJointParameters: joint \"{0}\": {1}", name, maxTorqueRefusal(t.getNumber("maxTorque"))));
	bool limits = isLimited(joint) && (t.isNumber("lowerLimit") || t.isNumber("upperLimit"));
	float lower = 0.f, upper = 0.f;
	if (limits)
	{
		// A side that is not given keeps the joint's current limit. For example, with limits -1 to
		// 1, a call with only lowerLimit 2 gives lower 2 above upper 1 and throws.
		lower = t.isNumber("lowerLimit") ? t.getNumber("lowerLimit") : lowerLimit(joint);
		upper = t.isNumber("upperLimit") ? t.getNumber("upperLimit") : upperLimit(joint);
		if (lower > upper)
			throw lua::LuaException(lang::Format("setJointParameters: joint \"{0}\": lower limit {1} is above upper limit {2}", name, lower, upper));
	}
	m_scene.world().defer([this, t, name, joint, limits, lower, upper] {
		// The entry is found again by its Box2D pointer. If the joint has been destroyed
		// (jointDestroyed nulls the pointer) or its entry erased before this runs, nothing is
		// applied.
		auto it = std::find_if(m_joints.begin(), m_joints.end(), [joint](JointData const& e) { return e.joint == joint; });
		if (it == m_joints.end())
			return;
		lua::LuaTable joints, description;
		bool hasDescription = scriptvalues::table(m_core.objects, "joints", joints) && scriptvalues::table(joints, name, description);
		// Values are written to joints[name] only when that entry is a table; the joint itself
		// changes either way.
		auto copyNumber = [&](char const* key) {
			if (hasDescription)
				description.setNumber(key, t.getNumber(key));
		};
		auto copyBoolean = [&](char const* key) {
			if (hasDescription)
				description.setBoolean(key, t.getBoolean(key));
		};
		if (joint->GetType() == e_distanceJoint)
		{
			// Each given value is stored on the entry and then both are passed together, so a call
			// with only dampingRatio keeps the stored frequency.
			if (t.isNumber("frequency"))
				it->frequency = t.getNumber("frequency");
			if (t.isNumber("dampingRatio"))
				it->dampingRatio = t.getNumber("dampingRatio");
			if (t.isNumber("frequency") || t.isNumber("dampingRatio"))
				m_scene.world().setDistanceSpring(joint, it->frequency, it->dampingRatio);
			for (char const* key : {"frequency", "dampingRatio"})
			{
				if (t.isNumber(key))
					copyNumber(key);
			}
			// For a distance joint the motor and limit keys are ignored.
			return;
		}
		// Joints of any other kind take no parameters.
		if (!isLimited(joint))
			return;
		if (t.isBoolean("motor"))
		{
			m_scene.world().enableMotor(joint, t.getBoolean("motor"));
			copyBoolean("motor");
		}
		if (t.isNumber("motorSpeed"))
		{
			m_scene.world().setMotorSpeed(joint, t.getNumber("motorSpeed"));
			copyNumber("motorSpeed");
		}
		if (t.isNumber("maxTorque"))
		{
			m_scene.world().setMaxMotor(joint, t.getNumber("maxTorque"));
			copyNumber("maxTorque");
		}
		if (t.isBoolean("limit"))
		{
			m_scene.world().enableLimit(joint, t.getBoolean("limit"));
			copyBoolean("limit");
		}
		if (limits)
		{
			// One pair: a transient inversion would stop the library.
			m_scene.world().setLimits(joint, lower, upper);
			if (hasDescription)
			{
				description.setNumber("lowerLimit", lower);
				description.setNumber("upperLimit", upper);
			}
		}
	});
	// No values are returned to the script.
	return 0;
}

void Joints::setRevoluteJointSpeed(std::string const& name, float speed)
{
	// Checked before deferring so the exception reaches the caller at once.
	if (!std::isfinite(speed))
		throw lua::LuaException(lang::Format("setRevoluteJointSpeed: joint \"{0}\": speed is {1}", name, numberText(speed)));
	m_scene.world().defer([this, name, speed] {
		for (JointData const& entry : m_joints)
		{
			// Every live revolute joint of that name is changed, not only the first one.
			if (entry.name == name && entry.joint && entry.joint->GetType() == e_revoluteJoint)
				m_scene.world().setMotorSpeed(entry.joint, speed);
		}
	});
}

void Joints::LinkSensor(std::string const&)
{
}

void Joints::checkJointLimits(std::string const& name)
{
	m_scene.world().defer([this, name] {
		for (JointData const& entry : m_joints)
		{
			if (entry.name != name || !entry.joint)
				continue;
			b2Joint* joint = entry.joint;
			if (joint->GetType() == e_revoluteJoint)
			{
				b2RevoluteJoint* revolute = static_cast<b2RevoluteJoint*>(joint);
				float speed = revolute->GetMotorSpeed();
				float angle = revolute->GetJointAngle();
				// A running motor that has reached the limit it drives toward is reversed. For
				// example, speed 2 at or past the upper limit becomes -2. A speed of 0 is never
				// reversed.
				if (revolute->IsLimitEnabled() && revolute->IsMotorEnabled() &&
					((speed > 0.f && angle >= revolute->GetUpperLimit()) || (speed < 0.f && angle <= revolute->GetLowerLimit())))
					m_scene.world().setMotorSpeed(joint, -speed);
			}
			else if (joint->GetType() == e_prismaticJoint)
			{
				b2PrismaticJoint* prismatic = static_cast<b2PrismaticJoint*>(joint);
				float speed = prismatic->GetMotorSpeed();
				float translation = prismatic->GetJointTranslation();
				if ((prismatic->IsLimitEnabled() && prismatic->IsMotorEnabled() && speed > 0.f && translation >= prismatic->GetUpperLimit()) ||
					(speed < 0.f && translation <= prismatic->GetLowerLimit()))
					m_scene.world().setMotorSpeed(joint, -speed);
			}
		}
	});
}

std::string Joints::maxTorqueRefusal(float value)
{
	// format() turns the formatted value into the string that setJointParameters puts after the
	// joint's name.
	return lang::Format("maxTorque is {0}, not a number of 0 or more", value).format();
}

lua::LuaTable Joints::jointsTable()
{
	// A missing or non-table "joints" is replaced by a new table in the core's Lua state before it
	// is read.
	if (!m_core.objects.isTable("joints"))
		m_core.objects.setTable("joints", lua::LuaTable(m_core.table.getLuaState()));
	return m_core.objects.getTable("joints");
}

} // namespace host
