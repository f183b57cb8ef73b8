#include "optimiser/DayEnd.h"

#include "model/ModelContext.h"
#include "optimiser/DayChanges.h"
#include "optimiser/DecodingSteps.h"
#include "optimiser/PairAccess.h"
#include "optimiser/PlanningProblem.h"
#include "optimiser/Travel.h"
#include "optimiser/TravelMinutes.h"
#include "optimiser/TripChecks.h"
#include "optimiser/VehicleDay.h"
#include "params/Parameters.h"

#include <algorithm>

using namespace pair_access;

namespace {
// Days a day end looks ahead for one both calendars leave open.
constexpr int kMaxDaysAheadOfDayEnd = 366;

int32_t MinutesBetween(const TDecodeRules& rules, int from, int to, int32_t departure, float ratio)
{
    if (from < 0 || to < 0 || from == to)
        return 0;
    return GetTravelMinutes(rules, from, to, departure, ratio).minutes;
}

// Why serving now would end the day; each reason stands on its own.
enum DayEndReason : int
{
    DAY_GOES_ON = 0,
    DAY_END_DRIVER_WINDOW,
    DAY_END_WORK_LIMIT,
    DAY_END_DRIVE_LIMIT,
    DAY_END_WEEKLY_REST,
    DAY_END_LAST_DAY,
    DAY_END_CUSTOMER_CLOSED,
};

// What serving order from the vehicle's present state would take.
struct TDayEstimate
{
    int32_t toWarehouse = 0;
    int32_t toCustomer = 0;
    int32_t loading = 0;
    int32_t serviceStart = 0;
    int32_t end = 0;
};

TDayEstimate EstimateDayStart(const TPlanningProblem& problem, const TVehicleLoadState& state,
                              const TProblemPair& pair, const COrder& order)
{
    const TDecodeRules& rules = problem.rules;
    const float ratio = pair.speedRatio;
    const int node = state.indexes[VEHICLE_NODE];
    const int warehouse = rules.VisitsLoadingPoints() ? LoadingNode(rules, order) : -1;

    TDayEstimate estimate;
    int32_t clock = state.currentTime;
    if (warehouse >= 0) {
        estimate.toWarehouse = MinutesBetween(rules, node, warehouse, clock, ratio);
        estimate.loading = problem.Site(problem.Order(order.plan.index).ownSite).serviceMinutes;
        clock += estimate.toWarehouse + estimate.loading;
    }
    const TLocationData& place = order.customer.location;
    estimate.toCustomer =
        MinutesBetween(rules, warehouse >= 0 ? warehouse : node, place.nodeIndex, clock, ratio);
    clock += estimate.toCustomer;
    const CTimeTable& table = place.openingHours;
    if (table.GetSize() > 0)
        clock = std::max(clock, DayOf(clock) * kMinutesPerDay + table.GetFirstStart());
    estimate.serviceStart = clock;
    estimate.end = clock + place.serviceMinutes;
    return estimate;
}

// Why serving order from the vehicle's present state would end its day first.
DayEndReason DayEndReasonFor(const TPlanningProblem& problem, const TVehicleDay& day,
                             const TVehicleLoadState& state, const TProblemPair& pair,
                             const COrder& order)
{
    const TDecodeRules& rules = problem.rules;
    const TDayEstimate estimate = EstimateDayStart(problem, state, pair, order);
    const int32_t today = DayOf(state.currentTime);
    const CTimeTable& table = order.customer.location.openingHours;
    const TMinuteSpan window = pair.workingWindow;
    DayEndReason reason = DAY_GOES_ON;
    const int32_t weekDay = ((std::max(state.dayOfWeek, 1) - 1) + today % 7 + 7) % 7;
    const int32_t weekEnd = (today - weekDay + 7) * kMinutesPerDay;
    if (pair.hasDriver && window.endMinute > window.startMinute &&
        estimate.end > today * kMinutesPerDay + window.endMinute)
        reason = DAY_END_DRIVER_WINDOW;
    else if (pair.hasDriver && pair.maximumWorkingMinutes > 0 &&
             estimate.end - day.departureMinute > pair.maximumWorkingMinutes)
        reason = DAY_END_WORK_LIMIT;
    else if (pair.hasDriver && pair.maximumDrivingMinutes > 0 &&
             day.drivingMinutes + estimate.toWarehouse + estimate.toCustomer >
                 pair.maximumDrivingMinutes)
        reason = DAY_END_DRIVE_LIMIT;
    else if (rules.weeklyRestMinutes > 0 && estimate.end > weekEnd - rules.weeklyRestMinutes)
        reason = DAY_END_WEEKLY_REST;
    else if (table.lastDay != UnsetDay && today <= table.lastDay &&
             DayOf(estimate.end) > table.lastDay && day.servedInDay)
        // Only while the last day is still ahead: an order already past it is late on any day,
        // and ending the day for it would only make it and every later order later still.
        reason = DAY_END_LAST_DAY;
    else if (table.GetSize() > 0 && estimate.serviceStart - today * kMinutesPerDay >
                                        table.GetLastEnd() + rules.multiDayMarginMinutes)
        reason = DAY_END_CUSTOMER_CLOSED;
    return reason;
}
} // namespace

int NextDayStart(TCheckScope& scope, IDecodingSteps& steps, const COrder* order)
{
    if (!order)
        return 0;
    const TPlanningProblem& problem = scope.problem;
    const TDecodeRules& rules = problem.rules;
    TVehicleDay& day = scope.day;
    CTruckTrips& trips = scope.trips;
    const int vehicle = scope.pairRow;
    const CDriver* driver = PairAt(vehicle).driver;
    const DayEndReason reason =
        DayEndReasonFor(problem, day, trips.loadState, problem.Pair(vehicle), *order);
    const int32_t today = DayOf(trips.loadState.currentTime);
    if (reason == DAY_GOES_ON)
        return 0;
    // The day this order was left to began fresh and still cannot hold it: so would every
    // next one, so it is served today instead of moving on day after day. The week's rest is
    // the calendar's and ends on its own.
    if (reason != DAY_END_WEEKLY_REST && day.dayEndedFor == order->plan.index && !day.servedInDay)
        return 0;

    // The next day both the driver and the customer allow.
    int32_t next = today + 1;
    if (rules.daysOff) {
        for (int i = 0; i < kMaxDaysAheadOfDayEnd; ++i) {
            int32_t open = next * kMinutesPerDay;
            if (driver)
                open = NextOpenDay(driver->daysOff, open);
            const int32_t customerOpen = NextOpenDay(order->customer.daysOff, open);
            next = DayOf(customerOpen);
            if (customerOpen == open)
                break;
        }
    }
    steps.CloseTrip(trips, vehicle);
    SleepUntilDay(scope, steps, next);
    day.dayEndedFor = order->plan.index;
    return 1;
}
