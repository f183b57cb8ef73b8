#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The statistics window's placement record: 48 little-endian bytes, the visible flag, then the
// window placement as eleven int32 (length 44, flags, show command, the minimised and maximised
// positions, the normal rectangle left, top, right, bottom). Flags and positions are written 0
// and ignored when read.
struct TStatisticsPlacement
{
    static constexpr std::size_t kBytes = 48;

    bool visible = false;
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    // Width and height in 64 bits: a record from a file may hold any values.
    std::int64_t Width() const { return std::int64_t(right) - left; }
    std::int64_t Height() const { return std::int64_t(bottom) - top; }
    // A record saved while shown, whose rectangle is neither empty nor inverted and fits a window.
    bool Applies() const;

    bool operator==(const TStatisticsPlacement&) const = default;
};

// None when the record has another length.
std::optional<TStatisticsPlacement> ReadStatisticsPlacement(std::span<const unsigned char> record);
std::vector<unsigned char> WriteStatisticsPlacement(const TStatisticsPlacement& placement);
