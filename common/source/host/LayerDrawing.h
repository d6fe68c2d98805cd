#pragma once

#include <host/ThemeData.h>
#include <DrawPlacement.h>
#include <game/Anchor.h>
#include <game/Sprite.h>
#include <math/float2.h>
#include <cmath>

// What the drawing of background and foreground layers shares: the anchor
// their sprites are drawn at, the scrolling of a layer and the pivot of a
// theme sprite.

namespace host
{

/** Layer sprites and theme sprites are drawn at their pivot. */
inline game::Anchor const DECORATION_PIVOT(game::Anchor::VPIVOT, game::Anchor::HPIVOT);

/** Adds step to offset, reduced with fmod to range when that is finite and not 0; a non-finite result is not kept. */
inline void scroll(float& offset, float step, float range)
{
	float v = offset + step;
	if (v != 0.f && draw::divisor(range))
		v = std::fmod(v, range);
	if (std::isfinite(v))
		offset = v;
}

/** The pivot of a theme sprite's sprite; (0, 0) without one. */
inline math::float2 pivotOf(ThemeSpriteData const& sprite)
{
	game::Sprite const* image = sprite.sprite;
	return image ? math::float2(float(image->getPivotX()), float(image->getPivotY())) : math::float2(0.f, 0.f);
}

} // namespace host
