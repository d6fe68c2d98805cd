#pragma once

namespace host
{

/**
 * World pixels per metre: the scene draws the physics world's metres at this
 * scale, and the themes' sprite bands are this many pixels to a metre of the
 * camera's limit. A level's scripts lay it out in the same world pixels.
 */
inline constexpr float PIXELS_PER_METRE = 20.f;

/**
 * The design size, in pixels (landscape): the screen the themes' layers and
 * the particles' movement out of the game are laid out for; a context of
 * another size scales them by its width / DESIGN_WIDTH or height /
 * DESIGN_HEIGHT.
 */
inline constexpr float DESIGN_WIDTH = 1024.f;
inline constexpr float DESIGN_HEIGHT = 768.f;

} // namespace host
