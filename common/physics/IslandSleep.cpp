// 2.2's sleep rule, run after each step: islands of awake bodies joined by
// touching contacts and joints (not through static bodies) sleep together
// once every body has been slow for b2_timeToSleep and the island is solved.
#include <physics/PhysicsWorld.h>
#include <physics/BodyState.h>
#include <vector>

namespace physics
{

namespace
{

/** 2.2's linear sleep tolerance (0.5 m/s) squared, and 2 degrees/s squared. */
float const LINEAR_SLEEP_TOLERANCE_SQUARED = 0.25f;
float const ANGULAR_SLEEP_TOLERANCE_SQUARED = 0.0012184699f;

bool counts(b2Contact const* contact)
{
	return contact->IsEnabled() && contact->IsTouching() && !contact->GetFixtureA()->IsSensor() &&
		!contact->GetFixtureB()->IsSensor();
}

/** Whether the contact's points are no deeper than 2.2's position solver tolerates. */
bool contactSolved(b2Contact* contact)
{
	b2WorldManifold manifold;
	contact->GetWorldManifold(&manifold);
	for (int i = 0; i < contact->GetManifold()->pointCount; ++i)
	{
		if (manifold.separations[i] < -3.f * b2_linearSlop)
			return false;
	}
	return true;
}

/** Whether a joint that holds two points together does so. */
bool jointSolved(b2Joint* joint)
{
	switch (joint->GetType())
	{
	case e_revoluteJoint:
	case e_weldJoint:
		return b2Distance(joint->GetAnchorA(), joint->GetAnchorB()) <= b2_linearSlop;
	case e_distanceJoint:
	{
		b2DistanceJoint* distance = static_cast<b2DistanceJoint*>(joint);
		if (distance->GetMinLength() < distance->GetMaxLength())
			return true;
		return b2Abs(b2Distance(joint->GetAnchorA(), joint->GetAnchorB()) - distance->GetLength()) <= b2_linearSlop;
	}
	default:
		return true;
	}
}

/** Whether every contact and joint of the island's bodies is solved (the island may sleep). */
bool islandSolved(std::vector<b2Body*> const& island)
{
	for (b2Body* body : island)
	{
		for (b2ContactEdge* edge = body->GetContactList(); edge; edge = edge->next)
		{
			if (counts(edge->contact) && !contactSolved(edge->contact))
				return false;
		}
		for (b2JointEdge* edge = body->GetJointList(); edge; edge = edge->next)
		{
			if (edge->other->IsEnabled() && !jointSolved(edge->joint))
				return false;
		}
	}
	return true;
}

} // namespace

namespace
{

/** Whether body may sleep and moves slower than the tolerances. */
bool slow(b2Body const* body)
{
	b2Vec2 v = body->GetLinearVelocity();
	float w = body->GetAngularVelocity();
	// A NaN speed counts as slow.
	return !(!body->IsSleepingAllowed() || w * w > ANGULAR_SLEEP_TOLERANCE_SQUARED || b2Dot(v, v) > LINEAR_SLEEP_TOLERANCE_SQUARED);
}

/** Whether body, awake, is joined to a body that is neither awake nor static, as the islands join bodies. */
bool touchesSleeper(b2Body* body)
{
	for (b2ContactEdge* edge = body->GetContactList(); edge; edge = edge->next)
	{
		b2Body* other = edge->other;
		if (!other->IsAwake() && other->GetType() != b2_staticBody && counts(edge->contact))
			return true;
	}
	for (b2JointEdge* edge = body->GetJointList(); edge; edge = edge->next)
	{
		b2Body* other = edge->other;
		if (!other->IsAwake() && other->GetType() != b2_staticBody && other->IsEnabled())
			return true;
	}
	return false;
}

} // namespace

void PhysicsWorld::sleepIslands(float h)
{
	// After the library's step, the bodies of the islands are mostly just
	// the awake, enabled bodies that are not static: its step woke every
	// body a touching contact or a joint joins to an awake one. Then a
	// body's sleep time follows its own speed, and only an island with a
	// body slow for b2_timeToSleep, which may fall asleep, is walked; the
	// others cost a pass over their bodies. Where a body that is not awake
	// belongs to an island (one woken or put to sleep later in the step, by
	// the time-of-impact pass or a listener) or keeps a sleep time (setType),
	// every island is walked as the rule is written. One walk of the body
	// list (most of it asleep in a scene at rest) finds the awake bodies and
	// whether one of them touches a sleeper; the rest looks at those alone.
	bool mixed = m_sleepersTimed;
	m_sleepCandidates.clear();
	for (b2Body* body = m_world->GetBodyList(); body && !mixed; body = body->GetNext())
	{
		if (!body->IsAwake() || !body->IsEnabled() || body->GetType() == b2_staticBody)
			continue;
		mixed = touchesSleeper(body);
		m_sleepCandidates.push_back(body);
	}
	if (mixed)
	{
		walkEveryIsland(h);
		return;
	}

	std::vector<b2Body*> ready;
	for (b2Body* body : m_sleepCandidates)
	{
		BodyState& s = state(body);
		if (!slow(body))
		{
			s.sleepTime = 0.f;
			continue;
		}
		s.sleepTime += h;
		if (s.sleepTime >= b2_timeToSleep)
			ready.push_back(body);
	}
	if (ready.empty())
		return;

	++m_islandPass;
	std::vector<b2Body*> stack;
	std::vector<b2Body*> island;
	for (b2Body* seed : ready)
	{
		BodyState& seedState = state(seed);
		if (seedState.mark == m_islandPass)
			continue;
		collectIsland(seed, island, stack);
		float minSleepTime = b2_maxFloat;
		for (b2Body* body : island)
			minSleepTime = b2Min(minSleepTime, state(body).sleepTime);
		if (minSleepTime >= b2_timeToSleep && islandSolved(island))
		{
			for (b2Body* body : island)
				setAwake(body, false);
		}
	}
}

void PhysicsWorld::collectIsland(b2Body* seed, std::vector<b2Body*>& island, std::vector<b2Body*>& stack)
{
	island.clear();
	stack.clear();
	stack.push_back(seed);
	state(seed).mark = m_islandPass;
	while (!stack.empty())
	{
		b2Body* body = stack.back();
		stack.pop_back();
		island.push_back(body);
		for (b2ContactEdge* edge = body->GetContactList(); edge; edge = edge->next)
		{
			b2Body* other = edge->other;
			if (!counts(edge->contact) || other->GetType() == b2_staticBody || state(other).mark == m_islandPass)
				continue;
			state(other).mark = m_islandPass;
			stack.push_back(other);
		}
		for (b2JointEdge* edge = body->GetJointList(); edge; edge = edge->next)
		{
			b2Body* other = edge->other;
			if (!other->IsEnabled() || other->GetType() == b2_staticBody || state(other).mark == m_islandPass)
				continue;
			state(other).mark = m_islandPass;
			stack.push_back(other);
		}
	}
}

void PhysicsWorld::walkEveryIsland(float h)
{
	++m_islandPass;
	bool timed = false;
	std::vector<b2Body*> stack;
	std::vector<b2Body*> island;
	for (b2Body* seed = m_world->GetBodyList(); seed; seed = seed->GetNext())
	{
		BodyState& seedState = state(seed);
		if (seedState.mark == m_islandPass)
			continue;
		if (!seed->IsAwake() || !seed->IsEnabled() || seed->GetType() == b2_staticBody)
		{
			if (!seed->IsAwake())
				seedState.sleepTime = 0.f;
			continue;
		}
		collectIsland(seed, island, stack);

		float minSleepTime = b2_maxFloat;
		for (b2Body* body : island)
		{
			BodyState& s = state(body);
			if (!slow(body))
			{
				s.sleepTime = 0.f;
				minSleepTime = 0.f;
			}
			else
			{
				s.sleepTime += h;
				minSleepTime = b2Min(minSleepTime, s.sleepTime);
			}
		}
		if (minSleepTime >= b2_timeToSleep && islandSolved(island))
		{
			for (b2Body* body : island)
				setAwake(body, false);
		}
		else
		{
			for (b2Body* body : island)
				timed = timed || (!body->IsAwake() && state(body).sleepTime != 0.f);
		}
	}
	// A body this pass left asleep with a sleep time keeps it until the next
	// pass finds it unwalked; until then the next pass walks every island too.
	m_sleepersTimed = timed;
}

} // physics
