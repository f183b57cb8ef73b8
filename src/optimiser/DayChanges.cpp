// What moves a vehicle's clock besides legs and windows: days off of the customer and of the
// driver, breakfast and lunch, the plan's fixed start and cleaning.

#include "optimiser/DayChanges.h"

#include "model/ModelContext.h"
#include "optimiser/DayEnd.h"
#include "optimiser/DecodingSteps.h"
#include "optimiser/DriverSlots.h"
#include "optimiser/EstructurasOptimizacionTrevantor.h"
#include "optimiser/PairAccess.h"
#include "optimiser/PlanningProblem.h"
#include "optimiser/Travel.h"
#include "optimiser/TravelMinutes.h"
#include "optimiser/TripChecks.h"
#include "optimiser/VehicleDay.h"
#include "optimiser/WarehouseVisit.h"
#include "params/Parameters.h"

#include <algorithm>

using namespace pair_access;
using driver_slots::DayPairOf;
using driver_slots::kNoDayPair;

namespace {
// A calendar looked at for at most a year ahead: chained windows end there.
constexpr int kMaxDaysAhead = 366;

// Whether the calendar closes the day of minute; delay then reaches the next open day.
bool DayClosed(const CDateTable& calendar, int32_t minute, int32_t& delay)
{
    int window = -1;
    int next = -1;
    delay = 0;
    return calendar.GetSize() > 0 && calendar.DelayToAvailable(minute, 0, delay, window, next) == 3;
}

bool DriverWorks(const CDriver& driver, int32_t minute)
{
    int32_t delay = 0;
    return !DayClosed(driver.daysOff, minute, delay);
}

// Free that day for this pair: nobody else recorded, or this pair itself.
bool FreeForPair(CDriversData& drivers, const CDriver& driver, int32_t day, int row)
{
    const uint16_t* entry = DayPairOf(drivers, driver, day);
    return !entry || *entry == kNoDayPair || *entry == static_cast<uint16_t>(row);
}

// The lunch is due on the way to minute end: not yet taken, the driver has a lunch, and the
// way ends past its window (or it is forced).
bool LunchDue(const TVehicleDay& day, const CDriver* driver, int32_t end, bool forced)
{
    if (day.lunchTaken || !driver || driver->lunchWindow.IsUnset() || driver->lunchMinutes <= 0)
        return false;
    return forced || end - DayOf(end) * kMinutesPerDay >= driver->lunchWindow.end;
}
} // namespace

// The first minute of the first day from minute's on that the calendar leaves open.
int32_t NextOpenDay(const CDateTable& calendar, int32_t minute)
{
    int32_t clock = minute;
    int32_t delay = 0;
    for (int i = 0; i < kMaxDaysAhead && DayClosed(calendar, clock, delay) && delay > 0; ++i)
        clock = DayOf(clock + delay) * kMinutesPerDay;
    return clock;
}

bool CustomerDayOff(TCheckScope& scope, const COrder& order)
{
    if (!scope.problem.rules.daysOff)
        return false;
    CTruckTrips& trips = scope.trips;
    TVehicleLoadState& state = trips.loadState;
    const int32_t before = state.currentTime;
    const int32_t open = NextOpenDay(order.customer.daysOff, before);
    if (open == before)
        return false;
    const CTimeTable& table = order.customer.location.openingHours;
    // Without windows the customer takes the vehicle from the start of the open day.
    const int32_t moved = table.GetSize() > 0 ? std::max(open, open + table.GetFirstStart()) : open;
    state.currentTime = moved;
    TVehicleDay& day = scope.day;
    day.departureMinute = day.earliestDeparture = moved;
    Slot(trips, VEHICLE_TRIP_START) = moved;
    if (scope.detail) {
        const int index =
            AppendStopPoint(trips, OrderIndexOf(scope, order), STOP_DAY_OFF_CUSTOMER, before);
        trips.GetLastTrip()->stops[static_cast<std::size_t>(index)].end = moved;
    }
    return true;
}

bool DriverDayOff(TCheckScope& scope, IDecodingSteps& steps)
{
    if (!scope.problem.rules.daysOff)
        return false;
    CTruckTrips& trips = scope.trips;
    const int vehicle = scope.pairRow;
    const CDriver* driver = DriverOf(trips, vehicle);
    if (!driver)
        return false;
    TVehicleLoadState& state = trips.loadState;
    CDriversData& drivers = scope.workspace.drivers;
    const int32_t clock = state.currentTime;
    const int32_t today = DayOf(clock);
    if (DriverWorks(*driver, clock) && FreeForPair(drivers, *driver, today, vehicle))
        return false;

    // Another driver of the lorry who works today and is free takes the day.
    const CLorry* lorry = PairAt(vehicle).lorry;
    const CLorriesDrivers& pairs = Resources().pairs;
    for (int row = 0; lorry && row < pairs.GetSize(); ++row) {
        const CLorryDriver& other = *pairs[row];
        if (other.lorry != lorry || !other.driver || other.driver == driver ||
            !DriverWorks(*other.driver, clock) ||
            !FreeForPair(drivers, *other.driver, today, vehicle))
            continue;
        if (uint16_t* entry = DayPairOf(drivers, *other.driver, today))
            *entry = static_cast<uint16_t>(vehicle);
        return false;
    }

    const int32_t back = NextOpenDay(driver->daysOff, clock);
    const int32_t wakeDay = std::max(DayOf(back), today + 1);
    SleepUntilDay(scope, steps, wakeDay);
    if (scope.detail)
        if (CTrip* trip = trips.GetLastTrip())
            for (auto stop = trip->stops.rbegin(); stop != trip->stops.rend(); ++stop)
                if (stop->type == STOP_SLEEPING) {
                    stop->type = stop->createdType = STOP_DAY_OFF;
                    break;
                }
    return true;
}

namespace {
// After the trip closed for a night or a lunch at the base, the order being served goes on
// in a new trip opened at the clock, whose close drives the vehicle home.
void OpenTripAfterBreak(TCheckScope& scope, const COrder& order)
{
    CTruckTrips& trips = scope.trips;
    Slot(trips, VEHICLE_TRIP_OPEN) = 1;
    Slot(trips, VEHICLE_TRIP_START) = trips.loadState.currentTime;
    Slot(trips, VEHICLE_TRIP_FIRST_ORDER) = OrderIndexOf(scope, order);
    StartAdmissionTrip(scope);
    TVehicleDay& day = scope.day;
    day.tripCustomers = 0;
    ++day.tripsOpened;
}

// The customer's day off of order moves the clock to another day: the trip then ends and
// the driver sleeps until that day (true); a move within the day is undone.
bool CustomerDayOffEndsDay(TCheckScope& scope, IDecodingSteps& steps, const COrder& order)
{
    TVehicleLoadState& state = scope.trips.loadState;
    const int32_t before = state.currentTime;
    if (!CustomerDayOff(scope, order))
        return false;
    const int32_t newDay = DayOf(state.currentTime);
    state.currentTime = before;
    if (newDay == DayOf(before))
        return false;
    steps.CloseTrip(scope.trips, scope.pairRow);
    SleepUntilDay(scope, steps, newDay);
    return true;
}
} // namespace

int DayChangeForOrder(TCheckScope& scope, IDecodingSteps& steps, const COrder* order,
                      EReload reload)
{
    CTruckTrips& trips = scope.trips;
    const TDecodeRules& rules = scope.problem.rules;
    if (!order || !rules.multiDay ||
        !(rules.weeklyRestMinutes || rules.restDaysWithinWeek || rules.daysOff))
        return 0;
    // An assigned order going on with the trip of the vehicle's last order keeps its day.
    const int lastIndex = Slot(trips, VEHICLE_LAST_ORDER);
    const COrders& orders = ModelContext().orders;
    if (order->plan.assigned && lastIndex >= 0 && lastIndex < orders.GetSize() &&
        orders[lastIndex]->plan.assigned &&
        orders[lastIndex]->plan.assignedTrip == order->plan.assignedTrip)
        return 0;

    // A day ended before the order (by the day's limits, then by the customer's day off) leaves
    // it to a trip opened the next morning, which loads again once the day is settled.
    int result = NextDayStart(scope, steps, order);
    if (result != 0)
        OpenTripAfterBreak(scope, *order);
    if (rules.daysOff && CustomerDayOffEndsDay(scope, steps, *order)) {
        OpenTripAfterBreak(scope, *order);
        result |= 1;
    }
    if (result != 0 && reload == EReload::WhenAsked)
        LoadAgain(scope, steps, *order);
    return result;
}

TTravel RestartFromBase(TCheckScope& scope, IDecodingSteps& steps, const COrder* order,
                        const TLocationData& place, float directKm, float* kmOut)
{
    CTruckTrips& trips = scope.trips;
    const int vehicle = scope.pairRow;
    TVehicleLoadState& state = trips.loadState;
    // The leg starts again from the base, or from the warehouse the order's decision sends the
    // vehicle to first. A break offered at the warehouse just visited loads nothing more.
    steps.CloseTrip(trips, vehicle);
    if (order) {
        OpenTripAfterBreak(scope, *order);
        if (const int32_t site = scope.day.currentSite;
            site < 0 || &place != scope.problem.Site(site).location)
            LoadAgain(scope, steps, *order);
    }
    const TTravel fromBase =
        GetTravelMinutes(scope.problem.rules, Slot(trips, VEHICLE_NODE), place.nodeIndex,
                         state.currentTime, SpeedRatioOf(vehicle));
    const float extraKm = fromBase.km - directKm;
    if (kmOut) {
        *kmOut = extraKm;
    } else if (extraKm != 0.0f) {
        const float cost = extraKm * KmCostOf(vehicle);
        TCostTotals& totals = scope.workspace.costTotals;
        totals.AddFloat(COST_KM, extraKm);
        totals.AddFloat(COST_MONEY, cost);
        state.totalKm += extraKm;
        trips.totals.vehicleCost += cost;
    }
    return fromBase;
}

int LunchPlaceChoice(int currentNode, const TLocationData& place, int vehicle, int32_t clock,
                     float stayAwayCost)
{
    if (stayAwayCost == 0.0f)
        return 2;
    const TProblemPair& pair = ProblemPairAt(vehicle);
    auto legCost = [&](int from, int to) {
        const TTravel leg =
            GetTravelMinutes(PlanningProblem().rules, from, to, clock, pair.speedRatio);
        return static_cast<float>(leg.minutes) / 60.0f * pair.hourlyCost + leg.km * pair.kmCost;
    };
    const CTruck* truck = PairAt(vehicle).GetTruck();
    const float away = legCost(currentNode, place.nodeIndex) + stayAwayCost;
    const int base = truck ? truck->base.nodeIndex : currentNode;
    const float atBase = legCost(currentNode, base) + legCost(base, place.nodeIndex);
    return away < atBase ? 1 : 2;
}

int TakeLunch(TCheckScope& scope, IDecodingSteps& steps, int& minutes, const TLunchRequest& request)
{
    const TDecodeRules& rules = scope.problem.rules;
    CTruckTrips& trips = scope.trips;
    const int vehicle = scope.pairRow;
    const TLocationData* place = request.place;
    const COrder* order = request.order;
    const CDriver* driver = DriverOf(trips, vehicle);
    if (!driver)
        return 0;
    TVehicleDay& day = scope.day;
    TVehicleLoadState& state = trips.loadState;

    if (!day.breakfastTaken && driver->breakfastMinutes > 0) {
        const int32_t end = state.currentTime + minutes;
        if (end > DayOf(state.currentTime) * kMinutesPerDay + driver->breakfastTime) {
            day.breakfastTaken = 1;
            state.currentTime += driver->breakfastMinutes;
        }
    }
    // No lunch between two orders at one place.
    if (order && day.lastServed >= 0 && day.lastServedNode >= 0 &&
        day.lastServedNode == PictureOf(scope, *order).node)
        return 0;
    if (!LunchDue(day, driver, state.currentTime + minutes, request.forced))
        return 0;
    day.lunchTaken = 1;

    const int32_t entryClock = state.currentTime;
    int travelMinutes = 0; // from the current node to the place, part of the lunch
    if (place && place->nodeIndex >= 0 && driver->lunchCost > 0.0f) {
        const int node = Slot(trips, VEHICLE_NODE);
        const TTravel direct = GetTravelMinutes(scope.problem.rules, node, place->nodeIndex,
                                                state.currentTime, SpeedRatioOf(vehicle));
        travelMinutes = direct.minutes;
        if (LunchPlaceChoice(node, *place, vehicle, state.currentTime, driver->lunchCost) == 1) {
            TCostTotals& totals = scope.workspace.costTotals;
            totals.AddFloat(COST_MONEY, driver->lunchCost);
            trips.totals.vehicleCost += driver->lunchCost;
            if (!rules.driverCostsOnServicesOnly)
                state.driverCost += driver->lunchCost;
        } else {
            // Lunch at the base: the trip ends there and the leg starts again from it.
            minutes =
                RestartFromBase(scope, steps, order, *place, direct.km, request.kmOut).minutes;
            travelMinutes = minutes;
        }
    }

    const int32_t k = driver->lunchMinutes;
    const int32_t windowStart = DayOf(entryClock) * kMinutesPerDay + driver->lunchWindow.start;
    int32_t lunchStart = std::max(state.currentTime, windowStart);
    if (request.inWait) {
        const int32_t waitEnd = entryClock + minutes;
        if (lunchStart + k + travelMinutes < waitEnd) {
            // The lunch ends with the wait; the time before it is rest.
            lunchStart = waitEnd - k - travelMinutes;
            const int32_t gap = lunchStart - state.currentTime;
            if (state.currentTime - day.departureMinute <= rules.baseBreakWithinDayMinutes)
                day.restInCut = std::max(day.restInCut, gap);
            if (day.restInCut < rules.shortestBaseBreakMinutes)
                day.restInCut = 0;
            else if (driver->maximumMinutesToConsiderRest > 0)
                day.restInCut = std::min(day.restInCut, driver->maximumMinutesToConsiderRest);
        } else {
            state.currentTime += k + travelMinutes;
        }
    } else {
        state.currentTime += k;
    }

    day.restTaken += k;
    day.lunchStop = 1;
    day.breakStart = lunchStart;
    day.breakEnd = lunchStart + k;
    const int32_t windowLength = driver->lunchWindow.end - driver->lunchWindow.start;
    if (day.departureSlack > windowLength)
        day.departureSlack = windowLength;
    if (scope.detail) {
        const int index =
            AppendStopPoint(trips, order ? order->plan.index : -1, STOP_LUNCHING, lunchStart);
        trips.GetLastTrip()->stops[static_cast<std::size_t>(index)].end = lunchStart + k;
    }
    return 1;
}

void ChargeCleaning(TCheckScope& scope)
{
    const TDecodeRules& rules = scope.problem.rules;
    CTruckTrips& trips = scope.trips;
    scope.workspace.costTotals.AddFloat(COST_EXTRA_PENALTIES, rules.cleaningCost);
    trips.totals.vehicleCost += rules.cleaningCost;
    trips.loadState.currentTime += rules.cleaningMinutes;
    if (scope.detail)
        if (CTrip* trip = trips.GetLastTrip())
            if (CStopPoint* stop = trip->GetLastStopPoint()) {
                stop->type = stop->createdType = STOP_CLEANING;
                stop->end += rules.cleaningMinutes;
            }
}

void SetClockAndStop(TCheckScope& scope, int32_t minute)
{
    CTruckTrips& trips = scope.trips;
    trips.loadState.currentTime = minute;
    TVehicleDay& day = scope.day;
    const CDriver* driver = DriverOf(trips, scope.pairRow);
    if (!day.lunchTaken && driver && !driver->lunchWindow.IsUnset() && driver->lunchMinutes > 0)
        day.lunchTaken = 1;
    if (scope.detail)
        if (CTrip* trip = trips.GetLastTrip())
            if (CStopPoint* stop = trip->GetLastStopPoint())
                stop->start = minute;
}
