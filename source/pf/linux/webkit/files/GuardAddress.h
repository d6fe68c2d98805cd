#pragma once

namespace pf
{

/**
 * Where the guard of local files sends a request it refuses: an address no
 * one serves, so that the request fails as a load that went wrong. The guard
 * logs the refusal itself.
 */
inline constexpr char REFUSED_FILE_ADDRESS[] = "refused-file:";

} // namespace pf
