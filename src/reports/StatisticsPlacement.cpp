/*
 * Converts the statistics window's placement between a fixed-size byte record and its struct.
 * Writing emits twelve 32-bit words in order, and reading takes the flag and the four rectangle
 * words back by offset, so both sides depend on one layout. Reading checks only the record's
 * length; Applies judges the values afterwards.
 */
#include "reports/StatisticsPlacement.h"

namespace {

constexpr std::int32_t kPlacementLength = 44;
constexpr std::int32_t kShowNormal = 1;
// The normal rectangle follows the flag and seven placement values.
constexpr std::size_t kNormalRectOffset = 4 + 7 * 4;
// The largest width or height a window takes.
constexpr std::int64_t kLargestWindowSide = (1 << 24) - 1;

void AppendPlacementWord(std::vector<unsigned char>& bytes, std::int32_t value)
{
    const auto word = static_cast<std::uint32_t>(value);
    // Low byte first whatever the machine's own order: 44 goes out as 2C 00 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<unsigned char>(word >> shift));
}

std::int32_t ReadPlacementWord(std::span<const unsigned char> bytes, std::size_t offset)
{
    std::uint32_t word = 0;
    // The test decrements i before its use, so the unsigned index runs 3, 2, 1, 0 and the loop
    // ends without wrapping.
    for (std::size_t i = 4; i-- > 0;)
        word = (word << 8) | bytes[offset + i];
    return static_cast<std::int32_t>(word);
}

} // namespace

bool TStatisticsPlacement::Applies() const
{
    return visible && Width() > 0 && Height() > 0 && Width() <= kLargestWindowSide &&
           Height() <= kLargestWindowSide;
}

std::optional<TStatisticsPlacement> ReadStatisticsPlacement(std::span<const unsigned char> record)
{
    // ReadPlacementWord checks no bounds; this exact length keeps the last read, bytes 44 to 47,
    // inside the span.
    if (record.size() != TStatisticsPlacement::kBytes)
        return std::nullopt;
    TStatisticsPlacement placement;
    placement.visible = ReadPlacementWord(record, 0) != 0;
    placement.left = ReadPlacementWord(record, kNormalRectOffset);
    placement.top = ReadPlacementWord(record, kNormalRectOffset + 4);
    placement.right = ReadPlacementWord(record, kNormalRectOffset + 8);
    placement.bottom = ReadPlacementWord(record, kNormalRectOffset + 12);
    return placement;
}

std::vector<unsigned char> WriteStatisticsPlacement(const TStatisticsPlacement& placement)
{
    std::vector<unsigned char> bytes;
    bytes.reserve(TStatisticsPlacement::kBytes);
    // Eight words precede left, and 8 * 4 = 32 is kNormalRectOffset; a word added or dropped here
    // would shift the rectangle away from where it is read.
    for (std::int32_t value :
         {std::int32_t(placement.visible ? 1 : 0), kPlacementLength, 0, kShowNormal, 0, 0, 0, 0,
          placement.left, placement.top, placement.right, placement.bottom})
        AppendPlacementWord(bytes, value);
    return bytes;
}
