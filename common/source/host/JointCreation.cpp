// Making the joints between scene objects: reading a description with the
// checks every joint type shares, one maker per joint type (timed link,
// distance, weld, revolute, prismatic) with its own checks and defaults, the
// description kept in "joints" and the cross links of the ends' tables.
#include <host/Joints.h>
#include <host/RenderObjectData.h>
#include <host/SceneObjects.h>
#include <ArgumentCheck.h>
#include <ScriptValues.h>
#include <lang/Debug.h>
#include <lang/Exception.h>
#include <lua/LuaException.h>
#include <lua/LuaObject.h>
#include <lua/LuaState.h>
#include <physics/PhysicsWorld.h>
#include <box2d/box2d.h>
#include <lua.hpp>
#include <cmath>

namespace host
{

namespace
{

// The accepted values of a description's "type". createJointNow refuses every other number, and a
// missing or non-numeric type reads as 0, which is refused too.
enum JointType
{
	DISTANCE = 1,
	WELD = 2,
	REVOLUTE = 3,
	PRISMATIC = 4,
	TIMED_LINK = 5
};

/** A boolean, or a number other than 0; else fallback. */
bool flag(lua::LuaTable const& table, char const* key, bool fallback)
{
	// The boolean test comes first, so an explicit false stays false. For example 0.5 gives true,
	// 0 gives false, and a string or nil gives fallback.
	if (table.isBoolean(key))
		return table.getBoolean(key);
	if (table.isNumber(key))
		return table.getNumber(key) != 0.f;
	return fallback;
}

} // namespace

/** What revolute and prismatic joints share: the anchor, the motor and the limits. */
struct Joints::MotorAndLimits
{
	// A world point: (x1, y1) taken as a point local to end1's body.
	b2Vec2 anchor;
	bool motor = false;
	float motorSpeed = 0.f;
	float maxTorque = 0.f;
	bool limit = false;
	float lower = 0.f;
	float upper = 0.f;
};

/**
 * A joint being made: its description, what every type reads from it (the
 * names, the anchor kind and the four anchor numbers), the entry of "joints"
 * being filled, the record for the lists and, for types 1 to 4, the ends'
 * bodies.
 */
struct Joints::NewJoint
{
	// Borrowed. A NewJoint lives only inside createJointNow, which holds the description for the
	// whole call.
	lua::LuaTable const& description;
	std::string name;
	int coordType = 0;
	float x1 = 0.f;
	float y1 = 0.f;
	float x2 = 0.f;
	float y2 = 0.f;
	// The table kept under the joint's name in "joints". createJointNow fills the shared keys, and
	// each maker adds its own anchors and settings.
	lua::LuaTable stored;
	JointData record;
	b2Body* bodyA = nullptr;
	b2Body* bodyB = nullptr;
	bool collideConnected = false;

	NewJoint(lua::LuaTable const& d, std::string const& jointName) :
		description(d),
		name(jointName)
	{
	}

	/** @exception lua::LuaException Always: what, naming the joint. */
	[[noreturn]] void fail(std::string const& what) const
	{
		throw lua::LuaException(lang::Format("createJoint: joint \"{0}\": {1}", name, what));
	}

	/** value. @exception lua::LuaException Not finite (naming key). */
	float finite(char const* key, float value) const
	{
		// NaN and both infinities are refused; the message carries the value's text.
		if (!std::isfinite(value))
			fail(lang::Format("{0} is {1}", key, numberText(value)).format());
		return value;
	}

	/** The description's number at key, or fallback. @exception lua::LuaException Not finite. */
	float number(char const* key, float fallback) const { return finite(key, scriptvalues::number(description, key, fallback)); }

	/** @exception lua::LuaException A coordinate of p is not finite (naming what). */
	void requireFinitePoint(char const* what, b2Vec2 const& p) const
	{
		if (!std::isfinite(p.x) || !std::isfinite(p.y))
			fail(lang::Format("{0} is not a finite point", what).format());
	}

	void storeAnchors(float ax, float ay, float bx, float by)
	{
		stored.setNumber("x1", ax);
		stored.setNumber("y1", ay);
		stored.setNumber("x2", bx);
		stored.setNumber("y2", by);
	}
};

// Only reads the arguments here. The joint is made later from the physics world's queue, so every
// check in createJointNow runs when the queued call runs, not during this call.
int Joints::createJoint(lua::LuaState* state)
{
	lua::LuaTable description = lua::LuaValue::readTable(state, 1);
	// World anchors of coordType 1 distance joints.
	float anchors[4] = {0.f, 0.f, 0.f, 0.f};
	for (int i = 0; i < 4; ++i)
	{
		// An argument among 6 to 9 counts only when it is present and numeric. For example, with
		// only 6 and 7 given, worldB stays (0, 0).
		if (state->top() >= 6 + i && state->isNumber(6 + i))
			anchors[i] = state->toNumber(6 + i);
	}
	b2Vec2 worldA(anchors[0], anchors[1]);
	b2Vec2 worldB(anchors[2], anchors[3]);
	// The description and both points are captured by value, so the queued call does not depend on
	// the Lua stack of this call.
	m_scene.world().defer([this, description, worldA, worldB] { createJointNow(description, worldA, worldB); });
	return 0;
}

int Joints::createJoints(lua::LuaState* state)
{
	lua::LuaTable list = lua::LuaValue::readTable(state, 1);
	std::vector<lua::LuaTable> descriptions;
	{
		lua_State* lua = lua::LuaAccess::get(state);
		lua::LuaStackRestore restore(state);
		lua::LuaState::pushTable(lua, &list);
		lua_pushnil(lua);
		// Every entry is checked before any joint is queued, so one non-table entry throws and
		// leaves nothing queued.
		while (lua_next(lua, -2) != 0)
		{
			if (lua_type(lua, -1) != LUA_TTABLE)
				throw lua::LuaException(lang::Format("createJoints: an entry is a {0}, not a joint description", lua_typename(lua, lua_type(lua, -1))));
			descriptions.push_back(state->toTable(-1));
			lua_pop(lua, 1);
		}
	}
	// No world anchors come with a list. A coordType 1 distance joint from here therefore gets its
	// world points from the zero vector.
	for (lua::LuaTable const& description : descriptions)
		m_scene.world().defer([this, description] { createJointNow(description, b2Vec2_zero, b2Vec2_zero); });
	return 0;
}

void Joints::createJointNow(lua::LuaTable const& d, b2Vec2 const& worldA, b2Vec2 const& worldB)
{
	NewJoint j(d, scriptvalues::text(d, "name"));
	std::string end1 = scriptvalues::text(d, "end1");
	std::string end2 = scriptvalues::text(d, "end2");
	// A type that is missing or not a number becomes 0, and the range test below rejects it as
	// unknown.
	int type = d.isNumber("type") ? lua::LuaNumber::toInt(d.getNumber("type")) : 0;
	if (type < DISTANCE || type > TIMED_LINK)
		j.fail(lang::Format("unknown joint type {0}", type).format());
	// Rounds to the nearest integer, with halves going up. For example 1.6 gives 2, 1.5 gives 2,
	// 1.4 gives 1, and -0.5 gives 0.
	j.coordType = lua::LuaNumber::toInt(std::floor(j.number("coordType", 0.f) + 0.5));
	j.x1 = j.number("x1", 0.f);
	j.y1 = j.number("y1", 0.f);
	j.x2 = j.number("x2", 0.f);
	j.y2 = j.number("y2", 0.f);

	j.stored = lua::LuaTable(m_core.table.getLuaState());
	j.stored.setString("name", j.name);
	j.stored.setString("end1", end1);
	j.stored.setString("end2", end2);
	j.stored.setNumber("type", static_cast<float>(type));
	j.stored.setNumber("coordType", static_cast<float>(j.coordType));
	// "breakable" is copied only when it is a boolean, and "breakForce" only when it is a number.
	// Other values are left out of the stored table.
	if (d.isBoolean("breakable"))
		j.stored.setBoolean("breakable", d.getBoolean("breakable"));
	if (d.isNumber("breakForce"))
		j.stored.setNumber("breakForce", d.getNumber("breakForce"));

	j.record.name = j.name;
	j.record.end1 = end1;
	j.record.end2 = end2;
	j.record.coordType = j.coordType;

	// A timed link needs no bodies, so it returns before the ends are looked up and checked.
	if (type == TIMED_LINK)
	{
		createTimedLink(j);
		return;
	}

	RenderObjectData* objectA = m_scene.findObject(end1);
	RenderObjectData* objectB = m_scene.findObject(end2);
	j.bodyA = objectA ? objectA->body : nullptr;
	j.bodyB = objectB ? objectB->body : nullptr;
	// Prints which end lacks a body, then throws a message that does not name the joint.
	if (!j.bodyA || !j.bodyB)
	{
		lang::Debug::printf("createJoint: joint \"%s\": end1 \"%s\"%s, end2 \"%s\"%s\n", j.name.c_str(), end1.c_str(),
			j.bodyA ? "" : " has no body", end2.c_str(), j.bodyB ? "" : " has no body");
		throw lua::LuaException(lang::Format("Joint bodies are not defined!"));
	}
	// Both ends on one body are refused before any maker runs.
	if (j.bodyA == j.bodyB)
		j.fail(lang::Format("end1 and end2 are both \"{0}\"", end1).format());
	j.collideConnected = flag(d, "collideConnected", false);

	b2Joint* joint = nullptr;
	try
	{
		switch (type)
		{
		case DISTANCE:
			joint = createDistanceJoint(j, worldA, worldB);
			break;
		case WELD:
			joint = createWeldJoint(j);
			break;
		case REVOLUTE:
			joint = createRevoluteJoint(j);
			break;
		default:
			joint = createPrismaticJoint(j);
			break;
		}
	}
	catch (lua::LuaException const&)
	{
		// Script errors from the makers pass on unchanged.
		throw;
	}
	catch (lang::Exception const& e)
	{
		// Other library errors are thrown again as a LuaException that names the joint.
		j.fail(e.getMessage().format());
	}

	// Nothing is recorded until the physics joint exists. A throw above leaves m_joints, "joints"
	// and the ends' tables untouched.
	j.record.joint = joint;
	m_joints.push_back(j.record);
	// Jointed objects do not keep the level moving.
	if (!objectA->startsInactive && !objectB->startsInactive)
	{
		// Only when both ends start active. If either one starts inactive, neither end is marked.
		objectA->excludeFromMoving = true;
		objectB->excludeFromMoving = true;
	}
	jointsTable().setTable(j.name, j.stored);
	linkObjects(end1, end2);
}

void Joints::createTimedLink(NewJoint& j)
{
	// A timed link stores its four anchor numbers as given, with "destroyTimer" defaulting to 1.
	// It creates no physics joint and goes to m_timedLinks instead of m_joints.
	j.storeAnchors(j.x1, j.y1, j.x2, j.y2);
	j.stored.setNumber("destroyTimer", j.number("destroyTimer", 1.f));
	m_timedLinks.push_back(j.record);
	jointsTable().setTable(j.name, j.stored);
	linkObjects(j.record.end1, j.record.end2);
}

b2Joint* Joints::createDistanceJoint(NewJoint& j, b2Vec2 const& worldA, b2Vec2 const& worldB)
{
	b2Body* a = j.bodyA;
	b2Body* b = j.bodyB;
	physics::PhysicsWorld::DistanceJointParams params;
	params.bodyA = a;
	params.bodyB = b;
	if (j.coordType == 1)
	{
		// World points; the local anchors are their offsets from the body
		// positions, and the length is the points' distance, whatever
		// turns the bodies have.
		params.anchorA = a->GetWorldPoint(worldA - a->GetPosition());
		params.anchorB = b->GetWorldPoint(worldB - b->GetPosition());
		// Only this mode sets the length. In the other modes it stays unset, and the finiteness
		// check below uses the distance between the anchors instead.
		params.length = b2Distance(worldA, worldB);
		j.storeAnchors(worldA.x, worldA.y, worldB.x, worldB.y);
	}
	else if (j.coordType == 2)
	{
		// (x1, y1) is local to end1's body and (x2, y2) is local to end2's body; both are turned
		// into world points.
		params.anchorA = a->GetWorldPoint(b2Vec2(j.x1, j.y1));
		params.anchorB = b->GetWorldPoint(b2Vec2(j.x2, j.y2));
		j.storeAnchors(j.x1, j.y1, j.x2, j.y2);
	}
	else
	{
		// Any other coordType joins the two body origins, and their world positions are what gets
		// stored.
		params.anchorA = a->GetPosition();
		params.anchorB = b->GetPosition();
		j.storeAnchors(params.anchorA.x, params.anchorA.y, params.anchorB.x, params.anchorB.y);
	}
	j.requireFinitePoint("anchor A", params.anchorA);
	j.requireFinitePoint("anchor B", params.anchorB);
	// For an unset length this measures the anchors. For example, anchors at (0, 0) and (3, 4)
	// give 5.
	if (!std::isfinite(params.length.value_or(b2Distance(params.anchorA, params.anchorB))))
		j.fail("the length is not finite");
	params.collideConnected = j.collideConnected;
	// The defaults are 4 Hz and a damping ratio of 0.5, and both are kept in the record as well as
	// in the stored table.
	params.frequencyHz = j.number("frequency", 4.f);
	params.dampingRatio = j.number("dampingRatio", 0.5f);
	j.record.frequency = params.frequencyHz;
	j.record.dampingRatio = params.dampingRatio;
	j.stored.setNumber("frequency", params.frequencyHz);
	j.stored.setNumber("dampingRatio", params.dampingRatio);
	// Stored as 1 or 0 here, while the weld, revolute and prismatic makers store a boolean.
	j.stored.setNumber("collideConnected", j.collideConnected ? 1.f : 0.f);
	return m_scene.world().createDistanceJoint(params);
}

b2Joint* Joints::createWeldJoint(NewJoint& j)
{
	// The midpoint of the two ends' world points. For example, (0, 0) and (2, 2) give the anchor
	// (1, 1).
	b2Vec2 anchor = 0.5f * (j.bodyA->GetWorldPoint(b2Vec2(j.x1, j.y1)) + j.bodyB->GetWorldPoint(b2Vec2(j.x2, j.y2)));
	j.requireFinitePoint("the anchor", anchor);
	b2WeldJointDef def;
	def.Initialize(j.bodyA, j.bodyB, anchor);
	def.collideConnected = j.collideConnected;
	j.storeAnchors(j.x1, j.y1, j.x2, j.y2);
	j.stored.setBoolean("collideConnected", j.collideConnected);
	return m_scene.world().createJoint(def);
}

// Refuses a negative maxTorque and a lower limit above the upper one. The upper limit defaults to
// upperFallback, so a revolute joint with lowerLimit 0.5 and no upperLimit fails because its upper
// is 0.
Joints::MotorAndLimits Joints::motorAndLimits(NewJoint& j, float upperFallback)
{
	MotorAndLimits m;
	m.anchor = j.bodyA->GetWorldPoint(b2Vec2(j.x1, j.y1));
	j.requireFinitePoint("the anchor", m.anchor);
	m.motor = flag(j.description, "motor", false);
	m.motorSpeed = j.number("motorSpeed", 0.f);
	m.maxTorque = j.number("maxTorque", 0.f);
	if (m.maxTorque < 0.f)
		j.fail(maxTorqueRefusal(m.maxTorque));
	m.limit = flag(j.description, "limit", false);
	m.lower = j.number("lowerLimit", 0.f);
	m.upper = j.number("upperLimit", upperFallback);
	if (m.lower > m.upper)
		j.fail(lang::Format("lower limit {0} is above upper limit {1}", m.lower, m.upper).format());
	// backAndForth is only stored; nothing here applies it to the joint.
	bool backAndForth = flag(j.description, "backAndForth", false);
	j.storeAnchors(j.x1, j.y1, j.x2, j.y2);
	j.stored.setBoolean("motor", m.motor);
	j.stored.setNumber("motorSpeed", m.motorSpeed);
	j.stored.setNumber("maxTorque", m.maxTorque);
	j.stored.setBoolean("limit", m.limit);
	j.stored.setNumber("lowerLimit", m.lower);
	j.stored.setNumber("upperLimit", m.upper);
	j.stored.setBoolean("collideConnected", j.collideConnected);
	j.stored.setBoolean("backAndForth", backAndForth);
	return m;
}

b2Joint* Joints::createRevoluteJoint(NewJoint& j)
{
	MotorAndLimits m = motorAndLimits(j, 0.f);
	b2RevoluteJointDef def;
	def.Initialize(j.bodyA, j.bodyB, m.anchor);
	def.enableMotor = m.motor;
	def.motorSpeed = m.motorSpeed;
	def.maxMotorTorque = m.maxTorque;
	def.enableLimit = m.limit;
	def.lowerAngle = m.lower;
	def.upperAngle = m.upper;
	def.collideConnected = j.collideConnected;
	b2Joint* joint = m_scene.world().createJoint(def);
	// Runs after the joint exists. The host table's "rotatingMenuJoint" then names this joint,
	// replacing any earlier name.
	if (flag(j.description, "isMenuJoint", false))
	{
		j.stored.setBoolean("isMenuJoint", true);
		m_core.table.setString("rotatingMenuJoint", j.name);
	}
	return joint;
}

b2Joint* Joints::createPrismaticJoint(NewJoint& j)
{
	MotorAndLimits m = motorAndLimits(j, 5.f);
	// The axis defaults to (0, 0), which the check below refuses, so a prismatic joint must give
	// an axis.
	b2Vec2 axis(j.number("worldAxisX", 0.f), j.number("worldAxisY", 0.f));
	// The library makes a unit vector of the axis, and leaves one shorter
	// than its epsilon as it is: a slider along no direction holds nothing.
	if (axis.Length() < b2_epsilon)
		j.fail(lang::Format("worldAxisX, worldAxisY is ({0}, {1}), no direction: a slider slides along it (1, 0 across; 0, 1 up and down)", axis.x,
			axis.y).format());
	j.stored.setNumber("worldAxisX", axis.x);
	j.stored.setNumber("worldAxisY", axis.y);
	b2PrismaticJointDef def;
	def.Initialize(j.bodyA, j.bodyB, m.anchor, axis);
	def.enableLimit = m.limit;
	def.lowerTranslation = m.lower;
	def.upperTranslation = m.upper;
	def.enableMotor = m.motor;
	def.motorSpeed = m.motorSpeed;
	// maxTorque serves as the motor's maximum force here.
	def.maxMotorForce = m.maxTorque;
	def.collideConnected = j.collideConnected;
	return m_scene.world().createJoint(def);
}

// Nothing happens unless the objects table has "world". An end missing from "world" is skipped.
void Joints::linkObjects(std::string const& end1, std::string const& end2)
{
	lua::LuaTable world;
	if (!scriptvalues::table(m_core.objects, "world", world))
		return;
	lua::LuaTable tables[2];
	bool present[2] = {scriptvalues::table(world, end1, tables[0]), scriptvalues::table(world, end2, tables[1])};
	std::string const names[2] = {end1, end2};
	// If either end is a sensor, neither end gets a plain link in this pass.
	bool sensorEnd = (present[0] && !tables[0].isNil("sensorType")) || (present[1] && !tables[1].isNil("sensorType"));
	if (!sensorEnd)
	{
		for (int i = 0; i < 2; ++i)
		{
			if (present[i])
				tables[i].setString("linkedObject", names[1 - i]);
		}
		lang::Debug::debug("LINKING bodies\n");
	}
	lua::LuaTable blocks, blockTable;
	if (scriptvalues::table(m_core.table, "blockTable", blockTable))
		scriptvalues::table(blockTable, "blocks", blocks);
	// An end marked "levelGoal" is linked in every case, even beside a sensor. It gets
	// "linkedBubble" when the other end's block material is "bubble", else "linkedObject".
	for (int i = 0; i < 2; ++i)
	{
		lua::LuaTable& x = tables[i];
		if (!present[i] || x.isNil("levelGoal"))
			continue;
		lua::LuaTable& y = tables[1 - i];
		lua::LuaTable block;
		// The bubble case needs all of these: the other end present, "blockTable.blocks" found,
		// the other end's "definition" listed there, and that block's material equal to "bubble".
		bool bubble = present[1 - i] && blocks.hasReference() &&
			scriptvalues::table(blocks, scriptvalues::text(y, "definition"), block) && scriptvalues::text(block, "material") == "bubble";
		if (bubble)
		{
			x.setString("linkedBubble", names[1 - i]);
			if (!y.isTable("linkedTargets"))
				y.setTable("linkedTargets", lua::LuaTable(m_core.table.getLuaState()));
			lua::LuaTable targets = y.getTable("linkedTargets");
			// Appended at size + 1, so a goal linked twice appears twice in the list.
			targets.setString(targets.size() + 1, names[i]);
		}
		else
			x.setString("linkedObject", names[1 - i]);
	}
}

} // namespace host
