// Reading the scripts' theme tables: a theme's colours and its background
// and foreground layers, and the theme sprites scripts describe by keys.
#include <host/ThemeReader.h>
#include <game/Resources.h>
#include <lua/LuaObject.h>
#include <lua/LuaState.h>
#include <lua.hpp>
#include <cstdint>

namespace host
{

namespace
{

/** The number at index, or fallback. */
float themeNumberAt(lua::LuaTable const& table, int index, float fallback)
{
	return table.isNumber(index) ? table.getNumber(index) : fallback;
}

/** The flag under key, or fallback when the key holds no boolean. */
bool themeFlag(lua::LuaTable const& table, char const* key, bool fallback)
{
	return table.isBoolean(key) ? table.getBoolean(key) : fallback;
}

/** The string under key, or "". */
std::string text(lua::LuaTable const& table, char const* key)
{
	return table.isString(key) ? table.getString(key) : std::string();
}

/** The string at index, or "". */
std::string text(lua::LuaTable const& table, int index)
{
	return table.isString(index) ? table.getString(index) : std::string();
}

/** The keys both kinds of layer read by name. */
void readCommonKeys(lua::LuaTable const& t, ThemeLayerData& layer)
{
	layer.bgLayer = themeFlag(t, "bgLayer", false);
	layer.verticalRepetition = themeFlag(t, "verticalRepetition", false);
	layer.horizontalRepetition = themeFlag(t, "horizontalRepetition", false);
	layer.velX = themeNumber(t, "velX", 0.f);
	layer.velY = themeNumber(t, "velY", 0.f);
	layer.posX = themeNumber(t, "posX", 0.f);
	layer.posY = themeNumber(t, "posY", 0.f);
	layer.offsetX = themeNumber(t, "offsetX", 0.f);
	layer.offsetY = themeNumber(t, "offsetY", 0.f);
	layer.scaleSpeed = themeNumber(t, "scaleSpeed", 1.f);
}

/** The layer sprite's width, height and pivot x from the resources (0 for an unknown name). */
void readSpriteSize(game::Resources const& res, ThemeLayerData& layer)
{
	layer.width = static_cast<int16_t>(res.getSpriteWidth(layer.sprite));
	layer.height = static_cast<int16_t>(res.getSpriteHeight(layer.sprite));
	layer.pivotX = static_cast<int16_t>(res.getSpritePivotX(layer.sprite));
}

/** A colour table {r, g, b}. @exception lua::LuaException When key holds no table. */
void readColor(lua::LuaTable const& theme, char const* key, float* rgb)
{
	lua::LuaTable color = theme.getTable(key);
	rgb[0] = color.getNumber("r");
	rgb[1] = color.getNumber("g");
	rgb[2] = color.getNumber("b");
}

/** The layer list under key, read while its entries are tables; none when the key is nil. */
template <class Build>
std::vector<ThemeLayerData> readLayers(lua::LuaTable const& theme, char const* key, Build build)
{
	std::vector<ThemeLayerData> layers;
	if (theme.isNil(key))
		return layers;
	lua::LuaTable list = theme.getTable(key);
	for (int i = 1; list.isTable(i); ++i)
		layers.push_back(build(list.getTable(i)));
	return layers;
}

/** A background layer: its keys by name. */
ThemeLayerData readBackgroundLayer(lua::LuaTable const& t, game::Resources const& res)
{
	ThemeLayerData layer;
	layer.sprite = text(t, "sprite");
	layer.noSprite = layer.sprite.empty();
	layer.parallax = themeNumber(t, "parallaxSpeed", 1.f);
	layer.zDistance = themeNumber(t, "zDistance", 0.f);
	layer.scrollSpeed = themeNumberAt(t, 5, 0.f);
	layer.scale = themeNumber(t, "scale", 1.f);
	layer.angleMult = themeNumber(t, "angleMult", 0.f);
	layer.xMult = themeNumber(t, "xMult", 1.f);
	layer.yMult = themeNumber(t, "yMult", 1.f);
	layer.loop = themeFlag(t, "bLoop", true);
	readCommonKeys(t, layer);
	readSpriteSize(res, layer);
	return layer;
}

/** A foreground layer: name, sprite, parallax, scale and scroll speed by position, the rest by name. */
ThemeLayerData readForegroundLayer(lua::LuaTable const& t, game::Resources const& res)
{
	ThemeLayerData layer;
	layer.name = text(t, 1);
	layer.sprite = text(t, 2);
	layer.parallax = themeNumberAt(t, 3, 1.f);
	layer.scale = themeNumberAt(t, 4, 1.f);
	layer.scrollSpeed = themeNumberAt(t, 5, 0.f);
	readCommonKeys(t, layer);
	readSpriteSize(res, layer);
	layer.pivotY = static_cast<int16_t>(res.getSpritePivotY(layer.sprite));
	return layer;
}

} // namespace

float themeNumber(lua::LuaTable const& table, char const* key, float fallback)
{
	return table.isNumber(key) ? table.getNumber(key) : fallback;
}

ThemeTable readTheme(lua::LuaTable const& theme, game::Resources const& res)
{
	ThemeTable read;
	readColor(theme, "skyColor", read.sky);
	readColor(theme, "groundColor", read.ground);
	read.background = readLayers(theme, "bgLayers", [&](lua::LuaTable const& t) { return readBackgroundLayer(t, res); });
	read.foreground = readLayers(theme, "fgLayers", [&](lua::LuaTable const& t) { return readForegroundLayer(t, res); });
	return read;
}

ThemeSpriteData readThemeAnimation(lua::LuaState* state, int top, lua::LuaTable const& t, game::Resources& res)
{
	lua_State* lua = lua::LuaAccess::get(state);
	ThemeSpriteData sprite;
	sprite.startX = sprite.x = sprite.homeX = themeNumber(t, "x", 0.f);
	sprite.startY = sprite.y = sprite.homeY = themeNumber(t, "y", 0.f);
	sprite.scaleX = themeNumber(t, "scaleX", 0.f);
	sprite.scaleY = themeNumber(t, "scaleY", 0.f);
	sprite.angle = themeNumber(t, "angle", 0.f);
	sprite.name = text(t, "name");
	sprite.spriteName = text(t, "spriteName");
	if (t.isString("spriteName"))
		sprite.sprite = res.getSprite(sprite.spriteName);
	sprite.velX = themeNumber(t, "velX", 0.f);
	sprite.velY = themeNumber(t, "velY", 0.f);
	sprite.scaleSpeed = themeNumber(t, "scaleSpeed", 0.f);
	sprite.animTimer = themeNumber(t, "startAnimTimer", 0.f);
	sprite.animDelay = sprite.currentDelay = themeNumber(t, "animDelay", 0.f);
	sprite.currentDelay = themeNumber(t, "startingDelay", sprite.currentDelay);
	sprite.isAnimation = themeFlag(t, "isAnimation", false);
	sprite.loop = themeFlag(t, "bLoop", false);
	// The frame names, read while the entries are strings (numbers end the list too).
	lua_getfield(lua, top, "animation");
	if (lua_istable(lua, -1))
	{
		for (int i = 1;; ++i)
		{
			lua_rawgeti(lua, -1, i);
			bool const name = lua_type(lua, -1) == LUA_TSTRING;
			if (name)
				sprite.animation.push_back(lua_tostring(lua, -1));
			lua_pop(lua, 1);
			if (!name)
				break;
		}
	}
	lua_pop(lua, 1);
	return sprite;
}

} // namespace host
