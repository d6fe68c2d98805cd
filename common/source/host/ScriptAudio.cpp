/*
 * Lets scripts cap how many clips one audio channel plays at once, forwarding to the audio output
 * held by the core's resources and throwing when there is none.
 */
#include <host/ScriptAudio.h>
#include <audio/AudioOutput.h>
#include <game/Resources.h>
#include <lang/Exception.h>
#include <lang/Format.h>

namespace host
{

ScriptAudio::ScriptAudio(Core const& core) :
	m_core(core)
{
}

void ScriptAudio::setChannelCountLimit(int channel, int limit)
{
	audio::AudioOutput* output = m_core.resources->getAudioOutput();
	if (!output)
		lang::throwError(lang::Exception(lang::Format("Trying to set channel count limit but no audio output has been created")));
	output->setClipCountLimit(channel, limit);
}

} // namespace host
