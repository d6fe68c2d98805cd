#pragma once

#include <string>

namespace host
{

/** Base64 for the scripts. Holds nothing; any thread. */
class ScriptBase64
{
public:
	/**
	 * The bytes of URL-safe Base64 text.
	 * @exception lang::Exception "BaseN::decode: Bad character in input: {0}".
	 */
	std::string decodeBase64(std::string const& text);
};

} // namespace host
