#pragma once

#include <host/Core.h>
#include <box2d/b2_math.h>
#include <string>
#include <vector>

class b2Body;

namespace lua
{
class LuaTable;
}

namespace host
{

class SceneObjects;
struct RenderObjectData;

/**
 * The scene's shape objects: the creation of the four shape kinds (box,
 * circle, polygon, line), each one scene object with one body, entered into
 * the scene's registry and draw lists.
 *
 * Creation checks its arguments at once (numbers bound for the physics
 * world must be finite, else lua::LuaException "<function>: <what> of
 * "<name>" is <value>") and builds after the world's current operation; a
 * live object of the name is replaced. A sprite that is not found leaves
 * the object without a look, reported once.
 *
 * Main thread only.
 */
class Shapes
{
public:
	/** No observable effect. core and scene are borrowed and must outlive the area. */
	Shapes(Core const& core, SceneObjects& scene);

	Shapes(Shapes const&) = delete;
	Shapes& operator=(Shapes const&) = delete;

	/** Box of width x height around (x, y); static at density 0 or 100. */
	void createBox(std::string const& name, std::string const& sprite, float x, float y, float width, float height,
		float density, float friction, float restitution, bool collisionEnabled, bool inactive, float z_order);
	/** Circle of radius at (x, y); static at density 0. */
	void createCircle(std::string const& name, std::string const& sprite, float x, float y, float radius,
		float density, float friction, float restitution, bool collisionEnabled, bool inactive, float z_order);
	/** Convex polygon of the 3 to 8 points of addVertex (a concave outline becomes its hull, logged). */
	void createPolygon(std::string const& name, std::string const& sprite, float x, float y, float width, float height,
		float density, float friction, float restitution, bool collisionEnabled, bool inactive, float z_order);
	/** Chain of edges between consecutive points of addVertex. */
	void createLineShape(std::string const& name, std::string const& sprite, float x, float y, float width, float height,
		float density, float friction, float restitution, bool collisionEnabled, bool inactive, float z_order);

private:
	/** The arguments of a shape's creation, as the creation functions take them; a value. */
	struct Shape
	{
		std::string name;
		std::string sprite;
		float x = 0.f;
		float y = 0.f;
		/** A box's, polygon's or line's; 0 for a circle. */
		float width = 0.f;
		float height = 0.f;
		/** A circle's; -1 for the other kinds. */
		float radius = -1.f;
		float density = 0.f;
		float friction = 0.f;
		float restitution = 0.f;
		bool collisionEnabled = true;
		bool inactive = false;
		float z_order = 0.f;
	};

	Core m_core;
	SceneObjects& m_scene;

	/** Shared creation of the four shape kinds: checks the arguments, then builds after the world's current operation. */
	void createObject(int kind, Shape const& shape);
	/** Builds an object whose arguments createObject checked, with the points of a polygon or line. */
	void buildObject(int kind, Shape const& shape, std::vector<b2Vec2> const& points);
	/** The object's script table: its creation arguments, its kind's name, the body's mass and the starting state. */
	static void fillTable(int kind, Shape const& shape, float mass, lua::LuaTable& table);
	/** The object's record: name, sprite name, body, size, place and flags from its creation. */
	static void fillRecord(int kind, Shape const& shape, b2Body* body, RenderObjectData& object);
};

} // namespace host
