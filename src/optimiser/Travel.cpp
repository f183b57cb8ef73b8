// Every movement of a vehicle in an evaluation: legs, walking and parking, the day's start,
// nights and the driving limits.

#include "optimiser/Travel.h"

#include "KLV/Utils.h"
#include "model/ModelContext.h"
#include "optimiser/DayChanges.h"
#include "optimiser/DecodingSteps.h"
#include "optimiser/DriverDay.h"
#include "optimiser/EstructurasOptimizacionTrevantor.h"
#include "optimiser/PairAccess.h"
#include "optimiser/PlanningProblem.h"
#include "optimiser/TravelMinutes.h"
#include "optimiser/VehicleDay.h"

#include <algorithm>
#include <cmath>

using namespace pair_access;

namespace {

// The shorter of the two directions between two nodes, in km.
float ShorterKm(int a, int b)
{
    if (a == b)
        return 0.0f;
    const float there = GetMatrixKm(a, b);
    const float back = GetMatrixKm(b, a);
    return std::min(there, back);
}

// Minutes a walk of km takes at the walking speed; -1 when nobody walks.
int WalkMinutes(const TDecodeRules& rules, float km)
{
    const float speed = rules.walkSpeedKmPerHour;
    if (speed <= 0.0f)
        return -1;
    return static_cast<int>(static_cast<double>(km) * 60.0 / speed);
}

// A limit of 0 (or less) is no limit.
int32_t Limit(int32_t value)
{
    return value > 0 ? value : TVehicleDay::kUnbounded;
}

void ResetDayState(TVehicleDay& day, int32_t clock)
{
    day.Begin(clock, PlanningProblem().rules.mayDelayDeparture);
}
} // namespace

int AppendStopPoint(CTruckTrips& trips, int order, int type, int32_t time)
{
    CTrip* trip = trips.GetLastTrip();
    if (!trip) {
        trip = &trips.AddTrip();
        ++trips.loadState.numberOfTrips;
    }
    CStopPoint& stop = trip->AddStop();
    stop.start = stop.end = time == kUnsetTime ? trips.loadState.currentTime : time;
    stop.order = order;
    stop.type = stop.createdType = type;
    stop.tripNumber = trips.GetTripCount();
    return trip->GetStopCount() - 1;
}

namespace {
// The extras of the order served at (or returned from) the leg's end: a change of city, and
// the order's extra km on the leg its kind drives them (to a delivery, from a collection).
void AddOrderExtras(const TPlanningProblem& problem, const TVehicleDay& day,
                    const TProblemOrder& travelled, int32_t servicePlace, int lines,
                    TCostTotals& totals, TTravel& leg)
{
    const TDecodeRules& rules = problem.rules;
    const bool atService = servicePlace >= 0;
    if (day.lastServed < 0 || !atService ||
        problem.Place(day.lastServed).city != problem.Place(servicePlace).city) {
        leg.minutes += travelled.minutesToChangeCity;
        totals.AddFloat(COST_EXTRA_PENALTIES, rules.changeCityPenalty);
    }
    const bool perLine = rules.customersPerLine && atService;
    if (travelled.extraKm > 0 && (travelled.delivery == atService))
        leg.km += perLine ? travelled.extraKm / static_cast<float>(lines) : travelled.extraKm;
}

// A driver whose vehicle may stay parked walks short legs; a longer one drives from where the
// vehicle is parked (walking back to it first) and parks it at the leg's end. matrixLeg is the
// leg as timed from the matrix, replaced when the vehicle drives from its parking. True when
// the driver walked.
bool WalkOrPark(const TDecodeRules& rules, TVehicleDay& day, float noDriveKm, int fromNode,
                int toNode, int32_t clock, float speedRatio, TTravel& matrixLeg, TTravel& leg)
{
    const float reference = day.parkedNode >= 0 ? ShorterKm(day.parkedNode, toNode) : leg.km;
    const int walk = reference < noDriveKm
                         ? WalkMinutes(rules, std::min(reference, GetMatrixKm(toNode, fromNode)))
                         : -1;
    if (walk >= 0) {
        leg.minutes = rules.shortestLegMinutes > walk ? rules.shortestLegMinutes : walk;
        leg.km = 0.0f;
        return true;
    }
    if (day.parkedNode >= 0 && day.parkedNode != fromNode) {
        const int back = WalkMinutes(rules, ShorterKm(fromNode, day.parkedNode));
        matrixLeg = GetTravelMinutes(rules, day.parkedNode, toNode, clock, speedRatio);
        leg.minutes = matrixLeg.minutes + std::max(back, 0);
        leg.km = matrixLeg.km;
    }
    day.parkedNode = toNode;
    return false;
}

// Within a toll zone, from an order of the same zone, a leg runs at the zone's speed factor.
void ApplyTollZone(const TPlanningProblem& problem, const TProblemOrder& travelled, int lastOrder,
                   int& minutes)
{
    const TDecodeRules& rules = problem.rules;
    if (travelled.tollZoneIndex < 0 || lastOrder < 0 ||
        static_cast<std::size_t>(lastOrder) >= problem.orders.size() ||
        problem.Order(lastOrder).tollZoneIndex != travelled.tollZoneIndex)
        return;
    const float factor = travelled.zoneSpeedFactor > 0.0f ? travelled.zoneSpeedFactor : 1.0f;
    minutes =
        std::max(static_cast<int>(static_cast<float>(minutes) / factor), rules.shortestLegMinutes);
}

// A later line's customer is reached no earlier than its first window opens after the last
// served one's: the gap beyond the leg is driven time too.
int32_t LaterLineGap(const TPlanningProblem& problem, const TVehicleDay& day, int32_t servicePlace,
                     int minutes)
{
    const int32_t gap =
        problem.Place(servicePlace).firstStart - problem.Place(day.lastServed).firstStart;
    return gap > minutes ? gap - minutes : 0;
}

// The leg's minutes on the driver's clock: its driving, the rest it needs and, to a later
// line's customer, the gap to its window. travelled is the problem's picture of the options'
// order (null without one). Inline, as ChargeLegKm: steps of every leg.
[[gnu::always_inline]] inline void DriveLegMinutes(TCheckScope& scope, const TLegOptions& options,
                                                   const TProblemPair& pair,
                                                   const TProblemOrder* travelled, int lines,
                                                   bool flies, int& minutes)
{
    const TPlanningProblem& problem = scope.problem;
    const TDecodeRules& rules = problem.rules;
    CTruckTrips& trips = scope.trips;
    TVehicleDay& day = scope.day;
    const COrder* order = options.order;
    const int32_t servicePlace = options.servicePlace;
    const bool atService = servicePlace >= 0;
    const bool fictitious = pair.fictitious;
    const bool perLine = rules.customersPerLine && atService;
    const bool delivery = travelled && travelled->delivery;

    int m = options.untimed && atService ? 0 : minutes;
    if (travelled) {
        const int32_t extra = travelled->extraDrivingMinutes;
        if (extra > 0 && (delivery == atService))
            m = perLine ? extra / lines : extra;
    }
    if (!fictitious) {
        day.drivingMinutes += m;
        day.workingMinutes += m;
    }
    // The first line's customer is where the order itself goes.
    const bool laterLine =
        rules.customersPerLine && order && atService && servicePlace != travelled->place &&
        (order->lines.GetSize() == 0 || servicePlace != PlaceOf(problem, *order, order->lines[0]));
    if (!flies) {
        if ((options.untimed && atService) || laterLine)
            day.drivingSinceRest += m;
        else if (!fictitious) {
            int driven = m;
            minutes += InsertRest(scope, driven, false);
        }
    }

    trips.loadState.currentTime += minutes;
    if (!laterLine || day.lastServed < 0)
        return;
    const int32_t gap = LaterLineGap(problem, day, servicePlace, minutes);
    if (gap <= 0)
        return;
    trips.loadState.currentTime += gap;
    if (!fictitious && !flies) {
        day.drivingMinutes += gap;
        day.drivingSinceRest += gap;
        day.workingMinutes += gap;
    }
}

// The money of km driven; the first km of the vehicle's plan cost more.
[[gnu::always_inline]] inline void ChargeLegKm(TCheckScope& scope, const TProblemPair& pair,
                                               float km, bool firstKm)
{
    const TDecodeRules& rules = scope.problem.rules;
    TEstructurasOptimizacionTrevantor& workspace = scope.workspace;
    CTruckTrips& trips = scope.trips;
    const TVehicleLoadState& state = trips.loadState;
    float cost = km * pair.kmCost;
    if (firstKm)
        cost *= rules.firstLegCostFactor;
    workspace.costTotals.AddFloat(COST_MONEY,
                                  pair.fictitious && !rules.fictitiousKmOnce ? 2.0f * cost : cost);
    trips.totals.vehicleCost += cost;
    if (state.numberOfCustomers != 0 || state.totalKm != km)
        return;
    // The first km of the vehicle's plan cost the truck's and trailer's first-and-last rate.
    const float firstLast = km * pair.firstAndLastKmCost;
    workspace.costTotals.AddFloat(COST_MONEY, firstLast);
    trips.totals.vehicleCost += firstLast;
}
} // namespace

TTravel TravelTo(TCheckScope& scope, IDecodingSteps& steps, const TLocationData& destination,
                 const TLegOptions& options)
{
    TEstructurasOptimizacionTrevantor& workspace = scope.workspace;
    CTruckTrips& trips = scope.trips;
    const int vehicle = scope.pairRow;
    const TPlanningProblem& problem = scope.problem;
    const TDecodeRules& rules = problem.rules;
    const TProblemPair& pair = ProblemPairAt(vehicle);
    TVehicleDay& day = scope.day;
    TVehicleLoadState& state = trips.loadState;
    const COrder* order = options.order;
    const int32_t servicePlace = options.servicePlace;
    const int fromNode = Slot(trips, VEHICLE_NODE);
    // A customer's node and parking are its problem place's, not its place object's.
    int toNode = -1;
    int32_t parking = 0;
    if (servicePlace >= 0) {
        const TProblemPlace& served = problem.Place(servicePlace);
        toNode = served.node;
        parking = served.parkingMinutes;
    } else {
        toNode = destination.nodeIndex;
        parking = destination.parkingMinutes;
    }
    const float speedRatio = pair.speedRatio;

    TTravel matrixLeg = GetTravelMinutes(rules, fromNode, toNode, state.currentTime, speedRatio);
    TTravel leg = matrixLeg;
    const TProblemOrder* travelled = order ? &PictureOf(scope, *order) : nullptr;
    const int lines = std::max(travelled ? travelled->numberOfLines : 1, 1);
    if (order)
        AddOrderExtras(problem, day, *travelled, servicePlace, lines, workspace.costTotals, leg);

    bool walked = false;
    bool parked = false;
    if (const float noDriveKm = pair.walkBelowKm; noDriveKm > 0.0f) {
        walked = WalkOrPark(rules, day, noDriveKm, fromNode, toNode, state.currentTime, speedRatio,
                            matrixLeg, leg);
        parked = !walked;
    }
    if (!walked && parking > 0)
        leg.minutes += parking;
    // Legs to orders outside toll zones, the most, skip the zone's checks.
    if (order && travelled->tollZoneIndex >= 0 && leg.minutes != 0 && servicePlace >= 0 &&
        day.lastServed >= 0)
        ApplyTollZone(problem, *travelled, Slot(trips, VEHICLE_LAST_ORDER), leg.minutes);

    bool flies = !walked && rules.flights && matrixLeg.km > rules.flightBeyondKm;
    if (options.fixedMinutes >= 0 && !rules.customersPerLine) {
        leg.minutes = options.fixedMinutes;
        if (order && order->plan.assigned)
            flies = true;
    }
    if (!flies && MealLeft(pair, day))
        TakeLunch(scope, steps, leg.minutes, {.place = &destination, .order = order});
    if (rules.multiDay && !options.noRules && !options.untimed)
        ApplyDrivingRules(scope, steps, leg.minutes, toNode, order);

    const bool firstKm = state.totalKm == 0.0f;
    const bool fictitious = pair.fictitious;
    workspace.costTotals.AddFloat(COST_KM,
                                  fictitious && !rules.fictitiousKmOnce ? 2.0f * leg.km : leg.km);
    state.totalKm += leg.km;
    state.tripKm += leg.km;
    DriveLegMinutes(scope, options, pair, travelled, lines, flies, leg.minutes);

    Slot(trips, VEHICLE_PREVIOUS_NODE) = fromNode;
    Slot(trips, VEHICLE_NODE) = toNode;
    if (scope.detail) {
        const int index = AppendStopPoint(trips, -1, STOP_NONE, kUnsetTime);
        CStopPoint& stop = trips.GetLastTrip()->stops[static_cast<std::size_t>(index)];
        stop.place = &destination;
        stop.km = rules.hideKmBeforeFirstLoad && state.numberOfLoads == 0 ? 0.0f : leg.km;
        if (parked)
            stop.createdType = STOP_PARKING;
    }
    if (leg.km != 0.0f)
        ChargeLegKm(scope, pair, leg.km, firstKm);
    if (flies && pair.hasDriver && state.currentTime > pair.lunchWindow.endMinute &&
        !pair.lunchWindow.IsUnset())
        day.lunchTaken = 1;
    // Field by field: the record goes back in one register, and reading it whole right after
    // the steps above stored into its fields one by one stalls.
    return {.minutes = leg.minutes, .km = leg.km};
}

void StartDay(TCheckScope& scope)
{
    CTruckTrips& trips = scope.trips;
    TVehicleDay& day = scope.day;
    const TProblemPair& pair = ProblemPairAt(scope.pairRow);
    const int32_t start = pair.hasDriver ? pair.workingWindow.startMinute : 0;
    trips.loadState.currentTime = start + day.dayOffset * kMinutesPerDay;
    if (CTruckGen* truck = scope.workspace.TruckStateOf(scope.pairRow))
        truck->lastUserRow = -1;
    ResetDayState(day, trips.loadState.currentTime);
    // Products that may not meet within a day may meet again on a new one.
    scope.trip.ClearDayLines();
    // The day begins with its first trip.
    day.dayStart = kUnsetTime;
}

int SleepUntilDay(TCheckScope& scope, IDecodingSteps& steps, int dayNumber, TSleep how)
{
    const bool charge = how.outOfHome;
    TEstructurasOptimizacionTrevantor& workspace = scope.workspace;
    CTruckTrips& trips = scope.trips;
    const int vehicle = scope.pairRow;
    const TDecodeRules& rules = scope.problem.rules;
    TVehicleDay& day = scope.day;
    TVehicleLoadState& state = trips.loadState;
    const TProblemPair& pair = ProblemPairAt(vehicle);

    const bool hasStart =
        pair.hasDriver && pair.workingWindow.startMinute >= 0 && !pair.workingWindow.IsUnset();
    const int32_t target = hasStart ? pair.workingWindow.startMinute + dayNumber * kMinutesPerDay
                                    : std::max(dayNumber, 0) * kMinutesPerDay;
    const int32_t nights = DayOf(target) - DayOf(state.currentTime);

    if (charge && pair.hasDriver && pair.nightCost != 0.0f) {
        const float cost = static_cast<float>(nights) * pair.nightCost;
        workspace.costTotals.AddFloat(COST_MONEY, cost);
        day.sleptOut = 1;
        trips.totals.vehicleCost += cost;
        if (!rules.driverCostsOnServicesOnly)
            state.driverCost += cost;
    }
    DriverDayCosts(scope, EDayClose::Night);
    if (!charge && state.numberOfCustomers > 0)
        steps.CloseSegmentForNight(trips, vehicle);
    if (rules.multiDay && !charge && state.numberOfCustomers > 0) {
        ++state.numberOfTrips;
        day.freshTrip = 1;
        if (scope.detail)
            trips.AddTrip();
    }

    CStopPoint* sleeping = nullptr;
    CStopPoint* moved = nullptr;
    if (scope.detail) {
        const int index = AppendStopPoint(trips, -1, STOP_SLEEPING, kUnsetTime);
        std::vector<CStopPoint>& stops = trips.GetLastTrip()->stops;
        if (how.beforeLastStop && index > 0) {
            std::swap(stops[static_cast<std::size_t>(index)],
                      stops[static_cast<std::size_t>(index - 1)]);
            sleeping = &stops[static_cast<std::size_t>(index - 1)];
            moved = &stops[static_cast<std::size_t>(index)];
        } else {
            sleeping = &stops[static_cast<std::size_t>(index)];
        }
    }
    day.nights += nights;
    trips.totals.numberOfNights += nights;
    if (charge) {
        day.nightsOutOfHome += nights;
        trips.totals.numberOfNightsOutHome += nights;
    }

    const int32_t before = state.currentTime;
    state.currentTime = std::max(target, state.currentTime + rules.shortestSleepMinutes);
    const int32_t slept = state.currentTime - before;
    if (sleeping) {
        sleeping->end = state.currentTime;
        if (charge)
            sleeping->type = sleeping->createdType = STOP_SLEEP_OUT_HOME;
    }
    if (moved) {
        moved->start += slept;
        moved->end += slept;
    }
    ResetDayState(day, state.currentTime);
    // Products that may not meet within a day may meet again after the night.
    scope.trip.ClearDayLines();
    // The journey goes on the next morning: the new day starts at the wake-up.
    day.dayStart = state.currentTime;
    day.kmAtDayStart = state.totalKm;
    // A night at home unloads what the last trip collected, the next morning.
    if (!charge && !rules.keepCollectionsOverNight)
        steps.UnloadCollectionForNight(trips, vehicle);
    return slept;
}

void ApplyDrivingRules(TCheckScope& scope, IDecodingSteps& steps, int& legMinutes,
                       int destinationNode, const COrder* order)
{
    CTruckTrips& trips = scope.trips;
    const int vehicle = scope.pairRow;
    const TProblemPair& pair = ProblemPairAt(vehicle);
    if (!pair.hasDriver)
        return;
    TVehicleDay& day = scope.day;
    const int32_t clock = trips.loadState.currentTime;
    const int32_t maxWork = Limit(pair.maximumWorkingMinutes);
    const int32_t maxDrive = Limit(pair.maximumDrivingMinutes);
    const TMinuteSpan& window = pair.workingWindow;

    const int32_t minuteOfDay = clock - DayOf(clock) * kMinutesPerDay;
    int64_t allowance = static_cast<int64_t>(window.endMinute) - minuteOfDay;
    if (minuteOfDay > window.endMinute)
        allowance += kMinutesPerDay;
    if (maxWork != TVehicleDay::kUnbounded)
        allowance = std::min<int64_t>(allowance, int64_t{maxWork} - (clock - day.departureMinute));
    if (maxDrive != TVehicleDay::kUnbounded)
        allowance = day.drivingMinutes >= maxDrive
                        ? 0
                        : std::min<int64_t>(allowance, int64_t{maxDrive} - day.drivingMinutes);

    if (legMinutes <= allowance) {
        if (legMinutes == 0 && maxDrive != TVehicleDay::kUnbounded && day.drivingMinutes > maxDrive)
            SleepUntilDay(scope, steps, DayOf(clock) + 1, {.outOfHome = true});
    } else if ((order && (DayChangeForOrder(scope, steps, order) & 1) != 0) ||
               DriverDayOff(scope, steps)) {
        // The day change may have moved the vehicle (home for the night): the leg starts there.
        legMinutes = GetTravelMinutes(scope.problem.rules, Slot(trips, VEHICLE_NODE),
                                      destinationNode, trips.loadState.currentTime, pair.speedRatio)
                         .minutes;
    } else {
        const int32_t windowLength = window.endMinute - window.startMinute;
        const int32_t fullDay = maxWork < maxDrive ? std::min(windowLength, maxWork) : maxDrive;
        const int32_t rest = legMinutes - static_cast<int32_t>(std::max<int64_t>(allowance, 0));
        const int32_t fullDays = fullDay < 1 ? 0 : rest / fullDay;
        SleepUntilDay(scope, steps, DayOf(clock) + 1 + fullDays, {.outOfHome = true});
        legMinutes = rest - fullDays * fullDay;
    }
    day.drivingSinceRest = 0;
    day.restTaken = 0;
}

void ReturnToDepot(TCheckScope& scope, IDecodingSteps& steps)
{
    const CTruck* truck = PairAt(scope.pairRow).GetTruck();
    if (!truck)
        return;
    TravelTo(scope, steps, truck->base, {.noRules = true});
    if (scope.detail)
        if (CStopPoint* stop = scope.trips.GetLastTrip()->GetLastStopPoint())
            stop->type = stop->createdType = STOP_DEPOT;
    StartDay(scope);
}
