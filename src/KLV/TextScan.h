#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

// Searches for single characters in the short texts of a record, eight bytes at a time: for a
// value of a few bytes a call to memchr costs more than the search itself.
namespace trv::scan {

inline constexpr std::uint64_t kOnes = 0x0101010101010101ull;
inline constexpr std::uint64_t kHighs = 0x8080808080808080ull;

inline std::uint64_t Spread(char character)
{
    return kOnes * static_cast<unsigned char>(character);
}

// Whether any of the characters occurs in the text.
template <typename... Characters>
bool ContainsAnyOf(std::string_view text, Characters... characters)
{
    // Each character's zero bytes gathered before one test: no branch per character.
    const auto anyIn = [&](std::uint64_t word) {
        const auto zeros = [](std::uint64_t bytes) { return (bytes - kOnes) & ~bytes; };
        return ((zeros(word ^ Spread(characters)) | ...) & kHighs) != 0;
    };
    const std::size_t size = text.size();
    if (size < 8) {
        if (size == 0)
            return false;
        // The bytes past the end repeat the first: they match only when it does.
        std::uint64_t word = Spread(text[0]);
        std::memcpy(&word, text.data(), size);
        return anyIn(word);
    }
    std::uint64_t word = 0;
    for (std::size_t at = 0; at + 8 <= size; at += 8) {
        std::memcpy(&word, text.data() + at, sizeof word);
        if (anyIn(word))
            return true;
    }
    if (size % 8 == 0)
        return false;
    // The last eight bytes, some of them seen already.
    std::memcpy(&word, text.data() + size - 8, sizeof word);
    return anyIn(word);
}

} // namespace trv::scan
