#include "platform/Memory.h"

#include "Sanitizers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Keeps the compiler from pairing a malloc with its free away.
void* volatile g_sink = nullptr;

// After a larger block was freed, the allocator by itself raises its bound and serves the next
// large block from its heap, where its pages stay resident once freed.
TEST(MemoryTest, LargeBlocksStayMappedApartAfterALargerFree)
{
#if defined(__GLIBC__) && !TRV_SANITIZER_ALLOCATOR
    trv::MapLargeBlocksApart();
    g_sink = std::malloc(std::size_t{8} << 20);
    std::free(g_sink);
    const std::size_t mapped = ::mallinfo2().hblks;
    g_sink = std::malloc(std::size_t{1} << 20);
    EXPECT_EQ(::mallinfo2().hblks, mapped + 1);
    std::free(g_sink);
    EXPECT_EQ(::mallinfo2().hblks, mapped);
#else
    GTEST_SKIP() << "another allocator than glibc's";
#endif
}

} // namespace
