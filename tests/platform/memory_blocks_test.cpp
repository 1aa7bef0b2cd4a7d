// The moveable blocks: a freed block taken again for the next of its size
// changes neither what the filter sees nor the faults the tests inject.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/memory.h"

namespace scodl::test {
namespace {

TEST(MemoryBlocks, AFreedBlockTakenAgainIsCountedAndRefusedAsANewOne) {
    MemoryBlocks m;
    GlobalHandle h = m.GlobalAlloc(GMEM_MOVEABLE, 400);
    ASSERT_NE(h, 0);
    std::memset(m.GlobalLock(h), 7, 400);
    m.GlobalUnlock(h);
    ASSERT_EQ(m.GlobalFree(h), 0);

    // A refusal comes at its count, the kept block there or not.
    m.FailAllocation(1);
    EXPECT_EQ(m.GlobalAlloc(GMEM_MOVEABLE, 400), 0);
    EXPECT_EQ(m.Allocations(), 2u);

    // Asked zeroed, a block of the same size comes zeroed.
    h = m.GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 400);
    ASSERT_NE(h, 0);
    const auto* bytes = static_cast<const unsigned char*>(m.GlobalLock(h));
    ASSERT_NE(bytes, nullptr);
    int nonzero = 0;
    for (int i = 0; i < 400; ++i)
        nonzero += bytes[i] != 0;
    EXPECT_EQ(nonzero, 0);
    m.GlobalUnlock(h);
    EXPECT_EQ(m.SizeOf(h), 400u);
    EXPECT_EQ(m.GlobalFree(h), 0);
    EXPECT_EQ(m.LiveBlocks(), 0u);
    EXPECT_EQ(m.Allocations(), 3u);
}

} // namespace
} // namespace scodl::test
