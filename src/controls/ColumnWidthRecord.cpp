/*
 * Converts column widths to and from the list's byte record. WriteColumnWidths puts a count in
 * front, while ParseColumnWidths expects the bytes after it and gets the count as an argument.
 */
#include "controls/ColumnWidthRecord.h"

namespace {

// The width follows the mask and the format, four bytes each.
constexpr std::size_t kWidthOffset = 8;
constexpr std::int32_t kWidthMask = 2;

void AppendField(std::vector<std::uint8_t>& bytes, std::int32_t value)
{
    const auto bits = static_cast<std::uint32_t>(value);
    // Lowest byte first: 300 becomes 2C 01 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<std::uint8_t>(bits >> shift));
}

std::int32_t ReadField(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    // The caller must make sure that four bytes exist from offset on; the span is not checked
    // here.
    std::uint32_t bits = 0;
    for (std::size_t index = 0; index < 4; ++index)
        bits |= static_cast<std::uint32_t>(bytes[offset + index]) << (8 * index);
    return static_cast<std::int32_t>(bits);
}

} // namespace

std::vector<std::uint8_t> WriteColumnWidths(std::span<const int> widths)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(4 + widths.size() * kColumnWidthRecordSize);
    AppendField(bytes, static_cast<std::int32_t>(widths.size()));
    for (int width : widths) {
        AppendField(bytes, kWidthMask);
        AppendField(bytes, 0); // format
        AppendField(bytes, width);
        for (int field = 0; field < 5; ++field)
            AppendField(bytes, 0);
    }
    return bytes;
}

std::optional<std::vector<int>> ParseColumnWidths(std::span<const std::uint8_t> records,
                                                  int columnCount)
{
    // Dividing the size avoids a product that could overflow: 70 bytes hold two whole records, so
    // three columns are refused. Surplus bytes are ignored. Checking first also keeps the reserve
    // below within what the data can hold.
    if (columnCount <= 0 ||
        records.size() / kColumnWidthRecordSize < static_cast<std::size_t>(columnCount))
        return std::nullopt;
    std::vector<int> widths;
    widths.reserve(static_cast<std::size_t>(columnCount));
    for (std::size_t column = 0; column < static_cast<std::size_t>(columnCount); ++column) {
        const std::int32_t width =
            ReadField(records, column * kColumnWidthRecordSize + kWidthOffset);
        // A negative width is no width the list could have written.
        if (width < 0)
            return std::nullopt;
        widths.push_back(width);
    }
    return widths;
}
