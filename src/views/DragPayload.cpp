/*
 * Turns an order, pair and trip index into a flat byte block and back. Encoder and decoder must
 * keep the same field order. Decoding checks the length only; ReadDragPayload adds the range
 * checks.
 */
#include "views/DragPayload.h"

#include <cstring>

std::array<std::byte, kDragPayloadSize> EncodeDragPayload(const TDragPayload& payload)
{
    std::array<std::byte, kDragPayloadSize> bytes{};
    const std::int32_t fields[3] = {payload.order, payload.pair, payload.trip};
    std::memcpy(bytes.data(), fields, sizeof fields);
    return bytes;
}

std::optional<TDragPayload> DecodeDragPayload(std::span<const std::byte> bytes)
{
    if (bytes.size() < kDragPayloadSize)
        return std::nullopt;
    // Copying into a local array avoids reading integers through a pointer that may be misaligned
    // for them.
    std::int32_t fields[3];
    std::memcpy(fields, bytes.data(), sizeof fields);
    return TDragPayload{fields[0], fields[1], fields[2]};
}

std::optional<TDragPayload> ReadDragPayload(std::span<const std::byte> bytes, int orderCount,
                                            int pairCount,
                                            const std::function<int(int pair)>& tripsOfPair)
{
    const auto payload = DecodeDragPayload(bytes);
    if (!payload)
        return std::nullopt;
    if (payload->order < 0 || payload->order >= orderCount)
        return std::nullopt;
    if (payload->pair < 0 || payload->pair >= pairCount)
        return std::nullopt;
    // The pair must be checked before this line, because its index is handed to tripsOfPair.
    if (payload->trip < 0 || payload->trip >= tripsOfPair(payload->pair))
        return std::nullopt;
    return payload;
}
