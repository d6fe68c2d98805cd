// The store, notification, video and analytics functions of the host,
// driven by a script that records its callbacks.
#include <support/HostFixture.h>
#include <support/OutputCapture.h>
#include <support/VideoClip.h>
#include <GameLua.h>
#include <host/Tally.h>
#include <lang/System.h>
#include <pf/Alert.h>
#include <pf/LocalNotificationsImpl.h>
#include <pf/MainThread.h>
#include <pf/UserDefaults.h>
#include <pf/VideoSlot.h>
#include <lua.hpp>
#include <gtest/gtest.h>

namespace
{

// Builds the store's catalogue JSON: the first known ids of GameLua::sm_purchaseItemIds, each with
// result purchased, then a cancelled product and one failing product per error code. For i = 1 the
// entry has title "T1", price "1,99 €" and consumable true, since odd indices are consumable.
std::string catalogue(int known)
{
	std::string text = "{\"paymentsAllowed\": true, \"products\": [";
	for (int i = 0; i < known; ++i)
	{
		text += std::string(i ? "," : "") + "{\"id\": \"" + GameLua::sm_purchaseItemIds[i] + "\", \"title\": \"T" +
			std::to_string(i) + "\", \"description\": \"D\", \"price\": \"" + std::to_string(i) +
			",99 €\", \"consumable\": " + (i % 2 ? "true" : "false") + ", \"result\": \"purchased\"}";
	}
	text += ",{\"id\": \"cancel\", \"title\": \"\", \"description\": \"\", \"price\": \"\", \"consumable\": false, \"result\": \"cancelled\"}";
	// Each failing product "e<n>" carries error n; the purchase test below expects e0 and e7 both
	// to be reported as error 6.
	for (int e : {0, 1, 2, 3, 4, 7})
	{
		text += ",{\"id\": \"e" + std::to_string(e) + "\", \"title\": \"\", \"description\": \"\", \"price\": \"\", "
			"\"consumable\": false, \"result\": \"failed\", \"error\": " + std::to_string(e) + "}";
	}
	return text + "]}";
}

class PlatformGlue : public test::HostFixture
{
protected:
	std::vector<std::string> alerts;

	// Clears the process-wide state that outlives a host (main-thread queue, user defaults,
	// scheduled notifications), so that each test starts alike.
	PlatformGlue()
	{
		pf::clearMainThreadQueue();
		pf::UserDefaults::standard().reset();
		pf::LocalNotificationsImpl::cancelAll();
		// Records each alert as "title|message" and answers with button 0.
		pf::setAlertPresenter([this](std::string const& title, std::string const& message, std::vector<std::string> const&) {
			alerts.push_back(title + "|" + message);
			return 0;
		});
		bundle.write("store-catalogue.json", catalogue(10));
	}

	// The presenter's lambda captures this, so it is unset before the fixture goes. Defaults are
	// reset after destroyHost, so anything the host writes while going is cleared too.
	~PlatformGlue() override
	{
		pf::setAlertPresenter(nullptr);
		pf::clearMainThreadQueue();
		pf::LocalNotificationsImpl::cancelAll();
		destroyHost();
		pf::UserDefaults::standard().reset();
	}

	/** The script: records every callback in "log" as "name:args". */
	void script()
	{
		run("log = {} "
			"function update() end "
			"function onStore(id, status, err) log[#log + 1] = 'store:' .. id .. ',' .. status .. ',' .. err end "
			"function other(id, status, err) log[#log + 1] = 'other:' .. id .. ',' .. status .. ',' .. err end "
			"function onNote(name) log[#log + 1] = 'note:' .. name end");
	}

	/** A frame step and a turn of the main-thread queue, as the shell runs them. */
	void frame()
	{
		// Results the host queues for the main thread reach the script only in the second step, so
		// a test expects no callback before frame().
		host().update(0.f);
		pf::runMainThreadQueue();
	}
};

TEST_F(PlatformGlue, ProductListAndItems)
{
	script();
	run("iapInitItemPurchase('onStore')");
	frame();
	// The first init reports status 1 with no id and error 0.
	EXPECT_EQ(std::vector<std::string>{"store:,1,0"}, log());
	EXPECT_EQ("10", eval("iapGetItemCount()"));
	EXPECT_EQ("com.quennet.Velmora.vortexhawksmall T1 D 1 0 1,99 €",
		eval("(function(t) return t.id .. ' ' .. t.name .. ' ' .. t.description .. ' ' .. t.type .. ' ' .. t.quantity .. ' ' .. t.price end)(iapGetItemAt(1))"));

	// Initialising again with a three-product catalogue is expected to report status 2 with error
	// 5, and the count follows the new catalogue.
	bundle.write("store-catalogue.json", catalogue(3));
	run("iapInitItemPurchase('onStore')");
	frame();
	EXPECT_EQ(std::vector<std::string>{"store:,2,5"}, log());
	EXPECT_EQ("3", eval("iapGetItemCount()"));
	// Item indices are 0-based: 3 equals the count and is out of range like 5, -1 and 1e30, and
	// each gives an empty table.
	for (char const* index : {"5", "-1", "3", "1e30"})
		EXPECT_EQ("nil", eval(std::string("_G.next(iapGetItemAt(") + index + "))")) << index;
	EXPECT_EQ("T0", eval("iapGetItemAt(0/0).name")) << "NaN reads as 0";
	// Out-of-range writes are ignored; '100% new' checks that a percent sign is stored literally.
	run("iapSetItemDescription(5, 'x') iapSetItemDescription(-1, 'x') iapSetItemDescription(2, '100% new')");
	EXPECT_EQ("D D 100% new", eval("iapGetItemAt(0).description .. ' ' .. iapGetItemAt(1).description .. ' ' .. iapGetItemAt(2).description"));
	EXPECT_NE("", error("iapGetItemAt('x')"));
	EXPECT_NE("", error("iapBuyItem(1)"));
}

TEST_F(PlatformGlue, PurchasesRefusalsAndErrors)
{
	script();
	run("iapBuyItem('', 'onStore')");
	// A refusal reaches the callback at once, while its alert appears only once the main-thread
	// queue has run.
	EXPECT_EQ(std::vector<std::string>{"store:,2,5"}, log()) << "a refusal is at once";
	frame();
	EXPECT_EQ(std::vector<std::string>{"Payment Error|No items available."}, alerts);

	alerts.clear();
	struct Case
	{
		std::string id;
		std::string logged;
		size_t alerts;
	} const cases[] = {
		{GameLua::sm_purchaseItemIds[0], std::string("store:") + GameLua::sm_purchaseItemIds[0] + ",1,0", 0},
		{"cancel", "store:,2,2", 0},
		{"e0", "store:,2,6", 1},
		{"e1", "store:,2,1", 1},
		{"e2", "store:,2,2", 0},
		{"e3", "store:,2,3", 1},
		{"e4", "store:,2,4", 1},
		{"e7", "store:,2,6", 1},
	};
	for (Case const& c : cases)
	{
		alerts.clear();
		run("iapBuyItem('" + c.id + "', 'onStore')");
		frame();
		EXPECT_EQ(std::vector<std::string>{c.logged}, log()) << c.id;
		EXPECT_EQ(c.alerts, alerts.size()) << c.id;
	}

	// iapIsAllowed reads the rewritten catalogue without a new init.
	bundle.write("store-catalogue.json", "{\"paymentsAllowed\": false, \"products\": []}");
	alerts.clear();
	EXPECT_EQ("false", eval("iapIsAllowed()"));
	run("iapBuyItem('x', 'other')");
	frame();
	EXPECT_EQ(std::vector<std::string>{"other:,2,4"}, log());
	EXPECT_EQ(std::vector<std::string>{"Payment Error|In-App purchase is disabled from the device settings."}, alerts);

	// With an empty callback name the outcome is still consumed but reported to no one.
	run("iapBuyItem('', '')");
	frame();
	EXPECT_TRUE(log().empty()) << "an empty callback name drops the outcome";
}

TEST_F(PlatformGlue, RestoreByANewHostLeavesConsumablesOut)
{
	script();
	// Index 1 is odd, so consumable; the restore below is expected to report only 2 and 0, each
	// with status 3, then a closing "store:,1,0".
	for (int i : {2, 1, 0})
		run(std::string("iapBuyItem('") + GameLua::sm_purchaseItemIds[i] + "', 'onStore')");
	frame();
	EXPECT_EQ(3u, log().size());
	destroyHost();

	script();
	run("iapRestoreItems('onStore')");
	frame();
	EXPECT_EQ((std::vector<std::string>{std::string("store:") + GameLua::sm_purchaseItemIds[2] + ",3,0",
				  std::string("store:") + GameLua::sm_purchaseItemIds[0] + ",3,0", "store:,1,0"}),
		log());
}

TEST_F(PlatformGlue, AResultBeforeAnyCallbackWaitsForTheFirst)
{
	script();
	// A result that arrives before any store callback is set is kept, then delivered ahead of the
	// init's own result once iapInitItemPurchase names one.
	host().paymentFinished("early", pf::CommerceListener::PAYMENT_SUCCESS, pf::Commerce::COMMERCE_ERROR_NONE);
	frame();
	EXPECT_TRUE(log().empty());
	run("iapInitItemPurchase('onStore')");
	frame();
	EXPECT_EQ((std::vector<std::string>{"store:early,1,0", "store:,1,0"}), log());
}

TEST_F(PlatformGlue, NotificationsReachTheCallback)
{
	script();
	// Drains anything already due, so that only this test's notifications are counted below.
	pf::LocalNotificationsImpl::takeDue(100);
	EXPECT_EQ("true", eval("addNotificationAfter('a', 5, 'text %s')"));
	EXPECT_EQ("true", eval("addNotificationAfter('b', 1, '')"));
	// A NaN delay schedules nothing and returns false, as does removing a name never scheduled.
	EXPECT_EQ("false", eval("addNotificationAfter('c', 0/0, '')"));
	EXPECT_EQ("false", eval("removeNotification('c')"));
	for (std::string const& name : pf::LocalNotificationsImpl::takeDue(110))
		pf::LocalNotificationsImpl::notifyListeners(name);
	// Due notifications are dropped while no callback name is set.
	EXPECT_TRUE(log().empty()) << "no callback name yet";

	run("setNotificationCallback('onNote') addNotificationAfter('a', 1, '') addNotificationAfter('b', 2, '')");
	// Removing 'a' after it was scheduled leaves only 'b' to fire.
	EXPECT_EQ("true", eval("removeNotification('a')"));
	for (std::string const& name : pf::LocalNotificationsImpl::takeDue(120))
		pf::LocalNotificationsImpl::notifyListeners(name);
	EXPECT_EQ(std::vector<std::string>{"note:b"}, log());

	run("addNotificationAfter('x', 1, '') removeAllNotifications()");
	EXPECT_TRUE(pf::LocalNotificationsImpl::scheduled().empty());
	// With the "notifications" default off, scheduling returns false and adds nothing.
	pf::UserDefaults::standard().setBoolean("notifications", false);
	EXPECT_EQ("false", eval("addNotificationAfter('x', 1, '')"));
	EXPECT_TRUE(pf::LocalNotificationsImpl::scheduled().empty());

	destroyHost();
	EXPECT_TRUE(pf::LocalNotificationsImpl::listeners().empty()) << "the host leaves the list with its services";
}

TEST_F(PlatformGlue, VideoStopsAndRestartsUpdates)
{
	script();
	test::captureStdout();
	// A missing file only prints its name; updates are never stopped.
	run("playVideo('missing.mp4')");
	EXPECT_NE(std::string::npos, test::capturedStdout().find("missing.mp4"));
	EXPECT_TRUE(os.calls.empty());

	test::writeVideoClip(bundle / "clip.y4m", 16, 12, 2, 10, [](int, int& r, int& g, int& b) { r = g = b = 0; });
	// The platform interface here has no data path: the name is found in the
	// data folder, whatever the working folder; an absolute one as it is.
	for (std::string const& name : {std::string("clip.y4m"), bundle / "clip.y4m"})
	{
		SCOPED_TRACE(name);
		os.calls.clear();
		run("playVideo('" + name + "')");
		EXPECT_EQ(std::vector<std::string>{"stopUpdate()"}, os.calls);
		// At most ten 0.1 s turns run, stopping as soon as the video screen is gone; updates must
		// then have been restarted.
		for (int turn = 0; turn < 10 && pf::videoScreen(); ++turn)
			pf::runVideoSlot(0.1f, context);
		EXPECT_EQ((std::vector<std::string>{"stopUpdate()", "startUpdate()"}), os.calls);
	}
}

TEST_F(PlatformGlue, AnalyticsLines)
{
	script();
	run("resetTimer()");
	auto printed = [&](std::string const& code) {
		test::captureStdout();
		run(code);
		return test::capturedStdout();
	};
	// timerSeconds rounds to the nearest second, half up (1500 gives 2). It gives 0 for negative
	// spans and clamps to INT32_MAX.
	for (auto [ms, seconds] : std::vector<std::pair<int64_t, int>>{{1499, 1}, {1500, 2}, {499, 0}, {-5, 0}, {INT64_MAX / 2, INT32_MAX}})
		EXPECT_EQ(seconds, host::Tally::timerSeconds(ms)) << ms;
	// Through the script, with room for the time the call takes.
	host().tally().setTimerStart(lang::System::currentTimeMillis() - 1200);
	std::string out = printed("logTallyTimerEvent('t')");
	EXPECT_NE(std::string::npos, out.find("logTallyTimerEvent: t, 1s, (")) << out;
	EXPECT_NE(std::string::npos, out.find("Logging tally event: name=t paramname=seconds paramvalue=1\n")) << out;
	// A start in the future counts as 0 s.
	host().tally().setTimerStart(lang::System::currentTimeMillis() + 60000);
	EXPECT_NE(std::string::npos, printed("logTallyTimerEvent('t')").find(", 0s, (0ms)")) << "a clock set back counts 0";

	// Only entries with string keys and string values are logged, so n = 5 and [3] = 'x' are left
	// out; '100%' is printed as it is.
	out = printed("params = {a = 'b', n = 5, [3] = 'x', c = '100%'} logTallyEventWithParams('e', 'params')");
	EXPECT_NE(std::string::npos, out.find("Logging tally event with params: event=e\n"));
	EXPECT_NE(std::string::npos, out.find("Param: a = b\n"));
	EXPECT_NE(std::string::npos, out.find("Param: c = 100%\n"));
	EXPECT_EQ(std::string::npos, out.find("Param: n")) << out;
	EXPECT_EQ(std::string::npos, out.find("= x")) << out;
	// The event name is printed literally, never used as a format.
	EXPECT_EQ("Logging tally event: name=%s%d\n", printed("logTallyEvent('%s%d')"));
	EXPECT_NE("", error("logTallyEvent(nil)"));
	// These ad calls print nothing; requestBannerAd prints only its own name.
	EXPECT_EQ("", printed("showBannerAd() stopAds() disableiAds()"));
	EXPECT_EQ("GameLua::requestBannerAd()", printed("requestBannerAd()"));
}

} // namespace
