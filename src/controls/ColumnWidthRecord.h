#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The list control's column-width record, as the Windows program wrote it into the column
// position file: a little-endian 32-bit column count, then per column 32 bytes of eight 32-bit
// fields (mask 2, format 0, width, five zeros). Only the width is read back. Qt-free, so that
// the reading is fuzzed on its own.

inline constexpr std::size_t kColumnWidthRecordSize = 32;

// The count and the records of the widths.
std::vector<std::uint8_t> WriteColumnWidths(std::span<const int> widths);

// The widths of `columnCount` records (the bytes after the count), or none when the bytes are
// fewer than the records or a width is negative.
std::optional<std::vector<int>> ParseColumnWidths(std::span<const std::uint8_t> records,
                                                  int columnCount);
