#pragma once

#include <gr/Context.h>
#include <utility>

namespace gr
{
namespace gl
{

/**
 * A screen of width x height pixels as a context draws it under
 * orientation: turned a quarter (orientations 1 and 3) its sides are
 * exchanged, else kept. The one rule of the back ends' creators, of their
 * reset and of the stand-ins for them; the shell's resize applies it once
 * to hand the window's size to reset in the order reset takes.
 */
inline void GL_orientScreenSize(Context::OrientationType orientation, int& width, int& height)
{
	if (orientation == Context::ORIENTATION_1 || orientation == Context::ORIENTATION_3)
		std::swap(width, height);
}

} // gl
} // gr
