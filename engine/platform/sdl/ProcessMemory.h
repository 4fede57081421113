// How the desktop process keeps its memory. Decoded pictures, atlas pieces and the GL driver's
// textures are large and come and go in bursts; left to itself the C library keeps such blocks in
// its heap once it has seen a few freed, where they stay as free space the process still holds. A
// fixed threshold maps every large block on its own, so that it goes back to the system when freed.
// The smaller blocks a burst of decoding frees (files read, decoders' buffers) leave free pages
// inside the heaps, which only a trim gives back: the decoders trim once their queue is empty.
#pragma once

#include "engine/core/PictureLoader.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace eng {

// Called first thing by runMain, and by the benchmarks that run the game in their own process.
inline void configureProcessMemory() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    // Under a sanitizer no allocation sets up the C library's heap, and the first trim does; two decoders
    // trimming first at once would race in that set-up. Done here, before the decoders exist.
    malloc_trim(0);
    pictureLoader().setIdleHook([] { malloc_trim(0); });
#endif
}

} // namespace eng
