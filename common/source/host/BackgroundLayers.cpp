// Drawing a background layer against the reference camera: the layer's
// sprite and its theme sprites, or for a layer without sprite its theme
// sprites alone.
#include <host/BackgroundLayers.h>
#include <host/LayerDrawing.h>
#include <host/View.h>
#include <game/Resources.h>
#include <gr/Context.h>
#include <gr/RenderState2D.h>
#include <lua/LuaObject.h>
#include <lua/LuaTable.h>
#include <algorithm>
#include <cmath>

namespace host
{

void drawBackgroundLayer(Core const& core, ThemeLayerData& layer, ReferenceCamera& camera, float cameraLimit)
{
	float const cw = static_cast<float>(core.context->width());
	float const ch = static_cast<float>(core.context->height());
	float const s = layer.scale;
	float const z = layer.zDistance;
	float const w = layer.noSprite ? 1024.f / s : layer.width;
	float const h = layer.noSprite ? 1024.f / s : layer.height;
	scroll(layer.scrollOffset, layer.scrollSpeed, w * s / z);

	lua::LuaTable screen = core.table.getTable("screen");
	float const screenX = screen.getNumber("x");
	float const screenY = screen.getNumber("y");
	if (!camera.recorded)
	{
		if (!camera.ratiosRecorded)
		{
			camera.ratioX = cw * (1.f / 1024.f);
			camera.ratioY = ch / 768.f;
			camera.ratiosRecorded = true;
		}
		camera.x = screenX;
		camera.y = screenY;
		camera.scale = core.view.worldScale();
		camera.recorded = true;
	}

	float const k = layer.loop ? s * std::max(camera.ratioY, ch / 768.f) : s * std::max(cw / 1024.f, ch / 768.f);
	float const dx = (screenX - camera.x) * z;
	float const dy = (screenY - camera.y) * z;
	if (std::isfinite(dx))
		layer.angle = dx * 0.05f * layer.angleMult;
	float const e = (core.view.worldScale() - camera.scale + z) * layer.scaleSpeed;
	if (layer.posX < -16.f * layer.width)
		layer.posX += 16.f * layer.width;
	float const f = k + e;
	if (!draw::divisor(s) || !draw::divisor(f))
		return;

	gr::RenderState2D& state = core.context->getRenderState2D();
	float const pss = core.view.physicsSimulationScale();
	// Theme sprites: kept in their band, then drawn over the layer.
	auto drawSprites = [&](float limit, bool noSpriteLayer) {
		if (!draw::divisor(pss))
			return;
		float const eSprite = noSpriteLayer && !(cw >= 1024.f && ch > 599.f) ? e * cw / 1024.f : e;
		for (ThemeSpriteData& sprite : layer.sprites)
		{
			if (!sprite.isAnimation)
			{
				if (noSpriteLayer)
				{
					if (sprite.x > limit && sprite.velX > 0.f)
						sprite.x -= limit;
					else if (sprite.x < -limit && sprite.velX < 0.f)
						sprite.x += limit;
				}
				else
				{
					// Only wraps that bring the sprite back: the others would push it out for ever.
					if (sprite.x > limit && sprite.velX > 0.f)
						sprite.x = sprite.startX - limit;
					if (sprite.x < -limit && !(sprite.velX > 0.f))
						sprite.x = sprite.x + 4.f * limit;
				}
				if (sprite.y - sprite.startY > 4.f * ch / pss)
					sprite.y = sprite.startY - 10.f;
			}
			math::float2 const scale(sprite.scaleX * k + eSprite, sprite.scaleY * k + eSprite);
			if (!draw::divisor(scale.x) || !draw::divisor(scale.y))
				continue;
			state.pivot = pivotOf(sprite);
			draw::setAngle(state, layer.angle + sprite.angle);
			state.scale = scale;
			state.translation = math::float2((-w * k - dx * layer.xMult) * 0.5f / scale.x, (h * k - dy * layer.yMult) * 0.5f / scale.y);
			float const m = sprite.mirrored ? -1.f : 1.f;
			float const x = m * sprite.x * pss / scale.x;
			float const y = sprite.y * pss / scale.y;
			if (draw::placeable(state, x, y))
				core.resources->drawSprite(sprite.spriteName, x, y, DECORATION_PIVOT);
		}
	};

	if (!layer.noSprite)
	{
		state.pivot = math::float2(float(core.resources->getSpritePivotX(layer.sprite)), float(core.resources->getSpritePivotY(layer.sprite)));
		draw::setAngle(state, layer.angle);
		state.scale = math::float2(f, f);
		state.translation = math::float2((2.f * layer.posX * f - (k + 2.f * e) * w - dx * layer.xMult) * 0.5f / f,
			((k + 2.f * e) * h + 2.f * layer.posY * f - dy * layer.yMult) * 0.5f / f);
		float const x = layer.offsetX * cw / 1024.f / f;
		float const y = layer.offsetY * ch / 768.f / f;
		if (draw::placeable(state, x, y))
			core.resources->drawSprite(layer.sprite, x, y, DECORATION_PIVOT);
		if (draw::divisor(pss))
			drawSprites(cameraLimit * 20.f / pss, false);
		return;
	}
	// A layer without sprite shows only its theme sprites, in the first of
	// its bands (the band's own draws name no sprite).
	float const first = 2.f * layer.posX * f - (k + 2.f * e) * w - 8.f * h * f;
	float const bound = cw / (s * core.view.worldScale()) + layer.pivotX + 8.f * h * f;
	if (first < bound && draw::divisor(pss))
		drawSprites((10.f * cameraLimit + 10.f * cw / 1024.f) / pss, true);
}

} // namespace host
