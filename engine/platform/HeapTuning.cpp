#include "engine/platform/HeapTuning.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace engine {

void returnLargeBlocksToSystem() {
#if defined(__GLIBC__)
    // Blocks from 256 KB up (a 128-pixel square of RGBA and larger) are mapped on their own;
    // setting the threshold also stops glibc from raising it. The heap's top is trimmed from
    // 1 MB of free space.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024);
#endif
}

}  // namespace engine
