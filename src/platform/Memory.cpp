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

} // namespace trv
