/*
 * Passes script text unchanged to util::Base64::decode and returns its bytes.
 */
#include <host/ScriptBase64.h>
#include <util/Base64.h>

namespace host
{

std::string ScriptBase64::decodeBase64(std::string const& text)
{
	return util::Base64::decode(text);
}

} // namespace host
