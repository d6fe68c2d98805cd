#pragma once

namespace pf
{

/**
 * Where the guard of local files sends a request it refuses: an address no
 * one serves, so that the request fails as a load that went wrong. The guard
 * logs the refusal itself.
 */
inline constexpr char REFUSED_FILE_ADDRESS[] = "refused-file:";

/**
 * The message the guard sends the view once its web process has a page of
 * the view's: its process id (a 32-bit integer), whose CPU time the engine
 * reads to tell a page that keeps the process busy from a slow machine.
 */
inline constexpr char WEB_PROCESS_MESSAGE[] = "engine-web-process";

} // namespace pf
