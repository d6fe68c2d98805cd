#pragma once

#include <host/Advertisements.h>
#include <host/Core.h>
#include <host/GameParameters.h>
#include <host/ScriptAudio.h>
#include <host/ScriptBase64.h>
#include <host/ScriptBitwise.h>
#include <host/ScriptClock.h>
#include <host/ScriptConsole.h>
#include <host/ScriptDesktop.h>
#include <host/ScriptJSON.h>

namespace host
{

/**
 * The scripts' small library, one part per concept: JSON, Base64, dates,
 * bitwise operations, printing, the desktop and operating-system functions,
 * the audio output's limits, the game parameters and the advertisements.
 * The parts hold what they need; this holds the parts for the script host,
 * which registers their rows (api/ScriptUtilApi.cpp, api/AdApi.cpp).
 *
 * Main thread only.
 */
class ScriptUtilities
{
public:
	explicit ScriptUtilities(Core const& core);

	ScriptJSON& json() { return m_json; }
	ScriptBase64& base64() { return m_base64; }
	ScriptClock& clock() { return m_clock; }
	ScriptBitwise& bitwise() { return m_bitwise; }
	ScriptConsole& console() { return m_console; }
	ScriptDesktop& desktop() { return m_desktop; }
	ScriptAudio& audio() { return m_audio; }
	GameParameters& parameters() { return m_parameters; }
	Advertisements& ads() { return m_ads; }

private:
	ScriptJSON m_json;
	ScriptBase64 m_base64;
	ScriptClock m_clock;
	ScriptBitwise m_bitwise;
	ScriptConsole m_console;
	ScriptDesktop m_desktop;
	ScriptAudio m_audio;
	GameParameters m_parameters;
	Advertisements m_ads;
};

} // namespace host
