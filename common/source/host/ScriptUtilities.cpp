/*
 * Constructs the library's parts, giving the core to those that take it.
 */
#include <host/ScriptUtilities.h>

namespace host
{

ScriptUtilities::ScriptUtilities(Core const& core) :
	m_json(core),
	m_clock(core),
	m_console(core),
	m_desktop(core),
	m_audio(core)
{
}

} // namespace host
