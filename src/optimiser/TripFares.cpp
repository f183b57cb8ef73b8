// What the fares charge: a trip segment's fare and weight by tonne, and an order's own fare or
// the return trip its cost per quantity prices.

#include "optimiser/TripFares.h"

#include "model/ModelContext.h"
#include "optimiser/EstructurasOptimizacionTrevantor.h"
#include "optimiser/PairAccess.h"
#include "optimiser/PlanningProblem.h"
#include "optimiser/TravelMinutes.h"
#include "optimiser/VehicleDay.h"

#include <algorithm>

using namespace pair_access;

namespace {
// The fare the lorry's trailer has in the order's fare table; null for none.
const CFare* FareOf(const CLorry* lorry, const COrder& order)
{
    const CTrailer* trailer = lorry ? lorry->trailer : nullptr;
    const CFares* table = ModelContext().fares.GetTable(order.plan.fareTableIndex);
    return trailer && table ? table->GetFare(trailer->fareIndex) : nullptr;
}

// The lorry the fare is read for: with a hurried factory the smallest that still holds the
// segment's quantity, else the pair's own.
const CLorry* CheapestFareLorry(const TVehicleDay& day, int vehicle)
{
    const CLorry* own = PairAt(vehicle).lorry;
    if (!PlanningProblem().rules.waitWithinTripSlack)
        return own;
    const float quantity = day.segmentDelivered + day.segmentCollected;
    const CLorry* best = nullptr;
    for (const CLorry* lorry : Resources().lorries) {
        const CTrailer* trailer = lorry ? lorry->trailer : nullptr;
        if (!trailer || trailer->capacity[0] < quantity)
            continue;
        if (!best || trailer->capacity[0] < best->trailer->capacity[0])
            best = lorry;
    }
    return best ? best : own;
}

// The segment's fare by the lorry's fare in the order's fare table, once per segment; 0 without
// fares.
float TripFare(TCheckScope& scope, const COrder* order)
{
    TVehicleDay& day = scope.day;
    if (!scope.problem.rules.fares || !order || day.fareCharged)
        return 0.0f;
    CTruckTrips& trips = scope.trips;
    const CLorryDriver& pair = PairAt(scope.pairRow);
    const CLorry* priced = CheapestFareLorry(day, scope.pairRow);
    const CFare* fare = FareOf(priced, *order);
    if (!fare)
        return 0.0f;
    TVehicleLoadState& state = trips.loadState;
    float pure = 0.0f;
    const float price = fare->TripFare(pair, state, priced, pure, order);
    day.fareCharged = 1;
    day.segmentFare += price;
    scope.workspace.costTotals.AddFloat(COST_MONEY, price);
    trips.totals.vehicleCost += price;
    trips.totals.fareLorryCost += price;
    trips.totals.pureFareLorryCost += pure;

    const float carried = day.segmentDelivered + day.segmentCollected;
    const float minimumLoad = fare->GetTerms().minimumLoadKg;
    if (minimumLoad > day.segmentDelivered || minimumLoad > day.segmentCollected)
        day.flags |= STOP_UNDERLOAD;
    if (scope.detail && carried > 0.0f)
        if (CTrip* trip = trips.GetLastTrip())
            for (CStopPoint& stop : trip->stops) {
                // Spread per 1000 of what the trip carried.
                stop.unitaryFareCost = price * 1000.0f / carried;
                stop.unitaryPureFareCost = pure * 1000.0f / carried;
                if (stop.order >= 0) {
                    stop.fareCost = price * stop.quantity / carried;
                    stop.pureFareCost = pure * stop.quantity / carried;
                }
            }
    return price;
}

// The order's own fixed fare for the trailer's fare, and its price per km for the trip.
void OrderFare(TCheckScope& scope, const COrder& order)
{
    CTruckTrips& trips = scope.trips;
    const CTrailer* trailer = PairAt(scope.pairRow).GetTrailer();
    TTripFareInputs& inputs = trips.loadState.fareInputs;
    inputs.orderKmPrice = std::max(inputs.orderKmPrice, order.plan.fareKmCost);
    const int index = trailer ? trailer->fareIndex : -1;
    if (index < 0 || index >= order.rare.Read().fixedFares.GetSize())
        return;
    const float fixed = order.rare.Read().fixedFares[index];
    scope.workspace.costTotals.AddFloat(COST_MONEY, fixed);
    trips.totals.vehicleCost += fixed;
    trips.totals.fareLorryCost += fixed;
}

} // namespace

void ChargeSegmentFare(TCheckScope& scope, const COrder* fareOrder, float carried)
{
    const TDecodeRules& rules = scope.problem.rules;
    TCostTotals& totals = scope.workspace.costTotals;
    TVehicleDay& day = scope.day;
    CTruckTrips& trips = scope.trips;
    if (rules.costPerTonneKm != 0.0f && day.segmentCollected > 0.0f) {
        const float cost = rules.costPerTonneKm * 0.001f *
                           (trips.loadState.tripKm - day.collectedFromKm) * day.segmentCollected;
        totals.AddFloat(COST_MONEY, cost);
        trips.totals.vehicleCost += cost;
    }
    const bool fareCharged = day.fareCharged != 0;
    if (rules.fares) {
        const float before = day.segmentFare;
        const float fare = TripFare(scope, fareOrder);
        if (carried > 0.0f && 1000.0f / carried * (fare - before) > 1.0f)
            totals.AddInt(COST_SAME_LOCATION, -rules.fullLocationBreakFactor);
    }
    if (fareCharged)
        return;
    // A full trailer for one customer is as good as several stops at one place.
    const float capacity = scope.problem.Pair(scope.pairRow).capacity[0]; // 0 without a trailer
    if (day.tripCustomers == 1 && capacity > 0.0f &&
        capacity * 0.1f >= capacity - day.segmentDelivered)
        totals.AddInt(COST_SAME_LOCATION, rules.sameLocationFullFactor);
    if (!day.lastDelivery || carried <= 0.0f)
        return;
    // A split piece loads and is served where its order is.
    const TProblemOrder& lastDelivery = *day.lastDeliveryPicture;
    const int minutes =
        lastDelivery.loadingNode >= 0
            ? GetTravelMinutes(rules, lastDelivery.node, lastDelivery.loadingNode, 0, 1.0f).minutes
            : 0;
    totals.AddInt(
        COST_TIME_RATIO_WORK,
        static_cast<int32_t>(carried * static_cast<float>(minutes + day.workingMinutes) * 0.001f));
}

void ChargeOrderFare(TCheckScope& scope, const COrder& order)
{
    const TDecodeRules& rules = scope.problem.rules;
    if (rules.fares) {
        OrderFare(scope, order);
        return;
    }
    if (!rules.costPerQuantity)
        return;
    const float km = KmBetween(LoadingNode(rules, order), order.customer.location.nodeIndex);
    float cost = km * 2.0f * KmCostOf(scope.pairRow);
    if (rules.quantitiesControl)
        cost *= 0.002f * order.lines.header.totalQuantity;
    scope.workspace.costTotals.AddFloat(COST_OWN_RETURN_TRIPS, cost);
}
