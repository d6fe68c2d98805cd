#pragma once

#include <host/ThemeData.h>
#include <vector>

namespace game
{
class Resources;
}

namespace host
{

/**
 * Moves each background layer and its theme sprites by their speeds times
 * dt and changes the sprites' scale (never to 0 or below); an animation
 * with frames counts down its delay and then shows its next frame, looked
 * up in res, and one that does not loop is erased after its last frame.
 */
void moveBackgroundLayers(std::vector<ThemeLayerData>& layers, float dt, game::Resources& res);

/** The view a foreground theme sprite wraps in: the context's size and the physics simulation scale. */
struct ForegroundWrap
{
	float width;
	float height;
	float scale;
};

/**
 * Moves each foreground layer and its theme sprites by their speeds times
 * dt; a sprite that went further than 4 view widths (in x) or one view
 * height (in y) from its start comes back by 2.5 widths (one height) behind
 * its home, while the scale is finite and not 0. Then the sprites' scale
 * changes (never to 0 or below).
 */
void moveForegroundLayers(std::vector<ThemeLayerData>& layers, float dt, ForegroundWrap const& wrap);

/** Turns every theme sprite of the layers by its angular speed times dt; angles stay in [0, 2 pi). */
void turnThemeSprites(std::vector<ThemeLayerData>& layers, float dt);

} // namespace host
