// The resource manager on the recording fake context with writer-made files
// in a temporary bundle folder, and on a real audio output whose sound goes
// to the wave writer.

#include "ResourceFixtures.h"
#include <audio/AudioClipCursor.h>
#include <game/Resources.h>
#include <gr/RenderState2D.h>
#include <io/IOException.h>
#include <support/AudioWaveEnvironment.h>
#include <support/OutputCapture.h>
#include <gtest/gtest.h>
#include <functional>

using game::Anchor;

namespace
{

::testing::Environment* const wave = ::testing::AddGlobalTestEnvironment(new AudioWaveEnvironment(22050));

// One channel, 16 bits, 22050 Hz; the field order shows in the channel-count error raised for {3,
// 16, 22050} below.
audio::AudioConfiguration const MONO16{1, 16, 22050};

class ResourcesTest : public ::testing::Test
{
protected:
	gametest::Bundle bundle;
	// The bundle is declared first, so its context exists when the manager is built.
	lang::Ptr<game::Resources> res = new game::Resources(bundle.context);

	void SetUp() override
	{
		gametest::writeResourceFiles(bundle);
		res->setPath("data");
	}

	/** The image and size of the last draw, "none" without one. */
	std::string lastDraw() const
	{
		std::vector<gr::fake::Call> const draws = bundle.context->callsOf("Image.draw");
		if (draws.empty())
			return "none";
		std::vector<std::string> const& a = draws.back().args;
		// Argument 0 is the image's name; arguments 3 and 4 are the drawn size.
		return a[0] + " " + a[3] + "x" + a[4];
	}
};

TEST_F(ResourcesTest, sameBaseNameInTwoFolders)
{
	// Sheets are stored by base name: loading b/same.dat without a reload returns the sheet from
	// folder a, and b's sprites stay unknown.
	game::SpriteSheet* a = res->createSpriteSheet("a/same.dat", false);
	EXPECT_EQ(res->createSpriteSheet("b/same.dat", false), a);
	EXPECT_TRUE(res->getSprite("fromA"));
	EXPECT_FALSE(res->getSprite("fromB"));
	EXPECT_EQ(res->findSpriteSheet("fromA"), a);

	// With a reload the sheet is replaced: the sprites of a leave the registry, and those of b
	// enter it.
	game::SpriteSheet* b = res->createSpriteSheet("b/same.dat", true);
	EXPECT_NE(b, a);
	EXPECT_EQ(res->getSpriteSheet("same"), b);
	EXPECT_FALSE(res->getSprite("fromA"));
	EXPECT_EQ(res->getSpriteWidth("fromB"), 6);
}

TEST_F(ResourcesTest, lastSheetOfASpriteNameWinsAndItsReleaseRemovesTheName)
{
	// Both sheets hold "star", and the one loaded later wins the name, as the size, pivot and
	// image of the draw show.
	res->createSpriteSheet("img/s1.dat", false);
	res->createSpriteSheet("img/s2.dat", false);
	EXPECT_EQ(res->getSpriteWidth("star"), 20);
	EXPECT_EQ(res->getSpritePivotY("star"), 10);
	res->drawSprite("star", 0, 0, Anchor());
	EXPECT_EQ(lastDraw(), "data/img/s2.png 20x20");
	res->drawSprite("one", 0, 0, 80, 10, Anchor());
	EXPECT_EQ(lastDraw(), "data/img/s1.png 80x10");

	// Releasing s2 removes the name "star" from the registry, although s1 still holds a sprite of
	// that name; lookups of an unknown name then give 0, and draws of it do nothing.
	res->releaseSpriteSheet("img/s2.dat");
	EXPECT_FALSE(res->getSprite("star"));
	EXPECT_TRUE(res->getSpriteSheet("s1")->getSprite("star"));
	EXPECT_EQ(res->getSpriteWidth("star"), 0);
	bundle.context->clearCalls();
	res->drawSprite("star", 0, 0, Anchor());
	res->drawSprite("nothing", 0, 0, 5, 5, Anchor());
	EXPECT_EQ(lastDraw(), "none");
	EXPECT_EQ(res->getSpriteHeight("nothing") + res->getSpritePivotX("nothing"), 0);
}

TEST_F(ResourcesTest, compositesShareTheRegistry)
{
	// A composite set needs its sprites in the registry. The failed load names the missing sprite
	// and registers no set.
	std::string const unloaded = message<lang::Exception>([&] { res->createCompoSpriteSet("img/c.dat", false); });
	EXPECT_NE(unloaded.find("Sprite \"one\" not loaded while loading "), std::string::npos) << unloaded;
	EXPECT_FALSE(res->getCompoSpriteSet("c"));
	res->createSpriteSheet("img/s1.dat", false);
	game::CompoSpriteSet* set = res->createCompoSpriteSet("img/c.dat", false);
	EXPECT_EQ(res->findCompoSpriteSet("pair"), set);
	// The composite's name is not a sprite or a sheet, yet getSpriteWidth answers for it with the
	// composite's width.
	EXPECT_FALSE(res->getSprite("pair"));
	EXPECT_FALSE(res->findSpriteSheet("pair"));
	ASSERT_TRUE(res->getCompoSprite("pair"));
	EXPECT_EQ(res->getSpriteWidth("pair"), res->getCompoSprite("pair")->getWidth());
	bundle.context->clearCalls();
	// The size given is ignored for a composite: each of its two parts draws once at its own size.
	res->drawSprite("pair", 50, 50, 1000, 1000, Anchor());
	EXPECT_EQ(bundle.context->count("Image.draw"), 2); // unscaled, one draw per part
	EXPECT_EQ(lastDraw(), "data/img/s1.png 10x10");

	// The released sheet's sprites live on in the composite.
	res->releaseSpriteSheet("s1");
	res->drawSprite("pair", 50, 50, Anchor());
	EXPECT_EQ(lastDraw(), "data/img/s1.png 10x10");
	// Releasing the set by its path removes "pair".
	res->releaseCompoSpriteSet("img/c.dat");
	EXPECT_FALSE(res->getCompoSprite("pair"));
}

TEST_F(ResourcesTest, failuresLeaveEverythingAsItWas)
{
	game::SpriteSheet* s1 = res->createSpriteSheet("img/s1.dat", false);
	// Overwrites the file with broken bytes; the reload raises, and the old sheet and its sprites
	// stay.
	bundle.write("data/img/s1.dat", "QRX5 broken");
	EXPECT_EQ(message<lang::Exception>([&] { res->createSpriteSheet("img/s1.dat", true); }), "Malformed QRX5 file: data/img/s1.dat");
	EXPECT_EQ(res->getSpriteSheet("s1"), s1);
	EXPECT_EQ(res->getSpriteWidth("one"), 40);

	std::string const missing = message<lang::Exception>([&] { res->createBitmapFont("fonts/none.dat", false); });
	// The opening error begins with "Failed to open " and names the full path and the errno.
	EXPECT_EQ(missing.rfind("Failed to open ", 0), 0u) << missing;
	EXPECT_NE(missing.find("/data/fonts/none.dat with errno "), std::string::npos) << missing;
	EXPECT_NE(message<lang::Exception>([&] { res->createTextGroupSet("loc/none.dat", false); }), "no exception");
	EXPECT_NE(message<lang::Exception>([&] { res->createCompoSpriteSet("none.dat", false); }), "no exception");
	EXPECT_FALSE(res->getFont("none"));
	EXPECT_FALSE(res->getTextGroupSet("none"));
}

// A sheet, composite set, font or text set that a script loads but the
// build did not pack: when the pack step's map names the folder the data
// came from, the line names the file, its source in that folder (there or
// not) and the line of chunked_files that packs it, never the build's path;
// still an io::IOException. Without a map the opening error stays.
TEST_F(ResourcesTest, aFileTheBuildDidNotPackNamesItsSourceAndChunkedFiles)
{
	// Sources exist for extra.sheet and round.font only, and the map ties sprites/play.dat to
	// data/game/sprites/play.sheet. The expected lines look for other sources under data/game,
	// with the extension of each kind (sheet, font, text, comp).
	bundle.write("repo/data/game/sprites/extra.sheet", "image extra.png 8 8\n");
	bundle.write("repo/data/game/fonts/round.font", "image round.png\n");
	bundle.write("repo/build/bundle/data_ipad/pack-sources.txt", "sprites/play.dat\tdata/game/sprites/play.sheet\n");
	res->setPath("repo/build/bundle/data_ipad");
	std::string const list = " to chunked_files in data/CMakeLists.txt";
	struct Case
	{
		std::function<void()> load;
		std::string line;
	} const cases[] = {
		{[&] { res->createSpriteSheet("sprites/extra.dat", false); },
			"sprites/extra.dat: not in the data folder: the build did not pack data/game/sprites/extra.sheet: add \"sprites/extra.sheet sheet "
			"sprites/extra.dat\"" + list},
		{[&] { res->createBitmapFont("/fonts/round.dat", false); },
			"fonts/round.dat: not in the data folder: the build did not pack data/game/fonts/round.font: add \"fonts/round.font font fonts/round.dat\"" +
				list},
		{[&] { res->createTextGroupSet("localization/EXTRA.dat", false); },
			"localization/EXTRA.dat: not in the data folder, nor is data/game/localization/EXTRA.text there to pack it from: write it and add "
			"\"localization/EXTRA.text text localization/EXTRA.dat\"" + list},
		{[&] { res->createCompoSpriteSet("sprites/more.dat", false); },
			"sprites/more.dat: not in the data folder, nor is data/game/sprites/more.comp there to pack it from: write it and add "
			"\"sprites/more.comp comp sprites/more.dat\"" + list},
	};
	for (Case const& c : cases)
	{
		SCOPED_TRACE(c.line);
		// Starts as "no exception" so that a load that does not throw fails the comparison with a
		// readable value. Only io::IOException is caught, so any other exception fails the test.
		std::string line = "no exception";
		try
		{
			c.load();
		}
		catch (io::IOException const& e)
		{
			line = e.getMessage().format();
		}
		EXPECT_EQ(c.line, line);
	}
	// Failed loads leave nothing registered.
	EXPECT_FALSE(res->getSpriteSheet("extra"));
	EXPECT_FALSE(res->getTextGroupSet("EXTRA"));

	// A data folder without the map (packed by hand): the opening error.
	bundle.write("repo/build/bundle/data_ipad/pack-sources.txt", "");
	res->setPath("repo/build/bundle/data_ipad");
	std::string const missing = message<lang::Exception>([&] { res->createSpriteSheet("sprites/extra.dat", false); });
	EXPECT_EQ(0u, missing.rfind("Failed to open ", 0)) << missing;
}

TEST_F(ResourcesTest, textsFollowTheLocale)
{
	// A set that is not there returns the key.
	EXPECT_EQ(res->getString("TEXTS", "HELLO"), "HELLO"); // no such set
	res->createTextGroupSet("loc/TEXTS.dat", false);
	// A set with no language loaded raises and names the current locale.
	EXPECT_EQ(message<lang::Exception>([&] { res->getString("TEXTS", "HELLO"); }), "Trying to get TextGroup for language which is not loaded. Language: \"en_EN\"");
	res->loadLocale("TEXTS", "en_EN");
	EXPECT_EQ(res->getString("TEXTS", "HELLO"), "Hello");
	EXPECT_EQ(res->getString("TEXTS", "MISSING"), "MISSING");

	// An absent language raises and keeps the texts.
	EXPECT_EQ(message<lang::Exception>([&] { res->loadLocale("TEXTS", "fr_FR"); }), "Trying to load TextGroup for language not present in data file. Language: \"fr_FR\"");
	EXPECT_EQ(res->getString("TEXTS", "HELLO"), "Hello");

	res->loadLocale("TEXTS", "de_DE");
	res->useLocale("de_DE");
	EXPECT_EQ(res->getString("TEXTS", "HELLO"), "Hallo");
	// Loading de_DE after en_EN leaves one group in the set.
	EXPECT_EQ(res->getTextGroupSet("TEXTS")->getTextGroups().size(), 1u);
	// Loading a language for a set that is not there raises nothing.
	res->loadLocale("NOSET", "de_DE");
}

// A text that is not in its set shows its key, and one line says so, once
// for each set, language and key however often it is looked up (a language
// loaded anew says nothing again); the set's file is named as the pack step
// knows it.
TEST_F(ResourcesTest, aMissingTextIsOneLineForEachKeyAndLanguage)
{
	// The map entry makes the lines name data/game/loc/TEXTS.text instead of the data folder's
	// path.
	bundle.write("data/pack-sources.txt", "loc/TEXTS.dat\tdata/game/loc/TEXTS.text\n");
	res->setPath("data");
	res->createTextGroupSet("loc/TEXTS.dat", false);
	test::captureStdout();
	// No set of the name: the key is drawn as plain text, without a line.
	EXPECT_EQ(res->getString("PLAIN", "SCORE 10"), "SCORE 10");
	// Three passes of three lookups each. HELO and BYE are missing in both languages, and HELLO is
	// there, so four lines are expected.
	for (char const* language : {"en_EN", "de_DE", "en_EN"})
	{
		res->loadLocale("TEXTS", language);
		res->useLocale(language);
		for (int i = 0; i < 3; ++i)
		{
			EXPECT_EQ(res->getString("TEXTS", "HELO"), "HELO");
			EXPECT_EQ(res->getString("TEXTS", "BYE"), "BYE");
			EXPECT_EQ(res->getString("TEXTS", "HELLO"), std::string(language) == "en_EN" ? "Hello" : "Hallo");
		}
	}
	EXPECT_EQ("data/game/loc/TEXTS.text: no text \"HELO\" in language en_EN: the key is shown\n"
			  "data/game/loc/TEXTS.text: no text \"BYE\" in language en_EN: the key is shown\n"
			  "data/game/loc/TEXTS.text: no text \"HELO\" in language de_DE: the key is shown\n"
			  "data/game/loc/TEXTS.text: no text \"BYE\" in language de_DE: the key is shown\n",
		test::capturedStdout());
}

TEST_F(ResourcesTest, currentFontOutlivesItsRelease)
{
	res->createTextGroupSet("loc/TEXTS.dat", false);
	res->loadLocale("TEXTS", "en_EN");
	// Without a current font, drawing and font queries raise.
	EXPECT_EQ(message<lang::Exception>([&] { res->drawString("TEXTS", "HELLO", 0, 0, Anchor()); }), "No font is set while trying to draw string");
	EXPECT_EQ(message<lang::Exception>([&] { res->getFontHeight(); }), "No font is set while trying to get font height!");

	game::BitmapFont* font = res->createBitmapFont("img/f.dat", false);
	// Asking for an unknown font keeps the current one: none at first, and later the font already
	// chosen.
	res->useFont("nofont");
	EXPECT_FALSE(res->getCurrentFont());
	res->useFont("f");
	EXPECT_EQ(res->getCurrentFont(), font);
	res->useFont("nofont");
	EXPECT_EQ(res->getCurrentFont(), font);
	EXPECT_EQ(res->getFontHeight(), res->getFontMaxAscending() + res->getFontMaxDescending());
	EXPECT_EQ(res->getFontLeading(), 3);
	EXPECT_EQ(res->getFontTracking(), 1);

	// Releasing removes the font's name, but the current font still draws "AB" as two glyphs from
	// f.png and still measures strings.
	res->releaseFont("img/f.dat");
	EXPECT_FALSE(res->getFont("f"));
	bundle.context->clearCalls();
	res->drawString("TEXTS", "AB", 10, 10, Anchor());
	EXPECT_EQ(bundle.context->count("Image.draw"), 2);
	EXPECT_EQ(lastDraw(), "data/img/f.png 8x13");
	EXPECT_EQ(res->getStringWidth("AB", 0, 2), font->getStringWidth("AB", 0, 2));
}

TEST_F(ResourcesTest, captureSpriteTwiceReusesTheImage)
{
	// Captures the screen into a sheet named "shot" whose sprite has the context's size; a second
	// capture reuses the same sheet and image, and the context records two captures.
	res->captureSprite("shot");
	game::SpriteSheet* sheet = res->getSpriteSheet("shot");
	ASSERT_TRUE(sheet);
	gr::Image* image = sheet->getImage();
	EXPECT_EQ(res->getSpriteWidth("shot"), bundle.context->width());
	EXPECT_EQ(res->getSpriteHeight("shot"), bundle.context->height());
	res->captureSprite("shot");
	EXPECT_EQ(res->getSpriteSheet("shot"), sheet);
	EXPECT_EQ(sheet->getImage(), image);
	EXPECT_EQ(bundle.context->count("capture"), 2);
}

TEST_F(ResourcesTest, clipRectGoesToTheRenderState)
{
	// The default clip rectangle is given by its corners.
	EXPECT_EQ(res->getClipRect(), gr::Rect(-10000, -10000, 10000, 10000));
	res->setClipRect(gr::Rect(1, 2, 30, 40));
	EXPECT_EQ(bundle.context->getRenderState2D().clipRect, gr::Rect(1, 2, 30, 40));
}

TEST_F(ResourcesTest, audioNeedsAnOutput)
{
	EXPECT_EQ(message<lang::Exception>([&] { res->createAudio("snd/tone.wav", "tone", true); }), "Trying to create audio but no audio output has been created");
	EXPECT_EQ(message<lang::Exception>([&] { res->playAudio("tone", 1, false, 0); }), "Trying to play audio clip but no audio output has been created");
	EXPECT_EQ(message<lang::Exception>([&] { res->stopAudio("tone"); }), "Trying to stop audio clip but no audio output has been created");
	EXPECT_EQ(message<lang::Exception>([&] { res->stopAllAudio(); }), "Trying to stop all audio clips but no audio output has been created");
	EXPECT_EQ(message<lang::Exception>([&] { res->startAudioOutput(); }), "Trying to start audio output but no audio output has been created");
	EXPECT_EQ(message<lang::Exception>([&] { res->startAudioInput(); }), "Trying to start audio input but no audio input has been created");
	// Queries without an output give false or 0, and setting the volume or stopping raises
	// nothing.
	EXPECT_FALSE(res->isAudioPlaying("tone"));
	EXPECT_FALSE(res->isAudioPlaying(1));
	EXPECT_EQ(res->getMasterVolume(), 0.f);
	res->setMasterVolume(0.5f);
	res->stopAudioOutput();
	res->stopAudioInput();
}

TEST_F(ResourcesTest, refusedOutputKeepsThePresentOne)
{
	// A second output or input that is refused leaves the present one in place.
	audio::AudioOutput* output = res->createAudioOutput(MONO16);
	EXPECT_EQ(message<lang::Exception>([&] { res->createAudioOutput(audio::AudioConfiguration{3, 16, 22050}); }), "Unsupported count of channels while creating AudioOutput");
	EXPECT_EQ(res->getAudioOutput(), output);
	audio::AudioInput* input = res->createAudioInput(MONO16);
	EXPECT_NE(message<lang::Exception>([&] { res->createAudioInput(audio::AudioConfiguration{1, 12, 22050}); }), "no exception");
	EXPECT_EQ(res->getAudioInput(), input);
}

/** All PCM bytes of a clip. */
soundgen::Bytes pcmOf(audio::AudioClip* clip)
{
	// Reads with a fresh cursor in 1000-byte pieces until getData returns 0 or less, so it works
	// the same for streamed and decoded clips.
	lang::Ptr<audio::AudioClipCursor> cursor = new audio::AudioClipCursor;
	soundgen::Bytes all, buffer(1000);
	for (int n; (n = clip->getData(buffer.data(), 1000, cursor)) > 0;)
		all.insert(all.end(), buffer.begin(), buffer.begin() + n);
	return all;
}

TEST_F(ResourcesTest, streamedAndDecodedClipsGiveTheSameBytes)
{
	res->createAudioOutput(MONO16);
	for (char const* file : {"snd/tone.wav", "snd/tone.mp3"})
	{
		audio::AudioClip* streamed = res->createAudio(file, "streamed", true);
		audio::AudioClip* decoded = res->createAudio(file, "decoded", false);
		soundgen::Bytes const bytes = pcmOf(decoded);
		EXPECT_GT(bytes.size(), 4000u) << file;
		// For each format, streaming must yield exactly the bytes that decoding gives.
		EXPECT_EQ(pcmOf(streamed), bytes) << file;
		EXPECT_EQ(decoded->channels(), 1) << file;
		EXPECT_EQ(decoded->sampleRate(), 22050) << file;
	}
	EXPECT_NE(message<lang::Exception>([&] { res->createAudio("snd/none.wav", "x", false); }), "no exception");
	// A failed create stores nothing under its name.
	EXPECT_FALSE(res->getAudioClip("x"));
}

// A damaged sound file: the line names the file as its maker knows it,
// streamed or decoded: the file the pack step copied it from, else its path
// in the data folder; never the build's copy. What it says is the reader's
// (tests/audio); a truncated file plays, with its line.
TEST_F(ResourcesTest, damagedSoundLinesNameTheSourceFile)
{
	res->createAudioOutput(MONO16);
	soundgen::Bytes const tone = soundgen::wav(soundgen::sine(1, 16, 22050, 441, 440, 0.5), 1, 16, 22050);
	std::string const wav(tone.begin(), tone.end());
	std::string pcmFloat = wav;
	pcmFloat[20] = 3; // the format field of "fmt "
	// Keeps the 12-byte RIFF header and moves the 24 bytes from offset 12 (the fmt chunk's 8-byte
	// header and 16-byte body) after the data chunk.
	std::string dataFirst = wav.substr(0, 12) + wav.substr(36) + wav.substr(12, 24);
	struct Case
	{
		char const* what;
		std::string bytes;
		char const* fault;
	};
	Case const cases[] = {
		{"not RIFF", std::string(64, 'x'), "{file}: Only RIFF/WAVE sounds are currently supported: a sound is"},
		{"too short", "RIFF", "{file}: Only RIFF/WAVE sounds are currently supported: a sound is"},
		{"an MP3 named .wav", "ID3\4" + std::string(20, '\0'), "{file}: Only RIFF/WAVE sounds are currently supported (this is an MP3: name it .mp3)"},
		{"not PCM", pcmFloat, "{file}: WAV was not PCM! RIFF AudioEncoding TwoCC value: 0x3 (floating-point samples)"},
		{"data before fmt", dataFirst, "Missing fmt chunk before data chunk in wav file {file}"},
		{"fmt cut short", wav.substr(0, 30), "Failed to read 16 bytes from {file}"},
		{"truncated data", wav.substr(0, wav.size() - 100), "{file}: the data chunk says 882 bytes (20 ms), the file holds 782 bytes (18 ms)"},
		{"MP3 of noise", std::string(5000, '\x55'), "Failed to read MP3 header while reading {file}"},
	};
	for (bool mapped : {true, false})
	{
		// With the map, lines name data/game/...; without it, the path in the data folder.
		bundle.write("data/pack-sources.txt", mapped ? "snd/bad.wav\tdata/game/snd/bad.wav\nsnd/bad.mp3\tdata/game/snd/bad.mp3\n" : "");
		res->setPath("data");
		for (Case const& c : cases)
		{
			// Only the case whose name starts with "MP3 of" is written as .mp3; every other case
			// is written as .wav.
			bool const mp3 = std::string(c.what).find("MP3 of") == 0;
			std::string const file = mp3 ? "snd/bad.mp3" : "snd/bad.wav";
			std::string const shown = mapped ? "data/game/" + file : file;
			bundle.write("data/" + file, c.bytes);
			for (bool streamed : {true, false})
			{
				SCOPED_TRACE(std::string(c.what) + (streamed ? ", streamed" : ", decoded") + (mapped ? ", packed" : ""));
				// A truncated file loads without raising and prints its line, so stdout is
				// captured and used when there is no exception.
				test::captureStdout();
				std::string const text = message<lang::Exception>([&] { res->createAudio(file, "bad", streamed); });
				std::string const printed = test::capturedStdout();
				std::string const line = text == "no exception" ? printed : text;
				std::string fault = c.fault;
				fault.replace(fault.find("{file}"), 6, shown);
				EXPECT_NE(line.find(fault), std::string::npos) << line;
				// No line may show the bundle's temporary folder.
				EXPECT_EQ(line.find(bundle.path("")), std::string::npos) << line;
			}
		}
	}
}

TEST_F(ResourcesTest, playingClipReplacedIsStopped)
{
	res->createAudioOutput(MONO16);
	res->startAudioOutput();
	res->setMasterVolume(0.5f);
	EXPECT_FLOAT_EQ(res->getMasterVolume(), 0.5f);
	audio::AudioClip* first = res->createAudio("snd/tone.wav", "tone", false);
	int const id = res->playAudio("tone", 1, true, 0);
	EXPECT_GE(id, 0);
	EXPECT_TRUE(res->isAudioPlaying("tone"));
	EXPECT_TRUE(res->isAudioPlaying(id));
	EXPECT_EQ(res->playAudio("none", 1, false, 0), -1);

	// Keeps the first clip alive so that it can join the composite after its name is taken by the
	// new clip.
	lang::Ptr<audio::AudioClip> held = first;
	// Creating a clip under a name in use stops the clip that is playing under it.
	res->createAudio("snd/tone.wav", "tone", true);
	EXPECT_NE(res->getAudioClip("tone"), first);
	EXPECT_FALSE(res->getAudioOutput()->isClipPlaying(first));

	// A composite of stored clips; none at all is refused.
	res->createCompositeAudio("both", {res->getAudioClip("tone"), held});
	EXPECT_GE(res->playAudio("both", 1, false, 1), 0);
	res->stopAudio("both");
	// Stopping an unknown clip raises nothing.
	res->stopAudio("unknown");
	// A composite with no clips is refused and is not stored.
	EXPECT_EQ(message<lang::Exception>([&] { res->createCompositeAudio("none", {}); }), "A composite audio clip needs at least one clip");
	EXPECT_FALSE(res->getAudioClip("none"));
	res->stopAllAudio();
	res->stopAudioOutput();
}

} // namespace
