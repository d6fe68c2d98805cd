#pragma once

namespace audio
{

/**
 * Sends what the ALSA library says of its own failures to the debug log
 * (lang::Debug::debug, shown with ENGINE_VERBOSE) instead of its default,
 * standard error. The sound library opens its ALSA devices through that
 * library, so that a machine without a card would otherwise print a block
 * of ALSA's lines before the output's own one ("no sound device: running
 * silent"). Called before a device is opened; later calls do nothing.
 * Any thread.
 */
void routeAlsaLog();

} // audio
