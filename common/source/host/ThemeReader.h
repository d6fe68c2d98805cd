#pragma once

#include <host/ThemeData.h>
#include <string>
#include <vector>

namespace game
{
class Resources;
}

namespace lua
{
class LuaState;
class LuaTable;
}

namespace host
{

/** What one entry of the scripts' "themes" table holds: its colours and its two lists of layers; a value. */
struct ThemeTable
{
	float sky[3] = {0.f, 0.f, 0.f};
	float ground[3] = {0.f, 0.f, 0.f};
	std::vector<ThemeLayerData> background;
	std::vector<ThemeLayerData> foreground;
};

/** The number under key, or fallback when the key holds no number. */
float themeNumber(lua::LuaTable const& table, char const* key, float fallback);

/**
 * Reads a theme: "skyColor" and "groundColor" ({r, g, b}), then the layers
 * of "bgLayers" (keys by name) and "fgLayers" (name, sprite, parallax and
 * scale by position), each list read while its entries are tables and none
 * when the key is nil. Layer sprites are measured in res (0 for an unknown
 * name).
 * @exception lua::LuaException A missing or mistyped colour or list.
 */
ThemeTable readTheme(lua::LuaTable const& theme, game::Resources const& res);

/**
 * Reads the theme sprite a script describes by the keys of t (the table at
 * stack position top of state): its place, scale, angle, names, speeds and
 * animation timers, and the frame names of "animation" (read while the
 * entries are strings). The sprite of "spriteName" is looked up in res when
 * the key holds a string.
 */
ThemeSpriteData readThemeAnimation(lua::LuaState* state, int top, lua::LuaTable const& t, game::Resources& res);

} // namespace host
