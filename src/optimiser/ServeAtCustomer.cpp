// The stop at a customer: the leg there, the wait for its window, the service and what the
// service scores.

#include "model/ModelContext.h"
#include "optimiser/CapacityCheck.h"
#include "optimiser/PairAccess.h"
#include "optimiser/PlanningProblem.h"
#include "optimiser/ServiceScoring.h"
#include "optimiser/TravelMinutes.h"
#include "optimiser/TrevantorGen.h"
#include "params/Parameters.h"

#include <algorithm>
#include <cmath>

using namespace pair_access;

namespace {
// One whole day before minute 0, handed back for a place without opening windows.
constexpr int32_t kNoWindowsStart = -1440;

// An empty table is answered here, so FirstStart is asked only about a table with at least one
// window.
int32_t FirstStartOrNone(const TWindowTableView& table)
{
    return table.windows.empty() ? kNoWindowsStart : FirstStart(table);
}

// A service that does not fit in the day's opening hours goes on when they open the next day:
// the closed hours in between join the stop, and the driver starts a fresh day of driving.
int32_t OvernightServiceGap(TVehicleDay& day, const CTimeTable& table, int32_t clock,
                            int32_t minutes)
{
    // Example: open from 480 to 1080, arriving at 1020 of the first day with 120 minutes of work,
    // the service would end at 1140. It does not fit, so 480 + 1440 - 1080 = 840 closed minutes
    // are added to the stop.
    const int32_t first = table.GetFirstStart();
    const int32_t last = table.GetLastEnd();
    const int32_t start = clock - DayOf(clock) * kMinutesPerDay;
    const int32_t end = start + minutes;
    // Fits only when it both starts and ends inside the hours; then the driving counters stay as
    // they are. Gaps between windows are not looked at, only the first start and the last end.
    if (end % kMinutesPerDay >= first && end <= last && start >= first)
        return 0;
    // The night counts as a full rest, so the limits on driving are measured afresh from here.
    day.drivingMinutes = day.drivingSinceRest = day.restTaken = 0;
    return std::max(first + kMinutesPerDay - last, 0);
}

} // namespace

// Answers 0 only when the order is refused for its dates, before anything has been driven or
// charged, and 1 otherwise. The sequence is day changes, travel, window wait, service, then
// scoring. A return travels and unloads but skips the wait and the scoring. `reference` is both
// read and written: it carries the end of one fixed window to the next call.
int CTrevantorGen::ServeAtCustomer(CTruckTrips& trips, int vehicle, const COrder& order,
                                   int& reference, bool returning, const COrderLine* line)
{
    TCheckScope scope = RuleScope(trips, vehicle);
    const TPlanningProblem& problem = scope.problem;
    const TDecodeRules& rules = problem.rules;
    TVehicleDay& day = scope.day;
    TVehicleLoadState& state = trips.loadState;
    const TLocationData& service = line ? line->customer.location : order.customer.location;
    const TProblemOrder& served = PictureOf(scope, order);
    const TProblemLine* servedLine = line ? LineOf(problem, order, *line) : nullptr;
    const int32_t servicePlace = servedLine ? servedLine->place : served.place;
    const TWindowTableView table =
        servedLine ? WindowTableOf(problem, *servedLine) : WindowTableOf(problem, served);
    const int32_t start = state.currentTime;
    // Taken now because tripCustomers rises further down, while the travel and the empty leg still
    // need the state before this customer.
    const bool firstOfTrip = day.tripCustomers == 0;
    const bool collection = !served.delivery;
    // The order was admitted with its first line: the others follow it, once, whatever they add.
    const bool laterLine = line && order.lines.GetSize() > 0 && line != order.lines[0];
    // Most orders may not be left out: the problem answers that without the order's object.
    if (!returning && !laterLine && MayBeLeftOut(rules, served, order) &&
        PastDateRange(scope, order))
        return 0;
    CGeneSteps steps = Steps();
    // The customer's or the driver's day off may move the service to another day; the order
    // may load again then, but not for a return or a later line of its own.
    const EReload reload = !returning && !laterLine ? EReload::WhenAsked : EReload::No;
    // Only the lowest bit of the answer says that the day moved. When it is set, the driver's day
    // off is not asked in the same call.
    const bool dayChanged = (rules.dayChangesForOrders &&
                             (::DayChangeForOrder(scope, steps, &order, reload) & 1) != 0) ||
                            (rules.daysOff && ::DriverDayOff(scope, steps));

    float km = 0;
    if (returning) {
        const CTruck* truck = PairAt(vehicle).GetTruck();
        static const TLocationData nowhere;
        // A collection goes back to the customer it came from. A delivery goes back to its loading
        // place, or failing that to the truck's base, or to an empty location when the pair has no
        // truck.
        const TLocationData* origin = &service;
        if (!collection) {
            int node = -1;
            origin = order.GetLoadingLocation(vehicle, nullptr, Slot(trips, VEHICLE_NODE), &node,
                                              truck ? &truck->base : &nowhere, nullptr, false);
            if (!origin)
                origin = truck ? &truck->base : &nowhere;
        }
        km = ::TravelTo(
                 scope, steps, *origin,
                 {.untimed = rules.teleporting, .noRules = rules.teleporting, .order = &order})
                 .km;
        // TravelTo comes first because the stop to be labelled is read back as the trip's last
        // one.
        if (scope.detail) {
            CStopPoint& stop = *trips.GetLastTrip()->GetLastStopPoint();
            stop.type = stop.createdType = STOP_RETURN;
            stop.order = OrderIndexOf(scope, order);
        }
    } else {
        // -1 leaves the leg's duration to the travel calculation. Otherwise the gap between the
        // previous window's end and this one's start is imposed: a reference of 600 and a first
        // start at 645 give 45 minutes. The reference then moves on to this table's end for the
        // next call.
        int fixedMinutes = -1;
        if (reference != -1)
            fixedMinutes = FirstStartOrNone(table) - reference;
        reference = LastEndOrNone(table);
        const bool fictitious = ProblemPairAt(vehicle).fictitious;
        // A fictitious pair drives to its first collection without taking time, unless its km are
        // to be counted once; AccountEmptyLeg makes the matching correction to km and cost.
        const bool untimed = rules.teleporting ||
                             (fictitious && !rules.fictitiousKmOnce && collection && firstOfTrip);
        const bool noRules = rules.teleporting || served.loadUnloadSameDay;
        km = ::TravelTo(scope, steps, service,
                        {.untimed = untimed,
                         .fixedMinutes = fixedMinutes,
                         .noRules = noRules,
                         .order = &order,
                         .servicePlace = servicePlace})
                 .km;
        // Follows the travel because it works on that leg's km, and applies only while the vehicle
        // has not yet served a customer in the trip.
        if (collection && firstOfTrip)
            AccountEmptyLeg(trips, vehicle, km);
        if (scope.detail) {
            CStopPoint& stop = *trips.GetLastTrip()->GetLastStopPoint();
            stop.type = collection ? STOP_COLLECTION : STOP_DELIVERY;
            // The type a stop was created with is kept once set, even if its current type changes.
            if (stop.createdType == STOP_NONE)
                stop.createdType = stop.type;
            stop.order = OrderIndexOf(scope, order);
        }
        ::WaitForWindowDays(scope, steps, order, service, table,
                            line ? line->customer.assignedWindow : order.customer.assignedWindow,
                            {.dayChanged = dayChanged});
    }
    (void)start;

    day.servedInDay = 1;
    // Must come before the previous-stop fields are updated at the end: the toll compares this
    // order with the last one, and the fixed service minutes depend on the place and kind last
    // served.
    ServeQuantities(scope, order, service, returning, line);
    // The way back is no new service: nothing more is scored or counted for it.
    if (returning)
        return 1;
    // The first line already brings the order's whole quantity into the segment, so recording
    // later lines would count it again.
    if (!laterLine)
        RecordSegmentService(scope, order, km);
    ScoreServedPlace(scope, order, line, servicePlace);

    // Consecutive services at one place count as a single customer unless every order is to be its
    // own. The comparison needs lastServed still to hold the previous place.
    if (rules.oneOrderOneCustomer || !problem.SameCustomer(day.lastServed, servicePlace)) {
        ++day.tripCustomers;
        ++state.numberOfCustomers;
        TCostTotals& totals = scope.workspace.costTotals;
        totals.AddInt(COST_CUSTOMERS1, 1);
        totals.AddInt(COST_CUSTOMERS2, served.servedFactor * served.priority);
    }

    const int code = served.specialCodeIndex;
    std::vector<int32_t>& codes = scope.workspace.specialCodeCounts;
    const std::size_t codeCount = scope.workspace.specialCodeCount;
    if (!laterLine && code >= 0 && static_cast<std::size_t>(code) < codeCount) {
        // A row not yet set is taken as the first. The size test then keeps the write inside the
        // table that ResetSpecialCodeCounts laid out, with one row per pair and one column per
        // code.
        const std::size_t row = static_cast<std::size_t>(std::max(state.pairRow, 0));
        if ((row + 1) * codeCount <= codes.size()) {
            // The charge grows with each repetition on the pair: the first order of a code costs 1
            // times the factor, the second 2 and the third 3, so three of them cost 6 times the
            // factor in all.
            int32_t& counter = codes[row * codeCount + static_cast<std::size_t>(code)];
            if (counter++ == 0)
                ++day.distinctSpecialCodes;
            scope.workspace.costTotals.AddFloat(
                COST_EXTRA_PENALTIES, static_cast<float>(counter * rules.sameSpecialCodeFactor));
        }
    }

    // From here on the vehicle's memory points at this service; everything above had to see the
    // previous one.
    day.lastServed = servicePlace;
    // The node the problem holds for the customer, which the stop's place object names too.
    day.lastServedNode = servedLine ? servedLine->node : served.node;
    Slot(trips, VEHICLE_LAST_ORDER) = OrderIndexOf(scope, order);
    return 1;
}

// Sizes and zeroes the counters from the problem's orders. With a largest index of 4 and 3 pairs
// there are 5 columns and 15 counters. A factor of zero leaves the column count at 0, which makes
// ServeAtCustomer skip the codes altogether, as does a problem where no order has one.
void CTrevantorGen::ResetSpecialCodeCounts()
{
    TEstructurasOptimizacionTrevantor& workspace = Workspace();
    workspace.specialCodeCount = 0;
    const TPlanningProblem& problem = PlanningProblem();
    if (problem.rules.sameSpecialCodeFactor == 0)
        return;
    int largest = -1;
    for (const TProblemOrder& order : problem.orders)
        largest = std::max(largest, order.specialCodeIndex);
    workspace.specialCodeCount = static_cast<std::size_t>(largest + 1);
    workspace.specialCodeCounts.assign(
        workspace.specialCodeCount * static_cast<std::size_t>(workspace.trips.GetPairCount()), 0);
}

// Fixed minutes plus the quantity divided by the unloading speed, rounded to the nearest minute.
// Example: 10 fixed minutes and 1250 at a speed of 100 give 12.5, rounded to 13, so 23 minutes.
// Without quantity control, or without a usable speed, the place's own minutes are the whole
// answer.
int CTrevantorGen::ServiceMinutes(const CTruckTrips& trips, int vehicle, const COrder& order,
                                  const TProblemOrder& served, const TLocationData& location,
                                  const COrderLine* line)
{
    const TPlanningProblem& problem = PlanningProblem();
    // Without a line the place is the order's customer, whose minutes the problem holds.
    const int minutes = line ? location.serviceMinutes : served.serviceMinutes;
    if (!problem.rules.quantitiesControl)
        return minutes;
    const CTrailer* trailer = PairAt(vehicle).GetTrailer();
    const int index = served.unloadSpeedIndex;
    float speed = trailer ? trailer->unloadSpeed : 0.0f;
    int fixed = minutes;
    // A speed for the order's index replaces the trailer's general one. The two lists may differ
    // in length, so the fixed time has its own range test and otherwise remains the place's
    // minutes.
    if (trailer && index >= 0 && index < trailer->unloadSpeeds.GetSize()) {
        speed = trailer->unloadSpeeds[index];
        if (index < trailer->unloadFixedTimes.GetSize())
            fixed = trailer->unloadFixedTimes[index];
    }
    // Avoids dividing by zero when there is no trailer or its speed is not filled in.
    if (speed <= 0.0f)
        return minutes;
    // Another order at the stop just served continues its unloading.
    const TVehicleDay& day = Day(trips);
    // Reads the previous stop, so it holds only while ServeQuantities has not yet stored the new
    // kind.
    if (day.lastStopKind == served.kind &&
        problem.SameCustomer(day.lastServed, PlaceOf(problem, order, line)))
        fixed = 0;
    const float quantity = line                      ? line->quantity
                           : IsListed(served, order) ? served.quantity
                                                     : order.lines.header.totalQuantity;
    return fixed + static_cast<int>(std::floor(quantity / speed + 0.5f));
}

// Charges the toll and the amounts, works out how long the stop lasts, advances the clock and then
// checks lateness. The length is built in steps: staying for the window, the truck's ability, then
// the closed night.
void CTrevantorGen::ServeQuantities(TCheckScope& scope, const COrder& order,
                                    const TLocationData& location, bool returning,
                                    const COrderLine* line)
{
    const TPlanningProblem& problem = scope.problem;
    const TDecodeRules& rules = problem.rules;
    TEstructurasOptimizacionTrevantor& workspace = scope.workspace;
    CTruckTrips& trips = scope.trips;
    const int vehicle = scope.pairRow;
    TVehicleDay& day = scope.day;
    TVehicleLoadState& state = trips.loadState;
    const TProblemPair& pair = ProblemPairAt(vehicle);

    // s stays the working time, while e grows into the full length of the stop with waits and
    // closed hours; the clock moves by e.
    int s = ServiceMinutes(trips, vehicle, order, PictureOf(scope, order), location, line);
    int e = s;

    // The toll is the order's: its later lines stay in its zone and owe none, as the cost-only
    // evaluation, which adds those lines' figures at once, charges none.
    const bool laterLine = line && order.lines.GetSize() > 0 && line != order.lines[0];
    const TProblemOrder& served = PictureOf(scope, order);
    if (!pair.fictitious && !laterLine) {
        const int lastIndex = Slot(trips, VEHICLE_LAST_ORDER);
        const TProblemOrder* last =
            lastIndex >= 0 && static_cast<std::size_t>(lastIndex) < problem.orders.size()
                ? &problem.Order(lastIndex)
                : nullptr;
        const int zone = served.tollZoneIndex;
        bool due = false;
        if (last) {
            const int lastZone = last->tollZoneIndex;
            // Due when the zone changes, and also between two orders of the same zone unless a
            // collection follows a delivery there. A first order pays whenever it has a zone.
            due = zone != lastZone ||
                  (zone >= 0 && lastZone >= 0 && !(last->delivery && !served.delivery));
        } else {
            due = zone >= 0;
        }
        if (due) {
            // Moving from a zone to an order without one charges the price of the zone left
            // behind: after an order with price 12, an order with zone -1 still pays 12.
            const float toll = zone >= 0 ? served.tollPrice : (last ? last->tollPrice : 0);
            workspace.costTotals.AddFloat(COST_MONEY, toll);
            trips.totals.vehicleCost += toll;
        }
    }

    const CTimeTable& table = location.openingHours;
    if (served.windowIsArrivalAndLeave && table.GetSize() > 0 &&
        state.currentTime < table.GetLastEnd()) {
        // The vehicle stays until the window closes and the service is added after that. Example:
        // at 500, with a window from 540 to 600 and 20 minutes of service, the stop lasts 120. The
        // 40 minutes before opening count as driving by the wait percentage, so 50 percent adds
        // 20.
        e = table.GetLastEnd() - state.currentTime + s;
        const int before =
            std::max(table.GetFirstStart() - state.currentTime, 0) * rules.waitDrivingPercent / 100;
        day.drivingMinutes += before;
        day.drivingSinceRest += before;
    }

    float quantities[3];
    ServedAmounts(day, order, served, quantities);
    // Unless the day is working on a split piece of this order, each line brings its own amounts.
    if (line && day.splitOrder != OrderIndexOf(scope, order)) {
        quantities[0] = line->quantity;
        quantities[1] = line->volume;
        quantities[2] = line->surface;
    } else if (line && line != order.lines[0]) {
        // A split order's piece is served whole at its first line.
        quantities[0] = quantities[1] = quantities[2] = 0;
    }
    if (rules.quantitiesControl) {
        if (served.kind != ORDER_DELIVERY_LOOSE) {
            // Relies on the three quantity costs having consecutive keys, in the order quantity,
            // volume, surface.
            for (int i = 0; i < 3; ++i)
                workspace.costTotals.AddFloat(COST_QUANTITY1 + i, quantities[i]);
            // What the vehicle's trips moved, for the day summary's ratios.
            if (scope.detail && !returning) {
                trips.totals.quantity1Trips += quantities[0];
                trips.totals.quantity2Trips += quantities[1];
            }
        }
    } else {
        // Without quantity control each service adds the same flat amount, returns and later lines
        // included.
        workspace.costTotals.AddFloat(COST_QUANTITY1, 1000.0f);
    }

    // Example: a ratio of 1.25 and a stop of 40 minutes cut 10, leaving 30. The cut is computed
    // from the full stop and taken from both figures. A ratio below 1 gives a negative cut and
    // lengthens the service.
    if (rules.abilityScalesLoading) {
        // The pair's speed ratio is its truck's ability, 1 without a truck.
        const int cut = static_cast<int>((pair.speedRatio - 1.0f) * static_cast<float>(e));
        e -= cut;
        s -= cut;
    }

    // Added after the ability cut so that closed hours are not shortened by a fast truck.
    if (rules.continueWorkingNextDay && rules.multiDay && table.GetSize() > 0)
        e += OvernightServiceGap(day, table, state.currentTime, e);

    // The arrival is kept because the clock is about to move, and the lateness check must pick the
    // window by arrival, not by departure.
    const int32_t serviceStart = state.currentTime;
    if (scope.detail)
        if (CStopPoint* stop = trips.GetLastTrip()->GetLastStopPoint()) {
            stop->end = stop->start + e;
            if (rules.quantitiesControl) {
                stop->quantity = quantities[0];
                stop->volume = quantities[1];
                stop->surface = quantities[2];
            }
        }
    state.currentTime += e;
    // Only the working minutes count as driving here, not the waiting or the closed hours held in
    // e.
    if (rules.customersPerLine && rules.Loads()) {
        day.drivingMinutes += s;
        day.drivingSinceRest += s;
    }

    if (rules.lateAtCustomerExit && table.GetSize() > 0 && !returning) {
        // The window that holds the arrival, or the next one.
        int window = 0;
        // Example: with windows 480-720 and 840-1080, arriving at 700 and staying 40 minutes ends
        // at 740, which is 20 minutes past the first window. An arrival after the last window is
        // measured against that last one.
        while (window + 1 < table.GetSize() && table[window].end < serviceStart)
            ++window;
        const int32_t end = state.currentTime;
        const int32_t excess = end - table[window].end;
        if (excess > 0) {
            day.lateMinutes += excess;
            workspace.costTotals.AddFloat(COST_LATENESS_PENALTY,
                                          rules.penalties.GetPenalty(1, excess));
            day.flags |= STOP_LATE;
            if (scope.detail)
                FlagLastStop(trips, STOP_LATE);
            // Leaving later would only add lateness, so both permissions go and the slack of -1
            // also fails the test CloseTripSegment makes before hurrying a departure.
            day.mayDelayDeparture = day.mayDelayWithinTrip = 0;
            day.departureSlack = -1;
        }
    }
    if (rules.restAtCustomer)
        ::CountDrivingRest(day, e);
    // Stored last, since ServiceMinutes compared the new kind with the old one above.
    day.lastStopKind = served.kind;
}

// For a fictitious pair whose km are not counted once, the leg is taken twice out of the cost
// totals but once out of the vehicle's own figures. Example: 30 km at 0.5 each subtract 60 km and
// 30 of money from the totals, and 30 km and 15 of cost from the vehicle. For other pairs the leg
// is simply added to the empty km.
void CTrevantorGen::AccountEmptyLeg(CTruckTrips& trips, int vehicle, float km)
{
    const TDecodeRules& rules = PlanningProblem().rules;
    TEstructurasOptimizacionTrevantor& workspace = Workspace();
    TVehicleLoadState& state = trips.loadState;
    if (PairAt(vehicle).fictitious && !rules.fictitiousKmOnce) {
        const float cost = km * KmCostOf(vehicle);
        workspace.costTotals.AddFloat(COST_KM, -2.0f * km);
        workspace.costTotals.AddFloat(COST_MONEY, -2.0f * cost);
        state.totalKm -= km;
        state.tripKm -= km;
        trips.totals.vehicleCost -= cost;
        // The recorded stop exists only in this evaluation mode's detailed plan, and its km must
        // agree with the corrected figures.
        if (evaluationMode == 0)
            if (CStopPoint* stop = trips.GetLastTrip()->GetLastStopPoint())
                stop->km = 0;
        return;
    }
    state.emptyKm += km;
}
