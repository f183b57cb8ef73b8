#include "platform/Memory.h"

#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace trv {

void ReleaseFreeMemory()
{
#if defined(__GLIBC__)
    // glibc keeps freed pages in its arenas: trimming gives back those inside them too.
    ::malloc_trim(0);
#endif
}

void MapLargeBlocksApart()
{
#if defined(__GLIBC__)
    // glibc's own starting bound; setting it also stops the bound from moving.
    constexpr int kLargeBlockBytes = 128 * 1024;
    ::mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes);
#endif
}

} // namespace trv
