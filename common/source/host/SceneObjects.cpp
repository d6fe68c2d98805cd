// The scene: its physics world and object registry with the views of it
// the frame keeps, removal, the vertex list of polygons and lines, a change
// of an object's look, and the level limits.
#include <host/SceneObjects.h>
#include <host/ObjectLooks.h>
#include <host/RenderObjectData.h>
#include <ArgumentCheck.h>
#include <lang/Debug.h>
#include <lang/Exception.h>
#include <lua/LuaException.h>
#include <lua/LuaObject.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>
#include <physics/PhysicsWorld.h>
#include <box2d/box2d.h>
#include <algorithm>
#include <cmath>
#include <exception>

namespace host
{

// The registry starts empty with no world; m_orderDirty starts false because an empty
// objectOrder() already matches the empty registry, and every level limit reads 0 until
// setLevelLimits.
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
	// The records are deleted first and the world last, so the bodies go only when the world is
	// destroyed.
	for (auto const& entry : m_renderObjects)
		delete entry.second;
	m_world.reset();
}

void SceneObjects::resetPhysicsWorld(b2Vec2 const& gravity, bool allowSleep)
{
	// This check comes before anything changes, so a throw leaves the old world and every record
	// in place.
	if (m_world && m_world->busy())
		throw lang::Exception(lang::Format("resetPhysicsWorld: the physics world is busy"));
	// The new world is built before clearObjects runs, so if construction throws, the records and
	// the old world are left untouched.
	std::unique_ptr<physics::PhysicsWorld> world(new physics::PhysicsWorld(gravity, allowSleep));
	clearObjects();
	// Assigning to m_world releases the old world and its bodies once their records are already
	// gone.
	m_world = std::move(world);
	// The host's contact rules begin and end with contacts; they have no use for the solver's calls.
	m_world->setListeners(m_contacts, m_filter, m_destructions, false);
}

void SceneObjects::clearObjects()
{
	// Only the records are deleted here; the bodies stay in the world. The vertex list, the level
	// limits and the notes for velocities, flyer timers and sensors are kept.
	for (auto const& entry : m_renderObjects)
		delete entry.second;
	m_renderObjects.clear();
	// m_objectOrder still holds the deleted pointers; the dirty mark makes the next objectOrder()
	// call rebuild it before anyone reads it.
	m_orderDirty = true;
	m_inactiveObjects.clear();
	m_trackedObjects.clear();
	m_aimSensors.clear();
	m_drawLists.clear();
	// The hook runs last, once every registry is already empty.
	if (m_cleared)
		m_cleared();
}

std::vector<RenderObjectData*> const& SceneObjects::objectOrder()
{
	// The vector is rebuilt lazily from the map's iteration order, which is name order. Between
	// changes, the same contents are returned with no copy.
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
	// A nil entry becomes a new empty table. Any other non-table value, such as objects.world = 5,
	// falls through to the throw.
	if (objects.isNil("world"))
		objects.setTable("world", lua::LuaTable(objects.getLuaState()));
	if (!objects.isTable("world"))
		throw lua::LuaException(lang::Format("objects.world is not a table"));
	return objects.getTable("world");
}

void SceneObjects::enterSensor(RenderObjectData& object, RenderObjectData* sensor)
{
	// Duplicates are not checked, so entering the same sensor twice lists it twice. The flag stays
	// set until forgetSensors.
	object.sensors.push_back(sensor);
	m_sensorsEntered = true;
}

void SceneObjects::setLevelLimits(float minX, float minY, float maxX, float maxY)
{
	// minY maps to the top limit and maxY to the bottom; each value is converted by
	// LuaNumber::toInt.
	m_levelLeft = lua::LuaNumber::toInt(minX);
	m_levelTop = lua::LuaNumber::toInt(minY);
	m_levelRight = lua::LuaNumber::toInt(maxX);
	m_levelBottom = lua::LuaNumber::toInt(maxY);
}

void SceneObjects::registerObject(lua::LuaTable& entries, RenderObjectData* object, bool drawn)
{
	// A name that is still live would be overwritten here in both the table and the map, so
	// callers must remove it first.
	entries.setTable(object->name, object->luaTable);
	m_renderObjects[object->name] = object;
	m_orderDirty = true;
	physics::PhysicsWorld::setUserData(object->body, object);
	if (drawn)
		m_drawLists[lua::LuaNumber::toInt(object->z_order)][drawKey(*object)].push_back(object->name);
}

void SceneObjects::replaceLook(RenderObjectData& o, std::string const& sprite)
{
	// The sprite name keeps its creation value; only the look changes,
	// and only to one that is found: the object never loses its look.
	ObjectLook const look = findLook(*m_core.resources, sprite, LookSheets::Any);
	// Neither a composite nor a plain sprite was found. The report's wording depends on whether
	// the object already has a look, and the function returns before anything changes.
	if (!look.compo && !look.sprite)
	{
		reportMissingSprite(o, sprite, searchedSheets(*m_core.resources, sprite, LookSheets::Any),
			o.compoSprite || o.sprite ? "the object keeps the look it has" : "the object stays without a look");
		return;
	}
	// The look is set before the draw lists are searched, so drawKey(o) below already gives the
	// new sheet.
	setLook(o, look);

	auto depth = drawLists().find(lua::LuaNumber::toInt(o.z_order));
	// An object that was never drawn has no layer here, so only its look changes.
	if (depth == drawLists().end())
		return;
	game::SpriteSheet const* key = drawKey(o);
	// The name's current group is searched. If it is the new key, the name stays in place;
	// otherwise it moves to the end of the new key's list. Returning right after the move keeps
	// the loop from going on over groups it has just changed.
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
	// A NaN or infinite coordinate throws and leaves the list as it was.
	if (!std::isfinite(x) || !std::isfinite(y))
		throw lua::LuaException(lang::Format("addVertex: ({0}, {1}) is not a finite point", numberText(x), numberText(y)));
	vertices().push_back(b2Vec2(x, y));
}

void SceneObjects::removeObject(std::string const& name)
{
	// The lambda copies the name, so the deferred removal does not depend on the caller's string.
	world().defer([this, name] { removeObjectNow(name); });
}

void SceneObjects::removeObjectNow(std::string const& name)
{
	RenderObjectData* object = findObject(name);
	// An unknown name does nothing, so a second deferred removal of the same name is harmless.
	if (!object)
		return;
	// An object may be both tracked and inactive: it leaves both.
	trackedObjects().erase(name);
	inactiveObjects().erase(name);

	// A bubble releases its linked targets.
	releaseLinkedTargets(object->luaTable);

	b2Body* body = object->body;
	object->body = nullptr;
	// A script error in a callback of the destruction ends the removal first.
	std::exception_ptr failure;
	// A throw from destroyBody is held so that every list below still drops the record and the
	// record is deleted; the throw is raised again only at the end.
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
	// This runs before the delete because it reads the record's z_order and name.
	removeFromDrawLists(object);
	// Erase-remove drops every occurrence of the record, not just the first.
	aimSensors().erase(std::remove(aimSensors().begin(), aimSensors().end(), object), aimSensors().end());
	// Only a scene where an object entered a sensor has sensor lists to search.
	if (sensorsEntered())
	{
		// The record is already out of renderObjects, so only the other records' lists are
		// searched.
		for (auto const& entry : renderObjects())
		{
			std::vector<RenderObjectData*>& sensors = entry.second->sensors;
			sensors.erase(std::remove(sensors.begin(), sensors.end(), object), sensors.end());
		}
	}
	delete object;
	// The hook gets only the name, because the record has been deleted by now.
	if (m_removed)
		m_removed(name);
	if (failure)
		std::rethrow_exception(failure);
}

void SceneObjects::releaseLinkedTargets(lua::LuaTable& table)
{
	// If any piece is missing (a definition string, a linkedTargets table, or the block table's
	// blocks), nothing happens.
	if (!table.isString("definition") || !table.isTable("linkedTargets") || !m_core.blockTable.isTable("blocks"))
		return;
	lua::LuaTable blocks = m_core.blockTable.getTable("blocks");
	std::string definition = table.getString("definition");
	if (!blocks.isTable(definition))
		return;
	lua::LuaTable block = blocks.getTable(definition);
	// Only a block whose material is exactly "bubble" releases its targets.
	if (!block.isString("material") || block.getString("material") != "bubble")
		return;
	lua::LuaTable targets = table.getTable("linkedTargets");
	lua::LuaTable world = worldTable();
	// Entries are read as a Lua array 1..n. Non-string entries, and names with no table in
	// objects.world, are skipped.
	for (int i = 1, n = targets.size(); i <= n; ++i)
	{
		if (!targets.isString(i))
			continue;
		std::string target = targets.getString(i);
		if (world.isTable(target))
			world.getTable(target).setString("linkedBubble", "");
	}
}

void SceneObjects::removeFromDrawLists(RenderObjectData* object)
{
	auto layer = drawLists().find(lua::LuaNumber::toInt(object->z_order));
	if (layer == drawLists().end())
		return;
	// Only the first match in the layer is removed; registerObject enters a name once.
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

} // namespace host
