/*
 * Builds up the running figures of a trip segment as orders are served and turns them into
 * penalties and fares when a warehouse or the trip's end closes it. Each service adds to counters
 * in the vehicle's day and to the fare inputs of its load state. The close copies the day's
 * counters into a small load record, charges fare, efficiency, fill and on-board lines against the
 * shared cost totals, and finally clears the counters. That order matters: the charges read the
 * figures that the last step wipes. The close may also move the departure later, which changes the
 * clock the efficiency charge reads.
 */
#include "optimiser/SegmentClosing.h"

#include "KLV/Utils.h"
#include "model/ModelContext.h"
#include "optimiser/EstructurasOptimizacionTrevantor.h"
#include "optimiser/PairAccess.h"
#include "optimiser/PlanningProblem.h"
#include "optimiser/ServiceScoring.h"
#include "optimiser/TravelMinutes.h"
#include "optimiser/TripChecks.h"
#include "optimiser/TripFares.h"
#include "optimiser/VehicleDay.h"
#include "params/Parameters.h"

#include <algorithm>
#include <cmath>

using namespace pair_access;

namespace {
// Null when the vehicle has served nothing yet or the slot holds an index outside the order list,
// so callers must test it before charging anything that needs a last order.
const COrder* LastOrderOf(CTruckTrips& trips)
{
    const int index = Slot(trips, VEHICLE_LAST_ORDER);
    const COrders& orders = ModelContext().orders;
    return index >= 0 && index < orders.GetSize() ? orders[index] : nullptr;
}
} // namespace

// Called once per order, from its first line, and not for returns. It has to run before the caller
// raises tripCustomers, because a zero there is what marks the leg just driven as the trip's
// first.
void RecordSegmentService(TCheckScope& scope, const COrder& order, float legKm)
{
    CTruckTrips& trips = scope.trips;
    TVehicleDay& day = scope.day;
    TTripFareInputs& fare = trips.loadState.fareInputs;
    // A split piece shares its order's picture but carries its own quantity.
    const TProblemOrder& picture = PictureOf(scope, order);
    const float quantity =
        IsListed(picture, order) ? picture.quantity : order.lines.header.totalQuantity;
    if (day.tripCustomers == 0)
        day.firstLegKm = legKm;
    if (picture.delivery) {
        day.segmentDelivered += quantity;
        fare.deliveredQuantity += quantity;
        fare.lastDeliveryOrder = &order;
        day.lastDelivery = &order;
        day.lastDeliveryPicture = &picture;
    } else {
        // Only the first collection of a segment fixes the km from which goods are on board. The
        // test is on the quantity, so a collection of 0 leaves the next one to set it again.
        if (day.segmentCollected == 0.0f)
            day.collectedFromKm = trips.loadState.tripKm;
        day.pendingCollection = &order;
        // Keeps the earliest such service: once set, later same-day collections leave the minute
        // alone.
        if (picture.loadUnloadSameDay && day.sameDayStart == kUnsetTime)
            day.sameDayStart = trips.loadState.currentTime;
        day.segmentCollected += quantity;
        fare.collectedQuantity += quantity;
    }
    // Moves with each service, so at the close it excludes the leg driven from the last customer
    // to the warehouse. ChargeEfficiency relies on that and adds its own way back.
    day.kmAtLastService = trips.loadState.tripKm;
    fare.lastOrder = &order;
    fare.lastCustomer = &order.customer;
    fare.currentNode = picture.node;
}

namespace {
// What the segment being closed carried, against the trailer's first capacity.
struct TSegmentLoad
{
    float capacity = 0;
    float delivered = 0;
    float collected = 0;
    float carried = 0;
    bool firstTrip = false; // the day's first trip
};

// The later departure of a hurried factory: the segment's latest possible start.
void HurryDeparture(const TDecodeRules& rules, TVehicleDay& day, CTruckTrips& trips, bool detail)
{
    // Whole minutes, rounded down: a slack of 45 with the half rule moves the departure 22 minutes
    // and leaves 23. The caller has already made sure that the slack is bounded and above zero.
    const int32_t shift =
        rules.departureTakesHalfSlack ? day.departureSlack / 2 : day.departureSlack;
    day.departureMinute += shift;
    day.departureSlack -= shift;
    // The unbounded mark must stay as it is; subtracting from it would turn it into an ordinary
    // limit.
    if (day.withinTripSlack != TVehicleDay::kUnbounded)
        day.withinTripSlack = std::max(day.withinTripSlack - shift, 0);
    trips.loadState.currentTime += shift;
    // Stops already written for the trip have to follow the clock, or the detailed plan would
    // disagree with the times costed. Lunch stops keep their own times.
    if (detail)
        if (CTrip* trip = trips.GetLastTrip())
            for (CStopPoint& stop : trip->stops)
                if (stop.type != STOP_LUNCHING) {
                    stop.start += shift;
                    stop.end += shift;
                }
}

// Efficiency: the tonne-km the goods needed against what the vehicle drove with them, from
// the last order back to where it loaded.
void ChargeEfficiency(const TDecodeRules& rules, TCostTotals& totals, const TVehicleDay& day,
                      CTruckTrips& trips, const TProblemOrder& last, const TSegmentLoad& load,
                      bool detail)
{
    // Example: the segment starts at km 10, the last service is at km 90, the way back to the
    // loading node is 40 and the first leg was 30, so km is 80 + 40 - 30 = 90. With 8 carried and
    // 540 tonne-km, t is 540 / (90 * 8) = 0.75. Under a minimum of 80 percent the charge is 0.25
    // times the factor.
    const float segmentKm = day.kmAtLastService - day.segmentStartKm;
    const float tonneKm = day.tonneKm - day.segmentStartTonneKm;
    const float km = segmentKm + KmBetween(last.node, last.loadingNode) - day.firstLegKm;
    // Guards the division below; the other divisor, the carried load, is above zero because the
    // caller checks it.
    if (km <= 0.0f)
        return;
    const float t = tonneKm / (km * load.carried);
    if (detail)
        if (CTrip* trip = trips.GetLastTrip(); trip && !trip->stops.empty()) {
            // The percentage goes on the first loading or unloading stop, or on the trip's first
            // stop when it has none.
            CStopPoint* target = &trip->stops.front();
            for (CStopPoint& stop : trip->stops)
                if (stop.type == STOP_LOAD || stop.type == STOP_UNLOAD) {
                    target = &stop;
                    break;
                }
            target->efficiencyPercent = t * 100.0f;
        }
    if (t * 100.0f >= static_cast<float>(rules.minimumEfficiencyPercent))
        return;
    // Kind 2 takes the first factor by the clock's day, kind 1 by the day's first trip; with other
    // kinds the ordinary factor applies throughout.
    const int kind = rules.efficiencyPenaltyKind;
    const bool first =
        (kind == 2 && DayOf(trips.loadState.currentTime) == 0) || (kind == 1 && load.firstTrip);
    totals.AddFloat(COST_EXTRA_PENALTIES,
                    (1.0f - t) * static_cast<float>(first ? rules.firstEfficiencyFactor
                                                          : rules.efficiencyFactor));
}

// Fill: a trailer carrying less than the pair's minimum share, or more than its free margin
// allows.
void ChargeFill(const TDecodeRules& rules, TCostTotals& totals, TVehicleDay& day,
                CTruckTrips& trips, const CLorryDriver& pair, const COrder* order,
                const TSegmentLoad& load, bool detail)
{
    // Example: a capacity of 20000 and a minimum of 50 percent ask for 10000. Carrying 9000 costs
    // (1000 + 10000) * fillFactor, doubled on the day's first trip. The added 10000 makes even a
    // tiny shortfall weigh heavily beside the shortfall itself.
    const float capacity = load.capacity;
    const float minimum = capacity * static_cast<float>(pair.minimumFillPercent) / 100.0f;
    auto chargeFill = [&](float quantity) {
        // Quantities above the capacity are cut to it, so an overload is not charged as such here.
        const float held = std::min(quantity, capacity);
        if (pair.minimumFillPercent > 0 && held < minimum) {
            totals.AddFloat(COST_EXTRA_PENALTIES, (minimum - held + 10000.0f) * rules.fillFactor *
                                                      (load.firstTrip ? 2.0f : 1.0f));
            day.flags |= STOP_UNDERLOAD;
            if (detail)
                FlagLastStop(trips, STOP_UNDERLOAD);
        }
        // Tested apart from the minimum, and only for an order handed to the close: the vehicle's
        // last order does not stand in for a missing one here.
        const float margin = capacity - static_cast<float>(rules.fillFreeMargin);
        if (order && order->plan.applyFillMargin && held > margin)
            totals.AddFloat(COST_EXTRA_PENALTIES, (held - margin) * rules.fillFactor);
    };
    // With mixed loads the collected side is measured even at 0, so a segment that collected
    // nothing can count as underfilled.
    if (load.collected > 0.0f || rules.deliveryProblem == EDeliveryProblem::MixedLoads)
        chargeFill(load.collected);
    if (load.delivered > 0.0f)
        chargeFill(load.delivered);
}

// The next segment starts from here.
void StartNextSegment(TVehicleDay& day, TVehicleLoadState& state)
{
    day.segmentDelivered = day.segmentCollected = 0;
    day.segmentFare = 0;
    day.fareCharged = 0;
    day.lastDelivery = nullptr;
    day.lastDeliveryPicture = nullptr;
    // The km and tonne-km totals keep running over the trip; the segment is measured by
    // difference, so new starting points are taken instead of zeroing them.
    day.segmentStartKm = day.kmAtLastService = state.tripKm;
    day.segmentStartTonneKm = day.tonneKm;
    state.fareInputs.deliveredQuantity = state.fareInputs.collectedQuantity = 0;
}
} // namespace

void CloseTripSegment(TCheckScope& scope, const COrder* order, ESegmentEnd end)
{
    const TDecodeRules& rules = scope.problem.rules;
    TCostTotals& totals = scope.workspace.costTotals;
    CTruckTrips& trips = scope.trips;
    TVehicleDay& day = scope.day;
    TVehicleLoadState& state = trips.loadState;
    const bool detail = scope.detail;
    TSegmentLoad load;
    // A capacity of 0 switches off both the efficiency and the fill charges below.
    load.capacity = scope.problem.Pair(scope.pairRow).capacity[0]; // the trailer's; 0 without one
    load.delivered = day.segmentDelivered;
    load.collected = day.segmentCollected;
    load.carried = load.delivered + load.collected;
    load.firstTrip = day.tripsOpened <= 1;
    const COrder* last = LastOrderOf(trips);

    ChargeSegmentFare(scope, order ? order : last, load.carried);
    // Needs a delivery in this segment, permission to delay and a bounded slack. It comes before
    // the efficiency charge, whose kind 2 looks at the shifted clock.
    if (rules.waitWithinTripSlack && day.lastDelivery && day.mayDelayDeparture &&
        day.departureSlack != TVehicleDay::kUnbounded && day.departureSlack > 0)
        HurryDeparture(rules, day, trips, detail);
    // Over several days a segment that moved nothing gives back the load counted for it, without
    // going below zero.
    if (rules.multiDay && load.carried == 0.0f && state.numberOfLoads > 0)
        --state.numberOfLoads;
    // The carried test protects a division, and a non-null last order shows that the slot's index
    // is in range for the lookup.
    if (load.capacity > 0.0f && last && end == ESegmentEnd::GoesOn && load.carried > 0.0f)
        ChargeEfficiency(rules, totals, day, trips,
                         scope.problem.Order(Slot(trips, VEHICLE_LAST_ORDER)), load, detail);
    if (load.capacity > 0.0f)
        ChargeFill(rules, totals, day, trips, PairAt(scope.pairRow), order, load, detail);
    if (rules.quantitiesControl && rules.compartments) {
        totals.AddFloat(COST_EXTRA_PENALTIES, static_cast<float>(state.onBoardLines.GetSize()) *
                                                  rules.differentProductsFactor);
    }
    StartNextSegment(day, state);
}
