// Replies of the fleet-telematics service: result codes, and ';'-separated quoted tables whose
// rows end in CR LF, read as a vehicle list or as order states.

#include "FuzzSupport.h"
#include "KLV/TomTomWork.h"

#include <algorithm>

namespace {

// Holds for columns the row lacks too: the span must still end inside the first row. Without a CR
// LF, find gives npos and the row is the whole reply.
void CheckSpans(std::string_view reply)
{
    const std::string_view row = reply.substr(0, reply.find("\r\n"));
    for (int column = 0; column <= 8; ++column) {
        const CTomTomWork::FieldSpan span = CTomTomWork::GetFieldSpan(reply, column);
        TRV_FUZZ_CHECK(span.start + span.length <= row.size());
    }
}

void CheckOrderStates(std::string_view reply)
{
    // The checks below run even when the read is refused, so states left in the array by a refused
    // reply must keep the same rules.
    CSmartPtrArray<COrderConfirm> states;
    const int read = CTomTomWork::ReadOrderStates(reply, states);
    trv::fuzz::Outcome(read ? "read " + std::to_string(states.GetSize()) + " order states"
                            : std::string("refused as order states"));
    const std::size_t rows = static_cast<std::size_t>(std::count(reply.begin(), reply.end(), '\n'));
    // At most two states per line feed: 3 line feeds allow 6 states, and a reply without one must
    // give none.
    TRV_FUZZ_CHECK(static_cast<std::size_t>(states.GetSize()) <= 2 * rows);
    bool releasedPart = true;
    for (int i = 0; i < states.GetSize(); ++i) {
        const COrderConfirm& state = *states[i];
        TRV_FUZZ_CHECK(state.EnRoute == 0 || state.EnRoute == 1);
        TRV_FUZZ_CHECK(state.Released == 0 || state.Released == 1);
        // Released orders come first and carry no vehicle.
        TRV_FUZZ_CHECK(state.Released == 0 || (releasedPart && state.ObjectNo.empty()));
        // Turns false at the first unreleased state and stays so; Released values 1, 0, 1
        // therefore fail at the third.
        releasedPart = releasedPart && state.Released == 1;
    }
}

} // namespace

TRV_FUZZ_TARGET(fleet_reply)
{
    std::string_view input = trv::fuzz::AsText(data, size);
    const unsigned selector = trv::fuzz::TakeSelector(input);
    CheckSpans(input);
    // An empty input gives selector 0 and lands here, with an empty reply.
    if (selector % 2 == 0) {
        CheckOrderStates(input);
        return 0;
    }
    std::string list;
    trv::fuzz::Outcome(CTomTomWork::ReadVehicleReport(input, list)
                           ? "read a vehicle report of " + std::to_string(list.size()) + " bytes"
                           : std::string("refused as a vehicle report"));
    TRV_FUZZ_CHECK(list.size() <= input.size() + 1);
    return 0;
}
