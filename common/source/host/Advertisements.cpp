/*
 * Ad stubs: the test-ad setting is ignored, and a banner request only logs a line.
 */
#include <host/Advertisements.h>
#include <lang/Debug.h>

namespace host
{

void Advertisements::setUseTestAds(bool) {}

void Advertisements::requestBannerAd()
{
	lang::Debug::debug("GameLua::requestBannerAd()");
}

} // namespace host
