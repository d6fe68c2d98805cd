/*
 * Wraps a b2World and gives each body a BodyState, reached through its user-data pointer, that
 * holds its damping, a ledger of applied force and torque, a sleep time and an island mark. Inputs
 * are checked finite before they reach the library, damping is converted for the current step
 * length, and sleepIslands decides sleeping after each step instead of the library. Operations
 * that can reach listeners run inside a BusyScope; while the world is busy, checkIdle makes
 * changing operations throw and defer queues requests. finish() runs that queue once the world is
 * idle, then rethrows the first exception a listener or queued request raised.
 */
#include <physics/PhysicsWorld.h>
#include <physics/BodyState.h>
#include <physics/ConvexOutline.h>
#include <physics/FiniteValues.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <algorithm>
#include <cmath>
#include <limits>

namespace physics
{

namespace
{

// False when either component is NaN or infinite.
bool finite(b2Vec2 const& v)
{
	return std::isfinite(v.x) && std::isfinite(v.y);
}

/** What the library gets so that its v / (1 + h c) is 2.2's v clamp(1 - h d, 0, 1). */
float libraryDamping(float d, float h)
{
	// Zero, negative and NaN damping all give 0; for d below 0 the 2.2 factor 1 - h d is above 1
	// and clamps to 1, which also leaves the speed unchanged.
	if (!(d > 0.f))
		return 0.f;
	float hd = h * d;
	// At h d of 1 or more the 2.2 factor clamps to 0, which an infinite library damping
	// reproduces.
	if (hd >= 1.f)
		return std::numeric_limits<float>::infinity();
	return d / (1.f - hd);
}

} // namespace

// Bodies without mass (static, kinematic) get 0, so forces do not move them in stepForAiming.
float inverseMass(b2Body const* body)
{
	float mass = body->GetMass();
	return mass > 0.f ? 1.f / mass : 0.f;
}

// The library's inertia is about the body origin; the parallel-axis term m |lc|² is taken away to
// get it about the centre. With mass 2, local centre (1, 0) and inertia 3, the central inertia is
// 1 and the result 1.
float inverseInertia(b2Body const* body)
{
	if (body->IsFixedRotation())
		return 0.f;
	b2Vec2 lc = body->GetLocalCenter();
	float central = body->GetInertia() - body->GetMass() * b2Dot(lc, lc);
	return central > 0.f ? 1.f / central : 0.f;
}

/** Keeps the world busy for the lifetime of the scope. */
class PhysicsWorld::BusyScope
{
public:
	// While any scope lives, m_depth is above 0, and finish() returns without running the queue.
	explicit BusyScope(PhysicsWorld& world) : m_world(world) { ++m_world.m_depth; }
	~BusyScope() { --m_world.m_depth; }

private:
	PhysicsWorld& m_world;
};

/**
 * The listeners the library calls: each call goes on to the caller's
 * listener with the world busy; an exception is kept for the end of the
 * operation and silences the contact listener until then.
 */
class PhysicsWorld::Listeners : public b2ContactListener, public b2ContactFilter, public b2DestructionListener
{
public:
	explicit Listeners(PhysicsWorld& world) : m_world(world) {}

	// The caller's listeners, set by setListeners; null means the call is not forwarded.
	b2ContactListener* contacts = nullptr;
	// When false, PreSolve and PostSolve are not forwarded, while BeginContact and EndContact
	// still are.
	bool solveCalls = true;
	b2ContactFilter* filter = nullptr;
	b2DestructionListener* destruction = nullptr;

	void BeginContact(b2Contact* contact) override
	{
		if (contacts)
			guard([&] { contacts->BeginContact(contact); });
	}

	void EndContact(b2Contact* contact) override
	{
		if (contacts)
			guard([&] { contacts->EndContact(contact); });
	}

	void PreSolve(b2Contact* contact, b2Manifold const* oldManifold) override
	{
		if (contacts && solveCalls)
			guard([&] { contacts->PreSolve(contact, oldManifold); });
	}

	void PostSolve(b2Contact* contact, b2ContactImpulse const* impulse) override
	{
		if (contacts && solveCalls)
			guard([&] { contacts->PostSolve(contact, impulse); });
	}

	bool ShouldCollide(b2Fixture* a, b2Fixture* b) override
	{
		if (!filter)
			return b2ContactFilter::ShouldCollide(a, b);
		// The library's answer is taken first, so it stands if the caller's filter throws.
		bool result = b2ContactFilter::ShouldCollide(a, b);
		always([&] { result = filter->ShouldCollide(a, b); });
		return result;
	}

	void SayGoodbye(b2Joint* joint) override
	{
		// The wrapper forgets the joint before the caller hears of it, and does so even after a
		// failure.
		m_world.forgetJoint(joint);
		if (destruction)
			always([&] { destruction->SayGoodbye(joint); });
	}

	void SayGoodbye(b2Fixture* fixture) override
	{
		if (destruction)
			always([&] { destruction->SayGoodbye(fixture); });
	}

private:
	PhysicsWorld& m_world;

	/** Contact calls stop after a failure. */
	template <class F>
	void guard(F const& f)
	{
		if (!m_world.m_failure)
			always(f);
	}

	/** Book-keeping calls go on after a failure. */
	template <class F>
	void always(F const& f)
	{
		// Calls made by the caller's listener see the world busy, so changes through checkIdle
		// throw and defer queues.
		BusyScope busy(m_world);
		try
		{
			f();
		}
		catch (...)
		{
			// Only the first exception is kept; later ones are dropped, and the library's call
			// returns normally.
			if (!m_world.m_failure)
				m_world.m_failure = std::current_exception();
		}
	}
};

// The step length starts at 1/30, which damping set before the first step is converted for.
PhysicsWorld::PhysicsWorld(b2Vec2 const& gravity, bool allowSleep) :
	m_world(nullptr),
	m_listeners(nullptr),
	m_allowSleep(allowSleep),
	m_timeStep(1.f / 30.f),
	m_depth(0),
	m_finishing(false)
{
	requireFinite("PhysicsWorld: gravity", gravity);
	m_world = new b2World(gravity);
	// The library's own sleeping keeps slow bodies awake for ever; the
	// island rule after each step decides instead.
	m_world->SetAllowSleeping(false);
	// Forces stay on the bodies across steps until clearForces, matching the ledger.
	m_world->SetAutoClearForces(false);
	m_listeners = new Listeners(*this);
	m_world->SetContactListener(m_listeners);
	m_world->SetContactFilter(m_listeners);
	m_world->SetDestructionListener(m_listeners);
}

PhysicsWorld::~PhysicsWorld()
{
	// Each BodyState was allocated by createBody and is owned here; they go before the world,
	// which still lists the bodies.
	for (b2Body* body = m_world->GetBodyList(); body; body = body->GetNext())
		delete &state(body);
	// Detached so deleting the world does not reach m_listeners, which is deleted after it.
	m_world->SetDestructionListener(nullptr);
	delete m_world;
	delete m_listeners;
}

void PhysicsWorld::setListeners(b2ContactListener* contacts, b2ContactFilter* filter, b2DestructionListener* destruction,
	bool solveCalls)
{
	m_listeners->contacts = contacts;
	m_listeners->solveCalls = solveCalls;
	m_listeners->filter = filter;
	m_listeners->destruction = destruction;
}

void PhysicsWorld::setGravity(b2Vec2 const& gravity)
{
	requireFinite("setGravity", gravity);
	m_world->SetGravity(gravity);
}

// Every body must come from createBody, whose user-data pointer holds the BodyState.
PhysicsWorld::BodyState& PhysicsWorld::state(b2Body const* body)
{
	return *reinterpret_cast<BodyState*>(const_cast<b2Body*>(body)->GetUserData().pointer);
}

void PhysicsWorld::checkIdle(char const* operation) const
{
	if (busy())
		throw lang::Exception(lang::Format("{0}: the physics world is busy (use defer)", operation));
}

// Runs at once when idle; otherwise the request waits for the finish() that ends the current
// operation.
void PhysicsWorld::defer(std::function<void()> request)
{
	if (busy())
		m_queue.push_back(std::move(request));
	else
		request();
}

void PhysicsWorld::finish()
{
	// Requests queued by a queued request join the end of the running queue.
	if (m_depth > 0 || m_finishing)
		return;
	// Set so that a finish() called from within a queued request returns at once instead of
	// running the queue again.
	m_finishing = true;
	while (!m_queue.empty())
	{
		std::vector<std::function<void()>> requests;
		// Swapped out so requests queued while these run land in a fresh queue, which the while
		// loop then takes.
		requests.swap(m_queue);
		for (std::function<void()>& request : requests)
		{
			try
			{
				request();
			}
			catch (...)
			{
				// A failing request does not stop the others; only the first exception is kept.
				if (!m_failure)
					m_failure = std::current_exception();
			}
		}
	}
	m_finishing = false;
	if (m_failure)
	{
		std::exception_ptr failure = m_failure;
		// Cleared before the rethrow so the next operation starts with no failure.
		m_failure = nullptr;
		std::rethrow_exception(failure);
	}
}

// --- Steps -------------------------------------------------------------------

void PhysicsWorld::step(float h, int velocityIterations, int positionIterations)
{
	checkIdle("step");
	requireFinite("step", h);
	// A step of 0 or less does nothing, not even finish().
	if (h <= 0.f)
		return;
	// Library damping depends on the step length, so every body's damping is converted again when
	// h changes.
	if (h != m_timeStep)
	{
		m_timeStep = h;
		for (b2Body* body = m_world->GetBodyList(); body; body = body->GetNext())
			applyDamping(body);
	}
	updateSprings();
	{
		// Listener calls during the step and the sleep pass see the world busy; finish() then runs
		// what they deferred and rethrows their failure.
		BusyScope busy(*this);
		m_world->Step(h, velocityIterations, positionIterations);
		if (m_allowSleep)
			sleepIslands(h);
	}
	finish();
}

void PhysicsWorld::stepForAiming(float dt, int, int, b2Body* body)
{
	checkIdle("stepForAiming");
	requireFinite("stepForAiming", dt);
	if (dt <= 0.f || body->GetType() != b2_dynamicBody)
		return;
	BodyState const& s = state(body);
	b2Vec2 v = body->GetLinearVelocity();
	float w = body->GetAngularVelocity();

	// With dt 0.1, gravity (0, -10), mass 2 and force (4, 0), v gains (0.2, -1).
	v += dt * (m_world->GetGravity() + inverseMass(body) * s.force);
	w += dt * inverseInertia(body) * s.torque;

	v *= b2Clamp(1.f - dt * s.linearDamping, 0.f, 1.f);
	w *= b2Clamp(1.f - dt * s.angularDamping, 0.f, 1.f);

	b2Vec2 translation = dt * v;
	// Scales v so that dt v is exactly b2_maxTranslation long, as the library's solver caps one
	// step.
	if (b2Dot(translation, translation) > b2_maxTranslationSquared)
		v *= b2_maxTranslation / translation.Length();
	float rotation = dt * w;
	if (rotation * rotation > b2_maxRotationSquared)
		w *= b2_maxRotation / b2Abs(rotation);

	b2Vec2 centre = body->GetWorldCenter() + dt * v;
	float angle = body->GetAngle() + dt * w;
	b2Rot q(angle);
	// The transform's position is the body origin: the new centre less the local centre rotated to
	// the new angle.
	body->SetTransform(centre - b2Mul(q, body->GetLocalCenter()), angle);
	body->SetLinearVelocity(v);
	body->SetAngularVelocity(w);
}

void PhysicsWorld::clearForces()
{
	// Every force reaches the library through the ledger: with no body in
	// it, every body's force and torque are 0 already, and the library's
	// pass over all bodies is skipped.
	if (m_pushed.empty())
		return;
	// Zeroes the library's forces on every body; the ledger then forgets only the bodies in
	// m_pushed.
	m_world->ClearForces();
	for (b2Body* body : m_pushed)
	{
		BodyState& s = state(body);
		s.force.SetZero();
		s.torque = 0.f;
		s.pushed = false;
	}
	m_pushed.clear();
}

void PhysicsWorld::ledger(b2Body* body, b2Vec2 const& force, float torque)
{
	BodyState& s = state(body);
	s.force += force;
	s.torque += torque;
	// The flag keeps each body in m_pushed once, however many forces it receives.
	if (!s.pushed)
	{
		s.pushed = true;
		m_pushed.push_back(body);
	}
}

void PhysicsWorld::clearBodyForces(b2Body* body)
{
	checkIdle("clearBodyForces");
	BodyState& s = state(body);
	s.force.SetZero();
	s.torque = 0.f;
	// A sleeping body has no library force to clear.
	if (!body->IsAwake())
		return;
	// The library has no setter for the force: sleeping zeroes it.
	b2Vec2 v = body->GetLinearVelocity();
	float w = body->GetAngularVelocity();
	float sleepTime = s.sleepTime;
	body->SetAwake(false);
	body->SetAwake(true);
	body->SetLinearVelocity(v);
	body->SetAngularVelocity(w);
	s.sleepTime = sleepTime;
}

// --- Bodies ------------------------------------------------------------------

b2Body* PhysicsWorld::createBody(b2BodyType type, b2Vec2 const& position, float angle, void* user)
{
	checkIdle("createBody");
	requireFinite("createBody: position", position);
	requireFinite("createBody: angle", angle);
	b2BodyDef def;
	def.type = type;
	def.position = position;
	def.angle = angle;
	// One BodyState per body, deleted by destroyBody or the destructor.
	BodyState* s = new BodyState();
	s->user = user;
	def.userData.pointer = reinterpret_cast<uintptr_t>(s);
	b2Body* body = m_world->CreateBody(&def);
	fixMass(body);
	return body;
}

void PhysicsWorld::destroyBody(b2Body* body)
{
	checkIdle("destroyBody");
	// Taken before DestroyBody, after which the body cannot be read.
	BodyState* s = &state(body);
	{
		// Destroying a body can call the joint, fixture and contact listeners, which see the world
		// busy.
		BusyScope busy(*this);
		m_world->DestroyBody(body);
	}
	// Removed from the ledger so clearForces never reads the freed body.
	if (s->pushed)
		m_pushed.erase(std::find(m_pushed.begin(), m_pushed.end(), body));
	delete s;
	finish();
}

void* PhysicsWorld::userData(b2Body const* body)
{
	return state(body).user;
}

void PhysicsWorld::setUserData(b2Body* body, void* user)
{
	state(body).user = user;
}

void PhysicsWorld::checkMass(b2Body const* body, b2Shape const& shape, float density)
{
	// The sums of the library's mass reset, in its order (a new fixture
	// comes first): it asserts when the inertia about the centre of mass
	// does not stay above 0, which rounding brings about for shapes far
	// from the body origin, and overflow for huge ones.
	float mass = 0.f;
	float inertia = 0.f;
	b2Vec2 centre = b2Vec2_zero;
	auto add = [&](b2MassData const& data) {
		mass += data.mass;
		centre += data.mass * data.center;
		inertia += data.I;
	};
	// The new shape counts only when it has density, like fixtures of density 0 in the loop.
	if (density > 0.f)
	{
		b2MassData data;
		shape.ComputeMass(&data, density);
		add(data);
	}
	for (b2Fixture const* f = body->GetFixtureList(); f; f = f->GetNext())
	{
		if (f->GetDensity() == 0.f)
			continue;
		b2MassData data;
		f->GetMassData(&data);
		add(data);
	}
	// With no mass the centre stays at the origin, and with no inertia the check below is skipped,
	// so a massless body passes.
	if (mass > 0.f)
		centre *= 1.f / mass;
	bool sound = std::isfinite(mass) && std::isfinite(inertia) && finite(centre);
	if (sound && inertia > 0.f)
	{
		float central = inertia - mass * b2Dot(centre, centre);
		// The central inertia must keep more than 1e-5 of the inertia about the origin: with
		// inertia 100, a central inertia of 0.0005 is rejected.
		sound = central > inertia * 1e-5f;
	}
	if (!sound)
		throw lang::Exception(lang::Format("the body's mass ({0}) or inertia ({1}) cannot be computed: shape too large or too far from the body origin", mass, inertia));
}

b2Fixture* PhysicsWorld::addFixture(b2Body* body, b2Shape const& shape, FixtureParams const& params)
{
	// Checked before the fixture exists, so a failure leaves the body unchanged.
	checkMass(body, shape, params.density);
	b2FixtureDef def;
	def.shape = &shape;
	def.density = params.density;
	def.friction = params.friction;
	def.restitution = params.restitution;
	def.isSensor = params.sensor;
	def.filter = params.filter;
	def.userData.pointer = params.userData;
	b2Fixture* fixture = body->CreateFixture(&def);
	// A dynamic body whose fixtures have no density still gets a mass.
	fixMass(body);
	return fixture;
}

namespace
{

void checkFixture(char const* operation, PhysicsWorld::FixtureParams const& params)
{
	requireFinite(operation, params.density);
	requireFinite(operation, params.friction);
	requireFinite(operation, params.restitution);
	// Density 0 is allowed; such a fixture adds no mass.
	if (params.density < 0.f)
		throw lang::Exception(lang::Format("{0}: density {1} is below 0", operation, params.density));
}

} // namespace

b2Fixture* PhysicsWorld::createBox(b2Body* body, float hx, float hy, FixtureParams const& params)
{
	checkIdle("createBox");
	checkFixture("createBox", params);
	requireFinite("createBox", hx);
	requireFinite("createBox", hy);
	if (!(hx > 0.f && hy > 0.f))
		throw lang::Exception(lang::Format("createBox: size {0} x {1} is not above 0", hx, hy));
	// The library asserts on a box of no area once it has density.
	if (4.0 * hx * hy <= 4.0 * b2_epsilon)
		throw lang::Exception(lang::Format("createBox: size {0} x {1} has no area", hx, hy));
	b2PolygonShape shape;
	shape.SetAsBox(hx, hy);
	return addFixture(body, shape, params);
}

b2Fixture* PhysicsWorld::createCircle(b2Body* body, b2Vec2 const& centre, float radius, FixtureParams const& params)
{
	checkIdle("createCircle");
	checkFixture("createCircle", params);
	requireFinite("createCircle", centre);
	requireFinite("createCircle", radius);
	if (!(radius > 0.f))
		throw lang::Exception(lang::Format("createCircle: radius {0} is not above 0", radius));
	b2CircleShape shape;
	shape.m_p = centre;
	shape.m_radius = radius;
	return addFixture(body, shape, params);
}

b2Fixture* PhysicsWorld::createPolygon(b2Body* body, std::vector<b2Vec2> const& points, FixtureParams const& params)
{
	checkIdle("createPolygon");
	checkFixture("createPolygon", params);
	for (b2Vec2 const& p : points)
		requireFinite("createPolygon", p);
	// The count limit applies to the given points, before the hull drops any.
	if (points.size() < 3 || points.size() > b2_maxPolygonVertices)
		throw lang::Exception(lang::Format("createPolygon: {0} points (3 to {1} wanted)", int(points.size()), b2_maxPolygonVertices));
	// Points closer than half of b2_linearSlop are merged, and points not on the hull are dropped.
	std::vector<b2Vec2> hull = convexHull(points, 0.5f * b2_linearSlop);
	if (hull.size() < 3 || polygonArea(hull) <= 4.0 * b2_epsilon)
		throw lang::Exception(lang::Format("createPolygon: the {0} points span no area", int(points.size())));
	b2PolygonShape shape;
	shape.Set(hull.data(), int(hull.size()));
	return addFixture(body, shape, params);
}

b2Fixture* PhysicsWorld::createEdge(b2Body* body, b2Vec2 const& a, b2Vec2 const& b, FixtureParams const& params)
{
	checkIdle("createEdge");
	checkFixture("createEdge", params);
	requireFinite("createEdge", a);
	requireFinite("createEdge", b);
	// Squared lengths are compared: an edge shorter than half of b2_linearSlop is rejected.
	if (b2DistanceSquared(a, b) < 0.25f * b2_linearSlop * b2_linearSlop)
		throw lang::Exception(lang::Format("createEdge: ({0}, {1}) to ({2}, {3}) has no length", a.x, a.y, b.x, b.y));
	b2EdgeShape shape;
	shape.SetTwoSided(a, b);
	return addFixture(body, shape, params);
}

void PhysicsWorld::fixMass(b2Body* body)
{
	// A dynamic body with no mass gets mass 1 at its origin with no rotational inertia; other
	// bodies and bodies with mass are left as they are.
	if (body->GetType() != b2_dynamicBody || body->GetMass() > 0.f)
		return;
	b2MassData data;
	data.mass = 1.f;
	data.center = b2Vec2_zero;
	data.I = 0.f;
	body->SetMassData(&data);
}

void PhysicsWorld::setType(b2Body* body, b2BodyType type)
{
	checkIdle("setType");
	body->SetType(type);
	fixMass(body);
	// A static body is not awake; the next sleep pass takes its sleep time away if it still is not.
	if (!body->IsAwake() && state(body).sleepTime != 0.f)
		m_sleepersTimed = true;
}

void PhysicsWorld::setFixedRotation(b2Body* body, bool fixed)
{
	checkIdle("setFixedRotation");
	body->SetFixedRotation(fixed);
	fixMass(body);
}

void PhysicsWorld::resetMassData(b2Body* body)
{
	checkIdle("resetMassData");
	body->ResetMassData();
	fixMass(body);
}

void PhysicsWorld::setEnabled(b2Body* body, bool enabled)
{
	checkIdle("setEnabled");
	{
		// Listener calls the change causes see the world busy; finish() then runs what they
		// deferred.
		BusyScope busy(*this);
		body->SetEnabled(enabled);
	}
	finish();
}

void PhysicsWorld::setTransform(b2Body* body, b2Vec2 const& position, float angle)
{
	checkIdle("setTransform");
	requireFinite("setTransform", position);
	requireFinite("setTransform", angle);
	body->SetTransform(position, angle);
}

void PhysicsWorld::setSensor(b2Body* body, bool sensor)
{
	// Applies to every fixture of the body; there is no idle check here.
	for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext())
		f->SetSensor(sensor);
}

void PhysicsWorld::setBullet(b2Body* body, bool bullet)
{
	body->SetBullet(bullet);
}

void PhysicsWorld::setSleepingAllowed(b2Body* body, bool allowed)
{
	body->SetSleepingAllowed(allowed);
}

void PhysicsWorld::setGravityScale(b2Body* body, float scale)
{
	requireFinite("setGravityScale", scale);
	body->SetGravityScale(scale);
}

void PhysicsWorld::setAwake(b2Body* body, bool awake)
{
	BodyState& s = state(body);
	if (awake)
	{
		// Only a sleeper's sleep time is reset; an awake body keeps counting.
		if (!body->IsAwake())
			s.sleepTime = 0.f;
		body->SetAwake(true);
		return;
	}
	body->SetAwake(false);
	s.sleepTime = 0.f;
	// Sleeping zeroes the library's force, so the ledger is zeroed to match; the body stays in
	// m_pushed until clearForces.
	s.force.SetZero();
	s.torque = 0.f;
}

void PhysicsWorld::setLinearVelocity(b2Body* body, b2Vec2 const& v)
{
	requireFinite("setLinearVelocity", v);
	if (body->GetType() == b2_staticBody)
		return;
	// A velocity of zero is set without waking the body.
	if (b2Dot(v, v) > 0.f)
		setAwake(body, true);
	body->SetLinearVelocity(v);
}

void PhysicsWorld::setAngularVelocity(b2Body* body, float w)
{
	requireFinite("setAngularVelocity", w);
	if (body->GetType() == b2_staticBody)
		return;
	if (w * w > 0.f)
		setAwake(body, true);
	body->SetAngularVelocity(w);
}

// Uses the step length of the last step, or 1/30 before any step.
void PhysicsWorld::applyDamping(b2Body* body)
{
	BodyState const& s = state(body);
	body->SetLinearDamping(libraryDamping(s.linearDamping, m_timeStep));
	body->SetAngularDamping(libraryDamping(s.angularDamping, m_timeStep));
}

void PhysicsWorld::setLinearDamping(b2Body* body, float d)
{
	// Infinities are accepted: +infinity stops the body within a step, and -infinity is treated as
	// no damping.
	if (std::isnan(d))
		throw lang::Exception(lang::Format("setLinearDamping: {0} is not a number", d));
	state(body).linearDamping = d;
	applyDamping(body);
}

void PhysicsWorld::setAngularDamping(b2Body* body, float d)
{
	if (std::isnan(d))
		throw lang::Exception(lang::Format("setAngularDamping: {0} is not a number", d));
	state(body).angularDamping = d;
	applyDamping(body);
}

float PhysicsWorld::linearDamping(b2Body const* body)
{
	return state(body).linearDamping;
}

float PhysicsWorld::angularDamping(b2Body const* body)
{
	return state(body).angularDamping;
}

void PhysicsWorld::applyForce(b2Body* body, b2Vec2 const& force, b2Vec2 const& point)
{
	requireFinite("applyForce", force);
	requireFinite("applyForce", point);
	if (body->GetType() != b2_dynamicBody)
		return;
	setAwake(body, true);
	body->ApplyForce(force, point, true);
	// The ledger's torque is taken about the world centre: a force (0, 2) at 1 m along x from the
	// centre adds torque 2.
	ledger(body, force, b2Cross(point - body->GetWorldCenter(), force));
}

void PhysicsWorld::applyForceToCenter(b2Body* body, b2Vec2 const& force)
{
	applyForce(body, force, body->GetWorldCenter());
}

void PhysicsWorld::applyTorque(b2Body* body, float torque)
{
	requireFinite("applyTorque", torque);
	if (body->GetType() != b2_dynamicBody)
		return;
	setAwake(body, true);
	body->ApplyTorque(torque, true);
	ledger(body, b2Vec2_zero, torque);
}

void PhysicsWorld::applyLinearImpulse(b2Body* body, b2Vec2 const& impulse, b2Vec2 const& point)
{
	requireFinite("applyLinearImpulse", impulse);
	requireFinite("applyLinearImpulse", point);
	if (body->GetType() != b2_dynamicBody)
		return;
	setAwake(body, true);
	// An impulse changes the velocity at once and stays out of the ledger.
	body->ApplyLinearImpulse(impulse, point, true);
}

// The sum of forces since the last clearForces, clearBodyForces or sleep.
b2Vec2 PhysicsWorld::bodyForce(b2Body const* body)
{
	return state(body).force;
}

float PhysicsWorld::bodyTorque(b2Body const* body)
{
	return state(body).torque;
}

// --- Queries -----------------------------------------------------------------

void PhysicsWorld::queryAABB(b2QueryCallback* callback, b2AABB const& box) const
{
	requireFinite("queryAABB", box.lowerBound);
	requireFinite("queryAABB", box.upperBound);
	m_world->QueryAABB(callback, box);
}

void PhysicsWorld::rayCast(b2RayCastCallback* callback, b2Vec2 const& a, b2Vec2 const& b) const
{
	requireFinite("rayCast", a);
	requireFinite("rayCast", b);
	b2Vec2 d = b - a;
	// A zero-length or overflowing ray returns without calling the callback.
	if (!(b2Dot(d, d) > 0.f) || !finite(d))
		return;
	m_world->RayCast(callback, a, b);
}

} // physics
