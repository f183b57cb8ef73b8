/*
 * Keeps one byte code per cell in one of two forms: plain rows in m_cells, or distinct rows plus
 * an index of the copy each row uses; a non-zero m_rowLength marks the second. ShareEqualRows
 * moves the cells to the shared form, Expand moves them back, and the form that is left gives up
 * its memory. Codes come from CodeOf, which looks a mask up without the lock and appends it under
 * the lock when it is new.
 */
#include "model/RejectionMaskCache.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <unordered_map>

namespace {

void DropShared(std::vector<std::uint8_t>& distinctRows, std::vector<std::uint32_t>& rowOf,
                std::size_t& rowLength)
{
    // Swapping with a temporary frees the memory, which clear() would not have to do.
    std::vector<std::uint8_t>().swap(distinctRows);
    std::vector<std::uint32_t>().swap(rowOf);
    rowLength = 0;
}

} // namespace

void CRejectionMaskCache::Clear()
{
    DropShared(m_distinctRows, m_rowOf, m_rowLength);
    std::vector<std::uint8_t>().swap(m_cells);
    // A count of 1 leaves code 0 for mask 0; later entries of m_masks count as unset and are
    // overwritten.
    m_count.store(1, std::memory_order_release);
}

void CRejectionMaskCache::Assign(std::size_t cells)
{
    DropShared(m_distinctRows, m_rowOf, m_rowLength);
    m_cells.assign(cells, 0);
    m_count.store(1, std::memory_order_release);
}

void CRejectionMaskCache::Resize(std::size_t cells)
{
    Expand();
    m_cells.resize(cells, 0);
}

void CRejectionMaskCache::ShareEqualRows(std::size_t rowLength)
{
    if (IsShared() || rowLength == 0 || m_cells.size() % rowLength != 0)
        return;
    const std::size_t rows = m_cells.size() / rowLength;
    if (rows < 2 || rows > std::numeric_limits<std::uint32_t>::max())
        return;
    // A row's cells as a key: equal keys are equal rows.
    std::unordered_map<std::string_view, std::uint32_t> distinctOf;
    std::vector<std::uint32_t> rowOf(rows);
    std::vector<std::size_t> firstRows;
    for (std::size_t row = 0; row < rows; ++row) {
        // The keys are views into m_cells, which must not change while the map is in use.
        const std::string_view cells(
            reinterpret_cast<const char*>(m_cells.data()) + row * rowLength, rowLength);
        const auto [found, added] =
            distinctOf.try_emplace(cells, static_cast<std::uint32_t>(firstRows.size()));
        if (added)
            firstRows.push_back(row);
        // Rows A, B, A give firstRows {0, 1} and rowOf {0, 1, 0}.
        rowOf[row] = found->second;
    }
    if (firstRows.size() == rows)
        return;
    std::vector<std::uint8_t> distinctRows(firstRows.size() * rowLength);
    for (std::size_t k = 0; k < firstRows.size(); ++k)
        std::copy_n(m_cells.begin() + static_cast<std::ptrdiff_t>(firstRows[k] * rowLength),
                    rowLength, distinctRows.begin() + static_cast<std::ptrdiff_t>(k * rowLength));
    m_distinctRows = std::move(distinctRows);
    m_rowOf = std::move(rowOf);
    m_rowLength = rowLength;
    std::vector<std::uint8_t>().swap(m_cells);
}

void CRejectionMaskCache::Expand()
{
    if (!IsShared())
        return;
    std::vector<std::uint8_t> cells(m_rowOf.size() * m_rowLength);
    for (std::size_t row = 0; row < m_rowOf.size(); ++row)
        std::copy_n(m_distinctRows.begin() +
                        static_cast<std::ptrdiff_t>(m_rowOf[row] * m_rowLength),
                    m_rowLength, cells.begin() + static_cast<std::ptrdiff_t>(row * m_rowLength));
    m_cells = std::move(cells);
    DropShared(m_distinctRows, m_rowOf, m_rowLength);
}

bool CRejectionMaskCache::AnyReason() const
{
    // The distinct rows hold every code in use, so they are enough. An uncached cell counts as a
    // reason too: mask 0 has code 0 and is never uncached.
    const std::vector<std::uint8_t>& cells = IsShared() ? m_distinctRows : m_cells;
    return std::any_of(cells.begin(), cells.end(), [](std::uint8_t code) { return code != 0; });
}

std::uint8_t CRejectionMaskCache::FindCode(std::uint32_t mask, int count) const
{
    for (int code = 0; code < count; ++code)
        if (m_masks[static_cast<std::size_t>(code)] == mask)
            return static_cast<std::uint8_t>(code);
    return kUncached;
}

std::uint8_t CRejectionMaskCache::CodeOf(std::uint32_t mask)
{
    // Almost every cell finds its mask without the lock: masks are added a handful of times.
    const std::uint8_t known = FindCode(mask, m_count.load(std::memory_order_acquire));
    if (known != kUncached)
        return known;
    // Another thread may have added the mask since the first look, so the search is repeated under
    // the lock.
    const std::lock_guard lock(m_adding);
    const int count = m_count.load(std::memory_order_relaxed);
    const std::uint8_t found = FindCode(mask, count);
    // Codes run from 0 to 254; at a count of 255 a new mask gets kUncached.
    if (found != kUncached || count == kUncached)
        return found;
    m_masks[static_cast<std::size_t>(count)] = mask;
    m_count.store(count + 1, std::memory_order_release);
    return static_cast<std::uint8_t>(count);
}
