// The scores of a service at its place: lateness and closeness.

#include "optimiser/ServiceScoring.h"

#include "model/ModelContext.h"
#include "optimiser/CostTotals.h"
#include "optimiser/EstructurasOptimizacionTrevantor.h"
#include "optimiser/PairAccess.h"
#include "optimiser/PlanningProblem.h"
#include "optimiser/TravelMinutes.h"
#include "optimiser/VehicleDay.h"

#include <algorithm>

using namespace pair_access;

// Gives callers one value to compare a clock with, so the case without windows needs no branch of
// its own.
int32_t LastEndOrNone(const TWindowTableView& table)
{
    // 14400 minutes are ten days of 1440; a clock up to that point never counts as past the end of
    // a table without windows.
    constexpr int32_t kNoWindowsEnd = 14400;
    return table.windows.empty() ? kNoWindowsEnd : LastEnd(table);
}

void FlagLastStop(CTruckTrips& trips, uint32_t flag)
{
    if (CTrip* trip = trips.GetLastTrip())
        if (CStopPoint* stop = trip->GetLastStopPoint())
            stop->validFlags |= static_cast<int32_t>(flag);
}

namespace {
bool SameTimeTable(const TProblemPlace& a, const TWindowTableView& b)
{
    // Compares the number of windows and the outer bounds only. Tables 480-720, 840-1080 and
    // 480-780, 900-1080 count as the same, since both have two windows from 480 to 1080.
    return a.windowCount == static_cast<int32_t>(b.windows.size()) &&
           a.firstStart == FirstStart(b) && a.lastEnd == LastEnd(b);
}

float OrderPenalty(const TPlanningProblem& problem, int table, int minutes,
                   const TProblemOrder& order)
{
    // The priority scales the table's penalty: priority 0 pays it once, priority 2 three times.
    return problem.rules.penalties.GetPenalty(table, minutes) *
           static_cast<float>(order.priority + 1);
}

// status is a ServiceStartResult, lateMinutes the lateness it found.
void ScoreLateness(TCheckScope& scope, int status, int lateMinutes, const TWindowTableView& table,
                   bool atWarehouse, const COrder& order)
{
    const TPlanningProblem& problem = scope.problem;
    const TDecodeRules& rules = problem.rules;
    TVehicleDay& day = scope.day;
    CTruckTrips& trips = scope.trips;
    TCostTotals& totals = scope.workspace.costTotals;
    const int32_t clock = trips.loadState.currentTime;
    const TProblemOrder& served = PictureOf(scope, order);

    // A second service in a row at the same customer under the same time table is not charged
    // again for the status found; an order whose window covers arrival and leaving can still be
    // charged below.
    if (!atWarehouse && !rules.multiDay && problem.SameCustomer(day.lastServed, served.place) &&
        SameTimeTable(problem.Place(day.lastServed), table))
        status = ServiceStartsAtArrival;

    const bool arrivalAndLeave = served.windowIsArrivalAndLeave;
    // An order whose window covers arrival and leaving is charged as soon as the clock passes the
    // first start, whatever the status: with a first start of 480 and the clock at 500 it is 20
    // minutes late.
    bool charged = status == ServiceImpossible ||
                   (arrivalAndLeave && !table.windows.empty() && FirstStart(table) < clock);
    // With teleporting a charge found above survives only at the warehouse, for the order kinds
    // that count, or while nothing has been served yet. With customersPerLine every kind but a
    // collection counts, otherwise every kind but a delivery.
    if (charged && rules.teleporting) {
        const bool typeCounts = rules.customersPerLine ? served.kind != ORDER_COLLECTION
                                                       : served.kind != ORDER_DELIVERY;
        charged = atWarehouse || typeCounts || day.lastServed < 0;
    }
    if (charged) {
        float extra = 0;
        // Here lateness runs from the first start, and the minutes past the last end are penalised
        // once more. With a window of 480-600 and the clock at 620, lateMinutes is 140 and extra
        // is the penalty for 20 minutes.
        if (arrivalAndLeave) {
            if (clock - FirstStart(table) > 0)
                lateMinutes = clock - FirstStart(table);
            const int32_t lastEnd = LastEndOrNone(table);
            if (clock > lastEnd)
                extra = OrderPenalty(problem, served.penaltyLateService, clock - lastEnd, served);
        }
        // Only the base minutes enter the day's lateness; extra goes into the cost alone.
        day.lateMinutes += lateMinutes;
        totals.AddFloat(COST_LATENESS_PENALTY,
                        OrderPenalty(problem, served.penaltyLateService, lateMinutes, served) +
                            extra);
        day.flags |= STOP_LATE;
        // The day's flag is set in every run, the stop's only in detail.
        if (scope.detail)
            FlagLastStop(trips, STOP_LATE);
    }

    if (rules.asapPenalty && !table.windows.empty()) {
        const int32_t first = FirstStart(table);
        const int32_t last = LastEnd(table);
        // The length is the divisor below, so spans of 0 or 1 minute are left out.
        if (last - first > 1) {
            // Service is graded by how far into the span it starts. For 480-600, a clock of 540
            // gives percent -50 and a lookup at 50, while 480 or earlier gives -100 or less and
            // costs nothing. The cap at last - 1 holds percent at 0 at most, so a clock of 700
            // looks up 100, the highest value used.
            const int32_t c = std::min(clock, last - 1);
            const int32_t percent = (c - last) * 100 / (last - first);
            if (percent > -100)
                totals.AddFloat(COST_ASAP_PENALTY, rules.penalties.GetPenalty(4, percent + 100));
        }
    }

    // Under these rules the distance to the first window is charged at once, early or late, and
    // later windows are not looked at. This comes on top of a charge made above.
    if (!atWarehouse && !rules.teleporting && !table.windows.empty() &&
        (rules.unabsorbedWaitIsLate || rules.neverWait)) {
        // Windows are in minutes of the day, so a multi-day clock of 1930 is compared as 490;
        // against a start of 510 that makes 20 early minutes.
        const int32_t m = rules.multiDay ? clock % 1440 : clock;
        const CTimeWindow& window = table.windows.front();
        float penalty = 0;
        if (m < window.start)
            penalty = OrderPenalty(problem, served.penaltyEarlyService, window.start - m, served);
        else if (m > window.end)
            penalty = OrderPenalty(problem, served.penaltyLateService, m - window.end, served);
        totals.AddFloat(COST_LATENESS_PENALTY, penalty);
        // Leaving here keeps these minutes out of minutesOutOfWindows, which is filled only when
        // this branch is not taken.
        return;
    }
    if (scope.detail && !table.windows.empty()) {
        const int32_t early = std::max(FirstStart(table) - clock, 0);
        const int32_t after = std::max(clock - ClosingTime(table, clock), 0);
        trips.loadState.minutesOutOfWindows += early + after;
    }
}

// Compares the place with day.lastServed, so it must run while that still names the previous stop.
// With nothing served before, all three counts stay 0.
void ScoreCloseness(TCheckScope& scope, const COrder& order, const COrderLine* line,
                    int32_t servedPlace)
{
    const TPlanningProblem& problem = scope.problem;
    TVehicleDay& day = scope.day;
    int32_t earned[3] = {0, 0, 0}; // same node, same postcode, same location
    if (day.lastServed >= 0) {
        const TProblemPlace& place = problem.Place(servedPlace);
        // The test for a known node keeps two places without one (-1) from matching each other;
        // the id below is guarded the same way.
        if (day.lastServedNode >= 0 && day.lastServedNode == place.node)
            earned[0] = 1;
        if (place.id >= 0 && problem.Place(day.lastServed).id == place.id)
            earned[1] = 1;
        if (problem.SameCustomer(day.lastServed, servedPlace)) {
            earned[2] = 1;
            const int lastIndex = Slot(scope.trips, VEHICLE_LAST_ORDER);
            // Either order can carry the mark, this one or the vehicle's last. The slot may hold
            // no order, so its index is checked against the range before it is used.
            const bool marked =
                PictureOf(scope, order).penaltyByLocation ||
                (lastIndex >= 0 && static_cast<std::size_t>(lastIndex) < problem.orders.size() &&
                 problem.Order(lastIndex).penaltyByLocation);
            // The break factor is taken off the one point earned: a factor of 3 leaves -2, a
            // penalty, and a factor of 1 leaves 0, which adds nothing to the totals.
            if (marked)
                earned[2] -= problem.rules.fullLocationBreakFactor;
        }
    }
    TCostTotals& totals = scope.workspace.costTotals;
    const int keys[3] = {COST_SAME_NODE, COST_SAME_POSTCODE, COST_SAME_LOCATION};
    for (int k = 0; k < 3; ++k)
        if (earned[k] != 0)
            totals.AddInt(keys[k], earned[k]);
    // An order's later lines add to what its first earned.
    const bool laterLine = line && order.lines.GetSize() > 0 && line != order.lines[0];
    // A first line, or an order served whole, overwrites the counts even with zeros, so nothing of
    // the order before remains. If the second and third lines each share the node of the stop
    // before and the first does not, closenessEarned[0] ends at 2.
    if (laterLine)
        for (int k = 0; k < 3; ++k)
            day.closenessEarned[k] += earned[k];
    else
        std::copy(earned, earned + 3, day.closenessEarned);
}

// Adds the order's or line's volume times the round trip between its loading node and the customer
// to day.tonneKm; without both nodes it adds nothing.
void ScoreFactoryDistance(TCheckScope& scope, const COrder& order, const COrderLine* line)
{
    const TProblemOrder& served = PictureOf(scope, order);
    const int factory = served.loadingNode;
    const int node = line ? line->customer.location.nodeIndex : served.node;
    if (factory < 0 || node < 0)
        return;
    // Each direction is looked up by itself, as the two may differ: 12 km out and 14 back with a
    // volume of 5 add 130.
    const float km = GetMatrixKm(factory, node) + GetMatrixKm(node, factory);
    // A line brings its own volume. For a whole order the picture's volume counts only when
    // IsListed accepts the pair, otherwise the total in the order's header does.
    const float volume = line                      ? line->volume
                         : IsListed(served, order) ? served.volume
                                                   : order.lines.header.totalVolume;
    scope.day.tonneKm += km * volume;
}
} // namespace

// Scores the table given first and then, for a delivery just loaded, the windows of the site it
// was loaded at. Both passes go through ScoreLateness, so one order can be charged twice.
void ScoreWindowLateness(TCheckScope& scope, const COrder& order, const TWindowTableView& table,
                         bool atWarehouse, int status, int32_t late)
{
    const TDecodeRules& rules = scope.problem.rules;
    const TVehicleDay& day = scope.day;
    ScoreLateness(scope, status, late, table, atWarehouse, order);
    // A delivery loaded after its own warehouse closed is late for it too.
    if (atWarehouse || rules.windowsBoundLeaving || rules.multiDay ||
        !rules.VisitsLoadingPoints() || !day.justLoaded)
        return;
    const TPlanningProblem& problem = scope.problem;
    const TProblemOrder& served = PictureOf(scope, order);
    if (served.kind != ORDER_DELIVERY)
        return;
    const TProblemSite& own = problem.Site(served.ownSite);
    // A site without windows has no closing time to miss.
    if (own.windowCount == 0)
        return;
    const TWindowTableView loading = WindowTableOf(problem, own);
    const int32_t closing = ClosingTime(loading, day.loadingStart);
    // The status is given as impossible to force the charge: loading begun at 1100 at a site that
    // closed at 1080 is 20 minutes late. Passing true for the warehouse skips the same-customer
    // exception and the charge for unabsorbed waits.
    if (day.loadingStart > closing)
        ScoreLateness(scope, ServiceImpossible, day.loadingStart - closing, loading, true, order);
}

void ScoreServedPlace(TCheckScope& scope, const COrder& order, const COrderLine* line,
                      int32_t servicePlace)
{
    // The two parts write to separate fields, so their order is free; both must run before
    // day.lastServed moves on to this place.
    ScoreCloseness(scope, order, line, servicePlace);
    ScoreFactoryDistance(scope, order, line);
}
