#pragma once

#include <host/Core.h>
#include <string>
#include <vector>

namespace lua
{
class LuaTable;
}

namespace host
{

class ContactRules;
class SceneObjects;
class WorldForces;

/**
 * The frame's physics: fixed steps from the time accumulator, interpolated
 * poses between the last two steps' snapshots, destruction timers, the pass
 * that writes each body's state into its object's table, and the rolling
 * sounds that pass measures.
 *
 * Main thread only.
 */
class PhysicsStepper
{
public:
	/** Thread CPU seconds of two parts of the stepper's work. */
	struct Costs
	{
		/** In the world's steps (stepPhysics). */
		double steps = 0.0;
		/** In the object pass's writes into the object tables (objectPass). */
		double writes = 0.0;
	};

	/**
	 * Keeps the core, the scene, the world forces and the contact rules
	 * (destroyed objects go to the dead blocks through them; all borrowed,
	 * they outlive the stepper). Nothing to simulate, no rolling
	 * level, no clip started; no observable effect.
	 */
	PhysicsStepper(Core const& core, SceneObjects& scene, WorldForces& forces, ContactRules& contacts);

	PhysicsStepper(PhysicsStepper const&) = delete;
	PhysicsStepper& operator=(PhysicsStepper const&) = delete;

	/**
	 * Frame step 7: adds dt to the accumulator and runs the fixed steps it
	 * holds (at most a frame's limit; the time beyond is dropped), each with
	 * the scripts' "applyForcesAtPhysicsStep", the sensor forces and
	 * "removeBlocks"; then "clearLuaForceFunctions", the interpolated poses
	 * and the destruction timers (an object whose timer runs out is handed to
	 * the dead blocks). micros grows by the time spent in the world's steps.
	 * @exception lang::Throwable From the script calls.
	 */
	void stepPhysics(float dt, long long& micros);

	/**
	 * Frame step 9: writes awake objects' state and the moving and awake
	 * flags, runs "selectObjectAnimation" for animated objects and measures
	 * the rolling levels. After the pass "angle" and "sleeping" hold the
	 * body's values in every object's table, and "x", "y" and "velocity" in
	 * the table of every body with mass that is awake or was at the last
	 * pass, whatever a script wrote there; an animated object's script sees
	 * its fields written before it runs.
	 * @exception lang::Throwable From the script calls.
	 */
	void objectPass(float dt);

	/** The rolling levels of a frame without physics: all 0. */
	void clearRollingLevels();

	/**
	 * Frame step 11: each material's looping rolling clip on track 2
	 * follows its level (started, its volume set, or stopped by name at 0).
	 * Nothing happens without an audio output.
	 */
	void playRollingSounds();

	/**
	 * From now on adds the time of each measured part to costs (borrowed; it
	 * must outlive the stepper or be replaced first); null, the start,
	 * measures nothing. Each measured part then reads the thread's CPU clock
	 * twice; for benchmarks.
	 */
	void measureCosts(Costs* costs) { m_costs = costs; }

	/** Unprocessed simulation time in seconds. */
	float accumulator() const { return m_accumulator; }

	/** Rolling sound level of the frame for material 1 (wood), 2 (rock) or 3 (light); 0 otherwise. */
	float rollingLevel(int material) const;

	/**
	 * Play id of the rolling clip of material 1 (wood), 2 (rock) or 3
	 * (light) from its last start; -1 before any start and for other
	 * materials.
	 */
	int rollingClip(int material) const;

	/** The fields the object pass writes (the order in which a table's are written). */
	enum FieldKey
	{
		X,
		Y,
		FROZEN,
		VELOCITY,
		X_VEL,
		Y_VEL,
		ANGLE,
		SLEEPING,
		KEY_COUNT
	};

	/** The writes the object pass holds for one table until it makes them. */
	struct HeldFields
	{
		lua::LuaTable const* table;
		/** The object's place in the pass. */
		size_t place;
		/** A bit per FieldKey written. */
		unsigned keys;
		float values[KEY_COUNT];
	};

private:
	Core m_core;
	SceneObjects& m_scene;
	WorldForces& m_forces;
	ContactRules& m_contacts;
	float m_accumulator = 0.f;
	/** The snapshot of the last step; the other one is the step before. */
	int m_snapshotIndex = 0;
	float m_rollingLevel[3] = {0.f, 0.f, 0.f};
	int m_rollingClip[3] = {-1, -1, -1};
	Costs* m_costs = nullptr;
	/** The object pass's held writes (kept for their memory). */
	std::vector<HeldFields> m_heldFields;
	/** Where each object's table lay at the object pass's last write, by its place in the pass (kept for its memory). */
	std::vector<void const*> m_tableAddresses;
	/** The name of the object whose script the pass runs (kept for its memory). */
	std::string m_visitedName;
};

} // namespace host
