// What a vehicle does when it reaches a place before its window opens: a later departure, a
// lunch, a later day or a plain wait, and what the wait costs.

#include "optimiser/WaitForWindow.h"

#include "model/ModelContext.h"
#include "optimiser/DayChanges.h"
#include "optimiser/DecodingSteps.h"
#include "optimiser/EstructurasOptimizacionTrevantor.h"
#include "optimiser/PairAccess.h"
#include "optimiser/PlanningProblem.h"
#include "optimiser/ServedOrderChecks.h"
#include "optimiser/ServiceScoring.h"
#include "optimiser/Travel.h"
#include "optimiser/TravelMinutes.h"
#include "optimiser/VehicleDay.h"
#include "params/Parameters.h"

#include <algorithm>

using namespace pair_access;

namespace {
// A later day is looked for a few times at most: a table that keeps moving the service (a
// calendar without open days) must not hold the evaluation.
constexpr int kMaxDayMoves = 8;

int32_t MinuteOfDay(int32_t minute)
{
    return minute - DayOf(minute) * kMinutesPerDay;
}

// Whether the planner fixed the service's start. A split piece is assigned only as far as its
// own object says, and never where its order is not.
bool HasFixedStart(const TProblemOrder& picture, const COrder& order, const CTimeWindow& fixedTime)
{
    const bool assigned =
        picture.assigned != 0 && (IsListed(picture, order) || order.plan.assigned != 0);
    if (!assigned || fixedTime.start == kUnsetTime)
        return false;
    return fixedTime.start != 0 || fixedTime.end != kUnsetTime;
}

bool IsNight(int type)
{
    return type == STOP_SLEEPING || type == STOP_SLEEP_OUT_HOME;
}

CStopPoint* WaitLastStop(CTruckTrips& trips)
{
    CTrip* trip = trips.GetLastTrip();
    return trip ? trip->GetLastStopPoint() : nullptr;
}

// The warehouse whose fixed loading times gave the order's loading its stay (as the loading
// minutes take them), or null.
const CWareHouse* ScheduledWarehouse(const COrder& order)
{
    const TPlanningProblem& problem = PlanningProblem();
    const TDecodeRules& rules = problem.rules;
    if (rules.loadingProblem != ELoadingProblem::WarehouseFromList || rules.fullTruckLoadingTime)
        return nullptr;
    const TProblemOrder& picture = problem.Order(order.plan.index);
    if (picture.kind == ORDER_COLLECTION_LOOSE || picture.kind == ORDER_DELIVERY_LOOSE)
        return nullptr;
    const CWareHouses& wareHouses = ModelContext().wareHouses;
    const int index = picture.warehouseIndex;
    if (index < 0 || index >= wareHouses.GetSize() || !wareHouses[index]->HasFixedTimeTables())
        return nullptr;
    return wareHouses[index];
}

// A later departure moves the loading to a minute whose fixed stay may differ from the one
// counted: the departure and the loading start move back by the difference, so that the
// vehicle still leaves the warehouse when it must. Returns the minutes moved back.
int32_t RestageScheduledLoading(const COrder& order, TVehicleDay& day)
{
    // Only a loading of the day whose stay the fixed times gave.
    const CWareHouse* wareHouse = ScheduledWarehouse(order);
    if (!wareHouse || day.dockShift <= 0)
        return 0;
    const int32_t start = MinuteOfDay(day.loadingStart);
    const int32_t stay = wareHouse->GetFinishOfArrival(start) - start;
    const int32_t back = stay - day.dockShift;
    day.departureMinute -= back;
    day.loadingStart -= back;
    day.dockShift = stay;
    return back;
}

// The trip's departure and its load start with them, in a detail evaluation.
void MoveDepartureAndLoadBack(CTruckTrips& trips, int32_t back)
{
    CTrip* trip = trips.GetLastTrip();
    if (!trip || back == 0)
        return;
    for (CStopPoint& stop : trip->stops) {
        if (stop.type == STOP_DEPOT) {
            stop.start -= back;
            stop.end -= back;
        } else if (stop.type == STOP_LOAD) {
            stop.start -= back;
            return;
        }
    }
}
// Planning by days without going on the next day, a multi-day order is served from the day
// its own window opens; UnsetDay when that is no later than the table's first day.
int32_t OwnFirstDay(const COrder& order, const TWindowTableView& table, int32_t clock, int weekDay)
{
    const CTimeTable& own = order.customer.location.openingHours;
    const int32_t start = own.GetStartMinute(DayOf(clock), true, UnsetDay, UnsetDay, weekDay);
    if (start != CTimeTable::EmptyFirstStart && DayOf(start) > table.firstDay)
        return DayOf(start);
    return UnsetDay;
}

// Whether the pair's driver may eat while waiting gap minutes from arrival.
bool LunchFitsWait(const TProblemPair& pair, const TVehicleDay& day, int32_t arrival, int32_t gap)
{
    const int32_t k = pair.hasDriver ? pair.lunchMinutes : 0;
    const TMinuteSpan& window = pair.lunchWindow;
    if (!pair.hasDriver || k <= 0 || window.IsUnset() || window.startMinute == kUnsetTime ||
        day.lunchTaken)
        return false;
    const int32_t open = MinuteOfDay(arrival + gap);
    if (!day.servedInDay && window.endMinute < open)
        return false;
    return (window.startMinute < MinuteOfDay(arrival + gap - k) &&
            window.endMinute > MinuteOfDay(arrival)) ||
           window.endMinute < open;
}

// Where the wait for a window stands: the gap the vehicle waits before serving, the wait and
// slack the window's service start found and its status (a ServiceStartResult), the days the
// service may fall on (UnsetDay: any) and the week's day.
struct TWindowTiming
{
    int32_t gap = 0;
    int32_t wait = 0;
    int32_t slack = 0;
    int status = 0;
    int32_t firstDay = UnsetDay;
    int32_t lastDay = UnsetDay;
    int weekDay = 1;
};

// RelationGroupTiming for the order about to be served at clock: the minutes the clock moved,
// and, planning by days, the days the relation allows (UnsetDay when none).
int32_t RelationMove(TCheckScope& scope, const COrder& order, const TProblemOrder& picture,
                     int32_t& clock, int32_t& firstDay, int32_t& lastDay)
{
    const int32_t before = clock;
    TRelationDays days{UnsetDay, UnsetDay};
    if (picture.relatedOrderIndex >= 0 || picture.indivisibleGroupingIndex > 0)
        RelationGroupTiming(scope, order, clock, days);
    firstDay = days.first;
    lastDay = days.last;
    return clock - before;
}

// The days the order's relation allows when served at clock, asked without recording
// anything (UnsetDay when none).
void RelationDaysOf(TCheckScope& scope, const COrder& order, int32_t clock, int32_t& firstDay,
                    int32_t& lastDay)
{
    firstDay = lastDay = UnsetDay;
    if (PictureOf(scope, order).relatedOrderIndex < 0)
        return;
    const TRelationTiming timing = RelationTimingAt(scope, order, clock);
    firstDay = timing.days.first;
    lastDay = timing.days.last;
}

// Shifts the stops of trip from position on by minutes, except lunches and the stop being
// served (the last).
void DelayStops(CTrip& trip, int from, int32_t minutes)
{
    const int last = trip.GetStopCount() - 1;
    for (int i = std::max(from, 0); i < last; ++i) {
        CStopPoint& stop = trip.stops[static_cast<std::size_t>(i)];
        if (stop.type == STOP_LUNCHING)
            continue;
        stop.start += minutes;
        stop.end += minutes;
    }
}

// The same from after the trip's last night.
void DelayStopsFrom(CTruckTrips& trips, int32_t minutes)
{
    CTrip* trip = trips.GetLastTrip();
    if (!trip || minutes == 0)
        return;
    int from = 0;
    for (int i = trip->GetStopCount() - 1; i >= 0; --i)
        if (IsNight(trip->stops[static_cast<std::size_t>(i)].type)) {
            from = i + 1;
            break;
        }
    DelayStops(*trip, from, minutes);
}

// A WaitingForOpen stop at position from minute, or the night just before it lengthened; 1
// when either happened.
int AddWaitingStop(CTruckTrips& trips, int position, int32_t minute, int32_t minutes)
{
    CTrip* trip = trips.GetLastTrip();
    if (!trip || minutes <= 0)
        return 0;
    position = std::clamp(position, 0, trip->GetStopCount());
    if (position > 0) {
        CStopPoint& before = trip->stops[static_cast<std::size_t>(position - 1)];
        if (IsNight(before.type) && before.end == minute) {
            before.end += minutes;
            return 1;
        }
    }
    CStopPoint waiting;
    waiting.type = waiting.createdType = STOP_WAITING_FOR_OPEN;
    waiting.start = minute;
    waiting.end = minute + minutes;
    waiting.tripNumber = trips.GetTripCount();
    if (position < trip->GetStopCount())
        waiting.place = trip->stops[static_cast<std::size_t>(position)].place;
    trip->stops.insert(trip->stops.begin() + position, waiting);
    return 1;
}

// The order's relation group before its window: the minutes it moves the service (negative:
// the group's minute passed, that much late), taken from the slacks, and the days it allows.
// Inline, as the other steps of WaitForWindow: every stop asks for them.
[[gnu::always_inline]] inline int32_t RelationBeforeWindow(TCheckScope& scope, const COrder& order,
                                                           const TProblemOrder& picture,
                                                           bool atWarehouse, TWindowTiming& timing)
{
    if (atWarehouse && (scope.problem.rules.multiDay || picture.minimumDaysBetweenRelated < 0 ||
                        picture.sameVehicleType != 1))
        return 0;
    TVehicleDay& day = scope.day;
    int32_t reference = scope.trips.loadState.currentTime;
    int32_t first = UnsetDay;
    const int32_t move = RelationMove(scope, order, picture, reference, first, timing.lastDay);
    if (first != UnsetDay)
        timing.firstDay = first;
    // The clock never steps back: a group's minute already passed is lateness below.
    if (move > 0) {
        timing.gap = move;
        day.departureSlack -= std::min(move, day.departureSlack);
        const int32_t withinTrip = std::min(move, day.withinTripSlack);
        day.withinTripSlack -= withinTrip;
        day.firstServiceMinute += withinTrip;
    }
    return move;
}

// The table's service start after the gap; a window on a later day is slept to, a few
// days at most.
[[gnu::always_inline]] inline void FindServiceStart(TCheckScope& scope, IDecodingSteps& steps,
                                                    const TWindowTableView& table,
                                                    const TWindowWait& how, TWindowTiming& timing)
{
    const TDecodeRules& rules = scope.problem.rules;
    TVehicleLoadState& state = scope.trips.loadState;
    const TProblemPair& pair = ProblemPairAt(scope.pairRow);
    const int32_t restart = pair.hasDriver ? pair.workingWindow.startMinute : 0;
    for (int moves = 0;; ++moves) {
        timing.status = ComputeServiceStart(
            table,
            {state.currentTime + std::max(timing.gap, 0), how.lowerBound, how.upperBound,
             rules.multiDay, timing.weekDay, timing.firstDay, timing.lastDay, restart},
            timing.wait, timing.slack);
        if (timing.status != ServiceOnLaterDay || moves == kMaxDayMoves)
            return;
        SleepUntilDay(scope, steps,
                      DayOf(state.currentTime + std::max(timing.gap, 0) + timing.wait),
                      {.beforeLastStop = true, .outOfHome = !how.dayChanged});
        timing.gap = 0;
    }
}

// A lorry-driver without a place on the clock's day: gap reaches the order's first opening
// on the first day booked.
void BookAvailableDay(TCheckScope& scope, const COrder& order, int32_t& gap)
{
    const int32_t clock = scope.trips.loadState.currentTime;
    const int32_t today = DayOf(clock);
    const int vehicle = scope.pairRow;
    const CDriver* driver = PairAt(vehicle).driver;
    const int booked =
        scope.workspace.dayAvailability.BookFrom(vehicle, today, driver ? driver->index : -1);
    if (booked <= today)
        return;
    // At the order's first opening that day, without windows at the day's start (the day
    // before's would step back); a wait for today's opening is not added on top.
    const CTimeTable& own = order.customer.location.openingHours;
    const int32_t open = own.GetSize() > 0 ? MinuteOfDay(own.GetFirstStart()) : 0;
    gap = (booked - today) * kMinutesPerDay + open - MinuteOfDay(clock);
}

// The departure (or the stops within the trip) moves later by what the slacks absorb of
// the gap; the minutes absorbed. restaged takes the minutes a scheduled loading moved back.
[[gnu::always_inline]] inline int32_t DelayForWait(TCheckScope& scope, const COrder& order,
                                                   bool atWarehouse, int32_t g, int32_t& restaged)
{
    const TDecodeRules& rules = scope.problem.rules;
    const bool apura = rules.waitWithinTripSlack;
    TVehicleDay& day = scope.day;
    if (!day.mayDelayDeparture && !(apura && day.mayDelayWithinTrip))
        return 0;
    TEstructurasOptimizacionTrevantor& workspace = scope.workspace;
    const int32_t a = std::min(day.departureSlack, std::max(g, 0));
    if (day.mayDelayDeparture) {
        if (!atWarehouse && ServedMinutesMove(order))
            DelayServedMinutes(scope, order, day.departureMinute, a);
        day.departureMinute += a;
        day.departureSlack -= a;
    }
    const int32_t b = std::min(day.withinTripSlack, std::max(g, 0));
    day.withinTripSlack -= b;
    const int32_t used = std::max(apura ? b : a, 0);
    day.firstServiceMinute += used;
    day.loadingStart += used;
    if (!atWarehouse && day.mayDelayDeparture && a > 0)
        restaged = RestageScheduledLoading(order, day);

    const CLorryDriver& pair = PairAt(scope.pairRow);
    if (day.mayDelayDeparture && !pair.fictitious && pair.driver) {
        const float penalty = rules.penalties.GetPenalty(pair.driver->waitingStartTable, a);
        day.waitingPenalty += penalty;
        workspace.waitingPenalty += penalty;
    }
    return used;
}

// A wait of gap minutes at the place: a lunch inside it, a later departure that absorbs
// it, lateness for what nothing absorbs, and the stops that show it.
[[gnu::always_inline]] inline void SpendWait(TCheckScope& scope, IDecodingSteps& steps,
                                             const COrder& order, bool atWarehouse, int32_t& g)
{
    const TDecodeRules& rules = scope.problem.rules;
    CTruckTrips& trips = scope.trips;
    TEstructurasOptimizacionTrevantor& workspace = scope.workspace;
    TVehicleDay& day = scope.day;
    TVehicleLoadState& state = trips.loadState;
    const TProblemPair& pair = ProblemPairAt(scope.pairRow);
    const int32_t arrival = state.currentTime;
    bool lunched = false;
    // The lunch stop goes before the stop being served.
    auto lunchInWait = [&] {
        int minutes = g;
        if (!TakeLunch(scope, steps, minutes, {.forced = true, .inWait = true, .order = &order}))
            return false;
        if (scope.detail) {
            std::vector<CStopPoint>& stops = trips.GetLastTrip()->stops;
            if (stops.size() >= 2)
                std::swap(stops[stops.size() - 1], stops[stops.size() - 2]);
        }
        return true;
    };
    if (LunchFitsWait(pair, day, arrival, g) && lunchInWait()) {
        lunched = true;
        const int32_t k = pair.lunchMinutes;
        if (g > k) {
            day.restTaken += g - k;
            state.currentTime = arrival + g;
            g -= k;
        } else {
            g = -k;
        }
    } else {
        state.currentTime += g;
    }

    int32_t restaged = 0;
    const int32_t used = DelayForWait(scope, order, atWarehouse, g, restaged);
    if (rules.unabsorbedWaitIsLate && g - used > 0) {
        const int32_t excess = g - used;
        const TProblemOrder& waiting = PictureOf(scope, order);
        workspace.costTotals.AddFloat(
            COST_LATENESS_PENALTY, rules.penalties.GetPenalty(waiting.penaltyLateService, excess) *
                                       static_cast<float>(waiting.priority + 1));
        if (scope.detail)
            day.lateMinutes += excess;
    }
    if (!scope.detail)
        return;
    // The earlier stops moved with the departure; what is left is spent waiting.
    DelayStopsFrom(trips, used);
    MoveDepartureAndLoadBack(trips, restaged);
    const int32_t waited = std::max(g, 0) - used;
    if (waited <= 0)
        return;
    CTrip& trip = *trips.GetLastTrip();
    int position = trip.GetStopCount() - 1;
    // Behind a lunch the wait comes before it.
    if (lunched && position > 0 &&
        trip.stops[static_cast<std::size_t>(position - 1)].type == STOP_LUNCHING)
        --position;
    AddWaitingStop(trips, position, arrival + used, waited);
}

// A wait too long for the slacks is spent at the base when it counts as a rest there:
// the leg to place is driven again from the base. Returns the wait left at place.
int32_t CutWaitAtBase(TCheckScope& scope, IDecodingSteps& steps, const COrder& order,
                      const TLocationData& place, int32_t rest, int32_t wait)
{
    const TDecodeRules& rules = scope.problem.rules;
    CTruckTrips& trips = scope.trips;
    const int vehicle = scope.pairRow;
    TVehicleDay& day = scope.day;
    TVehicleLoadState& state = trips.loadState;
    const CTruck* truck = PairAt(vehicle).GetTruck();
    const int previous = Slot(trips, VEHICLE_PREVIOUS_NODE);
    if (!truck || previous < 0 || truck->base.nodeIndex < 0)
        return wait;
    const int base = truck->base.nodeIndex;
    const float ratio = SpeedRatioOf(vehicle);
    const int32_t arrival = state.currentTime;
    const TTravel direct = GetTravelMinutes(rules, previous, place.nodeIndex, arrival, ratio);
    const int32_t left = arrival - direct.minutes;
    const int32_t back = GetTravelMinutes(rules, previous, base, left, ratio).minutes;
    const int32_t forth =
        GetTravelMinutes(rules, base, place.nodeIndex, left + back, ratio).minutes;
    // Only a vehicle early in its day goes home for the wait.
    if (left + back - day.departureMinute > rules.baseBreakWithinDayMinutes)
        return wait;
    const int32_t opening = arrival + wait;
    const int32_t excluded = std::max(rules.baseBreakEarliestMinute - MinuteOfDay(arrival), 0) +
                             std::max(MinuteOfDay(opening) - rules.baseBreakLatestMinute, 0);
    const int32_t atBase = direct.minutes + rest - excluded - (back + forth);
    if (atBase <= day.restInCut || atBase < rules.shortestBaseBreakMinutes)
        return wait;
    const int32_t restCap = ProblemPairAt(vehicle).maximumMinutesToConsiderRest;
    const auto capped = [restCap](int32_t minutes) {
        return restCap > 0 ? std::min(minutes, restCap) : minutes;
    };
    if (!rules.breaksAtBase) {
        day.restInCut = capped(std::max(rest - excluded, 0));
        return wait;
    }

    // A fictitious pair's driver counts no driving.
    const auto drive = [&day, fictitious = PairAt(vehicle).fictitious != 0](int32_t minutes) {
        if (!fictitious) {
            day.drivingMinutes += minutes;
            day.workingMinutes += minutes;
        }
    };
    // The leg to place is undone: the vehicle is back where it left from, its stop kept aside.
    state.currentTime = left;
    drive(-direct.minutes);
    Slot(trips, VEHICLE_NODE) = previous;
    CStopPoint kept;
    if (scope.detail) {
        CTrip& trip = *trips.GetLastTrip();
        kept = trip.stops.back();
        trip.stops.pop_back();
    }
    // Home, and the leg again from there; its km beyond the direct leg's are charged.
    const TTravel fromBase = RestartFromBase(scope, steps, &order, place, direct.km, nullptr);
    const int from = Slot(trips, VEHICLE_NODE);
    state.currentTime += fromBase.minutes;
    drive(fromBase.minutes);
    Slot(trips, VEHICLE_PREVIOUS_NODE) = from;
    Slot(trips, VEHICLE_NODE) = place.nodeIndex;
    if (scope.detail) {
        const int index = AppendStopPoint(trips, kept.order, kept.type, kUnsetTime);
        CStopPoint& stop = trips.GetLastTrip()->stops[static_cast<std::size_t>(index)];
        stop.place = kept.place;
        stop.createdType = kept.createdType;
        stop.km = fromBase.km;
    }
    day.restInCut = capped(atBase);
    // The vehicle still serves at the opening: the time spent on the way is no longer waited.
    return std::max(opening - state.currentTime, 0);
}

} // namespace

void WaitForWindowOnDays(TCheckScope& scope, IDecodingSteps& steps, const COrder& order,
                         const TLocationData& place, const TWindowTableView& table,
                         const CTimeWindow& fixedTime, const TWindowWait& how)
{
    const TDecodeRules& rules = scope.problem.rules;
    CTruckTrips& trips = scope.trips;
    const int vehicle = scope.pairRow;
    // A window on a later day is slept to; the leg there is driven again that day, and a
    // driver off on it hands the day to another driver of the lorry or sleeps on.
    TVehicleLoadState& state = trips.loadState;
    const CDriver* driver = PairAt(vehicle).driver;
    const TProblemPair& pair = ProblemPairAt(vehicle);
    const int weekDay = std::max(state.dayOfWeek, 1);
    const auto legMinutes = [&] {
        return GetTravelMinutes(rules, Slot(trips, VEHICLE_PREVIOUS_NODE),
                                Slot(trips, VEHICLE_NODE), state.currentTime, pair.speedRatio)
            .minutes;
    };
    // The relation only names the days here: its timing is recorded when the order is served.
    int32_t firstDay = UnsetDay;
    int32_t lastDay = UnsetDay;
    RelationDaysOf(scope, order, state.currentTime, firstDay, lastDay);
    for (int moves = 0; moves < kMaxDayMoves; ++moves) {
        int32_t wait = 0;
        int32_t slack = 0;
        const TServiceStartQuery query{
            state.currentTime, how.lowerBound,
            how.upperBound,    rules.multiDay,
            weekDay,           firstDay,
            lastDay,           pair.hasDriver ? pair.workingWindow.startMinute : 0};
        if (ComputeServiceStart(table, query, wait, slack) != ServiceOnLaterDay)
            break;
        SleepUntilDay(scope, steps, DayOf(state.currentTime + wait),
                      {.beforeLastStop = true, .outOfHome = !how.dayChanged});
        state.currentTime += legMinutes();
        if (!driver || driver->daysOff.GetSize() == 0)
            break;
        if (!DriverDayOff(scope, steps))
            break;
        // The day off comes before the arrival it delays.
        if (scope.detail) {
            std::vector<CStopPoint>& stops = trips.GetLastTrip()->stops;
            if (stops.size() >= 2)
                std::swap(stops[stops.size() - 1], stops[stops.size() - 2]);
        }
        state.currentTime += legMinutes();
    }
    if (scope.detail)
        if (CStopPoint* stop = WaitLastStop(trips))
            stop->start = stop->end = state.currentTime;
    TWindowWait after = how;
    after.dayChanged = false;
    WaitForWindow(scope, steps, order, place, table, fixedTime, after);
}

void WaitForWindow(TCheckScope& scope, IDecodingSteps& steps, const COrder& order,
                   const TLocationData& place, const TWindowTableView& table,
                   const CTimeWindow& fixedTime, const TWindowWait& how)
{
    const TDecodeRules& rules = scope.problem.rules;
    CTruckTrips& trips = scope.trips;
    const int vehicle = scope.pairRow;
    const bool atWarehouse = how.atWarehouse;
    TEstructurasOptimizacionTrevantor& workspace = scope.workspace;
    TVehicleDay& day = scope.day;
    TVehicleLoadState& state = trips.loadState;
    const TProblemPair& pair = ProblemPairAt(vehicle);
    const TProblemOrder& picture = PictureOf(scope, order);
    const bool fixed = HasFixedStart(picture, order, fixedTime);
    const bool apura = rules.waitWithinTripSlack;

    TWindowTiming timing;
    timing.weekDay = std::max(state.dayOfWeek, 1);
    timing.gap = fixed ? fixedTime.start - state.currentTime : 0;
    if (rules.multiDay && !rules.continueWorkingNextDay)
        timing.firstDay = OwnFirstDay(order, table, state.currentTime, timing.weekDay);
    const int32_t relationMove = RelationBeforeWindow(scope, order, picture, atWarehouse, timing);
    FindServiceStart(scope, steps, table, how, timing);
    int32_t& g = timing.gap;
    int32_t& w = timing.wait;
    int status = timing.status;
    // A relation wait: the group's minute passed is lateness; one still ahead is waited for,
    // and a window that opens later still is waited for after it.
    if (relationMove < 0) {
        status = ServiceImpossible;
        w = -relationMove;
    } else if (relationMove > 0 && status != ServiceImpossible) {
        status = ServiceStartsAfterWait;
        w += relationMove;
    }

    int32_t r = timing.slack;
    if (picture.windowIsArrivalAndLeave) {
        const int32_t span = table.windows.empty() ? 15840 : LastEnd(table) - FirstStart(table);
        r = r < span ? 0 : r - span;
    }
    day.departureSlack = std::min(day.departureSlack, r);
    day.withinTripSlack = std::min(day.withinTripSlack, r);
    if (status != ServiceImpossible && !fixed &&
        (status == ServiceStartsAfterWait || status == ServiceOnLaterDay))
        g = w;
    int32_t late = status == ServiceImpossible ? std::max(w, 0) : 0;

    if (rules.samePieceSameMinute && atWarehouse && pair.fictitious &&
        status != ServiceImpossible && !(apura ? day.mayDelayWithinTrip : day.mayDelayDeparture))
        g = 0;
    // A lorry-driver without a place on the day serves on the first day that has one.
    if (rules.daysOff && rules.multiDay && !workspace.dayAvailability.IsEmpty())
        BookAvailableDay(scope, order, g);
    if (status == ServiceImpossible)
        day.mayDelayDeparture = day.mayDelayWithinTrip = 0;

    // A vehicle already past a fixed start cannot go back in time: it is that much late.
    if (g < 0) {
        late += -g;
        status = ServiceImpossible;
        g = 0;
    }

    bool waits = g != 0 && !rules.neverWait;
    const bool absorbed = day.mayDelayDeparture && (!apura || day.mayDelayWithinTrip) &&
                          g <= day.departureSlack && (!apura || g <= day.withinTripSlack);
    if (waits && !absorbed) {
        const int32_t rest = std::clamp(g - std::max(day.departureSlack, 0), 0, g);
        CountDrivingRest(day, rest);
        if (rules.baseBreakWithinDayMinutes > 0 && !atWarehouse)
            g = CutWaitAtBase(scope, steps, order, place, rest, g);
        // Back at the customer no earlier than its opening, there is nothing left to wait.
        waits = g != 0;
    }
    if (waits)
        SpendWait(scope, steps, order, atWarehouse, g);

    // The orders served before a wait at a warehouse keep their relations apart at their
    // moved minutes.
    if (atWarehouse && g > 0 && ServedMinutesMove(order))
        BlockServedRelationsAfterWait(scope, order, g);
    if (!pair.fictitious || rules.fictitiousLatenessCounted)
        ScoreWindowLateness(scope, order, table, atWarehouse, status, late);

    if (scope.detail)
        if (CStopPoint* stop = WaitLastStop(trips))
            stop->start = stop->end = state.currentTime;

    if (relationMove != 0) {
        day.mayDelayDeparture = day.mayDelayWithinTrip = 0;
        day.departureSlack = -1;
        day.withinTripSlack = 0;
    }
    if (fixed) {
        day.mayDelayDeparture = day.mayDelayWithinTrip = 0;
        day.departureSlack = day.withinTripSlack = 0;
    }
}
