// The dragged order's block: any bytes under the panel's format are read and checked against a
// plan whose sizes come from the first byte; what is accepted is inside the plan and survives
// being written again.

#include "FuzzSupport.h"
#include "views/DragPayload.h"

#include <span>
#include <string>

TRV_FUZZ_TARGET(drag_payload)
{
    if (size == 0)
        return 0;
    const int orders = data[0] % 8;
    const int pairs = (data[0] >> 3) % 4;
    const auto tripsOfPair = [](int pair) { return pair + 1; };
    const auto bytes = std::as_bytes(std::span(data + 1, size - 1));
    const auto payload = ReadDragPayload(bytes, orders, pairs, tripsOfPair);
    if (!payload) {
        trv::fuzz::Outcome("refused");
        return 0;
    }
    TRV_FUZZ_CHECK(payload->order >= 0 && payload->order < orders);
    TRV_FUZZ_CHECK(payload->pair >= 0 && payload->pair < pairs);
    TRV_FUZZ_CHECK(payload->trip >= 0 && payload->trip <= payload->pair);
    const auto again = EncodeDragPayload(*payload);
    TRV_FUZZ_CHECK(DecodeDragPayload(again) == payload);
    trv::fuzz::Outcome("accepted");
    return 0;
}
