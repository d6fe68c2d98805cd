// The layers' frame step: layers and their theme sprites move, scale and
// animate by the frame time, and the theme sprites turn.
#include <host/ThemeMotion.h>
#include <host/Angles.h>
#include <game/Resources.h>
#include <cmath>
#include <cstddef>

namespace host
{

namespace
{

/** Moves a theme sprite and changes its scale (never to 0 or below). */
void advance(ThemeSpriteData& sprite, float dt)
{
	// Position changes by speed times dt; for example, velX 20 and dt 0.5 move the sprite by 10.
	sprite.x += sprite.velX * dt;
	sprite.y += sprite.velY * dt;
}

void rescale(ThemeSpriteData& sprite, float dt)
{
	float const s = sprite.scaleX + sprite.scaleSpeed * dt;
	// Only the x scale decides: if it would reach 0 or below, neither scale changes. For example,
	// scaleX 0.1, speed -1 and dt 0.2 give -0.1, so both scales stay.
	if (s > 0.f)
	{
		sprite.scaleX = s;
		sprite.scaleY += sprite.scaleSpeed * dt;
	}
}

} // namespace

void moveBackgroundLayers(std::vector<ThemeLayerData>& layers, float dt, game::Resources& res)
{
	for (ThemeLayerData& layer : layers)
	{
		layer.posX += layer.velX * dt;
		layer.posY += layer.velY * dt;
		auto& sprites = layer.sprites;
		// An index loop is used because non-looping animations are erased during the walk.
		for (size_t i = 0; i < sprites.size();)
		{
			ThemeSpriteData& sprite = sprites[i];
			advance(sprite, dt);
			rescale(sprite, dt);
			// An animation without frames has nothing to advance to.
			if (sprite.isAnimation && !sprite.animation.empty())
			{
				// The delay counts down, and the frame changes on the first step where it is 0 or
				// below.
				if (sprite.currentDelay > 0.f)
					sprite.currentDelay -= dt;
				else
				{
					sprite.currentDelay = sprite.animDelay;
					if (++sprite.frame >= static_cast<int>(sprite.animation.size()))
					{
						if (!sprite.loop)
						{
							sprites.erase(sprites.begin() + static_cast<std::ptrdiff_t>(i));
							// i is not advanced, because the next sprite has moved into slot i.
							continue;
						}
						sprite.frame = 0;
					}
					sprite.spriteName = sprite.animation[sprite.frame];
					sprite.sprite = res.getSprite(sprite.spriteName);
				}
			}
			++i;
		}
	}
}

void moveForegroundLayers(std::vector<ThemeLayerData>& layers, float dt, ForegroundWrap const& wrap)
{
	float const scale = wrap.scale;
	// Wrapping divides by the scale, so a zero or non-finite scale turns it off.
	bool const wraps = std::isfinite(scale) && scale != 0.f;
	float const width = wrap.width;
	float const height = wrap.height;
	for (ThemeLayerData& layer : layers)
	{
		layer.posX += layer.velX * dt;
		layer.posY += layer.velY * dt;
		for (ThemeSpriteData& sprite : layer.sprites)
		{
			advance(sprite, dt);
			if (wraps)
			{
				// For example, with width 800 and scale 10, a sprite moving right that gets more
				// than 320 from its start returns to 200 left of its home.
				if (std::fabs(sprite.x - sprite.startX) > width * 4.f / scale)
					sprite.x = sprite.homeX + (sprite.velX > 0.f ? -1.f : 1.f) * width * 2.5f / scale;
				if (std::fabs(sprite.y - sprite.startY) > height / scale)
					sprite.y = sprite.homeY + (sprite.velY > 0.f ? -1.f : 1.f) * height / scale;
			}
			rescale(sprite, dt);
		}
	}
}

void turnThemeSprites(std::vector<ThemeLayerData>& layers, float dt)
{
	for (ThemeLayerData& layer : layers)
	{
		for (ThemeSpriteData& sprite : layer.sprites)
		{
			// fmod leaves a value in (-2 pi, 2 pi), and adding 2 pi to a negative one brings it
			// into [0, 2 pi).
			float a = std::fmod(sprite.angle + sprite.angularSpeed * dt, TWO_PI);
			if (a < 0.f)
				a += TWO_PI;
			// A non-finite result, for example from an infinite speed, keeps the old angle.
			if (std::isfinite(a))
				sprite.angle = a;
		}
	}
}

} // namespace host
