// The scene: its physics world and object registry; creation of the four
// shape kinds, removal, the vertex list of polygons and lines, an object's
// look, and the block table.
#include <host/SceneObjects.h>
#include <host/RenderObjectData.h>
#include <host/SheetsSearched.h>
#include <ArgumentCheck.h>
#include <game/CompoSprite.h>
#include <game/Resources.h>
#include <game/Sprite.h>
#include <game/SpriteSheet.h>
#include <lang/Debug.h>
#include <lang/Exception.h>
#include <lua/LuaException.h>
#include <lua/LuaObject.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>
#include <physics/ConvexOutline.h>
#include <physics/PhysicsWorld.h>
#include <box2d/box2d.h>
#include <lua.hpp>
#include <algorithm>
#include <cmath>
#include <exception>

namespace host
{

SceneObjects::SceneObjects(Core const& core, b2ContactListener* contacts, b2ContactFilter* filter,
	b2DestructionListener* destructions) :
	m_core(core),
	m_contacts(contacts),
	m_filter(filter),
	m_destructions(destructions),
	m_orderDirty(false),
	m_levelLeft(0),
	m_levelRight(0),
	m_levelTop(0),
	m_levelBottom(0)
{
}

SceneObjects::~SceneObjects()
{
	for (auto const& entry : m_renderObjects)
		delete entry.second;
	m_world.reset();
}

void SceneObjects::resetPhysicsWorld(b2Vec2 const& gravity, bool allowSleep)
{
	if (m_world && m_world->busy())
		throw lang::Exception(lang::Format("resetPhysicsWorld: the physics world is busy"));
	std::unique_ptr<physics::PhysicsWorld> world(new physics::PhysicsWorld(gravity, allowSleep));
	clearObjects();
	m_world = std::move(world);
	// The host's contact rules begin and end with contacts; they have no use for the solver's calls.
	m_world->setListeners(m_contacts, m_filter, m_destructions, false);
}

void SceneObjects::clearObjects()
{
	for (auto const& entry : m_renderObjects)
		delete entry.second;
	m_renderObjects.clear();
	m_orderDirty = true;
	m_inactiveObjects.clear();
	m_trackedObjects.clear();
	m_aimSensors.clear();
	m_drawLists.clear();
	if (m_cleared)
		m_cleared();
}

std::vector<RenderObjectData*> const& SceneObjects::objectOrder()
{
	if (m_orderDirty)
	{
		m_objectOrder.clear();
		m_objectOrder.reserve(m_renderObjects.size());
		for (auto const& entry : m_renderObjects)
			m_objectOrder.push_back(entry.second);
		m_orderDirty = false;
	}
	return m_objectOrder;
}

RenderObjectData* SceneObjects::findObject(std::string const& name) const
{
	auto it = m_renderObjects.find(name);
	return it == m_renderObjects.end() ? nullptr : it->second;
}

RenderObjectData* SceneObjects::objectOrLog(std::string const& name) const
{
	RenderObjectData* object = findObject(name);
	if (!object)
		lang::Debug::debug("Body name : %s\n", name.c_str());
	return object;
}

b2Body* SceneObjects::getBody(std::string const& name) const
{
	RenderObjectData* object = objectOrLog(name);
	return object ? object->body : nullptr;
}

lua::LuaTable SceneObjects::worldTable()
{
	lua::LuaTable& objects = m_core.objects;
	if (objects.isNil("world"))
		objects.setTable("world", lua::LuaTable(objects.getLuaState()));
	if (!objects.isTable("world"))
		throw lua::LuaException(lang::Format("objects.world is not a table"));
	return objects.getTable("world");
}

void SceneObjects::enterSensor(RenderObjectData& object, RenderObjectData* sensor)
{
	object.sensors.push_back(sensor);
	m_sensorsEntered = true;
}

void SceneObjects::setLevelLimits(float minX, float minY, float maxX, float maxY)
{
	m_levelLeft = lua::LuaNumber::toInt(minX);
	m_levelTop = lua::LuaNumber::toInt(minY);
	m_levelRight = lua::LuaNumber::toInt(maxX);
	m_levelBottom = lua::LuaNumber::toInt(maxY);
}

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

} // namespace

void SceneObjects::createBox(std::string const& name, std::string const& sprite, float x, float y, float width, float height,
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

void SceneObjects::createCircle(std::string const& name, std::string const& sprite, float x, float y, float radius,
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

void SceneObjects::createPolygon(std::string const& name, std::string const& sprite, float x, float y, float width, float height,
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

void SceneObjects::createLineShape(std::string const& name, std::string const& sprite, float x, float y, float width, float height,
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

void SceneObjects::createObject(int kind, Shape const& shape)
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
		points = vertices();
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
	worldTable(); // a world that is no table fails before anything changes

	world().defer([=, this] {
		buildObject(kind, shape, points);
	});
}

void SceneObjects::buildObject(int kind, Shape const& shape, std::vector<b2Vec2> const& points)
{
	// The entry table first: a world that is no table fails before anything changes.
	lua::LuaTable entries = worldTable();
	removeObjectNow(shape.name);

	bool isStatic = shape.density == 0.f || (kind == BOX && shape.density == 100.f);
	physics::PhysicsWorld& world = this->world();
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
	Look const look = findLook(object->spriteName, kind);
	setLook(*object, look);
	if (!look.compo && !look.sprite && !object->spriteName.empty())
		reportMissingSprite(*object, object->spriteName, searchedSheets(object->spriteName, kind), "it is drawn without a look");
	registerObject(entries, object, !(kind == BOX && shape.name == "ground"));

	if (shape.inactive)
	{
		world.setAngularDamping(body, 2.f);
		if (kind == BOX || kind == CIRCLE)
		{
			inactiveObjects()[shape.name] = object;
			world.setEnabled(body, false);
		}
	}
}

void SceneObjects::registerObject(lua::LuaTable& entries, RenderObjectData* object, bool drawn)
{
	entries.setTable(object->name, object->luaTable);
	m_renderObjects[object->name] = object;
	m_orderDirty = true;
	physics::PhysicsWorld::setUserData(object->body, object);
	if (drawn)
		m_drawLists[lua::LuaNumber::toInt(object->z_order)][drawKey(*object)].push_back(object->name);
}

SceneObjects::Look SceneObjects::findLook(std::string const& name, int kind) const
{
	Look look;
	look.compo = m_core.resources->getCompoSprite(name);
	if (look.compo || name.empty())
		return look;
	if (kind == POLYGON || kind == LINE)
	{
		// The sheet may have gone since the creation checked it.
		if (game::SpriteSheet* sheet = m_core.resources->getSpriteSheet(name))
			look.sprite = sheet->getSprite(name);
	}
	else
		look.sprite = m_core.resources->getSprite(name);
	return look;
}

void SceneObjects::setLook(RenderObjectData& object, Look const& look)
{
	object.compoSprite = look.compo;
	object.isCompoSprite = look.compo != nullptr;
	object.sprite = look.compo ? nullptr : look.sprite;
}

std::string SceneObjects::searchedSheets(std::string const& name, int kind) const
{
	if (kind == POLYGON || kind == LINE)
		return "the sheet searched: the one loaded as \"" + name + "\"";
	return sheetsSearched(*m_core.resources);
}

void SceneObjects::reportMissingSprite(RenderObjectData& object, std::string const& sprite, std::string const& searched,
	char const* outcome)
{
	std::vector<std::string>& reported = object.missingSprites;
	if (std::find(reported.begin(), reported.end(), sprite) != reported.end())
		return;
	reported.push_back(sprite);
	lang::Debug::printf("Sprite \"%s\" of object %s is missing: no sprite sheet or composite set holds it (%s); %s\n", sprite.c_str(),
		object.name.c_str(), searched.c_str(), outcome);
}

game::SpriteSheet const* SceneObjects::drawKey(RenderObjectData const& object)
{
	if (object.isCompoSprite)
	{
		game::CompoSprite const* compo = object.compoSprite;
		if (compo->getSpriteCount() == 0)
			return nullptr;
		game::Sprite const* first = compo->getSpriteEntry(0).sprite;
		return first ? first->getSheet() : nullptr;
	}
	game::Sprite const* sprite = object.sprite;
	return sprite ? sprite->getSheet() : nullptr;
}

void SceneObjects::replaceLook(RenderObjectData& o, std::string const& sprite)
{
	// The sprite name keeps its creation value; only the look changes,
	// and only to one that is found: the object never loses its look.
	Look const look = findLook(sprite, BOX);
	if (!look.compo && !look.sprite)
	{
		reportMissingSprite(o, sprite, searchedSheets(sprite, BOX),
			o.compoSprite || o.sprite ? "the object keeps the look it has" : "the object stays without a look");
		return;
	}
	setLook(o, look);

	auto depth = drawLists().find(lua::LuaNumber::toInt(o.z_order));
	if (depth == drawLists().end())
		return;
	game::SpriteSheet const* key = drawKey(o);
	for (auto& [sheet, names] : depth->second)
	{
		auto it = std::find(names.begin(), names.end(), o.name);
		if (it == names.end())
			continue;
		if (sheet == key)
			return;
		names.erase(it);
		depth->second[key].push_back(o.name);
		return;
	}
}

void SceneObjects::clearVertices()
{
	vertices().clear();
}

void SceneObjects::addVertex(float x, float y)
{
	if (!std::isfinite(x) || !std::isfinite(y))
		throw lua::LuaException(lang::Format("addVertex: ({0}, {1}) is not a finite point", numberText(x), numberText(y)));
	vertices().push_back(b2Vec2(x, y));
}

void SceneObjects::removeObject(std::string const& name)
{
	world().defer([this, name] { removeObjectNow(name); });
}

void SceneObjects::removeObjectNow(std::string const& name)
{
	RenderObjectData* object = findObject(name);
	if (!object)
		return;
	// An object may be both tracked and inactive: it leaves both.
	trackedObjects().erase(name);
	inactiveObjects().erase(name);

	// A bubble releases its linked targets.
	lua::LuaTable& table = object->luaTable;
	if (table.isString("definition") && table.isTable("linkedTargets") && m_core.blockTable.isTable("blocks"))
	{
		lua::LuaTable blocks = m_core.blockTable.getTable("blocks");
		std::string definition = table.getString("definition");
		if (blocks.isTable(definition))
		{
			lua::LuaTable block = blocks.getTable(definition);
			if (block.isString("material") && block.getString("material") == "bubble")
			{
				lua::LuaTable targets = table.getTable("linkedTargets");
				lua::LuaTable world = worldTable();
				for (int i = 1, n = targets.size(); i <= n; ++i)
				{
					if (!targets.isString(i))
						continue;
					std::string target = targets.getString(i);
					if (world.isTable(target))
						world.getTable(target).setString("linkedBubble", "");
				}
			}
		}
	}

	b2Body* body = object->body;
	object->body = nullptr;
	// A script error in a callback of the destruction ends the removal first.
	std::exception_ptr failure;
	if (body)
	{
		try
		{
			world().destroyBody(body);
		}
		catch (...)
		{
			failure = std::current_exception();
		}
	}
	renderObjects().erase(name);
	markOrderDirty();
	removeFromDrawLists(object);
	aimSensors().erase(std::remove(aimSensors().begin(), aimSensors().end(), object), aimSensors().end());
	// Only a scene where an object entered a sensor has sensor lists to search.
	if (sensorsEntered())
	{
		for (auto const& entry : renderObjects())
		{
			std::vector<RenderObjectData*>& sensors = entry.second->sensors;
			sensors.erase(std::remove(sensors.begin(), sensors.end(), object), sensors.end());
		}
	}
	delete object;
	if (m_removed)
		m_removed(name);
	if (failure)
		std::rethrow_exception(failure);
}

void SceneObjects::removeFromDrawLists(RenderObjectData* object)
{
	auto layer = drawLists().find(lua::LuaNumber::toInt(object->z_order));
	if (layer == drawLists().end())
		return;
	for (auto& [sheet, names] : layer->second)
	{
		auto it = std::find(names.begin(), names.end(), object->name);
		if (it != names.end())
		{
			names.erase(it);
			return;
		}
	}
}

void SceneObjects::addToBlocksTable(lua::LuaTable const& groups)
{
	lua::LuaState* const state = m_core.table.getLuaState();
	if (!m_core.blockTable.isTable("blocks"))
		m_core.blockTable.setTable("blocks", lua::LuaTable(state));
	lua::LuaTable blocks = m_core.blockTable.getTable("blocks");
	lua_State* lua = lua::LuaAccess::get(state);
	int top = lua_gettop(lua);
	lua::LuaValue::push(state, groups);
	int groupsIndex = lua_gettop(lua);
	lua_pushnil(lua);
	while (lua_next(lua, groupsIndex))
	{
		if (lua_type(lua, -2) == LUA_TSTRING && lua_istable(lua, -1))
		{
			std::string group = lua_tostring(lua, -2);
			int groupIndex = lua_gettop(lua);
			lua_pushnil(lua);
			while (lua_next(lua, groupIndex))
			{
				if (lua_type(lua, -2) == LUA_TNUMBER && lua_istable(lua, -1))
				{
					float index = static_cast<float>(lua_tonumber(lua, -2));
					lua::LuaTable block = state->toTable(-1);
					block.setNumber("index", index);
					block.setString("group", group);
					if (block.isString("definition"))
						blocks.setTable(block.getString("definition"), block);
				}
				lua_pop(lua, 1);
			}
		}
		lua_pop(lua, 1);
	}
	lua_settop(lua, top);
}

} // namespace host
