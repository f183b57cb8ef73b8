#pragma once

namespace trv {

// Hands the pages the allocator holds free back to the system; the heap's contents stay. For
// the moment a large transient working set has just been freed and before the next one grows.
void ReleaseFreeMemory();

// From now on every large block is mapped on its own and handed back to the system as it is
// freed. The allocator otherwise raises that size bound after each large free, and the large
// blocks after it come from its heaps, whose freed pages stay resident. For a process's last
// steps, where no hot loop allocates large blocks any more.
void MapLargeBlocksApart();

} // namespace trv
