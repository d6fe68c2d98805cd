#pragma once

#include <host/BackgroundLayers.h>
#include <host/Core.h>
#include <host/ThemeData.h>
#include <vector>

namespace host
{

// Both draw through the context's 2D render state; a placement with a zero
// or non-finite divisor or value draws nothing. Each layer scrolls once a draw.

/**
 * Fills the ground below the first layer with groundColor (0..255 a
 * component, truncated and clamped) and draws the layers, each repeated
 * across the view by its parallax, with their theme sprites; nothing
 * without layers.
 */
void drawForegroundStrips(Core const& core, std::vector<ThemeLayerData>& layers, float const* groundColor);

/**
 * Draws the layers repeated across the view (in rows too where they repeat
 * vertically; a layer marked bgLayer is not repeated), each copy with its
 * theme sprites, then a layer's theme sprites moved by its share of the
 * camera's move since camera was recorded.
 * @exception lua::LuaException When a layer has theme sprites and "screen" is not a table of numbers.
 */
void drawForegroundRepeated(Core const& core, std::vector<ThemeLayerData>& layers, ReferenceCamera const& camera);

} // namespace host
