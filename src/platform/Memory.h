#pragma once

namespace trv {

// Hands the pages the allocator holds free back to the system; the heap's contents stay. For
// the moment a large transient working set has just been freed and before the next one grows.
void ReleaseFreeMemory();

} // namespace trv
