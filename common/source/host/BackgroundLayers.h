#pragma once

#include <host/Core.h>
#include <host/ThemeData.h>

namespace host
{

/**
 * The camera the layers are drawn against, recorded by the first
 * background draw after it was cleared: the scripts' screen x, y and the
 * world scale then, and the screen ratios (context width / DESIGN_WIDTH and height
 * / DESIGN_HEIGHT, host/WorldUnits.h) of the first draw ever; a value.
 */
struct ReferenceCamera
{
	/** Whether x, y and scale are recorded. */
	bool recorded = false;
	float x = 0.f;
	float y = 0.f;
	float scale = 1.f;
	float ratioX = 0.f;
	float ratioY = 0.f;
	bool ratiosRecorded = false;
};

/**
 * Draws one background layer with its theme sprites through the context's
 * 2D render state (a placement with a zero or non-finite divisor or value
 * draws nothing): scrolls it, records camera from "screen".x, .y and the
 * world scale when not recorded, turns the layer by the camera's move, then
 * draws the layer's sprite and its theme sprites (kept in their band, half
 * as wide as cameraLimit metres), or for a layer without sprite only its
 * theme sprites.
 * @exception lua::LuaException When "screen" is not a table of numbers.
 */
void drawBackgroundLayer(Core const& core, ThemeLayerData& layer, ReferenceCamera& camera, float cameraLimit);

} // namespace host
