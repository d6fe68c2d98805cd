#pragma once

#include <audio/AudioConfiguration.h>
#include <string>
#include <vector>

namespace audio
{

/**
 * Converts whole PCM clips from one sample rate to another, so that a clip
 * recorded at another rate than the output's plays at its own pitch and
 * length when the mixer takes it sample for sample. The conversion is
 * SDL's audio stream (the build links SDL for the window host), with its
 * own band-limited resampler: no SDL subsystem is started, so the
 * resampling-mode hint, which only that start reads, never swaps in
 * another library and two runs give the same samples. Any thread.
 */
namespace Resampler
{

/**
 * The rates a clip may have: a sound below 1 kHz or above 384 kHz is no
 * sound the game plays, and the bounds keep the converted size within 384
 * times the file's.
 */
int const MIN_RATE = 1000;
int const MAX_RATE = 384000;

/**
 * The PCM data of layout from (1 or 2 channels of unsigned 8-bit or signed
 * 16-bit little-endian samples) converted to rate, in the same layout. A
 * partial frame at the end is dropped. The same rate gives the data as it
 * is.
 * @param name Names the clip in the messages.
 * @exception lang::Exception "Cannot convert {name} from {from} Hz to {rate}
 *            Hz: {why}" for another layout ("unsupported sample layout"), a
 *            rate outside MIN_RATE to MAX_RATE ("a rate is 1000 to 384000
 *            Hz"), a result past 2 GiB ("the clip is too long"), or when SDL
 *            fails (its message).
 */
std::vector<char> convert(std::vector<char> const& data, AudioConfiguration const& from, int rate, std::string const& name);

} // Resampler

} // audio
