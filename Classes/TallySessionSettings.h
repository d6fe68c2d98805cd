#pragma once

#include <optional>
#include <string>

/**
 * What the application tells the agent about its user and its reports:
 * the facade keeps one, changed by its setters, and every new session
 * starts with it whole (TallySession::applySettings).
 */
struct TallySessionSettings
{
	/** None: not told (the session keeps its own). */
	std::optional<std::string> userID;
	/** "m", "f" or anything else (unknown); none: not told. */
	std::optional<std::string> gender;
	/** Years; outside 1 to 150 the session keeps its own. */
	int age = -1;
	bool eventLoggingEnabled = true;
	bool sessionReportsOnCloseEnabled = true;
	bool sessionReportsOnPauseEnabled = true;
};
