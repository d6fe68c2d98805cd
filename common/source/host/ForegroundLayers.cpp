// Drawing the foreground layers: the ground fill with the layers strung
// across the view, or the layers repeated across the view with their theme
// sprites.
#include <host/ForegroundLayers.h>
#include <host/LayerDrawing.h>
#include <host/View.h>
#include <game/Resources.h>
#include <gr/Context.h>
#include <gr/RenderState2D.h>
#include <lua/LuaObject.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace host
{

namespace
{

/** One packed colour component of a 0..255 float: truncated, clamped (NaN gives 0). */
uint32_t byte(float v)
{
	return static_cast<uint32_t>(std::clamp(lua::LuaNumber::toInt(v * 255.f / 255.f), 0, 255));
}

/** The copies of a row: first, first + step, ... while below bound, at most limit; none for a bad step or bound. */
template <class Draw>
void repeat(double first, double step, double bound, int limit, Draw drawCopy)
{
	if (!(step > 0.0) || !std::isfinite(step) || !std::isfinite(bound) || !std::isfinite(first))
		return;
	for (int i = 0; i < limit; ++i)
	{
		double x = first + i * step;
		if (!(x < bound))
			break;
		drawCopy(x);
	}
}

/** Fills the context below the first layer's sprite with the ground colour. */
void fillGround(Core const& core, ThemeLayerData const& first, float const* groundColor)
{
	int const cw = core.context->width();
	int const ch = core.context->height();
	float const ws = core.view.worldScale();
	uint32_t const ground = 0xFF000000u | byte(groundColor[0]) << 16 | byte(groundColor[1]) << 8 | byte(groundColor[2]);
	int64_t const y0 = lua::LuaNumber::toInt(double(ws) * ((double(first.height) - first.pivotY) * first.scale - core.view.topLeftY()));
	int64_t const height = std::min<int64_t>(int64_t(ch) + 1 - y0, INT_MAX);
	if (height > 0)
		core.context->fillRect2D(ground, 0, static_cast<int>(y0), cw, static_cast<int>(height));
}

/** One strip: the layer's sprite repeated across the view, moved by its parallax and scroll. */
void drawStrip(Core const& core, ThemeLayerData const& layer)
{
	gr::RenderState2D& state = core.context->getRenderState2D();
	int const cw = core.context->width();
	float const ws = core.view.worldScale();
	float const s = layer.scale;
	float const p = layer.parallax;
	float const range = layer.width * s;
	float const o = draw::divisor(range) ? std::fmod((core.view.topLeftX() + layer.scrollOffset) * p, range) : 0.f;
	float const start = -(range + o) / s;
	state.scale = math::float2(ws * s, ws * s);
	state.translation = math::float2(start - std::trunc(start), -core.view.topLeftY() / s);
	double const bound = double(cw) / s / ws + layer.pivotX;
	double const left = std::trunc(start);
	repeat(left, layer.width, bound, cw + 2, [&](double x) {
		float const at = static_cast<float>(std::trunc(x));
		if (draw::placeable(state, at, 0.f))
			core.resources->drawSprite(layer.sprite, at, 0.f, DECORATION_PIVOT);
	});
}

/** A strip's theme sprites, each at its own scale, moved by the layer's parallax. */
void drawStripSprites(Core const& core, ThemeLayerData const& layer, float pss)
{
	gr::RenderState2D& state = core.context->getRenderState2D();
	float const ws = core.view.worldScale();
	float const p = layer.parallax;
	for (ThemeSpriteData const& sprite : layer.sprites)
	{
		if (!draw::divisor(sprite.scaleX) || !draw::divisor(sprite.scaleY))
			continue;
		float const m = sprite.mirrored ? -1.f : 1.f;
		state.scale = math::float2(m * ws * sprite.scaleX, ws * sprite.scaleY);
		state.translation = math::float2(-m * core.view.topLeftX() * p / sprite.scaleX, -core.view.topLeftY() / sprite.scaleY);
		state.pivot = pivotOf(sprite);
		draw::setAngle(state, m * sprite.angle);
		float const x = m * sprite.x * pss / sprite.scaleX;
		float const y = sprite.y * pss / sprite.scaleY;
		if (draw::placeable(state, x, y))
			core.resources->drawSprite(sprite.spriteName, x, y, DECORATION_PIVOT);
	}
}

/** The theme sprites beside one copy of the layer, at (copyX, copyY). */
void drawCopySprites(Core const& core, ThemeLayerData const& layer, float pss, double copyX, double copyY)
{
	gr::RenderState2D& state = core.context->getRenderState2D();
	for (ThemeSpriteData const& sprite : layer.sprites)
	{
		float const m = sprite.mirrored ? -1.f : 1.f;
		state.pivot = pivotOf(sprite);
		draw::setAngle(state, m * sprite.angle);
		float const x = static_cast<float>(copyX + m * sprite.x * pss);
		float const y = static_cast<float>(copyY + sprite.y * pss);
		if (draw::placeable(state, x, y))
			core.resources->drawSprite(sprite.spriteName, x, y, DECORATION_PIVOT);
	}
}

/** A layer whose sprite has no size: only its theme sprites, a copy every 512 units across the view. */
void drawSizelessCopies(Core const& core, ThemeLayerData const& layer, float pss, double viewWidth)
{
	int const cw = core.context->width();
	float const s = layer.scale;
	repeat(core.view.topLeftX() - 512.0 * s, 512.0, core.view.topLeftX() + viewWidth, cw + 2,
		[&](double x) { drawCopySprites(core, layer, pss, x, 0.0); });
}

/** A layer with a sized sprite: copies across the view (and in rows down it when it repeats vertically), each with its theme sprites. */
void drawTiledCopies(Core const& core, ThemeLayerData const& layer, float pss, double viewWidth, double viewHeight)
{
	gr::RenderState2D& state = core.context->getRenderState2D();
	int const cw = core.context->width();
	int const ch = core.context->height();
	float const s = layer.scale;
	float const z = layer.zDistance;
	double const range = double(layer.width) * s;
	double const o = std::isfinite(z) ? std::fmod((core.view.topLeftX() + layer.scrollOffset) * z, range) : 0.0;
	double const firstX = core.view.topLeftX() - layer.width - (std::isfinite(o) ? o : 0.0);
	double const firstY = layer.verticalRepetition
		? core.view.topLeftY() - std::fmod(double(core.view.topLeftY()), double(layer.height)) - layer.height
		: 0.0;
	double const lastY = layer.verticalRepetition ? core.view.topLeftY() + viewHeight : 1.0;
	repeat(firstY, layer.height, lastY, ch + 2, [&](double y) {
		double const rowY = layer.verticalRepetition ? y : 0.0;
		repeat(firstX, layer.width, core.view.topLeftX() + viewWidth + layer.pivotX, cw + 2, [&](double x) {
			state.pivot = math::float2(float(layer.pivotX), float(layer.pivotY));
			draw::setAngle(state, 0.f);
			if (draw::placeable(state, float(x), float(rowY)))
				core.resources->drawSprite(layer.sprite, float(x), float(rowY), DECORATION_PIVOT);
			drawCopySprites(core, layer, pss, x, rowY);
		});
	});
}

/**
 * The layer's theme sprites once more, moved by the layer's share (1 - its
 * distance) of the camera's move since the reference camera.
 * @exception lua::LuaException When "screen" is not a table of numbers.
 */
void drawMovedSprites(Core const& core, ThemeLayerData const& layer, ReferenceCamera const& camera, float pss)
{
	gr::RenderState2D& state = core.context->getRenderState2D();
	float const ws = core.view.worldScale();
	float const z = layer.zDistance;
	lua::LuaTable screen = core.table.getTable("screen");
	float const moveX = (1.f - z) * (screen.getNumber("x") - camera.x);
	float const moveY = (1.f - z) * (screen.getNumber("y") - camera.y);
	state.scale = math::float2(ws, ws);
	state.translation = math::float2(-core.view.topLeftX() + moveX, -core.view.topLeftY() + moveY);
	drawCopySprites(core, layer, pss, 0.0, 0.0);
}

} // namespace

void drawForegroundStrips(Core const& core, std::vector<ThemeLayerData>& layers, float const* groundColor)
{
	if (layers.empty())
		return;
	gr::RenderState2D& state = core.context->getRenderState2D();
	state = gr::RenderState2D();
	fillGround(core, layers.front(), groundColor);

	float const ws = core.view.worldScale();
	float const pss = core.view.physicsSimulationScale();
	for (ThemeLayerData& layer : layers)
	{
		float const s = layer.scale;
		scroll(layer.scrollOffset, layer.scrollSpeed, layer.width * s / layer.parallax);
		if (draw::divisor(s) && draw::divisor(ws))
			drawStrip(core, layer);
		if (draw::divisor(pss))
			drawStripSprites(core, layer, pss);
	}
}

void drawForegroundRepeated(Core const& core, std::vector<ThemeLayerData>& layers, ReferenceCamera const& camera)
{
	gr::RenderState2D& state = core.context->getRenderState2D();
	state.translation = math::float2(-core.view.topLeftX(), -core.view.topLeftY());
	draw::setAngle(state, 0.f);
	int const cw = core.context->width();
	int const ch = core.context->height();
	float const ws = core.view.worldScale();
	float const pss = core.view.physicsSimulationScale();
	for (ThemeLayerData& layer : layers)
	{
		float const s = layer.scale;
		float const z = layer.zDistance;
		scroll(layer.scrollOffset, layer.scrollSpeed, layer.width * s / z);
		if (!draw::divisor(s) || !draw::divisor(ws) || !draw::divisor(pss))
			continue;
		state.scale = math::float2(ws * s, ws * s);
		state.translation = math::float2(-core.view.topLeftX(), -core.view.topLeftY());
		draw::setAngle(state, 0.f);
		double const viewWidth = double(cw) / (ws * s);
		double const viewHeight = double(ch) / (ws * s);
		// A layer marked as background is not repeated: only its moved theme sprites show.
		if (!layer.bgLayer)
		{
			if (layer.width <= 0 || layer.height <= 0)
				drawSizelessCopies(core, layer, pss, viewWidth);
			else
				drawTiledCopies(core, layer, pss, viewWidth, viewHeight);
		}
		if (!layer.sprites.empty())
			drawMovedSprites(core, layer, camera, pss);
	}
}

} // namespace host
