// The bounded heap.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/heap.h"

namespace {

// Blocks are charged against a set limit: with 1000 of 4096 bytes taken, a request for 3500 would
// reach 4500 and returns null, and freeing the first block makes room for it again.
TEST(BoundedHeap, RefusesPastTheLimitAndGivesBackWhatIsFreed) {
    heap_reset_accounting();
    heap_set_limit(4096);
    void* a = heap_alloc(1000);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(static_cast<unsigned char*>(a)[999], 0);  // zero-filled
    EXPECT_FALSE(heap_can_alloc(4096));
    void* b = heap_alloc(3500);
    EXPECT_EQ(b, nullptr);
    heap_free(a);
    EXPECT_EQ(heap_in_use(), 0u);
    EXPECT_TRUE(heap_can_alloc(3500));
    heap_reset_accounting();
}

TEST(BoundedHeap, LimitFromTheEnvironment) {
    struct Case {
        const char* value;
        std::size_t limit;
    } cases[] = {{"2048", 2048}, {"3K", 3072}, {"1M", 1u << 20}, {"junk", 64u << 20}};
    for (const Case& c : cases) {
        heap_reset_accounting();
        setenv("ZARVELHEAP", c.value, 1);
        heap_limit_from_environment();
        EXPECT_TRUE(heap_can_alloc(c.limit - 64)) << c.value;
        // A request for the whole limit fails even on an empty heap, so up to 64 bytes must be
        // left for accounting.
        EXPECT_FALSE(heap_can_alloc(c.limit)) << c.value;
    }
    unsetenv("ZARVELHEAP");
    heap_reset_accounting();
}

}  // namespace
