#pragma once

#include <string>

namespace game
{
class CompoSprite;
class Resources;
class Sprite;
class SpriteSheet;
}

namespace host
{

struct RenderObjectData;

/** An object's look: its composite sprite or its plain sprite; both null when none was found. */
struct ObjectLook
{
	game::CompoSprite* compo = nullptr;
	game::Sprite* sprite = nullptr;
};

/** Where a plain sprite is searched: in every sheet, or only in the sheet loaded under the sprite's own name (polygons and lines). */
enum class LookSheets
{
	Any,
	OwnName
};

/** The look of name in res: a composite sprite of the name first, else a plain sprite found in sheets; none for "". */
ObjectLook findLook(game::Resources& res, std::string const& name, LookSheets sheets);

/** The sheets findLook searches for name, as a log names them. */
std::string searchedSheets(game::Resources const& res, std::string const& name, LookSheets sheets);

/** Gives the object the look (its composite or its plain sprite; a composite wins). */
void setLook(RenderObjectData& object, ObjectLook const& look);

/**
 * Logs, once per object and sprite name, that the object's sprite was not
 * found: the sprite's name, the object's, the sheets searched and outcome
 * (what the object looks like now). Later calls for the same pair write
 * nothing.
 */
void reportMissingSprite(RenderObjectData& object, std::string const& sprite, std::string const& searched, char const* outcome);

/** The draw key of the object: its sprite's sheet (a composite's first part's), or null. */
game::SpriteSheet const* drawKey(RenderObjectData const& object);

} // namespace host
