#include <pf/linux/Plugin.h>
#include <pf/linux/VideoPlugin.h>
#include <pf/linux/ffmpeg/VideoRules.h>
#include <gtest/gtest.h>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace
{

/** The video plugin's table, as the plugin the program opens has it. */
struct Table
{
	std::span<pf::VideoRule const> rules;
	char const* containers = "";
	char const* codecs = "";

	Table()
	{
		static pf::Plugin plugin(pf::VIDEO_PLUGIN);
		EngVideoRules const get = reinterpret_cast<EngVideoRules>(plugin.function("engVideoRules"));
		if (!get)
		{
			ADD_FAILURE() << plugin.error();
			return;
		}
		pf::VideoRule const* first = nullptr;
		std::size_t count = 0;
		get(&first, &count, &containers, &codecs);
		rules = std::span<pf::VideoRule const>(first, count);
	}
};

std::vector<std::string> split(char const* text, char separator)
{
	std::vector<std::string> parts;
	std::istringstream in(text);
	for (std::string part; std::getline(in, part, separator);)
		if (!part.empty())
			parts.push_back(part);
	return parts;
}

/** The options of cls (named values of other options aside); reading: only those that apply when reading. */
std::set<std::string> optionsOf(AVClass const* cls, bool reading)
{
	std::set<std::string> names;
	if (!cls)
		return names;
	AVOption const* option = nullptr;
	while ((option = av_opt_next(&cls, option)))
		if (option->type != AV_OPT_TYPE_CONST && (!reading || (option->flags & AV_OPT_FLAG_DECODING_PARAM)))
			names.insert(option->name);
	return names;
}

/** Every option the plugin hands to the libraries, by owner as the rules name them. */
std::map<std::string, std::set<std::string>> libraryOptions(Table const& table)
{
	std::map<std::string, std::set<std::string>> owners = {
		{"format", optionsOf(avformat_get_class(), true)},
		{"codec", optionsOf(avcodec_get_class(), true)},
		{"file", optionsOf(avio_protocol_get_class("file"), true)},
		{"scale", optionsOf(sws_get_class(), false)},
		{"resample", optionsOf(swr_get_class(), false)},
	};
	for (std::string const& name : split(table.containers, ','))
	{
		AVInputFormat const* demuxer = av_find_input_format(name.c_str());
		EXPECT_NE(nullptr, demuxer) << "no demuxer " << name;
		if (demuxer)
			owners[name] = optionsOf(demuxer->priv_class, true);
	}
	for (std::string const& name : split(table.codecs, ','))
	{
		AVCodec const* decoder = avcodec_find_decoder_by_name(name.c_str());
		EXPECT_NE(nullptr, decoder) << "no decoder " << name;
		if (!decoder)
			continue;
		// A movie's stream gets the first decoder of its codec: another one would be refused.
		EXPECT_EQ(decoder, avcodec_find_decoder(decoder->id)) << name << " is not the decoder the library picks";
		owners[name] = optionsOf(decoder->priv_class, true);
	}
	return owners;
}

// Every option in scope has its row (set, taken from the movie, or left
// with a reason), and every row names options that exist: a library
// update that adds one fails here until it is decided.
TEST(VideoRules, EveryOptionOfTheLibrariesHasItsRow)
{
	Table const table;
	ASSERT_FALSE(table.rules.empty());
	std::map<std::string, std::set<std::string>> const owners = libraryOptions(table);
	std::map<std::string, std::set<std::string>> decided;
	for (pf::VideoRule const& rule : table.rules)
	{
		SCOPED_TRACE(std::string(rule.owner) + " " + rule.names);
		EXPECT_TRUE(rule.reason && *rule.reason);
		EXPECT_EQ(rule.how == pf::VideoRule::LEFT, rule.value == nullptr);
		auto const owner = owners.find(rule.owner);
		ASSERT_NE(owners.end(), owner) << "a row for no library part";
		std::vector<std::string> const names = split(rule.names, ' ');
		EXPECT_FALSE(names.empty());
		if (rule.how == pf::VideoRule::SET)
		{
			EXPECT_EQ(1u, names.size()) << "a value set is one option's";
		}
		for (std::string const& name : names)
		{
			EXPECT_TRUE(owner->second.count(name)) << name << " is no option of " << rule.owner;
			EXPECT_TRUE(decided[rule.owner].insert(name).second) << name << " has two rows";
		}
	}
	for (auto const& [owner, names] : owners)
		for (std::string const& name : names)
			EXPECT_TRUE(decided[owner].count(name)) << owner << " option " << name << " has no row";
}

// What is set is taken as it is spelled: a value the library cannot read
// would fail every movie, or be dropped without a word.
TEST(VideoRules, ValuesSetAreOnesTheLibrariesTake)
{
	AVFormatContext* format = avformat_alloc_context();
	AVCodecContext* codec = avcodec_alloc_context3(nullptr);
	SwsContext* scale = sws_alloc_context();
	SwrContext* resample = swr_alloc();
	std::map<std::string, void*> const objects = {{"format", format}, {"codec", codec}, {"scale", scale}, {"resample", resample}};
	int checked = 0;
	for (pf::VideoRule const& rule : Table().rules)
	{
		auto const object = objects.find(rule.owner);
		if (rule.how != pf::VideoRule::SET || object == objects.end())
			continue;
		EXPECT_GE(av_opt_set(object->second, rule.names, rule.value, 0), 0) << rule.owner << " " << rule.names << "=" << rule.value;
		++checked;
	}
	EXPECT_GT(checked, 10);
	swr_free(&resample);
	sws_freeContext(scale);
	avcodec_free_context(&codec);
	avformat_free_context(format);
}

} // namespace
