// The sound library's choices over what is heard, read from its installed
// headers and asked of the library itself: each is a row of the output's
// rules.
#include <audio/OpenAL/OpenALRules.h>
#include <gtest/gtest.h>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>

using audio::OpenALRule;

namespace
{

struct HeaderName
{
	int value;
	/** alc.h documents it as a context attribute. */
	bool contextAttribute;
};

/** Every AL_ and ALC_ name the installed headers define as a number. */
std::map<std::string, HeaderName> headerNames()
{
	std::map<std::string, HeaderName> names;
	std::regex const define(R"(^\s*#define\s+(ALC?_[A-Z0-9_]+)\s+(0x[0-9A-Fa-f]+|[0-9]+)\b)");
	for (char const* header : {"al.h", "alc.h", "alext.h", "efx.h"})
	{
		std::ifstream in(std::string(OPENAL_HEADERS) + "/" + header);
		EXPECT_TRUE(in.good()) << OPENAL_HEADERS << "/" << header;
		std::string line, comment;
		while (std::getline(in, line))
		{
			std::smatch match;
			if (std::regex_search(line, match, define))
				names[match[1]] = {static_cast<int>(std::stol(match[2], nullptr, 0)), comment.find("Context attribute:") != std::string::npos};
			comment = line.rfind("/**", 0) == 0 ? line : std::string();
		}
	}
	return names;
}

/** The rows of kind, by number. */
std::set<int> rowsOf(OpenALRule::Kind kind)
{
	unsigned count = 0;
	OpenALRule const* rules = audio::openALRules(count);
	std::set<int> params;
	for (unsigned i = 0; i < count; ++i)
		if (rules[i].kind == kind)
			params.insert(rules[i].param);
	return params;
}

} // namespace

// The families: every context attribute (one alc.h documents as such, or one
// the library reports among a context's attributes, its version numbers
// aside), every source property and every listener property (a number the
// library reads back from a source or the listener without an error). A
// name that shares its number with a row (a buffer format with a source
// property) is that row's. Each row names a header's name of its number
// and says why.
TEST(OpenALRules, EveryChoiceOfTheLibraryIsARow)
{
	std::map<std::string, HeaderName> const names = headerNames();
	ASSERT_GT(names.size(), 100u);

	unsigned count = 0;
	OpenALRule const* rules = audio::openALRules(count);
	std::set<std::pair<int, std::string>> seen;
	for (unsigned i = 0; i < count; ++i)
	{
		OpenALRule const& rule = rules[i];
		SCOPED_TRACE(rule.name);
		auto const found = names.find(rule.name);
		ASSERT_NE(names.end(), found) << "no such name in the headers";
		EXPECT_EQ(found->second.value, rule.param);
		EXPECT_TRUE(rule.why && *rule.why);
		EXPECT_TRUE(seen.insert({rule.kind, rule.name}).second) << "two rows";
		EXPECT_TRUE(rule.value != OpenALRule::MIX_RATE || rule.kind == OpenALRule::ATTRIBUTE);
	}

	ALCdevice* device = alcLoopbackOpenDeviceSOFT(nullptr);
	ASSERT_NE(nullptr, device);
	int const format[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT, ALC_FREQUENCY, 22050, 0};
	ALCcontext* context = alcCreateContext(device, format);
	ASSERT_NE(nullptr, context);
	ASSERT_TRUE(alcMakeContextCurrent(context));
	ALCint size = 0;
	alcGetIntegerv(device, ALC_ATTRIBUTES_SIZE, 1, &size);
	std::vector<ALCint> reported(static_cast<size_t>(std::max(size, 0)));
	alcGetIntegerv(device, ALC_ALL_ATTRIBUTES, size, reported.data());
	std::set<int> attributes;
	for (size_t i = 0; i + 1 < reported.size() && reported[i]; i += 2)
		attributes.insert(reported[i]);
	ALuint source = 0;
	alGenSources(1, &source);
	ASSERT_EQ(AL_NO_ERROR, alGetError());

	std::set<int> const attributeRows = rowsOf(OpenALRule::ATTRIBUTE), sourceRows = rowsOf(OpenALRule::SOURCE),
						listenerRows = rowsOf(OpenALRule::LISTENER);
	std::set<std::string> missing;
	for (auto const& [name, header] : names)
	{
		int const v = header.value;
		if (name.rfind("ALC_", 0) == 0)
		{
			bool const attribute = header.contextAttribute || (attributes.count(v) && name.find("VERSION") == std::string::npos);
			if (attribute && !attributeRows.count(v))
				missing.insert(name + " (context attribute)");
			continue;
		}
		if (v == 0)
			continue;
		double doubles[16];
		ALint64SOFT longs[16];
		alGetSourcedvSOFT(source, v, doubles);
		bool sourceProperty = alGetError() == AL_NO_ERROR;
		alGetSourcei64vSOFT(source, v, longs);
		sourceProperty = (alGetError() == AL_NO_ERROR) || sourceProperty;
		if (sourceProperty && !sourceRows.count(v))
			missing.insert(name + " (source)");
		float floats[16];
		ALint ints[16];
		alGetListenerfv(v, floats);
		bool listenerProperty = alGetError() == AL_NO_ERROR;
		alGetListeneriv(v, ints);
		listenerProperty = (alGetError() == AL_NO_ERROR) || listenerProperty;
		if (listenerProperty && !listenerRows.count(v))
			missing.insert(name + " (listener)");
	}
	alDeleteSources(1, &source);
	alcMakeContextCurrent(nullptr);
	alcDestroyContext(context);
	alcCloseDevice(device);

	// The families were found at all: a reader that finds nothing passes nothing.
	EXPECT_TRUE(attributes.count(ALC_HRTF_SOFT));
	EXPECT_TRUE(names.at("ALC_FREQUENCY").contextAttribute);
	std::string list;
	for (std::string const& name : missing)
		list += " " + name;
	EXPECT_TRUE(missing.empty()) << "without a row:" << list;
}
