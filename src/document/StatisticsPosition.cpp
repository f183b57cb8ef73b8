/*
 * Turns the statistics window's state into a file image with a two-word header, and back. Writing
 * encodes and stores in one call, while reading takes two steps: ReadStatisticsPositionFile
 * returns the raw bytes and StatisticsStateOf then checks the header.
 */
#include "document/StatisticsPosition.h"

#include "platform/DurableFile.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace {

constexpr std::size_t kHeaderBytes = 8;

std::uint32_t ReadWord(std::span<const unsigned char> bytes, std::size_t at)
{
    // Built byte by byte, so the result does not depend on the machine's byte order: 01 00 00 00
    // gives 1. The caller must ensure that four bytes exist from at.
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
           static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

void AppendWord(std::vector<unsigned char>& bytes, std::uint32_t word)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<unsigned char>(word >> shift));
}

} // namespace

std::optional<std::span<const unsigned char>> StatisticsStateOf(std::span<const unsigned char> file)
{
    // The size test comes first because ReadWord does not check bounds. A file of exactly 8 bytes
    // passes and yields an empty state.
    if (file.size() < kHeaderBytes || ReadWord(file, 0) != kStatisticsPositionMark ||
        ReadWord(file, 4) != kStatisticsPositionVersion)
        return std::nullopt;
    // A view into the caller's bytes, valid only while they live.
    return file.subspan(kHeaderBytes);
}

std::vector<unsigned char> EncodeStatisticsPosition(std::span<const unsigned char> state)
{
    std::vector<unsigned char> bytes;
    bytes.reserve(kHeaderBytes + state.size());
    AppendWord(bytes, kStatisticsPositionMark);
    AppendWord(bytes, kStatisticsPositionVersion);
    bytes.insert(bytes.end(), state.begin(), state.end());
    return bytes;
}

std::optional<std::vector<unsigned char>> ReadStatisticsPositionFile(const std::string& path)
{
    std::error_code error;
    // The size is checked before memory is reserved for the content.
    const auto size = std::filesystem::file_size(path, error);
    if (error || size > kMostStatisticsPositionBytes)
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
    // A file that shrank after the size was taken fails here instead of returning partial data.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)))
        return std::nullopt;
    return bytes;
}

bool WriteStatisticsPositionFile(const std::string& path, std::span<const unsigned char> state)
{
    const std::vector<unsigned char> bytes = EncodeStatisticsPosition(state);
    return trv::WriteFileDurably(
        path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}
