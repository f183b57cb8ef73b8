#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

// The cached rejection masks of every (order, pair) cell, a byte each. A mask is a set of a
// few reasons, so a plan meets few distinct ones: a cell holds the code of its mask in a table
// of those met (20,000 orders by 1,333 pairs take 27 MB instead of 107 MB). Once the table is
// full a new mask is not cached, and its cell is computed again when asked.
// Pairs of one kind reject the same orders, so after a pass the rows (a pair's cells) may be
// shared: equal rows are then kept once (those 27 MB become a few rows' worth). The first write
// after that, or Cells(), expands them again.
class CRejectionMaskCache
{
  public:
    static constexpr std::uint8_t kUncached = 255;

    CRejectionMaskCache() = default;
    CRejectionMaskCache(const CRejectionMaskCache&) = delete;
    CRejectionMaskCache& operator=(const CRejectionMaskCache&) = delete;

    std::size_t size() const { return IsShared() ? m_rowOf.size() * m_rowLength : m_cells.size(); }
    // No cells, and no masks met.
    void Clear();
    // Every cell, old and new, holds mask 0.
    void Assign(std::size_t cells);
    // Cells added at the end hold mask 0; the others keep theirs.
    void Resize(std::size_t cells);
    // False when the cell's mask is not cached. Safe beside other readers in either form.
    bool Get(std::size_t index, std::uint32_t& mask) const
    {
        const std::uint8_t code = IsShared() ? SharedCode(index) : m_cells[index];
        if (code == kUncached)
            return false;
        mask = m_masks[code];
        return true;
    }
    // Workers may set distinct cells at once, once the rows are expanded (Expand); a single
    // writer may set a cell of shared rows, which expands them.
    void Set(std::size_t index, std::uint32_t mask)
    {
        if (IsShared())
            Expand();
        m_cells[index] = CodeOf(mask);
    }
    // Rows of rowLength cells whose cells are equal kept once; nothing changes when no two are.
    void ShareEqualRows(std::size_t rowLength);
    // Every row a copy of its own again.
    void Expand();
    bool IsShared() const { return m_rowLength != 0; }
    // Whether any cell holds a mask other than 0.
    bool AnyReason() const;
    // The codes, expanded, for inserting and removing whole rows and columns (code 0 is mask 0).
    std::vector<std::uint8_t>& Cells()
    {
        Expand();
        return m_cells;
    }

  private:
    std::uint8_t CodeOf(std::uint32_t mask);
    std::uint8_t FindCode(std::uint32_t mask, int count) const;
    std::uint8_t SharedCode(std::size_t index) const
    {
        const std::size_t row = index / m_rowLength;
        return m_distinctRows[m_rowOf[row] * m_rowLength + (index - row * m_rowLength)];
    }

    std::vector<std::uint8_t> m_cells; // row after row; empty while the rows are shared
    // While shared: each distinct row once, and per row the position of its copy.
    std::vector<std::uint8_t> m_distinctRows;
    std::vector<std::uint32_t> m_rowOf;
    std::size_t m_rowLength = 0; // 0: not shared
    // Codes are only added, each mask before its count is published, so a reader that saw a
    // code sees its mask.
    std::array<std::uint32_t, kUncached> m_masks{};
    std::atomic<int> m_count{1};
    std::mutex m_adding;
};
