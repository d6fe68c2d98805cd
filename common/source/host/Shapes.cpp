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

enum Kind
{
	BOX,
	CIRCLE,
	POLYGON,
	LINE
};

char const* const KIND_NAMES[] = {"box", "circle", "polygon", "line"};
char const* const FUNCTIONS[] = {"createBox", "createCircle", "createPolygon", "createLineShape"};

float const WELD_DISTANCE = 0.5f * b2_linearSlop;

/** Polygons and lines find their sprite in the sheet of its name. */
LookSheets sheetsOf(int kind)
{
	return kind == POLYGON || kind == LINE ? LookSheets::OwnName : LookSheets::Any;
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
	char const* function = FUNCTIONS[kind];
	auto require = [&](bool ok, char const* what, float value) {
		if (!ok)
			throw lua::LuaException(lang::Format("{0}: {1} of \"{2}\" is {3}", function, what, shape.name, numberText(value)));
	};
	require(std::isfinite(shape.x), "x", shape.x);
	require(std::isfinite(shape.y), "y", shape.y);
	if (kind == BOX)
	{
		require(std::isfinite(shape.width) && shape.width > 0.f, "width", shape.width);
		require(std::isfinite(shape.height) && shape.height > 0.f, "height", shape.height);
		require(double(shape.width) * shape.height > 4.0 * b2_epsilon || shape.density == 0.f || shape.density == 100.f, "area",
			shape.width * shape.height);
	}
	if (kind == CIRCLE)
		require(std::isfinite(shape.radius) && shape.radius > 0.f, "radius", shape.radius);
	require(std::isfinite(shape.density) && shape.density >= 0.f, "density", shape.density);
	require(std::isfinite(shape.friction), "friction", shape.friction);
	require(std::isfinite(shape.restitution), "restitution", shape.restitution);

	std::vector<b2Vec2> points;
	if (kind == POLYGON || kind == LINE)
		points = m_scene.vertices();
	if (kind == POLYGON)
	{
		if (points.size() < 3 || points.size() > b2_maxPolygonVertices)
			throw lua::LuaException(lang::Format("{0}: \"{1}\" has {2} points (3 to {3} wanted)", function, shape.name,
				int(points.size()), b2_maxPolygonVertices));
		std::vector<b2Vec2> hull = physics::convexHull(points, WELD_DISTANCE);
		if (hull.size() < 3 || physics::polygonArea(hull) <= 4.0 * b2_epsilon)
			throw lua::LuaException(lang::Format("{0}: the points of \"{1}\" span no area", function, shape.name));
	}
	if (kind == LINE)
	{
		for (size_t i = 1; i < points.size(); ++i)
		{
			if (b2DistanceSquared(points[i - 1], points[i]) < WELD_DISTANCE * WELD_DISTANCE)
				throw lua::LuaException(lang::Format("{0}: edge {1} of \"{2}\" has no length", function, int(i), shape.name));
		}
	}
	if ((kind == POLYGON || kind == LINE) && !shape.sprite.empty() && !m_core.resources->getSpriteSheet(shape.sprite))
	{
		lang::Debug::printf("Sprite not found: %s\n", shape.sprite.c_str());
		throw lua::LuaException(lang::Format("{0}: Sprite not found: {1}", function, shape.sprite));
	}
	m_scene.worldTable(); // a world that is no table fails before anything changes

	m_scene.world().defer([=, this] {
		buildObject(kind, shape, points);
	});
}

void Shapes::buildObject(int kind, Shape const& shape, std::vector<b2Vec2> const& points)
{
	// The entry table first: a world that is no table fails before anything changes.
	lua::LuaTable entries = m_scene.worldTable();
	m_scene.removeObjectNow(shape.name);

	bool isStatic = shape.density == 0.f || (kind == BOX && shape.density == 100.f);
	physics::PhysicsWorld& world = m_scene.world();
	b2Body* body = world.createBody(isStatic ? b2_staticBody : b2_dynamicBody, b2Vec2(shape.x, shape.y), 0.f, nullptr);
	RenderObjectData* object = new RenderObjectData(lua::LuaTable(m_core.table.getLuaState()));
	physics::PhysicsWorld::FixtureParams params;
	params.density = shape.density;
	params.friction = shape.friction;
	params.restitution = shape.restitution;
	params.userData = reinterpret_cast<uintptr_t>(object);
	try
	{
		switch (kind)
		{
		case BOX:
			world.createBox(body, shape.width / 2, shape.height / 2, params);
			break;
		case CIRCLE:
			world.createCircle(body, b2Vec2_zero, shape.radius, params);
			break;
		case POLYGON:
		{
			b2Fixture* fixture = world.createPolygon(body, points, params);
			int corners = static_cast<b2PolygonShape*>(fixture->GetShape())->m_count;
			if (size_t(corners) < physics::distinctPoints(points, WELD_DISTANCE))
				lang::Debug::printf("createPolygon: the outline of \"%s\" is not convex; its convex hull is used\n", shape.name.c_str());
			break;
		}
		default:
			for (size_t i = 1; i < points.size(); ++i)
				world.createEdge(body, points[i - 1], points[i], params);
			break;
		}
	}
	catch (lang::Throwable const& e)
	{
		world.destroyBody(body);
		delete object;
		throw lua::LuaException(lang::Format("{0}: \"{1}\": {2}", FUNCTIONS[kind], shape.name, e.getMessage().format()));
	}

	lua::LuaTable& table = object->luaTable;
	table.setString("name", shape.name);
	table.setString("sprite", shape.sprite);
	table.setString("type", KIND_NAMES[kind]);
	table.setNumber("x", shape.x);
	table.setNumber("y", shape.y);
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
	table.setNumber("mass", body->GetMass());
	table.setNumber("xVel", 0.f);
	table.setNumber("yVel", 0.f);
	table.setNumber("z_order", shape.z_order);
	table.setNumber("animTimer", 0.f);
	table.setNumber("animFrame", 1.f);
	table.setNumber("animThresholdTimer", 0.f);
	table.setNumber("collisionEnabled", shape.collisionEnabled ? 1.f : 0.f);

	object->name = shape.name;
	object->spriteName = shape.sprite;
	object->body = body;
	object->radius = kind == CIRCLE ? shape.radius : -1.f;
	object->width = shape.width;
	object->height = shape.height;
	object->renderX = shape.x;
	object->renderY = shape.y;
	for (RenderObjectData::Snapshot& snapshot : object->snapshot)
	{
		snapshot.x = shape.x;
		snapshot.y = shape.y;
	}
	object->z_order = shape.z_order;
	object->collisionEnabled = shape.collisionEnabled;
	object->startsInactive = shape.inactive;
	object->rolls = kind == CIRCLE;
	ObjectLook const look = findLook(*m_core.resources, object->spriteName, sheetsOf(kind));
	setLook(*object, look);
	if (!look.compo && !look.sprite && !object->spriteName.empty())
		reportMissingSprite(*object, object->spriteName, searchedSheets(*m_core.resources, object->spriteName, sheetsOf(kind)),
			"it is drawn without a look");
	m_scene.registerObject(entries, object, !(kind == BOX && shape.name == "ground"));

	if (shape.inactive)
	{
		world.setAngularDamping(body, 2.f);
		if (kind == BOX || kind == CIRCLE)
		{
			m_scene.inactiveObjects()[shape.name] = object;
			world.setEnabled(body, false);
		}
	}
}

} // namespace host
