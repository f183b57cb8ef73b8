#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// "Pos.bin": the place of the run's statistics window. Little-endian: the mark "POS" and a zero
// byte, the version 1, then the window's own state.

inline constexpr std::uint32_t kStatisticsPositionMark = 0x00534F50;
inline constexpr std::uint32_t kStatisticsPositionVersion = 1;
// Far above any window state: a larger file is not one of ours.
inline constexpr std::size_t kMostStatisticsPositionBytes = 1 << 20;

// The window's state in a file image; none when the mark or the version is not ours.
std::optional<std::span<const unsigned char>>
StatisticsStateOf(std::span<const unsigned char> file);
std::vector<unsigned char> EncodeStatisticsPosition(std::span<const unsigned char> state);

// The file's bytes; none when it is missing, unreadable or larger than any of ours.
std::optional<std::vector<unsigned char>> ReadStatisticsPositionFile(const std::string& path);
// Written beside the file and renamed over it, so a failed write leaves the old one whole.
bool WriteStatisticsPositionFile(const std::string& path, std::span<const unsigned char> state);
