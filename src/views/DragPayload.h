#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

// What an order dragged from the info panel's orders list carries to the drop targets: three
// native 32-bit integers. Only the panel writes it, but a drop may bring any bytes under the
// format's name, so the reader checks length and range before anything is touched.

inline constexpr const char* kDragFormat = "Trevantor";
inline constexpr std::size_t kDragPayloadSize = 12;

struct TDragPayload
{
    std::int32_t order = -1;
    std::int32_t pair = -1;
    std::int32_t trip = -1;
    bool operator==(const TDragPayload&) const = default;
};

std::array<std::byte, kDragPayloadSize> EncodeDragPayload(const TDragPayload& payload);

// The first 12 bytes (a longer block is allowed); none when fewer arrived.
std::optional<TDragPayload> DecodeDragPayload(std::span<const std::byte> bytes);

// Decodes and checks the indices against the plan: none for a short block, an order or pair
// outside the lists, or a trip the pair does not have (`tripsOfPair` answers for a valid pair).
std::optional<TDragPayload> ReadDragPayload(std::span<const std::byte> bytes, int orderCount,
                                            int pairCount,
                                            const std::function<int(int pair)>& tripsOfPair);
