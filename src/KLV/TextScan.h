#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

// The short texts of a record searched for single characters, compared and copied a word or a
// block at a time: for a value of a few bytes a call to memchr, memcmp or memcpy costs more than
// the work itself.
namespace trv::scan {

inline constexpr std::uint64_t kOnes = 0x0101010101010101ull;

inline std::uint64_t Spread(char character)
{
    return kOnes * static_cast<unsigned char>(character);
}

namespace detail {

typedef unsigned char Block [[gnu::vector_size(16)]];

inline Block Load(const char* at)
{
    Block block;
    std::memcpy(&block, at, sizeof block);
    return block;
}

// Two words, the second one's bytes after the first's. Joined in registers: two word stores
// read back as one block stall the load for many cycles.
inline Block Join(std::uint64_t first, std::uint64_t second)
{
    typedef std::uint64_t Words [[gnu::vector_size(16)]];
    const Words words = {first, second};
    return std::bit_cast<Block>(words);
}

// Every character compared with the whole block before one test: no branch per character.
template <typename... Characters> bool AnyIn(Block block, Characters... characters)
{
    const auto hits = ((block == static_cast<unsigned char>(characters)) | ...);
    std::uint64_t halves[2];
    std::memcpy(halves, &hits, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

} // namespace detail

// Whether any of the characters occurs in the text. Inlined: the characters known where it is
// called cost nothing to spread over a block.
template <typename... Characters>
[[gnu::always_inline]] inline bool ContainsAnyOf(std::string_view text, Characters... characters)
{
    const std::size_t size = text.size();
    const char* data = text.data();
    if (size < 16) {
        // Overlapping reads of the text fill the block: bytes seen twice match only when they
        // match once.
        std::uint64_t word;
        if (size >= 8) {
            std::uint64_t last;
            std::memcpy(&word, data, sizeof word);
            std::memcpy(&last, data + size - 8, sizeof last);
            return detail::AnyIn(detail::Join(word, last), characters...);
        }
        if (size >= 4) {
            std::uint32_t first;
            std::uint32_t last;
            std::memcpy(&first, data, sizeof first);
            std::memcpy(&last, data + size - 4, sizeof last);
            word = first | static_cast<std::uint64_t>(last) << 32;
        } else if (size > 0) {
            const auto byte = [&](std::size_t at) {
                return static_cast<std::uint64_t>(static_cast<unsigned char>(data[at]));
            };
            word = Spread(data[0]) << 16 | byte(size / 2) << 8 | byte(size - 1);
        } else {
            return false;
        }
        return detail::AnyIn(detail::Join(word, word), characters...);
    }
    for (std::size_t at = 0; at + 16 <= size; at += 16)
        if (detail::AnyIn(detail::Load(data + at), characters...))
            return true;
    // The last sixteen bytes, some of them seen already.
    return size % 16 != 0 && detail::AnyIn(detail::Load(data + size - 16), characters...);
}

// Whether two texts hold the same bytes; short ones are compared a word at a time rather than
// through a call to memcmp.
inline bool SameText(std::string_view first, std::string_view second)
{
    const std::size_t size = first.size();
    if (size != second.size())
        return false;
    const char* one = first.data();
    const char* other = second.data();
    if (size > 16)
        return std::memcmp(one, other, size) == 0;
    // Overlapping reads, the same ones from both texts.
    const auto differ = [&](auto word, std::size_t at) {
        decltype(word) left;
        decltype(word) right;
        std::memcpy(&left, one + at, sizeof left);
        std::memcpy(&right, other + at, sizeof right);
        return left ^ right;
    };
    if (size >= 8)
        return (differ(std::uint64_t{}, 0) | differ(std::uint64_t{}, size - 8)) == 0;
    if (size >= 4)
        return (differ(std::uint32_t{}, 0) | differ(std::uint32_t{}, size - 4)) == 0;
    if (size == 0)
        return true;
    return one[0] == other[0] && one[size / 2] == other[size / 2] &&
           one[size - 1] == other[size - 1];
}

// Copies the text to `to`, which has room for it.
inline void CopyText(char* to, std::string_view text)
{
    const std::size_t size = text.size();
    const char* from = text.data();
    if (size > 16) {
        std::memcpy(to, from, size);
        return;
    }
    // Overlapping reads and writes, each within the text and its room.
    const auto copy = [&](auto word, std::size_t at) {
        std::memcpy(&word, from + at, sizeof word);
        std::memcpy(to + at, &word, sizeof word);
    };
    if (size >= 8) {
        copy(std::uint64_t{}, 0);
        copy(std::uint64_t{}, size - 8);
    } else if (size >= 4) {
        copy(std::uint32_t{}, 0);
        copy(std::uint32_t{}, size - 4);
    } else if (size > 0) {
        to[0] = from[0];
        to[size / 2] = from[size / 2];
        to[size - 1] = from[size - 1];
    }
}

} // namespace trv::scan
