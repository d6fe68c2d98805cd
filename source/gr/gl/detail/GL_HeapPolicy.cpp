#include "GL_HeapPolicy.h"
// Any C library header names the C library (__GLIBC__).
#include <cstdlib>
#include <cstring>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace gr
{
namespace gl
{

namespace
{

#if defined(__GLIBC__)

int const MiB = 1024 * 1024;

// glibc's heap, untouched, gives the free memory at its top above 128 KiB
// back to the system (M_TRIM_THRESHOLD) and grows by what a request needs
// plus 128 KiB (M_TOP_PAD); blocks of 128 KiB and more are mapped of their
// own (M_MMAP_THRESHOLD). The threshold slides up to the largest mapped
// block freed so far (up to 32 MiB), and the trim threshold to twice that.
// The GL driver (Mesa's software rasteriser measured) takes the working
// memory of a frame on the drawing thread in 64 KiB blocks (its binned
// scene, the state of each draw call) and frees it all once the frame is
// drawn: none of it is large enough to slide the thresholds, so the freed
// top of the heap is given back after a frame and grown again during the
// next, in steps of a block and the pad: a system call and up to 48 page
// faults each. Measured in the Release
// build (bench_gles2, BM_SpriteScale, glibc's settings): a frame of 50,000
// 8 x 8 sprites grows the heap by 36 MiB in 192 KiB steps, 3,000 to 4,000
// page faults a frame, and the frame after it gives the 36 MiB back (0.8 to
// 1.1 ms of main-thread time for an empty frame, 0.2 ms under the settings
// below); 1,000 sprites drawn a call each, 16 x 16 of 8 images, up to 730
// faults a frame, 64 x 64 up to 2,700 (BM_SpriteFloor; how many depends on
// what the process freed before). Under the settings below each of these
// frames takes at most a few faults. Setting any one of M_TRIM_THRESHOLD,
// M_TOP_PAD, M_MMAP_THRESHOLD or M_MMAP_MAX stops the sliding of both
// thresholds, so the three below are all chosen here.
struct Setting
{
	int option;
	int value;
	// Its variable, and its name in GLIBC_TUNABLES, where a program sets it
	// for itself.
	char const* variable;
	char const* tunable;
};

Setting const SETTINGS[] = {
	// Blocks of at least this size are mapped of their own and unmapped when
	// freed. The driver's per-frame blocks stay on the heap, where they are
	// reused (its largest at 50,000 sprites a frame stay below it: no page
	// faults), while large one-off blocks (decoded images of 1024 x 1024 and
	// more, screenshots) still go back to the system when freed. 32 MiB is
	// glibc's largest; a higher threshold would keep more of a level's
	// images on the heap after they are gone.
	{M_MMAP_THRESHOLD, 4 * MiB, "MALLOC_MMAP_THRESHOLD_", "glibc.malloc.mmap_threshold"},
	// What the heap grows by beyond a request, and keeps when it is trimmed:
	// 4 MiB takes the 36 MiB of a frame of 50,000 sprites in 9 steps instead
	// of 190. Untouched, it costs no resident memory; 16 MiB cost the sample
	// game 6 MB of peak resident memory, 4 MiB nothing.
	{M_TOP_PAD, 4 * MiB, "MALLOC_TOP_PAD_", "glibc.malloc.top_pad"},
	// The free memory at the top of a heap kept before any is given back:
	// 64 MiB keeps the 36 MiB a frame of 50,000 sprites frees for the next
	// frame (a frame that re-specifies a buffer for each of 2,000 draws frees
	// 30 to 90 MiB) and still gives back what a rare larger release (a
	// level's images) frees. It raises no peak: only memory that was in use
	// is kept. It holds for the heaps of the other threads too.
	{M_TRIM_THRESHOLD, 64 * MiB, "MALLOC_TRIM_THRESHOLD_", "glibc.malloc.trim_threshold"},
	// Left as they are: M_MMAP_MAX (65,536 mapped blocks; setting it would
	// stop the sliding too, and the threshold above keeps the driver's blocks
	// off the count), M_ARENA_MAX (a heap per thread, up to 8 per core: the
	// rasteriser's threads allocate little, and fewer heaps would make the
	// threads wait on each other's locks), M_MXFAST (the bins of small
	// blocks), M_PERTURB and M_CHECK_ACTION (debugging aids).
};

// Whether the environment the program started with sets setting.
bool setByEnvironment(Setting const& setting)
{
	if (std::getenv(setting.variable))
		return true;
	char const* const tunables = std::getenv("GLIBC_TUNABLES");
	return tunables && std::strstr(tunables, setting.tunable);
}

bool apply()
{
	bool ok = true;
	for (Setting const& setting : SETTINGS)
	{
		if (!setByEnvironment(setting))
			ok = mallopt(setting.option, setting.value) == 1 && ok;
	}
	return ok;
}

#endif

} // namespace

bool applyHeapPolicy()
{
#if defined(__GLIBC__)
	static bool const ok = apply();
	return ok;
#else
	return false;
#endif
}

} // gl
} // gr
