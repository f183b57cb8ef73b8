// A driver's day turned into money, penalties and equalisation terms, and the compulsory rests
// of the driving.

#include "optimiser/DriverDay.h"

#include "KLV/Utils.h"
#include "model/ModelContext.h"
#include "optimiser/EstructurasOptimizacionTrevantor.h"
#include "optimiser/PairAccess.h"
#include "optimiser/PlanningProblem.h"
#include "optimiser/Travel.h"
#include "optimiser/TravelMinutes.h"
#include "optimiser/VehicleDay.h"
#include "params/Parameters.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace pair_access;

namespace {
// Pair-state colour bits of the vehicle's totals.
constexpr uint32_t kExtraWorkState = 0x2;
constexpr uint32_t kExtraDrivingState = 0x4;
// The penalty row of extra driving and of the accumulated-hours equalisation.
constexpr int kExtraDrivingRow = 3;
constexpr int kAccumulatedHoursRow = 6;

// A limit of 0 (or less) is no limit.
bool Limited(int32_t value)
{
    // Extras whose limit is off stay 0 in ComputeWorkingTimes, so the later tests for more than 0
    // skip them without asking again.
    return value > 0;
}

// Looks the minutes up in the penalty tables of the global plan, by row; callers pass a driver's
// table or one of the fixed rows above.
float Penalty(int row, int minutes)
{
    return PlanningProblem().rules.penalties.GetPenalty(row, minutes);
}

// a / b, and 0 for a zero divisor.
float Ratio(float a, float b)
{
    // A day without km, driving or customers shows 0 in the summary instead of an infinity or NaN
    // that would spread through the views.
    return b != 0.0f ? a / b : 0.0f;
}

// Minute 0 is midnight and a real value; only a negative minute counts as unset.
bool MinuteSet(int minute)
{
    return minute >= 0;
}

// The problem's picture of the pair whose driver works the vehicle, as DriverOf finds it; null
// when neither pair has a driver.
const TProblemPair* DriverPairOf(const TPlanningProblem& problem, const CTruckTrips& trips,
                                 int vehicle)
{
    // The vehicle's own driver comes first. A vehicle without one is worked by the driver of the
    // trips' home pair, so his limits and window apply.
    if (const TProblemPair& pair = problem.Pair(vehicle); pair.hasDriver)
        return &pair;
    // The home row may be negative or beyond the problem's pairs, and then there is no driver to
    // find.
    const int home = trips.loadState.pairRow;
    if (home < 0 || static_cast<std::size_t>(home) >= problem.pairs.size())
        return nullptr;
    const TProblemPair& own = problem.Pair(home);
    return own.hasDriver ? &own : nullptr;
}

// A meal or a night: money, the vehicle's cost and the driver's, and the allowances the views
// show.
void ChargeDriverAllowance(TCostTotals& totals, CTruckTrips& trips, float cost, bool detail)
{
    // The same amount goes to the plan's money and to the vehicle's cost; the driver's own cost
    // gets it only when his costs are not limited to services.
    totals.AddFloat(COST_MONEY, cost);
    trips.totals.vehicleCost += cost;
    if (!PlanningProblem().rules.driverCostsOnServicesOnly)
        trips.loadState.driverCost += cost;
    if (detail)
        trips.totals.totalAllowances += cost;
}
// The day's equalisation terms: its work, and against the driver's group its accumulated
// hours, its km and its accumulated cost.
float Equalisation(const CDriver& driver, const TCheckScope& scope, const TWorkingTimes& t)
{
    const TDecodeRules& rules = scope.problem.rules;
    const CTruckTrips& trips = scope.trips;
    const TVehicleLoadState& state = trips.loadState;
    const TVehicleDay& day = scope.day;
    // Breaks enter the equalised work weighted by breaksAsWork: 480 minutes of work and 60 of
    // breaks weigh 540 at a weight of 1, and 480 at 0.
    float equalisation = Penalty(driver.equalWorkTable, t.work + t.breaks * rules.breaksAsWork);
    // Without the group's reference averages there is nothing to equalise against.
    const bool references = driver.equalGroupCount > 0;
    // The day being closed counts as one more day, which also keeps the divisor above 0 for a
    // driver with no accumulated days.
    const auto days = static_cast<float>(driver.accumulatedDays + 1);
    if (rules.equalizeAccumulatedHours && references) {
        const float average =
            static_cast<float>(driver.accumulatedWorkingMinutes + trips.totals.workingMinutes) /
            days;
        // Distance from the group's average costs in both directions. With 4 earlier days of 2000
        // minutes and 500 now, the average is 2500 / 5 = 500; against a group average of 480 the
        // penalty is looked up for 20 minutes.
        equalisation +=
            Penalty(kAccumulatedHoursRow,
                    static_cast<int>(std::fabs(driver.equalGroupWorkingMinutesPerDay - average)));
    }
    // This term needs no group average. It counts the km since the day began, so the earlier days
    // of a longer plan are not weighed again.
    if (rules.equalizeKm)
        equalisation += Penalty(driver.kmTable, static_cast<int>(state.totalKm - day.kmAtDayStart));
    if (rules.equalizeAccumulatedCost && references) {
        // The driver's cost must already hold the day's pay, which is why DriverDayCosts calls
        // this after paying.
        const float average = (state.driverCost + driver.accumulatedCost) / days;
        // The difference is cut to a whole number before it is scaled by 100, so differences below
        // one unit look up the penalty for 0.
        equalisation +=
            Penalty(driver.equalAccumulatedCostTable,
                    100 * static_cast<int>(std::fabs(driver.equalGroupCostPerDay - average)));
    }
    return equalisation;
}
} // namespace

// Changes nothing, so it can be asked again at any moment, as MealAndNightCosts does after the day
// costs. Without a driver or a started day all the minutes are 0.
TWorkingTimes ComputeWorkingTimes(const TCheckScope& scope)
{
    TWorkingTimes times;
    const CTruckTrips& trips = scope.trips;
    const int vehicle = scope.pairRow;
    const TProblemPair* driver = DriverPairOf(scope.problem, trips, vehicle);
    const TVehicleDay& day = scope.day;
    if (!driver || day.dayStart == kUnsetTime)
        return times;
    const int32_t c = trips.loadState.currentTime;
    const int32_t s = day.dayStart;

    // Lunch is kept apart from the other breaks as a flag, so its length has to be added here.
    int32_t r = day.breakMinutes;
    if (day.lunchTaken)
        r += driver->lunchMinutes;
    // A cap of 0 is none, as with the working limits.
    if (driver->maximumMinutesToConsiderRest > 0 && r > driver->maximumMinutesToConsiderRest) {
        // Breaks beyond the cap count as work, but the cap does not cut into a lunch taken. With
        // 90 minutes of breaks and a lunch of 45, a cap of 60 gives 60, while a cap of 30 is
        // raised back to 45.
        r = driver->maximumMinutesToConsiderRest;
        if (day.lunchTaken)
            r = std::max(r, driver->lunchMinutes);
    }
    // Work is the whole span less the counted breaks: from minute 480 to 1080 with 60 of breaks it
    // is 540.
    times.work = c - r - s;
    times.breaks = r;
    const TProblemPair& pair = scope.problem.Pair(vehicle);
    // A fictitious pair has work and breaks only; its extras stay 0, so no limit is measured for
    // it.
    if (pair.fictitious)
        return times;

    // The day is measured against the window of the day it started on; a day beyond the pair's
    // available days ends, for the limit, where it began.
    const int32_t windowEnd = driver->workingWindow.endMinute;
    // In a plan of one day the window's end is already a clock minute; with several days it has to
    // be moved to the day of the start.
    int32_t end = windowEnd;
    if (scope.problem.rules.multiDay) {
        const int32_t startDay = DayOf(s);
        const int32_t lastDay = pair.availableDays;
        // A start on day 1 with a window ending at 1080 is measured against 1440 + 1080 = 2520.
        // Days count from 0, so with 2 available days a start on day 2 is already beyond them and
        // its whole span is past the end. 0 available days set no bound.
        end = lastDay > 0 && startDay >= lastDay ? s : startDay * kMinutesPerDay + windowEnd;
    }
    // Negative when the day ends inside the window, which the costs read as no overrun; the same
    // holds for the extras below.
    times.pastEnd = c - end;
    if (Limited(driver->maximumDrivingMinutes))
        times.extraDriving = day.drivingMinutes - driver->maximumDrivingMinutes;
    if (Limited(driver->maximumWorkingMinutes))
        times.extraWork = times.work - driver->maximumWorkingMinutes;
    // Adding back the breaks taken off above gives the full span from the start to the clock, so
    // the cap on breaks has no influence on this limit.
    if (Limited(driver->maximumWorkingMinutesWithCuts))
        times.extraWorkWithBreaks = times.work + r - driver->maximumWorkingMinutesWithCuts;
    return times;
}

// Adds to running totals, so it must run once for each day closed. A Night close ends after the
// equalisation; the Final one goes on to the trip limit and the lorry's last start.
void DriverDayCosts(TCheckScope& scope, EDayClose close)
{
    CTruckTrips& trips = scope.trips;
    const int vehicle = scope.pairRow;
    const CDriver* driver = DriverOf(trips, vehicle);
    const TVehicleDay& day = scope.day;
    if (!driver || day.dayStart == kUnsetTime)
        return;
    const TDecodeRules& rules = scope.problem.rules;
    TCostTotals& totals = scope.workspace.costTotals;
    TVehicleLoadState& state = trips.loadState;
    const bool detail = scope.detail;
    const bool final = close == EDayClose::Final;
    const TWorkingTimes t = ComputeWorkingTimes(scope);
    const float hourly = driver->hourlyCost;
    if (detail)
        trips.totals.drivingMinutes += day.drivingMinutes;

    totals.AddInt(COST_WORKING_MINUTES, t.work);
    // Added without detail too, and before the equalisation, because the accumulated-hours term
    // and the fictitious pair's penalty read this sum.
    trips.totals.workingMinutes += t.work;
    // Pay has to reach the vehicle's cost here, since a minimum resource cost is later compared
    // with it, and the driver's cost feeds the accumulated-cost equalisation.
    auto addPay = [&](float money) {
        totals.AddFloat(COST_MONEY, money);
        trips.totals.vehicleCost += money;
        if (!rules.driverCostsOnServicesOnly)
            state.driverCost += money;
    };

    // A fictitious pair pays plain hours with no extra rate, limits or trip penalties. Its
    // equalisation weighs all the working minutes summed so far, not just this day's, and its pay
    // stays out of the vehicle's cost.
    if (scope.problem.Pair(vehicle).fictitious) {
        totals.AddFloat(COST_EQUALISATION,
                        Penalty(driver->equalWorkTable, trips.totals.workingMinutes));
        totals.AddFloat(COST_MONEY, static_cast<float>(t.work) / 60.0f * hourly);
        if (!rules.driverCostsOnServicesOnly)
            state.driverCost += static_cast<float>(t.work) / 60.0f * hourly;
        return;
    }

    // Any one of the three overruns opens this block, and only then do breaks cost anything: a day
    // within its limits has its breaks free.
    if (t.extraWork > 0 || t.pastEnd > 0 || t.extraWorkWithBreaks > 0) {
        if (t.extraWork > 0) {
            totals.AddFloat(COST_EXTRA_WORKING_PENALTY,
                            Penalty(driver->extraWorkTable, t.extraWork));
            totals.AddInt(COST_EXTRA_WORKING_MINUTES, t.extraWork);
            state.extraWorkingMinutes += t.extraWork;
        }
        if (t.pastEnd > 0) {
            // The same table prices time past the window and a span over the limit with breaks, so
            // a day breaking both pays twice.
            totals.AddFloat(COST_EXTRA_WORKING_PENALTY, Penalty(driver->workLimitTable, t.pastEnd));
            totals.AddInt(COST_EXTRA_WORKING_END, t.pastEnd);
            state.extraWorkingEndMinutes += t.pastEnd;
        }
        // This overrun has a penalty but no minute counter of its own, unlike the two above.
        if (t.extraWorkWithBreaks > 0)
            totals.AddFloat(COST_EXTRA_WORKING_PENALTY,
                            Penalty(driver->workLimitTable, t.extraWorkWithBreaks));
        // 30 minutes of breaks at 20 per hour add 30 * 20 / 60 = 10.
        if (t.breaks > 0)
            totals.AddFloat(COST_EXTRA_PENALTIES,
                            static_cast<float>(t.breaks * rules.breakPenaltyPerHour) / 60.0f);
        if (detail)
            trips.totals.stateFlags |= kExtraWorkState;
    }
    // Weighed outside the block above, because a day can drive too long without working too long.
    if (t.extraDriving > 0) {
        totals.AddFloat(COST_EXTRA_DRIVING_PENALTY, Penalty(kExtraDrivingRow, t.extraDriving));
        totals.AddInt(COST_EXTRA_DRIVING_MINUTES, t.extraDriving);
        state.extraDrivingMinutes += t.extraDriving;
        if (detail)
            trips.totals.stateFlags |= kExtraDrivingState;
    }
    const int32_t maxWork = driver->maximumWorkingMinutes;
    // Vehicles still out after the second day pay for the days; one back sooner earns no
    // bonus, which would favour using more vehicles.
    const int32_t laterDays = std::max(DayOf(state.currentTime) - 1, 0);
    // A clock on day 3 gives 2 later days; with a work limit of 600 that is (1440 - 600) * 2 =
    // 1680 minutes before the factor and the correction. A driver without a limit weighs the full
    // 1440 for each later day.
    if (final && rules.multiDay && rules.laterDaysFactor > 0 && rules.laterDaysCorrection > 0)
        totals.AddFloat(COST_EXTRA_PENALTIES,
                        static_cast<float>((kMinutesPerDay - std::max(maxWork, 0)) * laterDays *
                                           rules.laterDaysFactor) *
                            rules.laterDaysCorrection);

    // Hours over the limit are paid at the extra rate and the rest at the normal one: 600 minutes
    // against a limit of 480, at 10 and 15 per hour, pay 80 + 30 = 110.
    if (!Limited(maxWork) || t.work <= maxWork)
        addPay(static_cast<float>(t.work) / 60.0f * hourly);
    else
        addPay(static_cast<float>(t.work - maxWork) / 60.0f * driver->extraHourlyCost +
               static_cast<float>(maxWork) / 60.0f * hourly);

    // Must stay after the pay and the sum of working minutes, as both are read inside.
    totals.AddFloat(COST_EQUALISATION, Equalisation(*driver, scope, t));

    if (!final)
        return;
    // The trip count covers the whole plan, so it is weighed at the last close only;
    // CloseVehicleDay drops an unused trip first so that it does not count against the limit.
    const int32_t maxTrips = driver->maximumTrips;
    if (Limited(maxTrips) && state.numberOfTrips > maxTrips)
        totals.AddFloat(COST_EXTRA_PENALTIES, static_cast<float>((state.numberOfTrips - maxTrips) *
                                                                 rules.extraTripPenalty));
    const TProblemPair& pair = scope.problem.Pair(vehicle);
    const int32_t lastStart = pair.lorryLastStart; // unset without a lorry
    const CTruckGen* truck = scope.workspace.TruckStateOf(vehicle);
    // A whole broken rule rather than a penalty by minutes. It needs both a driver's window
    // opening before the lorry's last start and a clock beyond the truck's busy time.
    if (truck && lastStart != kUnsetTime && driver->workingWindow.start < lastStart &&
        state.currentTime > truck->busyUntil)
        totals.AddFloat(COST_BROKEN_RULES, 1.0f);
}

// CloseVehicleDay calls this after the day costs, because a minimum resource cost is compared with
// a vehicle cost that must already hold the pay.
void MealAndNightCosts(TCheckScope& scope, bool underConstruction)
{
    const TDecodeRules& rules = scope.problem.rules;
    CTruckTrips& trips = scope.trips;
    const CLorryDriver& pair = PairAt(scope.pairRow);
    const CDriver* driver = DriverOf(trips, scope.pairRow);
    const TVehicleDay& day = scope.day;
    TVehicleLoadState& state = trips.loadState;
    TCostTotals& totals = scope.workspace.costTotals;
    const bool served = state.numberOfCustomers > 0;

    // A vehicle that served nobody owes nothing for its use, nor any night below.
    if (served && pair.costForResourceUsed != 0.0f) {
        // A gene under construction weighs the fixed cost lightly, leaving the fleet's data as
        // it is for the evaluations of other threads.
        float cost = pair.costForResourceUsed;
        // Under construction a minimum of 200 is weighed as 2, and a fixed cost that is no minimum
        // is left out. Only the local copy changes.
        if (underConstruction)
            cost = rules.resourceCostIsMinimum ? cost * 0.01f : 0.0f;
        if (rules.resourceCostIsMinimum) {
            // A minimum is topped up, not added: a vehicle cost of 150 against 200 adds 50, and
            // one of 250 adds nothing. Meals and nights are charged afterwards and come on top.
            if (trips.totals.vehicleCost < cost) {
                totals.AddFloat(COST_MONEY, cost - trips.totals.vehicleCost);
                trips.totals.vehicleCost = cost;
            }
        } else {
            totals.AddFloat(COST_MONEY, cost);
            trips.totals.vehicleCost += cost;
        }
    }
    // Tested only now, because the resource cost above is due even without a driver.
    if (!driver || day.dayStart == kUnsetTime)
        return;

    // The result is dropped on purpose of the test below: a breakfast does not stand in for lunch
    // or dinner.
    ChargeMeal(scope, rules.breakfastGap, driver->breakfastCost);
    const bool lunch = ChargeMeal(scope, rules.lunchGap, driver->lunchCost);
    const bool dinner = ChargeMeal(scope, rules.dinnerGap, driver->lunchCost);
    const int32_t noLunchLimit = rules.longestDayWithoutLunchMinutes;
    // A long day that earned neither meal by its gaps still gets one lunch. Here -1 turns the rule
    // off and 0 is a real limit, unlike the driver's limits.
    if (!lunch && !dinner && noLunchLimit != -1 && ComputeWorkingTimes(scope).work > noLunchLimit)
        ChargeDriverAllowance(totals, trips, driver->lunchCost, scope.detail);

    const TMinuteSpan& night = rules.nightGap;
    // One set end is enough to look for nights; the rule is off only when both are unset.
    if ((!MinuteSet(night.startMinute) && !MinuteSet(night.endMinute)) || !served)
        return;
    // Midnight of the day the work started, which turns minutes of the day into clock minutes.
    const int32_t base = DayOf(day.dayStart) * kMinutesPerDay;
    int nights = 0;
    // A start before the night's end counts the night already running: with a night from 1320 to
    // 360, a start at 300 earns it.
    if (MinuteSet(night.endMinute) && day.dayStart < base + night.endMinute)
        ++nights;
    if (MinuteSet(night.startMinute)) {
        // An end before the start means the night crosses midnight, so it begins on the day of the
        // start. Otherwise it begins on the next day: a night from 30 to 300 starts at 1440 + 30 =
        // 1470. A night with only its start set is also taken on the next day.
        const bool wraps = MinuteSet(night.endMinute) && night.endMinute < night.startMinute;
        const int32_t nightStart = base + night.startMinute + (wraps ? 0 : kMinutesPerDay);
        if (state.currentTime > nightStart)
            ++nights;
    }
    // Runs zero, one or two times, as the day may touch the night at either end.
    for (int i = 0; i < nights; ++i)
        ChargeDriverAllowance(totals, trips, driver->nightCost, scope.detail);
}

bool ChargeMeal(TCheckScope& scope, const TMinuteSpan& gap, float cost)
{
    const TVehicleDay& day = scope.day;
    const int32_t gapStart = gap.startMinute;
    const int32_t gapEnd = gap.endMinute;
    if (!MinuteSet(gapStart) || !MinuteSet(gapEnd) || day.dayStart == kUnsetTime)
        return false;
    const int32_t base = DayOf(day.dayStart) * kMinutesPerDay;
    const int32_t a = base + gapStart;
    const int32_t b = base + gapEnd;
    // The day must begin before the gap and end after it, both strictly. For a gap from 780 to
    // 900, a day from 480 to 960 qualifies, while one starting at 780 or ending at 900 does not.
    if (day.dayStart >= a || scope.trips.loadState.currentTime <= b)
        return false;
    // A break overlapping the gap was the meal.
    if (day.breakStart != kUnsetTime && day.breakStart < b && day.breakEnd > a)
        return false;
    // A break that only touches the gap, ending as it opens or starting as it closes, does not
    // overlap it and leaves the meal due.
    ChargeDriverAllowance(scope.workspace.costTotals, scope.trips, cost, scope.detail);
    return true;
}

// Has to run before the day costs: it can set the clock back, and the work, the pay and the
// overruns are all taken from the clock.
void DropEmptyLastTrip(TCheckScope& scope)
{
    CTruckTrips& trips = scope.trips;
    TVehicleLoadState& state = trips.loadState;
    // A vehicle change that served nobody never happened: its time and the truck it held are
    // given back.
    if (state.numberOfCustomers == Slot(trips, VEHICLE_CUSTOMERS_AT_CHANGE)) {
        state.currentTime = Slot(trips, VEHICLE_CHANGE_MINUTE);
        if (CTruckGen* truck = scope.workspace.TruckStateOf(scope.pairRow))
            truck->freeFrom = truck->savedFreeFrom;
    }
    // A trip counted and never used is no trip: it weighs on neither the trip limit nor the
    // customers per trip.
    TVehicleDay& day = scope.day;
    // Clearing the mark keeps a second call from uncounting another trip.
    if (day.freshTrip && state.numberOfTrips > 0) {
        --state.numberOfTrips;
        day.freshTrip = 0;
    }
    // The counters above are corrected in every evaluation; the list of stops is tidied only with
    // detail.
    if (!scope.detail)
        return;
    CTrip* last = trips.GetLastTrip();
    if (!last)
        return;
    // True for a trip with no stops at all too, so such a trip is removed as well when another one
    // remains.
    const bool onlyDepot =
        std::all_of(last->stops.begin(), last->stops.end(),
                    [](const CStopPoint& stop) { return stop.type == STOP_DEPOT; });
    // The vehicle's only trip is kept even if it holds nothing but depot stops, so that the trip
    // list does not become empty.
    if (onlyDepot && trips.GetTripCount() > 1) {
        trips.RemoveLastTrip();
    } else if (onlyDepot && !last->stops.empty()) {
        // Uses the clock as it stands after the vehicle change was undone, so the stop shows the
        // corrected time.
        last->stops.front().start = last->stops.front().end = state.currentTime;
    }
}

void CloseVehicleDay(TCheckScope& scope, bool underConstruction)
{
    CTruckTrips& trips = scope.trips;
    TVehicleDay& day = scope.day;
    if (day.dayClosed)
        return;
    // Set before any cost is added, so that a further call returns at once and charges nothing
    // twice.
    day.dayClosed = 1;
    DropEmptyLastTrip(scope);
    DriverDayCosts(scope, EDayClose::Final);
    if (scope.detail) {
        // The day summary the views read.
        TTripTotals& summary = trips.totals;
        const TVehicleLoadState& state = trips.loadState;
        const auto driving = static_cast<float>(summary.drivingMinutes);
        const auto working = static_cast<float>(summary.workingMinutes);
        // Km times 60 over minutes gives km per hour: 150 km in 120 minutes are 75.
        summary.averageSpeed = Ratio(state.totalKm * 60.0f, driving);
        summary.kmPerDelivery = Ratio(state.totalKm, static_cast<float>(state.numberOfCustomers));
        summary.customersPerTrip = Ratio(static_cast<float>(state.numberOfCustomers),
                                         static_cast<float>(state.numberOfTrips));
        summary.quantity1PerWorkingTime = Ratio(summary.quantity1Trips, working);
        summary.quantity2PerWorkingTime = Ratio(summary.quantity2Trips, working);
        summary.quantity1PerKm = Ratio(summary.quantity1Trips, state.totalKm);
        summary.quantity2PerKm = Ratio(summary.quantity2Trips, state.totalKm);
        summary.emptyKmPercent = Ratio(state.emptyKm * 100.0f, state.totalKm);
        const CTrailer* trailer = PairAt(scope.pairRow).GetTrailer();
        // Without a trailer the capacity is 0 and the efficiency below comes out as 0.
        const float capacity = trailer ? trailer->overloadedCapacity[0] : 0.0f;
        // The load carried over the distance against a full trailer over all of it: 600 tonne-km
        // in 100 km with a capacity of 10 are 60 percent.
        summary.efficiencyPercent = Ratio(day.tonneKm * 100.0f, state.totalKm * capacity);
        if (scope.problem.rules.incompatibilitiesPerDay)
            std::fill(trips.loadState.perDayList.begin(), trips.loadState.perDayList.end(), 0);
    }
    MealAndNightCosts(scope, underConstruction);
}

// Expects the checks of InsertRest to have been made: a limit above 0, a pair that must rest and a
// leg that reaches the limit.
int InsertDueRest(TCheckScope& scope, int& minutes, bool minimumRest)
{
    const TDecodeRules& rules = scope.problem.rules;
    CTruckTrips& trips = scope.trips;
    TVehicleDay& day = scope.day;
    const int limit = rules.drivingBeforeRestMinutes;
    // Only the missing part is rested: with 45 required and 30 taken it is 15, or 20 when a
    // minimum rest of 20 is asked.
    const int rest = std::max(rules.drivingRestMinutes - day.restTaken,
                              minimumRest ? rules.shortestRestMinutes : 0);
    // The part of the leg that may still be driven: with a limit of 270 and 200 driven, the rest
    // falls 70 minutes into the leg. At or over the limit it falls at once.
    const int before = std::max(limit - day.drivingSinceRest, 0);
    if (scope.detail) {
        // The clock is only read here; moving it by the leg or the rest is left to the caller.
        const int32_t at = trips.loadState.currentTime + before;
        const int index = AppendStopPoint(trips, -1, STOP_DRIVING_REST, at);
        trips.GetLastTrip()->stops[static_cast<std::size_t>(index)].end = at + rest;
    }
    // What remains of the leg after the rest starts the new count: 100 - 70 = 30. It must be taken
    // before the leg grows by the rest below.
    day.drivingSinceRest = std::max(minutes - before, 0);
    day.restTaken = 0;
    // Booked as a break, so ComputeWorkingTimes takes it off the work, within its cap.
    day.breakMinutes += rest;
    trips.loadState.stopMinutes += rest;
    minutes += rest;
    return rest;
}

void RestBeforeOwnLineCustomers(TCheckScope& scope, const COrder& order)
{
    const TDecodeRules& rules = scope.problem.rules;
    // The rules are tested again for direct callers; the test for lines also guards the reads of
    // the first and last line below.
    if (!rules.customersPerLine || order.lines.GetSize() == 0 ||
        rules.drivingBeforeRestMinutes <= 0)
        return;
    CTruckTrips& trips = scope.trips;
    const int vehicle = scope.pairRow;
    TVehicleDay& day = scope.day;
    TVehicleLoadState& state = trips.loadState;
    const float ratio = SpeedRatioOf(vehicle);
    // A leg with an unknown node takes no time. All the legs are timed from the current clock, not
    // from the moment each would begin.
    auto leg = [&](int from, int to) {
        return from >= 0 && to >= 0
                   ? GetTravelMinutes(rules, from, to, state.currentTime, ratio).minutes
                   : 0;
    };
    const int node = Slot(trips, VEHICLE_NODE);
    const int warehouse = LoadingNode(rules, order);
    const int first = order.lines[0]->customer.location.nodeIndex;
    const int last = order.lines[order.lines.GetSize() - 1]->customer.location.nodeIndex;
    const int toWarehouse = leg(node, warehouse);
    // The way through the lines is taken as one leg from the first customer to the last. Without a
    // warehouse the vehicle goes to the first customer from where it stands.
    const int legs = toWarehouse + leg(warehouse >= 0 ? warehouse : node, first) + leg(first, last);

    int counted = 0;
    // Time at the warehouse can serve as rest only if the vehicle gets there before the driving
    // limit.
    if (rules.restAtWarehouse && warehouse >= 0 &&
        day.drivingSinceRest + toWarehouse < rules.drivingBeforeRestMinutes) {
        static const TLocationData nowhere;
        int loadingNode = -1;
        const TLocationData* place = order.GetLoadingLocation(vehicle, nullptr, node, &loadingNode,
                                                              &nowhere, nullptr, false);
        if (place) {
            const int32_t opens = place->openingHours.GetSize() > 0
                                      ? place->openingHours.GetFirstStart()
                                      : kUnsetTime;
            const int32_t arrival = state.currentTime + toWarehouse;
            // Waiting for the opening and the service both count: arriving at 400 for an opening
            // at 420 with 15 minutes of service gives 35.
            if (opens != kUnsetTime && opens > arrival)
                counted += opens - arrival;
            counted += place->serviceMinutes;
        }
    }
    // The same length InsertDueRest works out when a minimum rest is asked, so the tests below
    // judge the rest that would be inserted.
    const int needed =
        std::max(rules.drivingRestMinutes - day.restTaken, rules.shortestRestMinutes);
    const CTimeTable& table = order.customer.location.openingHours;
    // Without opening hours the window starts a day before minute 0, so the last test below does
    // not hold back the rest.
    const int32_t windowStart = table.GetSize() > 0 ? table.GetFirstStart() : -1440;
    // No rest goes in when the warehouse time covers it, when the legs fit within the limit, or
    // when the customer opens late enough for it: at clock 480 with legs of 120 and a rest of 45,
    // an opening at 645 or later.
    if (counted >= needed || day.drivingSinceRest + legs < rules.drivingBeforeRestMinutes ||
        windowStart >= state.currentTime + legs + needed)
        return;
    // Credited before the call, so that InsertRest asks only for the part still missing.
    day.restTaken += counted;
    int minutes = legs;
    // Only the rest moves the clock; the legs stay in the local count because they have yet to be
    // driven.
    state.currentTime += InsertRest(scope, minutes, true);
    // InsertRest counted the legs as driven, so the count is put back to 0 for the vehicle that
    // now starts them rested.
    day.drivingSinceRest = 0;
}
