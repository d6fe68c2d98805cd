#pragma once

namespace gr
{
namespace gl
{

/**
 * The heap policy a process that draws with the engine's GL contexts needs:
 * the C library keeps the memory the GL driver frees each frame for the
 * next frame, instead of handing it back to the system and faulting it in
 * again (GL_HeapPolicy.cpp gives each setting and the figures behind it).
 * Without it a frame of a thousand draw calls trims and regrows the heap
 * around the driver's per-draw blocks, which costs more than the draws.
 *
 * Process-wide, set once: the first GL_ContextBase sets it, so that every
 * program that draws through the engine has it, whatever its main does. A
 * setting the program was started with (its MALLOC_..._ variable or its
 * glibc.malloc tunable in GLIBC_TUNABLES) is kept as it is. A program that
 * wants other settings makes them after its first context. Thread-safe.
 *
 * @return True when every setting the environment left open took (also on
 *         later calls); false where the C library is not glibc (nothing is
 *         set) or a setting failed.
 */
bool applyHeapPolicy();

} // gl
} // gr
