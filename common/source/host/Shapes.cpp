// The scene's shape objects: the creation of boxes, circles, polygons and
// lines, their arguments checked before the body is built.
#include <host/Shapes.h>
#include <host/ObjectLooks.h>
#include <host/RenderObjectData.h>
#include <host/SceneObjects.h>
#include <ArgumentCheck.h>
#include <game/Resources.h>
#include <lang/Debug.h>
#include <lang/Exception.h>
#include <lua/LuaException.h>
#include <lua/LuaObject.h>
#include <lua/LuaTable.h>
#include <physics/ConvexOutline.h>
#include <physics/PhysicsWorld.h>
#include <box2d/box2d.h>
#include <cmath>

namespace host
{

namespace
{

// Kind indexes KIND_NAMES and FUNCTIONS, so the order of the kinds must match both arrays.
enum Kind
{
	BOX,
	CIRCLE,
	POLYGON,
	LINE
};

char const* const KIND_NAMES[] = {"box", "circle", "polygon", "line"};
char const* const FUNCTIONS[] = {"createBox", "createCircle", "createPolygon", "createLineShape"};

// Points closer than half of Box2D's linear slop count as one point, both for the polygon hull and
// for line edges.
float const WELD_DISTANCE = 0.5f * b2_linearSlop;

/** Polygons and lines find their sprite in the sheet of its name. */
LookSheets sheetsOf(int kind)
{
	return kind == POLYGON || kind == LINE ? LookSheets::OwnName : LookSheets::Any;
}

/** The checks of one creation: a failed one names the function, the object, what is wrong and its value. */
struct Require
{
	char const* function;
	// This is a reference, so a Require must not outlive the name it was built from.
	std::string const& name;

	/** @exception lua::LuaException "<function>: <what> of "<name>" is <value>" unless ok. */
	void operator()(bool ok, char const* what, float value) const
	{
		if (!ok)
			throw lua::LuaException(lang::Format("{0}: {1} of \"{2}\" is {3}", function, what, name, numberText(value)));
	}
};

/** A box's size: finite and above 0 each way, with an area unless the box is static. */
void requireBoxSize(Require const& require, float width, float height, float density)
{
	require(std::isfinite(width) && width > 0.f, "width", width);
	require(std::isfinite(height) && height > 0.f, "height", height);
	// The product is taken in double so that two large finite sides cannot overflow to infinity.
	// Static boxes (density 0 or 100, as in buildObject) may have any area.
	require(double(width) * height > 4.0 * b2_epsilon || density == 0.f || density == 100.f, "area", width * height);
}

/** A polygon's points: 3 to the physics' most, spanning an area once welded. */
void requireOutline(Require const& require, std::vector<b2Vec2> const& points)
{
	// The count is checked before the hull, so one point over the physics' most fails here even if
	// its hull would have fewer corners.
	if (points.size() < 3 || points.size() > b2_maxPolygonVertices)
		throw lua::LuaException(lang::Format("{0}: \"{1}\" has {2} points (3 to {3} wanted)", require.function, require.name,
			int(points.size()), b2_maxPolygonVertices));
	std::vector<b2Vec2> hull = physics::convexHull(points, WELD_DISTANCE);
	// Three points on one line weld into a hull with no area, so they are refused here rather than
	// when the fixture is built.
	if (hull.size() < 3 || physics::polygonArea(hull) <= 4.0 * b2_epsilon)
		throw lua::LuaException(lang::Format("{0}: the points of \"{1}\" span no area", require.function, require.name));
}

/** A line's points: every edge longer than the weld distance. */
void requireEdges(Require const& require, std::vector<b2Vec2> const& points)
{
	for (size_t i = 1; i < points.size(); ++i)
	{
		// Squared distances spare the square root. With fewer than two points the loop runs zero
		// times.
		if (b2DistanceSquared(points[i - 1], points[i]) < WELD_DISTANCE * WELD_DISTANCE)
			throw lua::LuaException(lang::Format("{0}: edge {1} of \"{2}\" has no length", require.function, int(i), require.name));
	}
}

/** A polygon's fixture: the convex hull of its points, logged when the outline was not convex. */
void addPolygonFixture(physics::PhysicsWorld& world, b2Body* body, std::string const& name, std::vector<b2Vec2> const& points,
	physics::PhysicsWorld::FixtureParams const& params)
{
	b2Fixture* fixture = world.createPolygon(body, points, params);
	int corners = static_cast<b2PolygonShape*>(fixture->GetShape())->m_count;
	// Fewer corners than distinct points means some points fell inside the hull. For example, a
	// square plus its centre has 5 distinct points but 4 corners, so it is logged.
	if (size_t(corners) < physics::distinctPoints(points, WELD_DISTANCE))
		lang::Debug::printf("createPolygon: the outline of \"%s\" is not convex; its convex hull is used\n", name.c_str());
}

/** A line's fixtures: an edge between each two consecutive points. */
void addEdgeFixtures(physics::PhysicsWorld& world, b2Body* body, std::vector<b2Vec2> const& points,
	physics::PhysicsWorld::FixtureParams const& params)
{
	// n points give n - 1 edges, each its own fixture with the same parameters.
	for (size_t i = 1; i < points.size(); ++i)
		world.createEdge(body, points[i - 1], points[i], params);
}

} // namespace

Shapes::Shapes(Core const& core, SceneObjects& scene) :
	m_core(core),
	m_scene(scene)
{
}

void Shapes::createBox(std::string const& name, std::string const& sprite, float x, float y, float width, float height,
	float density, float friction, float restitution, bool collisionEnabled, bool inactive, float z_order)
{
	// Fields that are not named keep Shape's defaults, so a box keeps radius -1.
	createObject(BOX, {
		.name = name,
		.sprite = sprite,
		.x = x,
		.y = y,
		.width = width,
		.height = height,
		.density = density,
		.friction = friction,
		.restitution = restitution,
		.collisionEnabled = collisionEnabled,
		.inactive = inactive,
		.z_order = z_order,
	});
}

void Shapes::createCircle(std::string const& name, std::string const& sprite, float x, float y, float radius,
	float density, float friction, float restitution, bool collisionEnabled, bool inactive, float z_order)
{
	// A circle keeps width and height 0.
	createObject(CIRCLE, {
		.name = name,
		.sprite = sprite,
		.x = x,
		.y = y,
		.radius = radius,
		.density = density,
		.friction = friction,
		.restitution = restitution,
		.collisionEnabled = collisionEnabled,
		.inactive = inactive,
		.z_order = z_order,
	});
}

void Shapes::createPolygon(std::string const& name, std::string const& sprite, float x, float y, float width, float height,
	float density, float friction, float restitution, bool collisionEnabled, bool inactive, float z_order)
{
	createObject(POLYGON, {
		.name = name,
		.sprite = sprite,
		.x = x,
		.y = y,
		.width = width,
		.height = height,
		.density = density,
		.friction = friction,
		.restitution = restitution,
		.collisionEnabled = collisionEnabled,
		.inactive = inactive,
		.z_order = z_order,
	});
}

void Shapes::createLineShape(std::string const& name, std::string const& sprite, float x, float y, float width, float height,
	float density, float friction, float restitution, bool collisionEnabled, bool inactive, float z_order)
{
	createObject(LINE, {
		.name = name,
		.sprite = sprite,
		.x = x,
		.y = y,
		.width = width,
		.height = height,
		.density = density,
		.friction = friction,
		.restitution = restitution,
		.collisionEnabled = collisionEnabled,
		.inactive = inactive,
		.z_order = z_order,
	});
}

void Shapes::createObject(int kind, Shape const& shape)
{
	// kind must be one of the four Kind values, because it indexes the array directly.
	char const* function = FUNCTIONS[kind];
	Require const require{function, shape.name};
	// Every number bound for the physics world is checked here, before anything is deferred, so a
	// bad argument throws to the calling script at once.
	require(std::isfinite(shape.x), "x", shape.x);
	require(std::isfinite(shape.y), "y", shape.y);
	if (kind == BOX)
		requireBoxSize(require, shape.width, shape.height, shape.density);
	if (kind == CIRCLE)
		require(std::isfinite(shape.radius) && shape.radius > 0.f, "radius", shape.radius);
	require(std::isfinite(shape.density) && shape.density >= 0.f, "density", shape.density);
	require(std::isfinite(shape.friction), "friction", shape.friction);
	require(std::isfinite(shape.restitution), "restitution", shape.restitution);

	// The scene's current vertices are copied now, so vertices added after this call do not change
	// this object.
	std::vector<b2Vec2> points;
	if (kind == POLYGON || kind == LINE)
		points = m_scene.vertices();
	if (kind == POLYGON)
		requireOutline(require, points);
	if (kind == LINE)
		requireEdges(require, points);
	// Only polygons and lines need their sprite sheet to exist here. An empty sprite name skips
	// the check, and a box or circle with an unknown sprite is only reported after building.
	if ((kind == POLYGON || kind == LINE) && !shape.sprite.empty() && !m_core.resources->getSpriteSheet(shape.sprite))
	{
		lang::Debug::printf("Sprite not found: %s\n", shape.sprite.c_str());
		throw lua::LuaException(lang::Format("{0}: Sprite not found: {1}", function, shape.sprite));
	}
	m_scene.worldTable(); // a world that is no table fails before anything changes

	// The build runs when the world allows it, using copies of kind, shape and points captured by
	// value. this must still be alive then.
	m_scene.world().defer([=, this] {
		buildObject(kind, shape, points);
	});
}

void Shapes::buildObject(int kind, Shape const& shape, std::vector<b2Vec2> const& points)
{
	// The entry table first: a world that is no table fails before anything changes.
	lua::LuaTable entries = m_scene.worldTable();
	// A live object of the same name is removed first, so creation replaces it.
	m_scene.removeObjectNow(shape.name);

	// Density 100 makes only a box static; for the other kinds it is a plain density.
	bool isStatic = shape.density == 0.f || (kind == BOX && shape.density == 100.f);
	physics::PhysicsWorld& world = m_scene.world();
	b2Body* body = world.createBody(isStatic ? b2_staticBody : b2_dynamicBody, b2Vec2(shape.x, shape.y), 0.f, nullptr);
	// The record is deleted below if a fixture fails; otherwise it is handed to registerObject.
	RenderObjectData* object = new RenderObjectData(lua::LuaTable(m_core.table.getLuaState()));
	physics::PhysicsWorld::FixtureParams params;
	params.density = shape.density;
	params.friction = shape.friction;
	params.restitution = shape.restitution;
	// Each fixture carries the record's address, so the fixture leads back to its record.
	params.userData = reinterpret_cast<uintptr_t>(object);
	try
	{
		switch (kind)
		{
		case BOX:
			// Box2D takes half extents, so a 4 x 2 box passes 2 and 1.
			world.createBox(body, shape.width / 2, shape.height / 2, params);
			break;
		case CIRCLE:
			// The circle is centred on the body's origin, which sits at (x, y).
			world.createCircle(body, b2Vec2_zero, shape.radius, params);
			break;
		case POLYGON:
			addPolygonFixture(world, body, shape.name, points, params);
			break;
		// Only LINE reaches this case.
		default:
			addEdgeFixtures(world, body, points, params);
			break;
		}
	}
	catch (lang::Throwable const& e)
	{
		// The body and record are freed so that no half-built object remains. The old object of
		// the name, removed above, stays removed.
		world.destroyBody(body);
		delete object;
		throw lua::LuaException(lang::Format("{0}: \"{1}\": {2}", FUNCTIONS[kind], shape.name, e.getMessage().format()));
	}

	// The mass is read after the fixtures exist; a static body reports 0.
	fillTable(kind, shape, body->GetMass(), object->luaTable);
	fillRecord(kind, shape, body, *object);
	ObjectLook const look = findLook(*m_core.resources, object->spriteName, sheetsOf(kind));
	setLook(*object, look);
	if (!look.compo && !look.sprite && !object->spriteName.empty())
		reportMissingSprite(*object, object->spriteName, searchedSheets(*m_core.resources, object->spriteName, sheetsOf(kind)),
			"it is drawn without a look");
	// The third argument is false only for a box named "ground".
	m_scene.registerObject(entries, object, !(kind == BOX && shape.name == "ground"));

	if (shape.inactive)
	{
		// Every inactive object gets angular damping 2, but only boxes and circles are disabled
		// and listed as inactive. Polygons and lines stay enabled.
		world.setAngularDamping(body, 2.f);
		if (kind == BOX || kind == CIRCLE)
		{
			// The list is keyed by name, so a later inactive object of the same name overwrites
			// the entry.
			m_scene.inactiveObjects()[shape.name] = object;
			world.setEnabled(body, false);
		}
	}
}

void Shapes::fillTable(int kind, Shape const& shape, float mass, lua::LuaTable& table)
{
	table.setString("name", shape.name);
	table.setString("sprite", shape.sprite);
	table.setString("type", KIND_NAMES[kind]);
	table.setNumber("x", shape.x);
	table.setNumber("y", shape.y);
	// A circle's table gets only the radius; the other kinds get width and height.
	if (kind == CIRCLE)
		table.setNumber("radius", shape.radius);
	else
	{
		table.setNumber("width", shape.width);
		table.setNumber("height", shape.height);
	}
	table.setNumber("angle", 0.f);
	table.setNumber("density", shape.density);
	table.setNumber("friction", shape.friction);
	table.setNumber("restitution", shape.restitution);
	table.setNumber("mass", mass);
	table.setNumber("xVel", 0.f);
	table.setNumber("yVel", 0.f);
	table.setNumber("z_order", shape.z_order);
	table.setNumber("animTimer", 0.f);
	table.setNumber("animFrame", 1.f);
	table.setNumber("animThresholdTimer", 0.f);
	// Stored as the number 1 or 0, not as a boolean.
	table.setNumber("collisionEnabled", shape.collisionEnabled ? 1.f : 0.f);
}

void Shapes::fillRecord(int kind, Shape const& shape, b2Body* body, RenderObjectData& object)
{
	object.name = shape.name;
	object.spriteName = shape.sprite;
	object.body = body;
	// -1 marks a non-circle, as in Shape.
	object.radius = kind == CIRCLE ? shape.radius : -1.f;
	object.width = shape.width;
	object.height = shape.height;
	object.renderX = shape.x;
	object.renderY = shape.y;
	// Every snapshot starts at the creation place, so the first drawn positions match it.
	for (RenderObjectData::Snapshot& snapshot : object.snapshot)
	{
		snapshot.x = shape.x;
		snapshot.y = shape.y;
	}
	object.z_order = shape.z_order;
	object.collisionEnabled = shape.collisionEnabled;
	object.startsInactive = shape.inactive;
	object.rolls = kind == CIRCLE;
}

} // namespace host
