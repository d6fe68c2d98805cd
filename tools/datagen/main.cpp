// Writes a sprite sheet, a composite sprite set, a bitmap font or a text
// group set as a data file from a plain description:
//
//   datagen sheet|comp|font|text <description> <out.dat>
//
// A description has one statement per line; "#" starts a comment line and
// blank lines are skipped. Names hold no spaces. Numbers are decimal and
// must fit 16 bits.
//
//   layout chunked|old         how to write the file (default chunked;
//                              composite sets are always chunked)
//   image <file> <width> <height>   sheet: the image next to the description
//                              (and next to the data file) and its size in
//                              pixels, which the image must have
//   image <file>               font: the image next to the description
//   sprite <name> <x> <y> <width> <height> <pivotX> <pivotY>    sheet
//   leading <n>                font
//   tracking <n>               font
//   glyph <code> <x> <y> <width> <height> <baseline>             font;
//                              code is decimal, U+XXXX or one ASCII
//                              character in single quotes ('A')
//   version 1|2                composite set (default 1)
//   composite <name>           composite set: starts a composite
//   part <sprite> <x> <y>      composite set: a part of the last composite
//   languages <code>...        text set: the language codes, in file order
//   font <file>                text set: a font description (beside this
//                              one) that draws these texts; every letter
//                              of every text must have a glyph in it (the
//                              game leaves a letter without one out).
//                              Optional; may be given for several fonts
//   id <name>                  text set: starts a text id
//   <code> <text>              text set: the text of the last id in that
//                              language; the text is the rest of the line
//                              after one space, as it is (UTF-8). Every id
//                              needs a text in every language, and a set
//                              needs at least one id.
//
// Every sprite and glyph rectangle lies inside its image: a rectangle that
// leaves it, or a sheet image of another size than its "image" line gives,
// fails naming the description's line, the sprite and the rectangle. The
// game checks each rectangle again against the image it loads. A text that
// is not UTF-8, or that uses a letter one of the set's fonts has no glyph
// for, fails naming the line, the id, the language and the letter (each
// letter missing from a font once).

#include <toolargs/ToolArguments.h>
#include <datawriter/DataWriter.h>
#include <datawriter/TextSetWriter.h>
#include <gr/SurfaceFormat.h>
#include <img/ImageReader.h>
#include <io/FileFormat.h>
#include <io/std/FileInputStream.h>
#include <lang/Throwable.h>
#include <lang/StandardStreams.h>
#include <lang/Utf8.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

/** A description error; the text names the file and line. */
struct Error : std::runtime_error
{
	using std::runtime_error::runtime_error;
};

struct Sprite
{
	std::string name;
	int values[6];
	/** The description's line that gives it. */
	int line;
};

struct Part
{
	std::string sprite;
	int x, y;
};

struct Composite
{
	std::string name;
	std::vector<Part> parts;
};

struct Description
{
	bool old = false;
	int version = 1;
	std::string image;
	/** The sheet image's size as its "image" line gives it, and that line. */
	int imageWidth = 0;
	int imageHeight = 0;
	int imageLine = 0;
	int leading = 0;
	int tracking = 0;
	std::vector<Sprite> sprites;
	std::vector<Composite> composites;
	datawriter::TextSet texts;
	std::vector<bool> given;
	/** The line of each text, as texts.texts holds them (by language, then id). */
	std::vector<std::vector<int>> textLines;
	/** The fonts of "font" lines, as written, and their lines. */
	std::vector<std::pair<std::string, int>> fonts;
};

/** Reads and checks the statements a file kind allows. */
class Parser
{
public:
	Parser(std::string const& kind, std::string const& path) : m_kind(kind), m_path(path), m_line(0) {}

	Description parse()
	{
		std::ifstream in(m_path);
		if (!in)
			throw Error(m_path + ": cannot be read");
		Description d;
		std::string text;
		while (std::getline(in, text))
		{
			++m_line;
			std::istringstream line(text);
			std::vector<std::string> words;
			for (std::string w; line >> w;)
				words.push_back(w);
			if (words.empty() || words[0][0] == '#')
				continue;
			if (m_kind == "text")
				textStatement(d, words, text);
			else
				statement(d, words);
		}
		return d;
	}

private:
	std::string m_kind;
	std::string m_path;
	int m_line;

	[[noreturn]] void fail(std::string const& what) const
	{
		throw Error(m_path + ":" + std::to_string(m_line) + ": " + what);
	}

	void expect(std::vector<std::string> const& w, size_t n, char const* kinds) const
	{
		// Kinds by first letter: s(heet), c(omp), f(ont), t(ext).
		if (std::string(kinds).find(m_kind[0]) == std::string::npos)
			fail("\"" + w[0] + "\" does not belong in a " + m_kind + " description");
		if (w.size() != n)
			fail("\"" + w[0] + "\" takes " + std::to_string(n - 1) + " values");
	}

	int number(std::string const& s) const
	{
		char* end = nullptr;
		long const v = std::strtol(s.c_str(), &end, 10);
		if (s.empty() || *end || v < -32768 || v > 32767)
			fail("\"" + s + "\" is no 16-bit number");
		return int(v);
	}

	int code(std::string const& s) const
	{
		if (s.size() == 3 && s[0] == '\'' && s[2] == '\'')
			return (unsigned char)s[1];
		char* end = nullptr;
		long const v = s.compare(0, 2, "U+") == 0 ? std::strtol(s.c_str() + 2, &end, 16) : std::strtol(s.c_str(), &end, 10);
		if (s.empty() || *end || v < 0 || v > 0xFFFF)
			fail("\"" + s + "\" is no character code");
		return int(v);
	}

	void textStatement(Description& d, std::vector<std::string> const& w, std::string const& line)
	{
		datawriter::TextSet& set = d.texts;
		if (w[0] == "layout")
		{
			statement(d, w);
		}
		else if (w[0] == "languages")
		{
			if (!set.languages.empty())
				fail("\"languages\" given twice");
			if (w.size() < 2 || w.size() > 128)
				fail("\"languages\" takes 1 to 127 codes");
			set.languages.assign(w.begin() + 1, w.end());
			set.texts.resize(set.languages.size());
			d.textLines.resize(set.languages.size());
		}
		else if (w[0] == "font")
		{
			expect(w, 2, "t");
			d.fonts.emplace_back(w[1], m_line);
		}
		else if (w[0] == "id")
		{
			expect(w, 2, "t");
			if (set.languages.empty())
				fail("\"id\" before \"languages\"");
			checkComplete(d);
			set.ids.push_back(w[1]);
			for (std::vector<std::string>& texts : set.texts)
				texts.emplace_back();
			for (std::vector<int>& lines : d.textLines)
				lines.push_back(0);
			d.given.assign(set.languages.size(), false);
		}
		else
		{
			auto const it = std::find(set.languages.begin(), set.languages.end(), w[0]);
			if (it == set.languages.end())
				fail("unknown statement or language \"" + w[0] + "\"");
			if (set.ids.empty())
				fail("text before any \"id\"");
			size_t const k = size_t(it - set.languages.begin());
			if (d.given[k])
				fail("second " + w[0] + " text of \"" + set.ids.back() + "\"");
			size_t const start = line.find(w[0]) + w[0].size();
			std::string const text = start < line.size() ? line.substr(start + 1) : std::string();
			if (text.size() > 32767)
				fail("text longer than 32767 bytes");
			set.texts[k].back() = text;
			d.textLines[k].back() = m_line;
			d.given[k] = true;
		}
	}

public:
	/** Fails when the last id lacks a text in some language. */
	void checkComplete(Description const& d) const
	{
		for (size_t k = 0; k < d.given.size(); ++k)
		{
			if (!d.given[k])
				fail("\"" + d.texts.ids.back() + "\" has no " + d.texts.languages[k] + " text");
		}
	}

private:
	void statement(Description& d, std::vector<std::string> const& w)
	{
		std::string const& op = w[0];
		if (op == "layout")
		{
			expect(w, 2, "sft");
			if (w[1] != "chunked" && w[1] != "old")
				fail("layout is chunked or old");
			d.old = w[1] == "old";
		}
		else if (op == "image" && m_kind == "sheet")
		{
			if (w.size() != 4)
				fail("\"image\" takes the image file and its width and height in pixels");
			d.image = w[1];
			d.imageWidth = number(w[2]);
			d.imageHeight = number(w[3]);
			d.imageLine = m_line;
		}
		else if (op == "image")
		{
			expect(w, 2, "sf");
			d.image = w[1];
			d.imageLine = m_line;
		}
		else if (op == "sprite")
		{
			expect(w, 8, "s");
			Sprite s{w[1], {}, m_line};
			for (int i = 0; i < 6; ++i)
				s.values[i] = number(w[2 + i]);
			d.sprites.push_back(s);
		}
		else if (op == "leading" || op == "tracking")
		{
			expect(w, 2, "f");
			(op == "leading" ? d.leading : d.tracking) = number(w[1]);
		}
		else if (op == "glyph")
		{
			expect(w, 7, "f");
			Sprite s{std::to_string(code(w[1])), {}, m_line};
			for (int i = 0; i < 5; ++i)
				s.values[i] = number(w[2 + i]);
			d.sprites.push_back(s);
		}
		else if (op == "version")
		{
			expect(w, 2, "c");
			d.version = number(w[1]);
			if (d.version != 1 && d.version != 2)
				fail("version is 1 or 2");
		}
		else if (op == "composite")
		{
			expect(w, 2, "c");
			d.composites.push_back(Composite{w[1], {}});
		}
		else if (op == "part")
		{
			expect(w, 4, "c");
			if (d.composites.empty())
				fail("\"part\" before any \"composite\"");
			d.composites.back().parts.push_back(Part{w[1], number(w[2]), number(w[3])});
		}
		else
		{
			fail("unknown statement \"" + op + "\"");
		}
	}
};

/** Starts the file and the chunk (chunked layout) or nothing (old layout). */
void begin(datawriter::DataWriter& out, Description const& d, char const* tag, int version)
{
	if (d.old)
		return;
	out.beginFile();
	out.beginChunk(tag);
	out.writeShort(version);
}

void end(datawriter::DataWriter& out, Description const& d)
{
	if (d.old)
		return;
	out.endChunk();
	out.endFile();
}

void writeSheet(datawriter::DataWriter& out, Description const& d)
{
	begin(out, d, "SPRT", 1);
	out.writeUTF(d.image);
	out.writeShort(int(d.sprites.size()));
	for (Sprite const& s : d.sprites)
	{
		out.writeUTF(s.name);
		for (int v : s.values)
			out.writeShort(v);
	}
	end(out, d);
}

void writeFont(datawriter::DataWriter& out, Description const& d)
{
	begin(out, d, "FONT", 1);
	out.writeUTF(d.image);
	out.writeShort(d.leading);
	out.writeShort(d.tracking);
	out.writeShort(int(d.sprites.size()));
	for (Sprite const& s : d.sprites)
	{
		out.writeShort(std::stoi(s.name));
		for (int i = 0; i < 5; ++i)
			out.writeShort(s.values[i]);
	}
	end(out, d);
}

void writeComposites(datawriter::DataWriter& out, Description const& d)
{
	begin(out, d, "COMP", d.version);
	out.writeShort(int(d.composites.size()));
	for (Composite const& c : d.composites)
	{
		out.writeUTF(c.name);
		out.writeShort(int(c.parts.size()));
		for (Part const& p : c.parts)
		{
			out.writeUTF(p.sprite);
			out.writeShort(p.x);
			out.writeShort(p.y);
		}
		if (d.version == 2)
			out.writeShort(0);
	}
	end(out, d);
}

/**
 * The width and height of the image file at path, read to its end so that
 * a damaged image (one cut short) fails here rather than in the game; an
 * error names it.
 */
std::pair<int, int> imageSize(std::string const& path)
{
	try
	{
		lang::Ptr<img::ImageReader> reader = new img::ImageReader(new io::FileInputStream(path), io::guessFileFormat(path));
		int const width = reader->surfaceWidth();
		int const height = reader->surfaceHeight();
		gr::SurfaceFormat const rgba(gr::SurfaceFormat::SURFACE_A8R8G8B8);
		std::vector<unsigned char> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4u);
		reader->readSurface(pixels.data(), width * 4, width, height, rgba);
		return {width, height};
	}
	catch (lang::Throwable const& e)
	{
		throw Error(path + ": cannot be read as an image: " + e.getMessage().format());
	}
}

/**
 * Fails unless the sheet image has the size its "image" line gives and
 * every sprite (glyph) rectangle lies inside the image.
 */
void checkRectangles(std::string const& kind, std::string const& path, Description const& d)
{
	std::string const folder = std::filesystem::path(path).parent_path().string();
	std::string const imageFile = folder.empty() ? d.image : folder + "/" + d.image;
	auto const [width, height] = imageSize(imageFile);
	std::string const size = std::to_string(width) + " x " + std::to_string(height);
	if (kind == "sheet" && (width != d.imageWidth || height != d.imageHeight))
	{
		throw Error(path + ":" + std::to_string(d.imageLine) + ": image " + d.image + " is " + size + " pixels, not the " +
			std::to_string(d.imageWidth) + " x " + std::to_string(d.imageHeight) + " this line gives");
	}
	for (Sprite const& s : d.sprites)
	{
		int const x = s.values[0], y = s.values[1], w = s.values[2], h = s.values[3];
		if (x >= 0 && y >= 0 && w >= 0 && h >= 0 && x + w <= width && y + h <= height)
			continue;
		std::string const what = kind == "sheet" ? "sprite " + s.name : "glyph " + s.name;
		throw Error(path + ":" + std::to_string(s.line) + ": " + what + " (x " + std::to_string(x) + ", y " + std::to_string(y) +
			", " + std::to_string(w) + " x " + std::to_string(h) + ") does not lie inside " + d.image + " (" + size + ")");
	}
}

/** A letter as a line shows it: "Ü" (U+00DC), or U+0009 alone for a control character. */
std::string letterText(uint32_t code)
{
	char hex[16];
	std::snprintf(hex, sizeof(hex), "U+%04X", static_cast<unsigned>(code));
	if (code < 0x20 || (code >= 0x7F && code < 0xA0))
		return hex;
	std::string utf8;
	if (code < 0x80)
		utf8 = char(code);
	else if (code < 0x800)
		utf8 = {char(0xC0 | code >> 6), char(0x80 | (code & 0x3F))};
	else if (code < 0x10000)
		utf8 = {char(0xE0 | code >> 12), char(0x80 | ((code >> 6) & 0x3F)), char(0x80 | (code & 0x3F))};
	else
		utf8 = {char(0xF0 | code >> 18), char(0x80 | ((code >> 12) & 0x3F)), char(0x80 | ((code >> 6) & 0x3F)), char(0x80 | (code & 0x3F))};
	return "\"" + utf8 + "\" (" + hex + ")";
}

/**
 * Fails unless every text of the set is UTF-8 and every letter of it has a
 * glyph in each font of its "font" lines (read as font descriptions, beside
 * the text set's description). The error holds one line for each letter a
 * font lacks, naming the first text that uses it.
 */
void checkLetters(std::string const& path, Description const& d)
{
	datawriter::TextSet const& set = d.texts;
	auto const where = [&](size_t k, size_t i) {
		return path + ":" + std::to_string(d.textLines[k][i]) + ": text " + set.ids[i] + " (" + set.languages[k] + ")";
	};
	for (size_t k = 0; k < set.languages.size(); ++k)
	{
		for (size_t i = 0; i < set.ids.size(); ++i)
		{
			std::string const& text = set.texts[k][i];
			uint32_t code = 0;
			for (size_t at = 0, n = 0; at < text.size(); at += n)
			{
				n = lang::validUtf8Sequence(text, at, code);
				if (n == 0)
				{
					char byte[8];
					std::snprintf(byte, sizeof(byte), "0x%02X", static_cast<unsigned char>(text[at]));
					throw Error(where(k, i) + " is not UTF-8 at byte " + std::to_string(at + 1) + " of the text (" + byte +
						"): save the file as UTF-8");
				}
			}
		}
	}
	std::filesystem::path const folder = std::filesystem::path(path).parent_path();
	std::string lines;
	for (auto const& [written, line] : d.fonts)
	{
		std::string const fontPath = (folder / written).lexically_normal().string();
		Description font;
		try
		{
			font = Parser("font", fontPath).parse();
		}
		catch (Error const& e)
		{
			throw Error(path + ":" + std::to_string(line) + ": " + e.what());
		}
		std::set<uint32_t> glyphs;
		for (Sprite const& glyph : font.sprites)
			glyphs.insert(static_cast<uint32_t>(std::stoi(glyph.name)));
		std::set<uint32_t> reported;
		for (size_t k = 0; k < set.languages.size(); ++k)
		{
			for (size_t i = 0; i < set.ids.size(); ++i)
			{
				std::string const& text = set.texts[k][i];
				uint32_t code = 0;
				for (size_t at = 0, n = 0; at < text.size(); at += n)
				{
					n = lang::validUtf8Sequence(text, at, code);
					if (glyphs.count(code) || !reported.insert(code).second)
						continue;
					std::string const letter = letterText(code);
					if (!lines.empty())
						lines += "\ndatagen: ";
					lines += where(k, i) + " uses " + letter + ", which font " + fontPath + " has no glyph for: the game leaves it out";
					char glyph[80];
					std::snprintf(glyph, sizeof(glyph), "glyph U+%04X <x> <y> <width> <height> <baseline>", static_cast<unsigned>(code));
					lines += code > 0xFFFF ? std::string(" (a font holds U+0000 to U+FFFF only)") : "; add a line \"" + std::string(glyph) + "\" to the font";
				}
			}
		}
	}
	if (!lines.empty())
		throw Error(lines);
}

} // namespace

int main(int argc, char** argv)
{
	lang::StandardStreams::openClosed();
	char const* const usage = "usage: datagen sheet|comp|font|text <description> <out.dat>\n"
		"  Writes a sprite sheet, a composite sprite set, a bitmap font or a text\n"
		"  set as a data file from a plain description (see tools/datagen/main.cpp).\n";
	int const status = toolargs::checkArguments(argc, argv, 3, 3, usage);
	if (status >= 0)
		return status;
	std::string const kind = argv[1];
	if (kind != "sheet" && kind != "comp" && kind != "font" && kind != "text")
	{
		std::fprintf(stderr, "datagen: unknown kind \"%s\" (sheet, comp, font or text)\n%s", kind.c_str(), usage);
		return 2;
	}
	try
	{
		Parser parser(kind, argv[2]);
		Description const d = parser.parse();
		if (kind == "text")
		{
			parser.checkComplete(d);
			if (d.texts.languages.empty())
				throw Error(std::string(argv[2]) + ": no \"languages\" given");
			// The game reads a language's texts only after a list of ids.
			if (d.texts.ids.empty())
				throw Error(std::string(argv[2]) + ": no \"id\" given: a text set holds at least one text");
			checkLetters(argv[2], d);
		}
		else if (kind != "comp" && d.image.empty())
			throw Error(std::string(argv[2]) + ": no \"image\" given");
		if (kind == "sheet" || kind == "font")
			checkRectangles(kind, argv[2], d);
		datawriter::DataWriter out;
		if (kind == "sheet")
			writeSheet(out, d);
		else if (kind == "font")
			writeFont(out, d);
		else if (kind == "text" && d.old)
			datawriter::writeOldTextSet(out, d.texts);
		else if (kind == "text")
			datawriter::writeTextSet(out, d.texts);
		else
			writeComposites(out, d);
		if (!out.save(argv[3]))
			throw Error(std::string(argv[3]) + ": cannot be written");
	}
	catch (Error const& e)
	{
		std::fprintf(stderr, "datagen: %s\n", e.what());
		return 1;
	}
	return 0;
}
