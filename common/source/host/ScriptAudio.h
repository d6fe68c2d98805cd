#pragma once

#include <host/Core.h>

namespace host
{

/**
 * The scripts' say over the audio output: how many clips a track plays at
 * once.
 *
 * Reaches the resource manager's audio output through the core. Main thread only.
 */
class ScriptAudio
{
public:
	explicit ScriptAudio(Core const& core);

	/**
	 * Limits the clips the audio output's track plays at once.
	 * @exception lang::Exception "Trying to set channel count limit but no
	 *            audio output has been created"; the mixer's track error.
	 */
	void setChannelCountLimit(int channel, int limit);

private:
	Core m_core;
};

} // namespace host
