// Drawing a background layer against the reference camera: the layer's
// sprite and its theme sprites, or for a layer without sprite its theme
// sprites alone.
#include <host/BackgroundLayers.h>
#include <host/LayerDrawing.h>
#include <host/View.h>
#include <host/WorldUnits.h>
#include <game/Resources.h>
#include <gr/Context.h>
#include <gr/RenderState2D.h>
#include <lua/LuaObject.h>
#include <lua/LuaTable.h>
#include <algorithm>
#include <cmath>

namespace host
{

namespace
{

/** Where a background layer lies this frame, as its sprite and its theme sprites are placed; a value. */
struct Placement
{
	/** The context's size. */
	float cw;
	float ch;
	/** The layer's size (a layer without sprite: the design width over its scale). */
	float w;
	float h;
	/** The layer's scale on this screen. */
	float k;
	/** The scale added by the zoom since the reference camera. */
	float e;
	/** k + e: the scale the layer's sprite is drawn at. */
	float f;
	/** The camera's move since the reference camera, times the layer's distance. */
	float dx;
	float dy;
	/** The physics simulation scale. */
	float pss;
};

/** Records the camera from the screen point and the world scale; the screen ratios only the first time. */
void record(ReferenceCamera& camera, Core const& core, float cw, float ch, float screenX, float screenY)
{
	if (!camera.ratiosRecorded)
	{
		camera.ratioX = cw * (1.f / DESIGN_WIDTH);
		camera.ratioY = ch / DESIGN_HEIGHT;
		camera.ratiosRecorded = true;
	}
	camera.x = screenX;
	camera.y = screenY;
	camera.scale = core.view.worldScale();
	camera.recorded = true;
}

/** A sprite layer's theme sprite: only wraps that bring it back; the others would push it out for ever. */
void wrapInSpriteBand(ThemeSpriteData& sprite, float limit)
{
	if (sprite.x > limit && sprite.velX > 0.f)
		sprite.x = sprite.startX - limit;
	if (sprite.x < -limit && !(sprite.velX > 0.f))
		sprite.x = sprite.x + 4.f * limit;
}

/** A layer without sprite: its theme sprite moves back by one band. */
void wrapInBareBand(ThemeSpriteData& sprite, float limit)
{
	if (sprite.x > limit && sprite.velX > 0.f)
		sprite.x -= limit;
	else if (sprite.x < -limit && sprite.velX < 0.f)
		sprite.x += limit;
}

/** The layer's theme sprites: each kept in its band by wrap (animations stay where they are), then drawn over the layer. */
template <class Wrap>
void drawThemeSprites(Core const& core, ThemeLayerData& layer, Placement const& p, float eSprite, float limit, Wrap wrap)
{
	if (!draw::divisor(p.pss))
		return;
	gr::RenderState2D& state = core.context->getRenderState2D();
	for (ThemeSpriteData& sprite : layer.sprites)
	{
		if (!sprite.isAnimation)
		{
			wrap(sprite, limit);
			if (sprite.y - sprite.startY > 4.f * p.ch / p.pss)
				sprite.y = sprite.startY - 10.f;
		}
		math::float2 const scale(sprite.scaleX * p.k + eSprite, sprite.scaleY * p.k + eSprite);
		if (!draw::divisor(scale.x) || !draw::divisor(scale.y))
			continue;
		state.pivot = pivotOf(sprite);
		draw::setAngle(state, layer.angle + sprite.angle);
		state.scale = scale;
		state.translation =
			math::float2((-p.w * p.k - p.dx * layer.xMult) * 0.5f / scale.x, (p.h * p.k - p.dy * layer.yMult) * 0.5f / scale.y);
		float const m = sprite.mirrored ? -1.f : 1.f;
		float const x = m * sprite.x * p.pss / scale.x;
		float const y = sprite.y * p.pss / scale.y;
		if (draw::placeable(state, x, y))
			core.resources->drawSprite(sprite.spriteName, x, y, DECORATION_PIVOT);
	}
}

/** A layer with a sprite: the sprite, then its theme sprites in a band of cameraLimit metres each side. */
void drawSpriteLayer(Core const& core, ThemeLayerData& layer, Placement const& p, float cameraLimit)
{
	gr::RenderState2D& state = core.context->getRenderState2D();
	float const f = p.f;
	state.pivot = math::float2(float(core.resources->getSpritePivotX(layer.sprite)), float(core.resources->getSpritePivotY(layer.sprite)));
	draw::setAngle(state, layer.angle);
	state.scale = math::float2(f, f);
	state.translation = math::float2((2.f * layer.posX * f - (p.k + 2.f * p.e) * p.w - p.dx * layer.xMult) * 0.5f / f,
		((p.k + 2.f * p.e) * p.h + 2.f * layer.posY * f - p.dy * layer.yMult) * 0.5f / f);
	float const x = layer.offsetX * p.cw / DESIGN_WIDTH / f;
	float const y = layer.offsetY * p.ch / DESIGN_HEIGHT / f;
	if (draw::placeable(state, x, y))
		core.resources->drawSprite(layer.sprite, x, y, DECORATION_PIVOT);
	if (draw::divisor(p.pss))
		drawThemeSprites(core, layer, p, p.e, cameraLimit * PIXELS_PER_METRE / p.pss, wrapInSpriteBand);
}

/**
 * A layer without sprite shows only its theme sprites, in the first of its
 * bands (the band's own draws name no sprite), while that band starts
 * inside the view.
 */
void drawBareLayer(Core const& core, ThemeLayerData& layer, Placement const& p, float cameraLimit)
{
	float const first = 2.f * layer.posX * p.f - (p.k + 2.f * p.e) * p.w - 8.f * p.h * p.f;
	float const bound = p.cw / (layer.scale * core.view.worldScale()) + layer.pivotX + 8.f * p.h * p.f;
	if (!(first < bound && draw::divisor(p.pss)))
		return;
	// Below the design size the zoom's share of the sprites' scale shrinks with the width.
	float const eSprite = !(p.cw >= 1024.f && p.ch > 599.f) ? p.e * p.cw / DESIGN_WIDTH : p.e;
	drawThemeSprites(core, layer, p, eSprite, (10.f * cameraLimit + 10.f * p.cw / DESIGN_WIDTH) / p.pss, wrapInBareBand);
}

} // namespace

void drawBackgroundLayer(Core const& core, ThemeLayerData& layer, ReferenceCamera& camera, float cameraLimit)
{
	Placement p;
	p.cw = static_cast<float>(core.context->width());
	p.ch = static_cast<float>(core.context->height());
	float const s = layer.scale;
	float const z = layer.zDistance;
	p.w = layer.noSprite ? 1024.f / s : layer.width;
	p.h = layer.noSprite ? 1024.f / s : layer.height;
	scroll(layer.scrollOffset, layer.scrollSpeed, p.w * s / z);

	lua::LuaTable screen = core.table.getTable("screen");
	float const screenX = screen.getNumber("x");
	float const screenY = screen.getNumber("y");
	if (!camera.recorded)
		record(camera, core, p.cw, p.ch, screenX, screenY);

	p.k = layer.loop ? s * std::max(camera.ratioY, p.ch / DESIGN_HEIGHT) : s * std::max(p.cw / DESIGN_WIDTH, p.ch / DESIGN_HEIGHT);
	p.dx = (screenX - camera.x) * z;
	p.dy = (screenY - camera.y) * z;
	if (std::isfinite(p.dx))
		layer.angle = p.dx * 0.05f * layer.angleMult;
	p.e = (core.view.worldScale() - camera.scale + z) * layer.scaleSpeed;
	if (layer.posX < -16.f * layer.width)
		layer.posX += 16.f * layer.width;
	p.f = p.k + p.e;
	if (!draw::divisor(s) || !draw::divisor(p.f))
		return;
	p.pss = core.view.physicsSimulationScale();
	if (layer.noSprite)
		drawBareLayer(core, layer, p, cameraLimit);
	else
		drawSpriteLayer(core, layer, p, cameraLimit);
}

} // namespace host
