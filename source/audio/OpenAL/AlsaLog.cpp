#include "AlsaLog.h"
#include <lang/Debug.h>
#include <alsa/asoundlib.h>
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace audio
{

namespace
{

// ALSA's handler is called with the place in its own sources, the error
// (0 or a negative errno) and a message of its own format.
void toDebugLog(char const* file, int line, char const* function, int err, char const* fmt, ...)
{
	if (!lang::Debug::verbose())
		return;
	char text[512];
	va_list args;
	va_start(args, fmt);
	std::vsnprintf(text, sizeof text, fmt, args);
	va_end(args);
	lang::Debug::debug("ALSA: %s (%s:%d, %s)%s%s\n", text, file, line, function, err ? ": " : "", err ? snd_strerror(err) : "");
}

} // namespace

void routeAlsaLog()
{
	static std::once_flag routed;
	std::call_once(routed, [] { snd_lib_error_set_handler(toDebugLog); });
}

} // audio
