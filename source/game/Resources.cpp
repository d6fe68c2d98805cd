/*
 * Loads sprite sheets, composite sprite sets, bitmap fonts and text group sets, and finds, draws
 * and measures them by name. A caller's path becomes a map key through keyOf and a bundle path
 * through filePath. Before anything is built, requirePacked checks that the file is in the data
 * folder. Each store goes in only after its constructor returns, so a throw changes nothing. The
 * sprite registry maps every sprite or composite name to its object and the key of the sheet or
 * set that owns it, and it is updated whenever one is stored or released. shownName and
 * requirePacked share the pack-source map, which is read at first need and dropped by setPath.
 */
#include "Resources.h"
#include <gr/Context.h>
#include <gr/RenderState2D.h>
#include <io/ByteArrayInputStream.h>
#include <io/IOException.h>
#include <io/detail/detail.h>
#include <io/std/BundleInputStream.h>
#include <lang/Debug.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <filesystem>

namespace game
{

namespace
{

/** The stored object of key, or null. */
template <class T>
T* find(std::map<std::string, lang::Ptr<T>, std::less<>> const& map, std::string const& key)
{
	auto const it = map.find(key);
	return it == map.end() ? nullptr : it->second.ptr();
}

/** The key of a path: its base name, without folder and suffix. */
std::string keyOf(std::string const& path)
{
	return io::PathName(path).basename();
}

/** Erases the entry of the path's key, logging "Releasing {kind} {path}"; the erased object, or null. */
template <class T>
lang::Ptr<T> takeOut(std::map<std::string, lang::Ptr<T>, std::less<>>& map, std::string const& path, char const* kind)
{
	// Looks up by keyOf(path), so releasing "sprites/play.dat" drops the entry that
	// createSpriteSheet stored for the same path.
	auto const it = map.find(keyOf(path));
	if (it == map.end())
		return nullptr;
	lang::Debug::debug("Releasing %s %s\n", kind, path.c_str());
	// The reference is copied out before the erase, so the object lives on in the returned Ptr and
	// the caller can still read its sprite names to unregister them.
	lang::Ptr<T> taken = it->second;
	map.erase(it);
	return taken;
}

} // namespace

// The context is only pointed to, never owned.
Resources::Resources(gr::Context* context) :
	m_context(context),
	m_clipRect(-10000, -10000, 10000, 10000),
	m_locale("en_EN")
{
}

Resources::~Resources()
{
}

void Resources::setPath(std::string const& path)
{
	m_pathPrefix = io::PathName(path);
	// Dropped so that the next shownName or requirePacked reads the pack-source file of the new
	// prefix's data folder.
	m_packSources.reset();
}

std::string Resources::filePath(std::string const& path) const
{
	return io::PathName(m_pathPrefix.path(), path).path();
}

std::string Resources::shownName(std::string const& path) const
{
	// Built on the first call only; a missing or unreadable file gives an empty map, and shownName
	// then returns the path itself.
	if (!m_packSources)
		m_packSources = std::make_unique<PackSources>(filePath(PackSources::FILE_NAME));
	std::string file = io::PathName(path).path();
	// Leading slashes are stripped, so "/sprites/a.dat" and "sprites/a.dat" look up the same line
	// of the map.
	file.erase(0, file.find_first_not_of('/'));
	return m_packSources->shownName(file);
}

void Resources::requirePacked(std::string const& path, char const* kind) const
{
	namespace fs = std::filesystem;
	std::error_code error;
	std::string prefix = m_pathPrefix.path();
	// Without the leading slash the prefix is relative, and std::filesystem's operator/ appends it
	// to the bundle path instead of replacing it.
	prefix.erase(0, prefix.find_first_not_of('/'));
	fs::path const data = fs::absolute(fs::path(io::detail::bundlePath()) / prefix, error);
	std::string file = io::PathName(path).path();
	file.erase(0, file.find_first_not_of('/'));
	// The check returns at once when there is no bundle path, when absolute() failed, or when
	// anything other than not_found lies at the path, even a dangling symlink.
	if (io::detail::bundlePath().empty() || error || fs::symlink_status(data / file, error).type() != fs::file_type::not_found)
		return;
	if (!m_packSources)
		m_packSources = std::make_unique<PackSources>(filePath(PackSources::FILE_NAME));
	std::string const folder = m_packSources->sourceFolder();
	// A data folder packed by hand has no map naming a source folder, so there is nothing to check
	// against.
	if (folder.empty())
		return;
	// replace_extension adds the dot itself: "sprites/play.dat" with kind "sheet" gives
	// "sprites/play.sheet".
	std::string const source = fs::path(file).replace_extension(kind).string();
	// The repository holds the folder the data was packed from; the data
	// folder lies below it in the build's tree.
	bool there = false;
	// Walks up from the data folder's parent, for example /b/build, then /b, then /. The first
	// ancestor that holds the source folder decides whether the source exists; later ancestors are
	// not searched.
	for (fs::path above = data.parent_path(); !above.empty(); above = above.parent_path())
	{
		if (fs::is_directory(above / folder, error))
		{
			there = fs::is_regular_file(above / folder / source, error);
			break;
		}
		// At the root, parent_path() returns the path itself, which would loop forever without
		// this check.
		if (above == above.parent_path())
			break;
	}
	std::string const line = lang::Format("\"{0} {1} {2}\" to chunked_files in data/CMakeLists.txt", source, kind, file).format();
	// Both messages carry the same CMake line; they differ only in whether the source file exists,
	// so it only needs packing or must first be written.
	if (there)
		throw io::IOException(lang::Format("{0}: not in the data folder: the build did not pack {1}/{2}: add {3}", file, folder, source, line));
	throw io::IOException(lang::Format("{0}: not in the data folder, nor is {1}/{2} there to pack it from: write it and add {3}", file, folder, source, line));
}

Resources::RegistryEntry const* Resources::entry(std::string const& name) const
{
	auto const it = m_spriteRegistry.find(name);
	return it == m_spriteRegistry.end() ? nullptr : &it->second;
}

void Resources::unregister(SpriteSheet const* sheet)
{
	for (auto const& sprite : sheet->getSprites())
		m_spriteRegistry.erase(sprite.first);
}

void Resources::unregister(CompoSpriteSet const* set)
{
	for (auto const& compo : set->getCompoSprites())
		m_spriteRegistry.erase(compo.first);
}

void Resources::registerSprites(std::string const& key, SpriteSheet* sheet)
{
	for (auto const& sprite : sheet->getSprites())
		m_spriteRegistry[sprite.first] = RegistryEntry{SPRITE, key, sprite.second, nullptr};
}

void Resources::registerSprites(std::string const& key, CompoSpriteSet* set)
{
	for (auto const& compo : set->getCompoSprites())
		m_spriteRegistry[compo.first] = RegistryEntry{COMPOSITE, key, nullptr, compo.second};
}

SpriteSheet* Resources::createSpriteSheet(std::string const& path, bool reload)
{
	std::string const key = keyOf(path);
	// A stored object is returned without touching the file; reload skips that return and builds a
	// fresh one.
	if (SpriteSheet* stored = find(m_spriteSheets, key); stored && !reload)
		return stored;
	// This runs before the constructor so that a file the build failed to pack is reported with
	// its source path and not as a plain open error.
	requirePacked(path, "sheet");
	lang::Ptr<SpriteSheet> sheet = new SpriteSheet(m_context, filePath(path));
	// Nothing is stored until the constructor has returned, so a reader error leaves the maps and
	// the registry unchanged.
	addSpriteSheet(key, sheet);
	return sheet;
}

void Resources::addSpriteSheet(std::string const& name, SpriteSheet* sheet)
{
	// The old sheet's names are erased first and the new sheet's are then written, so names that
	// only the old sheet had leave the registry.
	lang::Ptr<SpriteSheet> hold = sheet;
	if (SpriteSheet* old = find(m_spriteSheets, name))
		unregister(old);
	registerSprites(name, sheet);
	m_spriteSheets[name] = hold;
}

CompoSpriteSet* Resources::createCompoSpriteSet(std::string const& path, bool reload)
{
	std::string const key = keyOf(path);
	if (CompoSpriteSet* stored = find(m_compoSpriteSets, key); stored && !reload)
		return stored;
	requirePacked(path, "comp");
	lang::Ptr<io::ByteArrayInputStream> data;
	{
		// The whole file is copied into memory, and the bundle stream is released when this scope
		// ends, before parsing begins.
		lang::Ptr<io::BundleInputStream> file = new io::BundleInputStream(filePath(path));
		data = new io::ByteArrayInputStream(*file);
	}
	// This object is passed as the SpriteProvider, so the set's parts resolve their names through
	// getSprite against sprites already registered.
	lang::Ptr<CompoSpriteSet> set = new CompoSpriteSet(*data, this);
	if (CompoSpriteSet* old = find(m_compoSpriteSets, key))
		unregister(old);
	registerSprites(key, set);
	m_compoSpriteSets[key] = set;
	return set;
}

BitmapFont* Resources::createBitmapFont(std::string const& path, bool reload)
{
	std::string const key = keyOf(path);
	if (BitmapFont* stored = find(m_fonts, key); stored && !reload)
		return stored;
	requirePacked(path, "font");
	lang::Ptr<BitmapFont> font = new BitmapFont(m_context, filePath(path));
	m_fonts[key] = font;
	return font;
}

TextGroupSet* Resources::createTextGroupSet(std::string const& path, bool reload)
{
	std::string const key = keyOf(path);
	if (TextGroupSet* stored = find(m_textGroupSets, key); stored && !reload)
		return stored;
	requirePacked(path, "text");
	lang::Ptr<TextGroupSet> set = new TextGroupSet(filePath(path));
	// The language codes are read before the store, so a failure leaves no half-made set under the
	// key.
	set->loadLocaleCodes();
	m_textGroupSets[key] = set;
	// Remembered so that getString's missing-text lines name the source file and not the packed
	// one.
	m_textSetFiles[key] = shownName(path);
	return set;
}

void Resources::captureSprite(std::string const& name)
{
	// An existing sheet is reused and its image is captured into; its registry entries stay as
	// they are.
	if (SpriteSheet* sheet = find(m_spriteSheets, name))
	{
		m_context->capture(sheet->getImage());
		return;
	}
	// The image is sized to the context, so the single sprite created below covers the whole
	// screen from (0, 0).
	lang::Ptr<gr::Image> image = m_context->createImage(m_context->width(), m_context->height(), 0, gr::SurfaceFormat::SURFACE_A8B8G8R8, gr::Context::USAGE_STATIC);
	m_context->capture(image);
	lang::Ptr<SpriteSheet> sheet = new SpriteSheet(image);
	sheet->createSprite(name, 0, 0, image->width(), image->height(), 0, 0);
	addSpriteSheet(name, sheet);
}

void Resources::releaseSpriteSheet(std::string const& path)
{
	if (lang::Ptr<SpriteSheet> sheet = takeOut(m_spriteSheets, path, "spritesheet"))
		unregister(sheet);
}

void Resources::releaseCompoSpriteSet(std::string const& path)
{
	if (lang::Ptr<CompoSpriteSet> set = takeOut(m_compoSpriteSets, path, "spritesheet"))
		unregister(set);
}

void Resources::releaseFont(std::string const& path)
{
	takeOut(m_fonts, path, "font");
}

void Resources::releaseTextGroupSet(std::string const& path)
{
	takeOut(m_textGroupSets, path, "textgroupset");
}

void Resources::loadLocale(std::string const& setName, std::string const& language)
{
	TextGroupSet* set = find(m_textGroupSets, setName);
	if (!set)
		return;
	// The new language first: a failed load leaves the set's texts in place.
	lang::Ptr<TextGroup> loaded = set->loadTextGroup(language);
	// With codes {en, fi} and a loaded fi, only en is released. When loadTextGroup returned null,
	// every code is released.
	for (std::string const& code : set->getLocaleCodes())
	{
		if (code != language || !loaded)
			set->releaseTextGroup(code);
	}
}

void Resources::useLocale(std::string const& language)
{
	m_locale = language;
}

void Resources::useFont(std::string const& name)
{
	if (BitmapFont* font = find(m_fonts, name))
	{
		// The font is held by Ptr, so it stays usable after releaseFont or a reload replaces the
		// map's entry.
		m_currentFont = font;
		m_currentFontName = name;
	}
}

Sprite* Resources::getSprite(std::string const& name)
{
	RegistryEntry const* e = entry(name);
	// A composite under the name yields null here rather than the composite.
	return e && e->kind == SPRITE ? e->sprite.ptr() : nullptr;
}

CompoSprite* Resources::getCompoSprite(std::string const& name) const
{
	RegistryEntry const* e = entry(name);
	return e && e->kind == COMPOSITE ? e->compo.ptr() : nullptr;
}

SpriteSheet* Resources::getSpriteSheet(std::string const& key) const
{
	return find(m_spriteSheets, key);
}

CompoSpriteSet* Resources::getCompoSpriteSet(std::string const& key) const
{
	return find(m_compoSpriteSets, key);
}

BitmapFont* Resources::getFont(std::string const& key) const
{
	return find(m_fonts, key);
}

TextGroupSet* Resources::getTextGroupSet(std::string const& key) const
{
	return find(m_textGroupSets, key);
}

std::vector<std::string> Resources::getSpriteSheetKeys() const
{
	std::vector<std::string> keys;
	keys.reserve(m_spriteSheets.size());
	for (auto const& entry : m_spriteSheets)
		keys.push_back(entry.first);
	return keys;
}

SpriteSheet* Resources::findSpriteSheet(std::string const& spriteName) const
{
	RegistryEntry const* e = entry(spriteName);
	// owner is the key the sheet was stored under, which finds it back in m_spriteSheets.
	return e && e->kind == SPRITE ? find(m_spriteSheets, e->owner) : nullptr;
}

CompoSpriteSet* Resources::findCompoSpriteSet(std::string const& compoName) const
{
	RegistryEntry const* e = entry(compoName);
	return e && e->kind == COMPOSITE ? find(m_compoSpriteSets, e->owner) : nullptr;
}

void Resources::drawSprite(std::string const& name, float x, float y, Anchor anchor) const
{
	RegistryEntry const* e = entry(name);
	if (!e)
		return;
	if (e->kind == SPRITE)
		e->sprite->draw(m_context, x, y, anchor);
	else
		e->compo->draw(m_context, x, y, anchor);
}

void Resources::drawSprite(std::string const& name, float x, float y, float width, float height, Anchor anchor) const
{
	RegistryEntry const* e = entry(name);
	if (!e)
		return;
	if (e->kind == SPRITE)
		e->sprite->draw(m_context, x, y, width, height, anchor);
	else
		e->compo->draw(m_context, x, y, anchor);
}

int Resources::getSpriteWidth(std::string const& name) const
{
	RegistryEntry const* e = entry(name);
	// Composites answer from their own metrics, and an unknown name gives 0.
	return !e ? 0 : e->kind == SPRITE ? e->sprite->getWidth() : e->compo->getWidth();
}

int Resources::getSpriteHeight(std::string const& name) const
{
	RegistryEntry const* e = entry(name);
	return !e ? 0 : e->kind == SPRITE ? e->sprite->getHeight() : e->compo->getHeight();
}

int Resources::getSpritePivotX(std::string const& name) const
{
	RegistryEntry const* e = entry(name);
	return !e ? 0 : e->kind == SPRITE ? e->sprite->getPivotX() : e->compo->getPivotX();
}

int Resources::getSpritePivotY(std::string const& name) const
{
	RegistryEntry const* e = entry(name);
	return !e ? 0 : e->kind == SPRITE ? e->sprite->getPivotY() : e->compo->getPivotY();
}

std::string const& Resources::getString(std::string const& setName, std::string const& key) const
{
	TextGroupSet const* set = find(m_textGroupSets, setName);
	// No set of the name: the text drawn is the key itself (plain text).
	if (!set)
		return key;
	TextGroup* const group = set->getTextGroup(m_locale);
	// A missing text is stored as its key on its first look-up: said once
	// for each set, language and key, however often it is drawn.
	if (group->getTexts().count(key) == 0 && m_missingTexts.insert(setName + '\0' + m_locale + '\0' + key).second)
	{
		auto const file = m_textSetFiles.find(setName);
		lang::Debug::printf("%s: no text \"%s\" in language %s: the key is shown\n",
			file != m_textSetFiles.end() ? file->second.c_str() : setName.c_str(), key.c_str(), m_locale.c_str());
	}
	return group->get(key);
}

BitmapFont const& Resources::font(char const* what) const
{
	// Every font metric goes through this call, so each one throws with its own wording when no
	// useFont has succeeded.
	if (!m_currentFont)
		lang::throwError(lang::Exception(lang::Format("No font is set while trying to {0}", std::string(what))));
	return *m_currentFont;
}

void Resources::drawString(std::string const& setName, std::string const& key, float x, float y, Anchor anchor) const
{
	BitmapFont const& f = font("draw string");
	f.drawString(m_context, getString(setName, key), x, y, anchor);
}

int Resources::getStringWidth(std::string const& text, int first, int count) const
{
	return font("get string width").getStringWidth(text, first, count);
}

int Resources::getFontMaxAscending() const
{
	return font("get font max ascending").getMaxAscending();
}

int Resources::getFontMaxDescending() const
{
	return font("get font max descending").getMaxDescending();
}

int Resources::getFontLeading() const
{
	return font("get font leading").getLeading();
}

int Resources::getFontTracking() const
{
	return font("get font tracking").getTracking();
}

int Resources::getFontHeight() const
{
	BitmapFont const& f = font("get font height!");
	return f.getMaxAscending() + f.getMaxDescending();
}

void Resources::setClipRect(gr::Rect const& rect)
{
	m_clipRect = rect;
	// The rectangle is kept here as well as in the context, so that getClipRect answers without
	// reading the render state.
	m_context->getRenderState2D().clipRect = rect;
}

} // game
