/*
 * Sizes and clears the load state that a pair's plan carries. The sizes come from the user
 * parameters and the loaded model, and the same sizes go to both clearing steps. Reset wipes the
 * state for a whole plan and sets the vector lengths; StartTrip then clears what belongs to one
 * trip, refilling those vectors at the length they already have, so Reset must run first.
 */
#include "model/VehicleLoadState.h"

#include "model/Fares.h"
#include "model/ModelContext.h"
#include "model/Resources.h"
#include "params/Parameters.h"

#include <algorithm>

namespace {

// Resizes to `count` zeroed entries; the storage only ever grows.
template <class Value> void ZeroSized(std::vector<Value>& values, int count)
{
    // A negative count gives an empty vector; unclamped, the cast would make it a huge size.
    values.assign(static_cast<size_t>(std::max(count, 0)), Value{});
}

} // namespace

int LargestSpecialFareCount(const CListaFares& fares)
{
    int largest = 0;
    // Tables allowing 3, 7 and 5 special fares give 7; an empty list gives 0.
    for (int i = 0; i < fares.GetSize(); ++i)
        if (const CFares* table = fares.GetTable(i))
            largest = std::max(largest, table->GetMaxSpecialFares());
    return largest;
}

TLoadStateSizes CurrentLoadStateSizes()
{
    const CUserParameters& parameters = UserParameters();
    const CModelContext& context = ModelContext();
    TLoadStateSizes sizes;
    if (parameters.Fares != 0 && context.fares.GetSize() > 0)
        sizes.fareCounters = LargestSpecialFareCount(context.fares);
    sizes.productGroups = context.loadGroups.GetSize();
    sizes.secondOnBoardLines = parameters.DeliveryProblem == 3;
    sizes.perDayIncompatibilities = parameters.IncompatibilidadesPorDia != 0;
    sizes.mayDelayDeparture = parameters.PuedeRetrasarSalida != 0;
    sizes.keepCustomerFlagsBetweenTrips = parameters.SameSpecialCodeFactor != 0;
    return sizes;
}

void TVehicleLoadState::Reset(const TLoadStateSizes& sizes)
{
    // The row is saved because the assignment below overwrites every counter with its default.
    const int32_t row = pairRow;
    static_cast<TVehicleLoadCounters&>(*this) = TVehicleLoadCounters();
    pairRow = row;
    ZeroSized(fareCounters, sizes.fareCounters);
    customerFlags.clear();
    driverCounters.clear();
    // One entry more than there are groups: 4 groups give indexes 0 to 4.
    ZeroSized(orderGroupCounters, sizes.productGroups + 1);
    onBoardLines.Clear();
    if (secondOnBoardLines.Any())
        secondOnBoardLines.Edit().Clear();
    ZeroSized(perDayList, sizes.perDayIncompatibilities ? 100 : 0);
    unsignedValues.clear();
    intValues.clear();
    if (sizes.mayDelayDeparture) {
        allowedDepartureDelay = kLoadStateNoLimit;
        mayDelayDeparture = 1;
    }
}

void TVehicleLoadState::StartTrip(const CLorry* lorry, const TLoadStateSizes& sizes)
{
    // Tests the previous trip's unloads, so it must come before the count is zeroed below: 12 km
    // with 0 unloads stay, with 2 they are dropped.
    if (tripUnloads > 0) {
        // A trip without unloads hands its kilometres on to the next one.
        tripKm = 0;
        tripFigures[0] = 0;
        tripFigures[1] = 0;
    }
    tripUnloads = 0;
    std::fill(std::begin(tripCounters), std::end(tripCounters), 0);
    onBoardLines.Clear();
    if (secondOnBoardLines.Any())
        secondOnBoardLines.Edit().Clear();
    if (sizes.perDayIncompatibilities)
        std::fill(perDayList.begin(), perDayList.end(), 0);
    // Without a lorry or trailer, every capacity becomes 0.
    const CTrailer* trailer = lorry ? lorry->trailer : nullptr;
    for (int i = 0; i < 3; ++i) {
        capacities[i] = trailer ? trailer->overloadedCapacity[i] : 0.0f;
        capacityCopies[i] = capacities[i];
    }
    notInBulkCapacity = trailer ? trailer->notInBulkCapacity1 : 0.0f;
    std::fill(std::begin(loadFigures), std::end(loadFigures), 0.0f);
    // When kept, the flags build up over the trips until the next Reset.
    if (!sizes.keepCustomerFlagsBetweenTrips)
        customerFlags.clear();
    if (sizes.fareCounters > 0)
        std::fill(fareCounters.begin(), fareCounters.end(), 0);
    std::fill(std::begin(lastStopIndexes), std::end(lastStopIndexes), -1);
    std::fill(std::begin(tripLimits), std::end(tripLimits), kLoadStateNoLimit);
}
