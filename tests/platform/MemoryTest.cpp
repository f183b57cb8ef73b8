#include "platform/Memory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

// Sanitizers bring allocators of their own, which the mapping bound does not govern.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TRV_GLIBC_ALLOCATOR 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) ||                         \
    __has_feature(memory_sanitizer)
#define TRV_GLIBC_ALLOCATOR 0
#endif
#endif
#if !defined(TRV_GLIBC_ALLOCATOR) && defined(__GLIBC__)
#define TRV_GLIBC_ALLOCATOR 1
#elif !defined(TRV_GLIBC_ALLOCATOR)
#define TRV_GLIBC_ALLOCATOR 0
#endif

namespace {

// Keeps the compiler from pairing a malloc with its free away.
void* volatile g_sink = nullptr;

// After a larger block was freed, the allocator by itself raises its bound and serves the next
// large block from its heap, where its pages stay resident once freed.
TEST(MemoryTest, LargeBlocksStayMappedApartAfterALargerFree)
{
#if TRV_GLIBC_ALLOCATOR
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
