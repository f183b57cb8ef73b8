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

inline bool HasZeroByte(std::uint64_t word)
{
    return ((word - kOnes) & ~word & kHighs) != 0;
}

// Whether any of the characters occurs in the text.
template <typename... Characters>
bool ContainsAnyOf(std::string_view text, Characters... characters)
{
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + at, sizeof word);
        if ((HasZeroByte(word ^ Spread(characters)) || ...))
            return true;
    }
    for (; at < text.size(); ++at) {
        const char found = text[at];
        if (((found == characters) || ...))
            return true;
    }
    return false;
}

} // namespace trv::scan
