#include "model/RejectionMaskCache.h"

void CRejectionMaskCache::Clear()
{
    std::vector<std::uint8_t>().swap(m_cells);
    m_count.store(1, std::memory_order_release);
}

void CRejectionMaskCache::Assign(std::size_t cells)
{
    m_cells.assign(cells, 0);
    m_count.store(1, std::memory_order_release);
}

void CRejectionMaskCache::Resize(std::size_t cells)
{
    m_cells.resize(cells, 0);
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
    const std::lock_guard lock(m_adding);
    const int count = m_count.load(std::memory_order_relaxed);
    const std::uint8_t found = FindCode(mask, count);
    if (found != kUncached || count == kUncached)
        return found;
    m_masks[static_cast<std::size_t>(count)] = mask;
    m_count.store(count + 1, std::memory_order_release);
    return static_cast<std::uint8_t>(count);
}
