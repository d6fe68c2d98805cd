#pragma once

namespace lua
{
class LuaState;
}

namespace host
{

/**
 * The game parameters the scripts set for the host: whether levels load
 * with deterministic physics.
 *
 * Main thread only.
 */
class GameParameters
{
public:
	/** Physics not deterministic. */
	GameParameters();

	/** Raw: a table as last argument with a boolean "deterministicPhysics" sets that flag. */
	int setGameParameters(lua::LuaState* state);

	/** Set by "setGameParameters"; false at start. */
	bool deterministicPhysics() const { return m_deterministicPhysics; }

private:
	bool m_deterministicPhysics;
};

} // namespace host
