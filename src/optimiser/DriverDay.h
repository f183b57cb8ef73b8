#pragma once

// A driver's day turned into money, penalties and equalisation terms, and the compulsory rests
// of the driving, for the vehicle of a rule scope (its trips, its day, its pair row).

#include "optimiser/PlanningProblem.h"
#include "optimiser/TripChecks.h"
#include "optimiser/VehicleDay.h"

#include <cstdint>

class COrder;

// The minutes of a driver's day the costs weigh; negative extras are none.
struct TWorkingTimes
{
    int32_t work = 0;
    int32_t breaks = 0;
    int32_t pastEnd = 0; // beyond the end of the driver's working window
    int32_t extraWork = 0;
    int32_t extraDriving = 0;
    int32_t extraWorkWithBreaks = 0;
};

// Which close of the driver's day the costs are for: the vehicle's last close also weighs its
// trip count and its whole plan.
enum class EDayClose
{
    Night,
    Final,
};

// The working, break and extra minutes of the vehicle's day as it stands at the clock.
TWorkingTimes ComputeWorkingTimes(const TCheckScope& scope);
// Pay, penalties and equalisation of the day being closed.
void DriverDayCosts(TCheckScope& scope, EDayClose close);
// Resource use, breakfast, lunch, dinner and nights of the vehicle's last day. A gene under
// construction weighs the resource's fixed cost lightly (see CTrevantorGen::constructionMark).
void MealAndNightCosts(TCheckScope& scope, bool underConstruction);
// Charges cost for a meal gap (minutes of day) the day spanned without a break inside it; true
// when charged.
bool ChargeMeal(TCheckScope& scope, const TMinuteSpan& gap, float cost);
// InsertRest once a rest is due within the leg: it is inserted, out of line.
int InsertDueRest(TCheckScope& scope, int& minutes, bool minimumRest);
// The compulsory rest of a leg of minutes: the leg grows by the rest, which is returned.
// minimumRest asks at least "MinMinutesToBeRest". Inline up to the rest itself: most legs
// need none.
inline int InsertRest(TCheckScope& scope, int& minutes, bool minimumRest)
{
    const TDecodeRules& rules = scope.problem.rules;
    TVehicleDay& day = scope.day;
    const int limit = rules.drivingBeforeRestMinutes;
    if (limit <= 0 || !scope.problem.Pair(scope.pairRow).mustRest) {
        day.drivingSinceRest += minutes;
        return 0;
    }
    if (day.restTaken >= rules.drivingRestMinutes)
        day.drivingSinceRest = day.restTaken = 0;
    if (minutes + day.drivingSinceRest < limit) {
        day.drivingSinceRest += minutes;
        return 0;
    }
    return InsertDueRest(scope, minutes, minimumRest);
}
// RestBeforeLineCustomers with customers per line and rests on, out of line.
void RestBeforeOwnLineCustomers(TCheckScope& scope, const COrder& order);
// Before an order whose lines name their own customers: the rest the legs to them need.
// Inline up to the rules, off for most plans.
inline void RestBeforeLineCustomers(TCheckScope& scope, const COrder& order)
{
    const TDecodeRules& rules = scope.problem.rules;
    if (rules.customersPerLine && rules.drivingBeforeRestMinutes > 0)
        RestBeforeOwnLineCustomers(scope, order);
}
// At the final close: a vehicle change that served nobody is undone (clock and truck) and
// a last trip counted but unused is uncounted (detail: a trip of depot stops only removed).
void DropEmptyLastTrip(TCheckScope& scope);
// The vehicle's day closed for good: its empty last trip dropped, its day costs, then
// meals, nights and resource use.
void CloseVehicleDay(TCheckScope& scope, bool underConstruction);
