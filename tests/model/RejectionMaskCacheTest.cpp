/*
 * Checks a compact store of 32-bit rejection masks, one per cell, that packs repeated masks into a
 * table of limited size and can keep equal rows once. Tests size the store with Assign, fill it
 * with Set and read it back through the Cached helper, which also demands that the cell is held.
 * They cover resizing, a full table, writes from several threads, and the sharing of rows, which
 * comes last because a write or a resize undoes it.
 */
#include "model/RejectionMaskCache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

namespace {

// Reads a cell that must be cached; a cell the store gives up on fails the calling test with its
// index.
std::uint32_t Cached(const CRejectionMaskCache& cache, std::size_t index)
{
    // Starts from a value no test stores, so a Get that reports success without writing cannot
    // pass as mask 0.
    std::uint32_t mask = 0xDEADBEEF;
    EXPECT_TRUE(cache.Get(index, mask)) << index;
    return mask;
}

TEST(RejectionMaskCacheTest, CellsKeepTheirMasksThroughResizes)
{
    CRejectionMaskCache cache;
    cache.Assign(4);
    // Includes a repeated mask, an empty one and one with two distant bits, so cells sharing a
    // table entry are read back too.
    const std::uint32_t masks[] = {0x4, 0x0, 0x100000 | 0x1, 0x4};
    for (std::size_t cell = 0; cell < 4; ++cell)
        cache.Set(cell, masks[cell]);
    cache.Resize(6);
    for (std::size_t cell = 0; cell < 4; ++cell)
        EXPECT_EQ(Cached(cache, cell), masks[cell]);
    EXPECT_EQ(Cached(cache, 5), 0u) << "a new cell holds no reason";
    // Unlike Resize, Assign starts afresh: cell 0 held 0x4 and now reads 0.
    cache.Assign(2);
    EXPECT_EQ(Cached(cache, 0), 0u);
    cache.Clear();
    EXPECT_EQ(cache.size(), 0u);
}

// Past the table's room a new mask is not cached, so its cell is computed when asked; the
// masks met before stay cached.
TEST(RejectionMaskCacheTest, MasksPastTheTableAreLeftToBeComputed)
{
    CRejectionMaskCache cache;
    const std::size_t distinct = CRejectionMaskCache::kUncached - 1; // beside mask 0
    cache.Assign(distinct + 2);
    // Every mask here is distinct and nonzero with its low four bits clear, so 0x1 below is sure
    // to be a new one.
    for (std::size_t cell = 0; cell < distinct; ++cell)
        cache.Set(cell, static_cast<std::uint32_t>(cell + 1) << 4);
    cache.Set(distinct, 0x1);
    std::uint32_t mask = 0;
    EXPECT_FALSE(cache.Get(distinct, mask));
    // Cell 0 already brought 0x10, (0 + 1) << 4, into the table, so it can still be stored after
    // the table is full.
    cache.Set(distinct + 1, 0x10);
    EXPECT_EQ(Cached(cache, distinct + 1), 0x10u);
    EXPECT_EQ(Cached(cache, distinct - 1), static_cast<std::uint32_t>(distinct) << 4);
    cache.Assign(1);
    cache.Set(0, 0x1);
    EXPECT_EQ(Cached(cache, 0), 0x1u) << "a new table has its room again";
}

// The rejection pass writes distinct cells from several threads.
TEST(RejectionMaskCacheTest, ThreadsSettingTheirOwnCellsAgreeOnEveryMask)
{
    constexpr std::size_t kCells = 1 << 16;
    constexpr int kThreads = 8;
    // Gives 97 different masks, for example cell 1 gives 62 << 2 = 248. Each thread steps by 8 and
    // so meets all of them, which makes the threads compete to add the same masks.
    auto maskOf = [](std::size_t cell) {
        return static_cast<std::uint32_t>(cell * 7919 % 97) << 2;
    };
    CRejectionMaskCache cache;
    cache.Assign(kCells);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (std::size_t cell = static_cast<std::size_t>(t); cell < kCells; cell += kThreads)
                cache.Set(cell, maskOf(cell));
        });
    for (std::thread& thread : threads)
        thread.join();
    for (std::size_t cell = 0; cell < kCells; ++cell)
        ASSERT_EQ(Cached(cache, cell), maskOf(cell)) << cell;
}

// Rows of equal cells kept once read as before; a write, or the codes asked for, gives every
// row its own copy again, and only the written cell changes.
TEST(RejectionMaskCacheTest, SharedRowsReadAsTheirOwnUntilWritten)
{
    constexpr std::size_t kRowLength = 3;
    // Rows 0, 1 and 3 are equal, and so are 2 and 4: five rows, two contents.
    const std::vector<std::vector<std::uint32_t>> rows = {
        {0x4, 0x0, 0x10}, {0x4, 0x0, 0x10}, {0x0, 0x0, 0x0}, {0x4, 0x0, 0x10}, {0x0, 0x0, 0x0}};
    auto fill = [&](CRejectionMaskCache& cache) {
        cache.Assign(rows.size() * kRowLength);
        for (std::size_t row = 0; row < rows.size(); ++row)
            for (std::size_t column = 0; column < kRowLength; ++column)
                cache.Set(row * kRowLength + column, rows[row][column]);
        cache.ShareEqualRows(kRowLength);
    };
    auto expectRows = [&](const CRejectionMaskCache& cache, std::size_t written,
                          std::uint32_t writtenMask) {
        ASSERT_EQ(cache.size(), rows.size() * kRowLength);
        for (std::size_t cell = 0; cell < cache.size(); ++cell)
            EXPECT_EQ(Cached(cache, cell),
                      cell == written ? writtenMask : rows[cell / kRowLength][cell % kRowLength])
                << cell;
    };
    const std::size_t none = rows.size() * kRowLength;
    struct Case
    {
        const char* name;
        std::size_t written; // none: nothing written
        std::uint32_t mask;
        bool viaCells;
    };
    // Cell 3 * 3 + 1 = 10 lies in row 3, whose content rows 0 and 1 share, so their middle cells
    // must stay 0.
    for (const Case& c : {Case{"read shared", none, 0, false},
                          Case{"a shared row written", 3 * kRowLength + 1, 0x1, false},
                          Case{"an empty row written", 4 * kRowLength, 0x10, false},
                          Case{"codes asked for", none, 0, true}}) {
        SCOPED_TRACE(c.name);
        CRejectionMaskCache cache;
        fill(cache);
        EXPECT_TRUE(cache.IsShared());
        EXPECT_TRUE(cache.AnyReason());
        if (c.written != none)
            cache.Set(c.written, c.mask);
        if (c.viaCells)
            EXPECT_EQ(cache.Cells().size(), rows.size() * kRowLength);
        EXPECT_EQ(cache.IsShared(), c.written == none && !c.viaCells);
        expectRows(cache, c.written, c.mask);
    }
}

TEST(RejectionMaskCacheTest, RowsAllDifferentOrAllClearShareAsTheyCan)
{
    // The rows are {0x4, 0} and {0, 0x4}: the same masks in other columns do not make equal rows.
    CRejectionMaskCache distinct;
    distinct.Assign(4);
    distinct.Set(0, 0x4);
    distinct.Set(3, 0x4);
    distinct.ShareEqualRows(2);
    EXPECT_FALSE(distinct.IsShared()) << "no two rows equal: nothing to share";
    EXPECT_EQ(Cached(distinct, 3), 0x4u);

    CRejectionMaskCache clear;
    clear.Assign(6);
    clear.ShareEqualRows(2);
    EXPECT_TRUE(clear.IsShared());
    EXPECT_FALSE(clear.AnyReason());
    // Growing gives up the sharing, and the added cells read as empty.
    clear.Resize(8);
    EXPECT_FALSE(clear.IsShared());
    EXPECT_EQ(Cached(clear, 7), 0u);
    // 8 cells do not divide into rows of 3.
    clear.ShareEqualRows(3);
    EXPECT_FALSE(clear.IsShared()) << "cells that are not whole rows stay as they are";
}

} // namespace
