// The container and every body reader, through one table of writer-made
// files loaded on the recording fake context.

#include "GameFixtures.h"
#include <game/BitmapFont.h>
#include <game/CompoSpriteSet.h>
#include <game/SpriteSheet.h>
#include <io/ByteArrayInputStream.h>
#include <io/ThrownMessage.h>
#include <io/std/BundleInputStream.h>
#include <support/OutputCapture.h>
#include <gtest/gtest.h>
#include <functional>
#include <sstream>

using datawriter::DataWriter;
using gametest::SpriteRecord;

namespace
{

std::string imageName(gr::Image* image)
{
	// The bundle's context is the recording fake, so each image is a FakeImage; its name is the
	// bundle path, such as "menu/img.png".
	return static_cast<gr::fake::FakeImage*>(image)->name();
}

/** "name@image:x,y,w,h,px,py" for every sprite, in name order. */
std::string describe(game::SpriteSheet const& sheet)
{
	std::string s;
	for (auto const& [name, sprite] : sheet.getSprites())
	{
		s += (s.empty() ? "" : " ") + name + "@" + imageName(sprite->getImage()) + ":" + std::to_string(sprite->getPositionInSheetX()) + "," +
			std::to_string(sprite->getPositionInSheetY()) + "," + std::to_string(sprite->getWidth()) + "," + std::to_string(sprite->getHeight()) + "," +
			std::to_string(sprite->getPivotX()) + "," + std::to_string(sprite->getPivotY());
	}
	return s;
}

/** Metrics, then "code@image:x,y,w,h,baseline" for every glyph. */
std::string describe(game::BitmapFont const& font)
{
	std::string s = "L" + std::to_string(font.getLeading()) + " T" + std::to_string(font.getTracking()) + " A" + std::to_string(font.getMaxAscending()) +
		" D" + std::to_string(font.getMaxDescending());
	// Glyphs can only be looked up by code, so every 16-bit code is tried; this lists the glyphs
	// in ascending code order, with the pivot Y printed as the baseline.
	for (unsigned code = 0; code < 0x10000; ++code)
	{
		if (game::Sprite* g = font.getGlyph(static_cast<unsigned short>(code)))
		{
			s += " " + std::to_string(code) + "@" + imageName(g->getImage()) + ":" + std::to_string(g->getPositionInSheetX()) + "," +
				std::to_string(g->getPositionInSheetY()) + "," + std::to_string(g->getWidth()) + "," + std::to_string(g->getHeight()) + "," +
				std::to_string(g->getPivotY());
		}
	}
	return s;
}

/** "name[part@x,y ...]" for every composite, in name order. */
std::string describe(game::CompoSpriteSet const& set)
{
	std::string s;
	for (auto const& [name, compo] : set.getCompoSprites())
	{
		s += (s.empty() ? "" : " ") + name + "[";
		for (int i = 0; i < compo->getSpriteCount(); ++i)
		{
			game::CompoSprite::Entry const& e = compo->getSpriteEntry(i);
			// Part offsets are cut to int so the text matches the whole numbers written.
			s += (i ? " " : "") + e.name + "@" + std::to_string(int(e.x)) + "," + std::to_string(int(e.y));
		}
		s += "]";
	}
	return s;
}

// Picks which reader check() runs on the file.
enum Kind
{
	SHEET,
	FONT,
	COMP,
};

// An expected text starting with '*' is matched as a substring, and "{stream}" in it is replaced
// by the name of the in-memory copy.
struct Case
{
	char const* what;
	Kind kind;
	std::function<std::string()> file;
	/** The loaded object's description, or the message of the exception. */
	std::string expected;
};

// The sprite from ONE_SPRITE loaded out of menu/s.dat: the image name "img.png" is resolved
// against the data file's folder, giving menu/img.png.
std::string const A = "a@menu/img.png:1,2,3,4,5,6";

std::vector<SpriteRecord> const ONE_SPRITE = {{"a", 1, 2, 3, 4, 5, 6}};

// sizeAdjust moves the file's size field away from the real size: the table's +1 is refused as
// malformed, while -30 still loads.
std::string chunked(std::function<void(DataWriter&)> chunks, int sizeAdjust = 0)
{
	DataWriter w;
	w.beginFile();
	chunks(w);
	return w.endFile(sizeAdjust).bytes();
}

// Version 2 follows each composite's parts with a count of named points; the expected descriptions
// show that these points leave no trace, so both versions describe the same.
std::string compFile(int version, bool extra)
{
	return chunked([&](DataWriter& w) {
		w.beginChunk("COMP").writeShort(version).writeShort(2);
		w.writeUTF("pair").writeShort(2).writeUTF("a").writeShort(-10).writeShort(0).writeUTF("b").writeShort(10).writeShort(0);
		if (version == 2)
			w.writeShort(extra ? 2 : 0).writeUTF("x").writeShort(1).writeShort(2).writeUTF("y").writeShort(3).writeShort(4);
		w.writeUTF("single").writeShort(1).writeUTF("b").writeShort(0).writeShort(5);
		if (version == 2)
			w.writeShort(0);
		w.endChunk();
	});
}

// Sheets and fonts are loaded from menu/s.dat. Known chunks from several places in one file are
// merged, a later sprite or glyph with the same name replaces an earlier one, and a negative count
// reads as no items.
std::vector<Case> const CASES = {
	{"old sheet layout", SHEET, [] { DataWriter w; gametest::sheetBody(w, "img.png", ONE_SPRITE); return w.bytes(); }, A},
	{"size field one too large", SHEET, [] { return chunked([](DataWriter& w) { gametest::sheetChunk(w, "img.png", ONE_SPRITE); }, 1); },
		"Malformed QRX5 file: menu/s.dat"},
	{"smaller size field", SHEET, [] { return chunked([](DataWriter& w) { gametest::sheetChunk(w, "img.png", ONE_SPRITE); }, -30); }, A},
	{"unknown chunk between known ones", SHEET,
		[] {
			// The unknown chunk is passed over by its length, so the sheets on both sides of it
			// are loaded.
			return chunked([](DataWriter& w) {
				gametest::sheetChunk(w, "img.png", ONE_SPRITE);
				w.beginChunk("ZZZZ").writeBytes("junk that is no sheet").endChunk();
				gametest::sheetChunk(w, "img2.png", {{"b", 7, 7, 7, 7, 7, 7}});
			});
		},
		A + " b@menu/img2.png:7,7,7,7,7,7"},
	// Only version 1 is a sheet: another tool's version 0, 2 or 3, whatever
	// it holds (here a sheet body, or bytes that are none), is skipped whole.
	{"other versions skipped by their length", SHEET,
		[] {
			return chunked([](DataWriter& w) {
				w.beginChunk("SPRT").writeShort(3).writeBytes("\xff\xff\xff").endChunk();
				for (int version : {0, 2})
				{
					w.beginChunk("SPRT").writeShort(version);
					gametest::sheetBody(w, "img9.png", {{"b", 7, 7, 7, 7, 7, 7}});
					w.endChunk();
				}
				gametest::sheetChunk(w, "img.png", ONE_SPRITE);
			});
		},
		A},
	{"negative chunk length", SHEET,
		[] {
			// A chunk length of -1 makes the whole file malformed, even though a good sheet comes
			// before it.
			return chunked([](DataWriter& w) {
				gametest::sheetChunk(w, "img.png", ONE_SPRITE);
				w.beginChunk("ZZZZ").endChunk(-1);
			});
		},
		"Malformed QRX5 file: menu/s.dat"},
	{"chunk length past the end", SHEET,
		[] { return chunked([](DataWriter& w) { w.beginChunk("SPRT").writeShort(1).writeUTF("img.png").writeShort(0).endChunk(1); }, -1); },
		"Malformed QRX5 file: menu/s.dat"},
	{"cut-off chunk header", SHEET, [] { return chunked([](DataWriter& w) { w.writeBytes("SPR"); }); }, "Unexpected end of file in menu/s.dat."},
	{"body overrunning its chunk", SHEET,
		[] {
			// The chunk declares two sprites but holds one. The expected result is an end-of-file
			// error, not a load of the following chunk.
			return chunked([](DataWriter& w) {
				w.beginChunk("SPRT").writeShort(1).writeUTF("img.png").writeShort(2).writeUTF("a");
				w.writeShort(1).writeShort(2).writeShort(3).writeShort(4).writeShort(5).writeShort(6).endChunk();
				gametest::sheetChunk(w, "img2.png", ONE_SPRITE);
			});
		},
		"Unexpected end of file in menu/s.dat."},
	{"negative sprite count", SHEET,
		[] { return chunked([](DataWriter& w) { w.beginChunk("SPRT").writeShort(1).writeUTF("img.png").writeShort(-3).endChunk(); }); }, ""},
	{"negative text length", SHEET,
		[] { return chunked([](DataWriter& w) { w.beginChunk("SPRT").writeShort(1).writeShort(-2).endChunk(); }); },
		"Invalid UTF-8 data in menu/s.dat."},
	{"two sheet chunks", SHEET,
		[] {
			// b from the second chunk replaces the first chunk's b, a stays, and c is added.
			return chunked([](DataWriter& w) {
				gametest::sheetChunk(w, "img.png", {{"a", 1, 2, 3, 4, 5, 6}, {"b", 0, 0, 1, 1, 0, 0}});
				gametest::sheetChunk(w, "img2.png", {{"b", 9, 9, 9, 9, 9, 9}, {"c", 8, 8, 8, 8, 8, 8}});
			});
		},
		A + " b@menu/img2.png:9,9,9,9,9,9 c@menu/img2.png:8,8,8,8,8,8"},
	{"image name in a sub-folder", SHEET, [] { return gametest::sheetFile("sub/../img.png", ONE_SPRITE); }, A},
	{"absolute image name", SHEET, [] { return gametest::sheetFile("/etc/img.png", ONE_SPRITE); }, "Malformed QRX5 file: menu/s.dat"},
	{"image name leaving the bundle", SHEET, [] { return gametest::sheetFile("../../img.png", ONE_SPRITE); }, "Malformed QRX5 file: menu/s.dat"},
	{"missing image", SHEET, [] { return gametest::sheetFile("none.png", ONE_SPRITE); }, "*Failed to open"},

	{"old font layout", FONT, [] { DataWriter w; gametest::fontBody(w, "img.png", 3, 1, {{65, 1, 2, 7, 14, 10}}); return w.bytes(); },
		"L3 T1 A10 D4 65@menu/img.png:1,2,7,14,10"},
	{"two font chunks", FONT,
		[] {
			// The later chunk's leading and tracking win and 66 is replaced, but A12 stays from
			// the replaced baseline 12, so the maximum covers every glyph that was read.
			return chunked([](DataWriter& w) {
				gametest::fontChunk(w, "img.png", 3, 1, {{65, 1, 2, 7, 14, 10}, {66, 0, 0, 8, 13, 12}});
				gametest::fontChunk(w, "img2.png", 4, 2, {{66, 5, 5, 5, 5, 5}, {0x8000, 6, 6, 6, 6, 6}, {0xFFFF, 1, 1, 1, 1, 1}});
			});
		},
		"L4 T2 A12 D4 65@menu/img.png:1,2,7,14,10 66@menu/img2.png:5,5,5,5,5 32768@menu/img2.png:6,6,6,6,6 65535@menu/img2.png:1,1,1,1,1"},
	{"glyph outside its 64 x 64 image: refused", FONT, [] { return gametest::fontFile("img.png", 3, 1, {{65, 1, 2, 7, 14, 10}, {66, 60, 0, 8, 8, 8}}); },
		"L3 T1 A10 D4 65@menu/img.png:1,2,7,14,10"},
	{"negative glyph count", FONT,
		[] { return chunked([](DataWriter& w) { w.beginChunk("FONT").writeShort(1).writeUTF("img.png").writeShort(3).writeShort(1).writeShort(-1).endChunk(); }); },
		"L3 T1 A0 D0"},

	{"composite set version 1", COMP, [] { return compFile(1, false); }, "pair[a@-10,0 b@10,0] single[b@0,5]"},
	{"composite set version 2", COMP, [] { return compFile(2, true); }, "pair[a@-10,0 b@10,0] single[b@0,5]"},
	{"composite set without the magic", COMP, [] { return std::string("\0\1\0\0", 4); }, "Malformed QRX5 file: {stream}"},
	{"unknown part sprite", COMP,
		[] {
			// Only "a" and "b" exist in the provider's sheet, so the part "nope" fails, and the
			// message names the stream.
			return chunked([](DataWriter& w) { w.beginChunk("COMP").writeShort(1).writeShort(1).writeUTF("c").writeShort(1).writeUTF("nope").writeShort(0).writeShort(0).endChunk(); });
		},
		"Sprite \"nope\" not loaded while loading {stream}"},
	{"negative composite and part counts", COMP,
		[] {
			// A count of -1 reads no composites, and a part count of -5 leaves "empty" with no
			// parts.
			return chunked([](DataWriter& w) {
				w.beginChunk("COMP").writeShort(1).writeShort(-1).endChunk();
				w.beginChunk("COMP").writeShort(1).writeShort(1).writeUTF("empty").writeShort(-5).endChunk();
			});
		},
		"empty[]"},
};

/** Loads the file of c as its kind and describes it, or gives the exception's message. */
void check(Case const& c)
{
	SCOPED_TRACE(c.what);
	gametest::Bundle bundle;
	bundle.write("menu/s.dat", c.file());
	bundle.write("menu/img.png", "");
	bundle.write("menu/img2.png", "");

	std::string got;
	std::string expected = c.expected;
	// The parts sheet has no image; it only has to hold the sprite names that composites may refer
	// to through the provider.
	lang::Ptr<game::SpriteSheet> parts = new game::SpriteSheet(static_cast<gr::Image*>(nullptr));
	parts->createSprite("a", 0, 0, 4, 4, 2, 2);
	parts->createSprite("b", 0, 0, 4, 4, 2, 2);
	gametest::SheetProvider provider(parts);
	try
	{
		if (c.kind == SHEET)
			got = describe(*lang::Ptr<game::SpriteSheet>(new game::SpriteSheet(bundle.context, "menu/s.dat")));
		else if (c.kind == FONT)
			got = describe(*lang::Ptr<game::BitmapFont>(new game::BitmapFont(bundle.context, "menu/s.dat")));
		else
		{
			lang::Ptr<io::BundleInputStream> file = new io::BundleInputStream("menu/s.dat");
			// The composite reader gets an in-memory copy of the file, whose name is used in its
			// messages.
			lang::Ptr<io::ByteArrayInputStream> copy = new io::ByteArrayInputStream(*file);
			std::string::size_type const at = expected.find("{stream}");
			if (at != std::string::npos)
				expected.replace(at, 8, copy->toString());
			got = describe(*lang::Ptr<game::CompoSpriteSet>(new game::CompoSpriteSet(*copy, &provider)));
		}
	}
	catch (lang::Throwable const& e)
	{
		// Any Throwable becomes the compared text, so refusals are checked the same way as loads.
		got = e.getMessage().format();
	}
	// Only the missing-image case uses '*', since its message holds more than the fixed words.
	if (!expected.empty() && expected[0] == '*')
		EXPECT_NE(std::string::npos, got.find(expected.substr(1))) << c.what << ": " << got;
	else
		EXPECT_EQ(expected, got) << c.what;
}

TEST(ChunkFile, tableOfFilesLoadsOrNamesTheFault)
{
	for (Case const& c : CASES)
		check(c);
}

TEST(ChunkFile, compositeMessagesNameTheFileOfTheCopy)
{
	// The resource manager hands the reader an in-memory copy of the bundle
	// file; the copy keeps the file's path as its name.
	gametest::Bundle bundle;
	bundle.write("c.dat", "no magic");
	lang::Ptr<io::BundleInputStream> file = new io::BundleInputStream("c.dat");
	lang::Ptr<io::ByteArrayInputStream> copy = new io::ByteArrayInputStream(*file);
	lang::Ptr<game::SpriteSheet> parts = new game::SpriteSheet(static_cast<gr::Image*>(nullptr));
	gametest::SheetProvider provider(parts);
	// The copy keeps the bundle file's full path as its name, so the message shows that path and
	// not "{stream}".
	EXPECT_EQ("Malformed QRX5 file: " + bundle.path("c.dat"), message([&] { game::CompoSpriteSet set(*copy, &provider); }));
}

// Chunks of another version are skipped without a word beside one that is
// read; a file of nothing else says so, as it loads empty.
TEST(ChunkFile, aFileOfOtherVersionsOnlySaysSo)
{
	gametest::Bundle bundle;
	bundle.write("img.png", "");
	// Writes one SPRT chunk per listed version, each holding the same one-sprite body.
	auto sheetOf = [](std::vector<int> const& versions) {
		return chunked([&](DataWriter& w) {
			for (int version : versions)
			{
				w.beginChunk("SPRT").writeShort(version);
				gametest::sheetBody(w, "img.png", ONE_SPRITE);
				w.endChunk();
			}
		});
	};
	struct Case
	{
		std::vector<int> versions;
		char const* line;
		size_t sprites;
	} const cases[] = {
		{{2, 1, 3}, "", 1},
		{{2}, "s.dat: its \"SPRT\" chunks are of version 2 only; version 1 is read: nothing loaded from it\n", 0},
		{{0, -1}, "s.dat: its \"SPRT\" chunks are of versions 0, -1 only; version 1 is read: nothing loaded from it\n", 0},
	};
	for (Case const& c : cases)
	{
		bundle.write("s.dat", sheetOf(c.versions));
		test::captureStdout();
		lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(bundle.context, "s.dat");
		std::istringstream captured(test::capturedStdout());
		std::string printed;
		// The lines about the file, without the debug log's.
		for (std::string line; std::getline(captured, line);)
		{
			// Only lines starting with "s.dat: " are kept, which drops the debug log's lines.
			if (line.rfind("s.dat: ", 0) == 0)
				printed += line + "\n";
		}
		EXPECT_EQ(c.line, printed);
		EXPECT_EQ(c.sprites, sheet->getSprites().size());
	}
}

} // namespace
