// Themes: the sky and ground colours and the background and foreground
// layers of the scripts' "themes" table with their theme sprites, and the
// view state the layers are drawn against; reading, moving and drawing the
// layers each live in their own file, called from here.
#include <host/Themes.h>
#include <host/ForegroundLayers.h>
#include <host/SheetsSearched.h>
#include <host/ThemeMotion.h>
#include <host/ThemeReader.h>
#include <host/View.h>
#include <host/WorldUnits.h>
#include <game/Resources.h>
#include <gr/Context.h>
#include <lang/Debug.h>
#include <lua/LuaObject.h>
#include <lua/LuaState.h>
#include <lua.hpp>
#include <algorithm>

namespace host
{

namespace
{

/** One colour component: truncated, saturated, clamped to 0..255 (NaN gives 0). */
uint32_t component(float v)
{
	// Truncates, then clamps: 127.9 becomes 127, 300 becomes 255, and -4.2 truncates to -4 and
	// then clamps to 0.
	return static_cast<uint32_t>(std::clamp(lua::LuaNumber::toInt(v), 0, 255));
}

} // namespace

// The constructor's 0xFFFFFFFF sets the top byte too; setBGColor never writes that byte, so after
// the first set the value is at most 0x00FFFFFF.
Themes::Themes(Core const& core) :
	m_core(core),
	m_bgColor(0xFFFFFFFFu),
	m_cameraLimit(0.f),
	m_skyColor{0.f, 0.f, 0.f},
	m_groundColor{0.f, 0.f, 0.f}
{
}

void Themes::setStartingCameraValue(bool recorded)
{
	m_camera.recorded = recorded;
}

void Themes::setCameraLimits(float limit)
{
	m_cameraLimit = limit;
}

void Themes::setBGColor(float r, float g, float b)
{
	// Example: (255, 128, 0) packs to 0xFF8000; the top byte is left 0.
	m_bgColor = component(r) << 16 | component(g) << 8 | component(b);
}

int Themes::getBGColor(lua::LuaState* state)
{
	// The three components go onto the Lua stack in the order red, green, blue, and 3 is the count
	// of returned values; 0xFF8000 gives 255, 128, 0.
	state->pushNumber(static_cast<float>((m_bgColor >> 16) & 255));
	state->pushNumber(static_cast<float>((m_bgColor >> 8) & 255));
	state->pushNumber(static_cast<float>(m_bgColor & 255));
	return 3;
}

void Themes::setTheme(std::string const& themeName)
{
	// readTheme fills a local ThemeTable, so a LuaException thrown here leaves the members
	// untouched and the old theme in place.
	ThemeTable theme = readTheme(m_core.table.getTable("themes").getTable(themeName), *m_core.resources);
	reportMissingSprites(themeName, "bgLayers", theme.background);
	reportMissingSprites(themeName, "fgLayers", theme.foreground);
	std::copy(theme.sky, theme.sky + 3, m_skyColor);
	std::copy(theme.ground, theme.ground + 3, m_groundColor);
	// Swapping puts the new layers in and hands the old ones, with any theme sprites added to them
	// since, to the local, which destroys them on return.
	m_bgLayers.swap(theme.background);
	m_fgLayers.swap(theme.foreground);
}

void Themes::setThemeOffsetY(std::string const& themeName, float offset)
{
	// Lua lists are 1-based, so layer i reads entry i + 1; the loop runs over the loaded layers,
	// and an entry that is missing or not a table adds nothing.
	lua::LuaTable list = m_core.table.getTable("themes").getTable(themeName).getTable("bgLayers");
	float const height = static_cast<float>(m_core.context->height());
	for (size_t i = 0; i < m_bgLayers.size(); ++i)
	{
		ThemeLayerData& layer = m_bgLayers[i];
		// Only a layer without theme sprites scales the offset to the design height: offset 100 on
		// a 1536-pixel-high context gives 100 * 768 / 1536 = 50; with sprites, or a zero height,
		// the offset is used as given.
		float v = layer.sprites.empty() && height > 0.f ? offset * DESIGN_HEIGHT / height : offset;
		int const entry = static_cast<int>(i) + 1;
		if (list.isTable(entry))
		{
			lua::LuaTable t = list.getTable(entry);
			if (t.isNumber("offsetY"))
				v += t.getNumber("offsetY");
		}
		layer.offsetY = v;
	}
}

void Themes::reportMissingSprites(std::string const& themeName, char const* list, std::vector<ThemeLayerData> const& layers)
{
	game::Resources& res = *m_core.resources;
	for (size_t i = 0; i < layers.size(); ++i)
	{
		std::string const& sprite = layers[i].sprite;
		// A layer with no sprite name, or one found as a plain or composite sprite, needs no
		// report.
		if (sprite.empty() || res.getSprite(sprite) || res.getCompoSprite(sprite))
			continue;
		std::string const entry = "themes." + themeName + "." + list + "[" + std::to_string(i + 1) + "]";
		// The key joins the entry path and the sprite name, so a duplicate insert means this pair
		// was already reported; changing the sprite at that entry reports again.
		if (!m_reportedSprites.insert(entry + '\n' + sprite).second)
			continue;
		lang::Debug::printf("Theme sprite \"%s\" of %s is missing: no sprite sheet or composite set holds it (%s); the layer is drawn without it\n",
			sprite.c_str(), entry.c_str(), sheetsSearched(res).c_str());
	}
}

ThemeLayerData* Themes::themeLayer(float layer)
{
	// With 3 background and 2 foreground layers, 0 to 2 select background layers, 3 and 4 select
	// foreground layers 0 and 1, and 5 or any negative number give null.
	int const n = lua::LuaNumber::toInt(layer);
	if (n < 0)
		return nullptr;
	size_t const i = static_cast<size_t>(n);
	if (i < m_bgLayers.size())
		return &m_bgLayers[i];
	// Here i is at least the background count, so the unsigned subtraction cannot wrap.
	if (i - m_bgLayers.size() < m_fgLayers.size())
		return &m_fgLayers[i - m_bgLayers.size()];
	return nullptr;
}

ThemeSpriteData* Themes::themeSprite(std::string const& name, float layer)
{
	ThemeLayerData* l = themeLayer(layer);
	if (!l)
		return nullptr;
	for (ThemeSpriteData& sprite : l->sprites)
	{
		if (sprite.name == name)
			return &sprite;
	}
	return nullptr;
}

void Themes::createThemeSprite(std::string const& name, std::string const& spriteName, float x, float y,
	float scaleX, float scaleY, float angle, float layer, float scaleSpeed, bool mirrored, float velX, float velY)
{
	ThemeLayerData* l = themeLayer(layer);
	if (!l)
		return;
	ThemeSpriteData sprite;
	sprite.sprite = m_core.resources->getSprite(spriteName);
	sprite.name = name;
	sprite.spriteName = spriteName;
	// The given point becomes the start, current and home position alike.
	sprite.startX = sprite.x = sprite.homeX = x;
	sprite.startY = sprite.y = sprite.homeY = y;
	sprite.scaleX = scaleX;
	sprite.scaleY = scaleY;
	sprite.angle = angle;
	sprite.scaleSpeed = scaleSpeed;
	sprite.mirrored = mirrored;
	sprite.velX = velX;
	sprite.velY = velY;
	l->sprites.push_back(std::move(sprite));
}

int Themes::createThemeAnimation(lua::LuaState* state)
{
	lua_State* lua = lua::LuaAccess::get(state);
	int const top = lua_gettop(lua);
	// The description must be the last argument, and it must be a table; Lua gets no return values
	// either way.
	if (top == 0 || !lua_istable(lua, top))
		return 0;
	lua::LuaTable t = state->toTable(top);
	// Without a numeric "layer" key, the sprite goes to background layer 0.
	ThemeLayerData* l = themeLayer(themeNumber(t, "layer", 0.f));
	if (!l)
		return 0;
	l->sprites.push_back(readThemeAnimation(state, top, t, *m_core.resources));
	return 0;
}

void Themes::removeThemeSprite(std::string const& name, float layer)
{
	ThemeLayerData* l = themeLayer(layer);
	if (!l)
		return;
	auto it = std::find_if(l->sprites.begin(), l->sprites.end(), [&](ThemeSpriteData const& s) { return s.name == name; });
	if (it != l->sprites.end())
		l->sprites.erase(it);
}

void Themes::modifyThemeSprite(std::string const& name, float x, float y, float scaleX, float scaleY, float angle, float layer)
{
	if (ThemeSpriteData* sprite = themeSprite(name, layer))
	{
		sprite->x = x;
		sprite->y = y;
		sprite->scaleX = scaleX;
		sprite->scaleY = scaleY;
		sprite->angle = angle;
	}
}

void Themes::setThemeSprite(std::string const& name, std::string const& spriteName, float layer)
{
	if (ThemeSpriteData* sprite = themeSprite(name, layer))
	{
		sprite->sprite = m_core.resources->getSprite(spriteName);
		sprite->spriteName = spriteName;
	}
}

void Themes::moveLayerSprites(float dt)
{
	// The foreground wrap band is rebuilt each frame from the context's current size and the
	// view's physics scale.
	moveBackgroundLayers(m_bgLayers, dt, *m_core.resources);
	ForegroundWrap const wrap{static_cast<float>(m_core.context->width()), static_cast<float>(m_core.context->height()),
		m_core.view.physicsSimulationScale()};
	moveForegroundLayers(m_fgLayers, dt, wrap);
}

void Themes::rotateThemeSprites(float dt)
{
	turnThemeSprites(m_bgLayers, dt);
	turnThemeSprites(m_fgLayers, dt);
}

void Themes::drawLayer(float)
{
}

void Themes::drawBackground(float layer)
{
	// Each call overwrites the background colour with the sky's, discarding any value set through
	// setBGColor.
	setBGColor(m_skyColor[0], m_skyColor[1], m_skyColor[2]);
	if (layer < 0.f)
	{
		for (ThemeLayerData& l : m_bgLayers)
			drawBackgroundLayer(m_core, l, m_camera, m_cameraLimit);
		return;
	}
	int const n = lua::LuaNumber::toInt(layer);
	// A number at or past the background count draws no layer; foreground numbers are not drawn
	// here.
	if (static_cast<size_t>(n) < m_bgLayers.size())
		drawBackgroundLayer(m_core, m_bgLayers[n], m_camera, m_cameraLimit);
}

void Themes::drawForegroundNative()
{
	drawForegroundStrips(m_core, m_fgLayers, m_groundColor);
}

void Themes::drawForeground()
{
	drawForegroundRepeated(m_core, m_fgLayers, m_camera);
}

} // namespace host
