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

// The first position from first on, before end, whose item is below bound (end when none): the
// next pair separator of a sequence, with the pair count as bound. Four items at a time.
inline int FirstItemBelow(const unsigned short* items, int first, int end, int bound)
{
    constexpr std::uint64_t kLows = 0x0001000100010001u;
    constexpr std::uint64_t kHighs = 0x8000800080008000u;
    int p = first;
    // The lowest lane flagged is always one below bound while bound keeps to 15 bits.
    if (bound > 0 && bound <= 0x8000) {
        const std::uint64_t below = kLows * static_cast<std::uint64_t>(bound);
        for (; p + 4 <= end; p += 4) {
            std::uint64_t word = 0;
            std::memcpy(&word, items + p, sizeof word);
            const std::uint64_t flags = (word - below) & ~word & kHighs;
            if (flags != 0)
                return p + std::countr_zero(flags) / 16;
        }
    }
    while (p < end && items[p] >= bound)
        ++p;
    return p;
}
