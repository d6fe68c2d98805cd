// The one table of libcurl's options against the options this libcurl has.
#include <net/CurlRules.h>
#include <net/GlobalInit.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{

std::vector<std::string> namesOf(net::CurlRule const& rule)
{
	std::vector<std::string> names;
	std::istringstream in(rule.names);
	for (std::string name; in >> name;)
		names.push_back(name);
	return names;
}

} // namespace

TEST(CurlRules, EveryOptionOfTheLibraryIsARowForEachUser)
{
	net::globalInit();
	unsigned count = 0;
	net::CurlRule const* rules = net::curlRules(count);
	// Rows naming each option, for each user.
	std::map<std::string, std::map<unsigned, int>> rows;
	for (unsigned i = 0; i < count; ++i)
	{
		std::vector<std::string> const names = namesOf(rules[i]);
		EXPECT_FALSE(names.empty()) << "row " << i;
		EXPECT_TRUE(rules[i].kind == net::CurlRule::LEFT || names.size() == 1) << rules[i].names << ": a row that sets names one option";
		EXPECT_NE(0u, rules[i].users & net::CURL_BOTH) << rules[i].names;
		EXPECT_TRUE(rules[i].why && *rules[i].why) << rules[i].names;
		EXPECT_EQ(rules[i].kind == net::CurlRule::LIMIT, rules[i].limit != nullptr) << rules[i].names;
		for (std::string const& name : names)
		{
			EXPECT_NE(nullptr, curl_easy_option_by_name(name.c_str())) << name << ": a row naming no option of this libcurl";
			for (unsigned user : {unsigned(net::CURL_DOWNLOADS), unsigned(net::CURL_AGENT)})
				if (rules[i].users & user)
					++rows[name][user];
		}
	}

	size_t options = 0;
	for (curl_easyoption const* option = curl_easy_option_next(nullptr); option; option = curl_easy_option_next(option))
	{
		// An alias shares its target's row.
		if (option->flags & CURLOT_FLAG_ALIAS)
			continue;
		++options;
		for (unsigned user : {unsigned(net::CURL_DOWNLOADS), unsigned(net::CURL_AGENT)})
			EXPECT_EQ(1, rows[option->name][user]) << option->name << " for user " << user << ": one row, no more, no less";
	}
	EXPECT_LE(300u, options);

	// Every row the library takes, for both users, with the limits of a download.
	CURL* curl = curl_easy_init();
	ASSERT_NE(nullptr, curl);
	EXPECT_EQ("", net::applyCurlRules(curl, net::CURL_DOWNLOADS, net::HttpLimits()));
	EXPECT_EQ("", net::applyCurlRules(curl, net::CURL_AGENT, net::HttpLimits()));
	curl_easy_cleanup(curl);
}

// With NOSIGNAL, a name look-up is bounded by the connect time-out only when
// the library resolves on a thread of its own; otherwise a look-up that hangs
// would hold a download past every limit.
TEST(CurlRules, NameLookUpsRunOnTheirOwnThread)
{
	net::globalInit();
	curl_version_info_data const* info = curl_version_info(CURLVERSION_NOW);
	ASSERT_NE(nullptr, info);
	EXPECT_NE(0, info->features & CURL_VERSION_ASYNCHDNS) << info->version;
}
