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
class CRejectionMaskCache
{
  public:
    static constexpr std::uint8_t kUncached = 255;

    CRejectionMaskCache() = default;
    CRejectionMaskCache(const CRejectionMaskCache&) = delete;
    CRejectionMaskCache& operator=(const CRejectionMaskCache&) = delete;

    std::size_t size() const { return m_cells.size(); }
    // No cells, and no masks met.
    void Clear();
    // Every cell, old and new, holds mask 0.
    void Assign(std::size_t cells);
    // Cells added at the end hold mask 0; the others keep theirs.
    void Resize(std::size_t cells);
    // False when the cell's mask is not cached.
    bool Get(std::size_t index, std::uint32_t& mask) const
    {
        const std::uint8_t code = m_cells[index];
        if (code == kUncached)
            return false;
        mask = m_masks[code];
        return true;
    }
    // Workers may set distinct cells at once.
    void Set(std::size_t index, std::uint32_t mask) { m_cells[index] = CodeOf(mask); }
    // The codes, for inserting and removing whole rows and columns (code 0 is mask 0).
    std::vector<std::uint8_t>& Cells() { return m_cells; }

  private:
    std::uint8_t CodeOf(std::uint32_t mask);
    std::uint8_t FindCode(std::uint32_t mask, int count) const;

    std::vector<std::uint8_t> m_cells;
    // Codes are only added, each mask before its count is published, so a reader that saw a
    // code sees its mask.
    std::array<std::uint32_t, kUncached> m_masks{};
    std::atomic<int> m_count{1};
    std::mutex m_adding;
};
