// The scripts' small library: JSON, Base64, dates, bitwise operations,
// printing, the desktop and operating-system functions, the audio output's
// limits and the game parameters, each bound to its part of the library.
#include <api/ScriptUtilApi.h>
#include <host/Tally.h>
#include <host/ScriptUtilities.h>
#include <lua/LuaObject.h>

namespace host
{

// Every row except resetTimer binds to a part reached through utilities (desktop, audio, console,
// clock, parameters, bitwise, json, base64). Each accessor is called at registration, and the
// object it returns is the one the row is bound to.
void registerScriptUtilApi(lua::LuaObject& host, ScriptUtilities& utilities, Tally& tally)
{
	host.registerMethod("openBarnesAndNobleShop", &utilities.desktop(), &ScriptDesktop::openBarnesAndNobleShop);
	host.registerMethod("setChannelCountLimit", &utilities.audio(), &ScriptAudio::setChannelCountLimit);
	// Like setGameParameters, the bitwise pair and the two time differences, this goes through
	// registerLuaMethod rather than registerMethod. Keep the same registration call when moving a
	// row.
	host.registerLuaMethod("requestExit", &utilities.desktop(), &ScriptDesktop::requestExit);
	host.registerMethod("print", &utilities.console(), &ScriptConsole::print);
	host.registerMethod("checkForUpdates", &utilities.desktop(), &ScriptDesktop::checkForUpdates);
	host.registerMethod("callVersionUpdater", &utilities.desktop(), &ScriptDesktop::callVersionUpdater);
	host.registerMethod("captureMouse", &utilities.desktop(), &ScriptDesktop::captureMouse);
	host.registerMethod("isMouseCaptured", &utilities.desktop(), &ScriptDesktop::isMouseCaptured);
	host.registerMethod("setFullScreenMode", &utilities.desktop(), &ScriptDesktop::setFullScreenMode);
	host.registerMethod("setResolution", &utilities.desktop(), &ScriptDesktop::setResolution);
	host.registerMethod("isInFullScreenMode", &utilities.desktop(), &ScriptDesktop::isInFullScreenMode);
	host.registerMethod("getClipboardText", &utilities.desktop(), &ScriptDesktop::getClipboardText);
	host.registerMethod("setIsMultitouchMouseWheelSimulationEnabled", &utilities.desktop(), &ScriptDesktop::setIsMultitouchMouseWheelSimulationEnabled);
	host.registerMethod("doesMouseClickSetsTouchCount", &utilities.desktop(), &ScriptDesktop::doesMouseClickSetsTouchCount);
	host.registerMethod("enableSmoothZooming", &utilities.desktop(), &ScriptDesktop::enableSmoothZooming);
	host.registerMethod("getDeviceID", &utilities.desktop(), &ScriptDesktop::getDeviceID);
	// The script name is capitalised (GetDate) while the member is getDate. The string, not the
	// member's name, is what scripts see.
	host.registerMethod("GetDate", &utilities.clock(), &ScriptClock::getDate);
	// This is the only row bound to tally rather than to a part of utilities, so tally must stay
	// usable as long as this row is.
	host.registerMethod("resetTimer", &tally, &Tally::resetTimer);
	host.registerMethod("throwException", &utilities.console(), &ScriptConsole::throwException);
	// Scripts call goToTaskSwitcherLua, which maps to the member goToTaskSwitcher without the
	// suffix.
	host.registerMethod("goToTaskSwitcherLua", &utilities.desktop(), &ScriptDesktop::goToTaskSwitcher);
	host.registerMethod("setGameOn", &utilities.desktop(), &ScriptDesktop::setGameOn);
	host.registerMethod("printGlobals", &utilities.console(), &ScriptConsole::printGlobals);
	host.registerLuaMethod("setGameParameters", &utilities.parameters(), &GameParameters::setGameParameters);
	host.registerLuaMethod("performBitwiseAnd", &utilities.bitwise(), &ScriptBitwise::performBitwiseAnd);
	host.registerLuaMethod("performBitwiseOr", &utilities.bitwise(), &ScriptBitwise::performBitwiseOr);
	host.registerMethod("getCurrentTime", &utilities.clock(), &ScriptClock::getCurrentTime);
	host.registerLuaMethod("getTimeDifference", &utilities.clock(), &ScriptClock::getTimeDifference);
	host.registerLuaMethod("getTimeDifferenceInSeconds", &utilities.clock(), &ScriptClock::getTimeDifferenceInSeconds);
	host.registerMethod("importJSONToLuaTable", &utilities.json(), &ScriptJSON::importJSONToLuaTable);
	host.registerMethod("exportLuaTableAsJSON", &utilities.json(), &ScriptJSON::exportLuaTableAsJSON);
	host.registerMethod("getJSONHash", &utilities.json(), &ScriptJSON::getJSONHash);
	// This is capitalised on both sides, unlike its JSON neighbours. Scripts call it as
	// GetJSONDiff.
	host.registerMethod("GetJSONDiff", &utilities.json(), &ScriptJSON::GetJSONDiff);
	// Only decoding is bound for Base64; no encoding row is registered here.
	host.registerMethod("decodeBase64", &utilities.base64(), &ScriptBase64::decodeBase64);
}

} // namespace host
