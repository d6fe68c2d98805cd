#pragma once

namespace host
{

/** The advertisements the scripts ask for: none on this platform. Holds nothing; main thread only. */
class Advertisements
{
public:
	/** Test ads are not supported here: does nothing. Not a Lua function. */
	void setUseTestAds(bool use);

	/** No effect on this platform. */
	void noAd() {}

	/** Prints "GameLua::requestBannerAd()". */
	void requestBannerAd();
};

} // namespace host
