#pragma once

#include <cstdint>
#include <vector>

// A 32-bit FNV-1a hash of a list of indices (exact in a benchmark counter), to see two builds or
// two methods list alike.
inline double ListHash(const std::vector<int>& list)
{
    std::uint32_t hash = 2166136261u;
    for (const int index : list) {
        hash ^= static_cast<std::uint32_t>(index);
        hash *= 16777619u;
    }
    return static_cast<double>(hash);
}
