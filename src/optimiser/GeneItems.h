#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

// The items of a planning gene: an item below the pair count names a pair row (a vehicle
// separator), from there on an order, and from the order count on a split piece.

// The items a random gene is drawn from, in the order they are collected.
void FillRandomPool(std::vector<unsigned short>& pool);
// Whether the order has a split piece among the items: partitions on, the order among the first
// partition count, plannable and allowed to split.
bool HasSplitPiece(int orderIndex);

static_assert(std::endian::native == std::endian::little, "items are compared as words");

// Where two item sequences of length items first differ (length when they do not), and where
// they last differ (-1 when they do not). Every evaluation of a local search's move compares
// the move with its reference from both ends, so four items are compared at a time.
inline int FirstDifference(const unsigned short* items, const unsigned short* reference, int length)
{
    int p = 0;
    for (; p + 4 <= length; p += 4) {
        std::uint64_t a = 0;
        std::uint64_t b = 0;
        std::memcpy(&a, items + p, sizeof a);
        std::memcpy(&b, reference + p, sizeof b);
        if (a != b)
            return p + std::countr_zero(a ^ b) / 16;
    }
    while (p < length && items[p] == reference[p])
        ++p;
    return p;
}

inline int LastDifference(const unsigned short* items, const unsigned short* reference, int length)
{
    int end = length;
    for (; end >= 4; end -= 4) {
        std::uint64_t a = 0;
        std::uint64_t b = 0;
        std::memcpy(&a, items + end - 4, sizeof a);
        std::memcpy(&b, reference + end - 4, sizeof b);
        if (a != b)
            return end - 1 - std::countl_zero(a ^ b) / 16;
    }
    while (end > 0 && items[end - 1] == reference[end - 1])
        --end;
    return end - 1;
}
