// Large blocks go back to the system when freed: without the tuning, glibc raises its mapping
// threshold to the size of each large block freed, and later blocks of that size stay in the
// heap after they are freed.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/platform/HeapTuning.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

TEST(HeapTuning, LargeBlocksAreMappedEvenAfterALargerOneWasFreed) {
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "only glibc's own allocator has the knob";
#else
    engine::returnLargeBlocksToSystem();
    void* page = std::malloc(size_t{8} << 20);  // a decoded texture page, freed once uploaded
    ASSERT_NE(page, nullptr);
    std::free(page);
    const size_t mappedBefore = mallinfo2().hblks;
    void* next = std::malloc(size_t{2} << 20);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(mallinfo2().hblks, mappedBefore + 1) << "the next large block came from the heap";
    std::free(next);
#endif
}

// Smaller blocks (a sound, a label's pixels) stay in the heap, where freeing and taking them
// again costs no system call.
TEST(HeapTuning, BlocksUnderAQuarterMegabyteComeFromTheHeap) {
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "only glibc's own allocator has the knob";
#else
    engine::returnLargeBlocksToSystem();
    for (size_t kilobytes : {8, 64, 200, 250}) {
        const size_t mappedBefore = mallinfo2().hblks;
        void* block = std::malloc(kilobytes << 10);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(mallinfo2().hblks, mappedBefore) << kilobytes << " KB were mapped";
        std::free(block);
    }
#endif
}

}  // namespace
