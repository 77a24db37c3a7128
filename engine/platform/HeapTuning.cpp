#include "engine/platform/HeapTuning.h"

#include <cstdlib>  // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace engine {

void returnLargeBlocksToSystem() {
#if defined(__GLIBC__)
    // Blocks from 256 KB up (a 256 x 256 RGBA picture and larger) are mapped on their own, and
    // free space at the heap's top goes back from 128 KB. Setting either also stops glibc from
    // raising them as large blocks come and go.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
#endif
}

}  // namespace engine
