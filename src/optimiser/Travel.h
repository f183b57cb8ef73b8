#pragma once

// Every movement of a vehicle in an evaluation, for the vehicle of a rule scope: legs, walking
// and parking, the day's start, nights and the driving limits. Times are minutes from the
// planning day's 00:00.

#include "optimiser/TravelMinutes.h"
#include "optimiser/TripChecks.h"
#include "optimiser/VehicleDay.h"

#include <cstdint>

class COrder;
class IDecodingSteps;
struct TLocationData;

// How TravelTo drives a leg. An untimed leg to a service takes no driving minutes;
// fixedMinutes (from 0) time it instead of the matrix; noRules keeps the multi-day driving
// rules out; order is the order served (or returned from) at the destination, at the problem's
// place servicePlace when the leg ends at its customer (-1 otherwise).
struct TLegOptions
{
    bool untimed = false;
    int fixedMinutes = -1;
    bool noRules = false;
    const COrder* order = nullptr;
    int32_t servicePlace = -1;
};

// How SleepUntilDay sleeps: beforeLastStop places the night before the trip's last stop;
// outOfHome is a night away from home: the driver's night cost is charged, the night counts as
// out of home and the trip stays open.
struct TSleep
{
    bool beforeLastStop = false;
    bool outOfHome = false;
};

// Appends a stop of that type at the clock (or at time when set) to the vehicle's last trip,
// opening one when it has none; its index.
int AppendStopPoint(CTruckTrips& trips, int order, int type, int32_t time);
// The same in a detail evaluation only; -1 in cost-only mode.
inline int AddStopPoint(TCheckScope& scope, int order, int type, int32_t time)
{
    return scope.detail ? AppendStopPoint(scope.trips, order, type, time) : -1;
}

// One leg to destination: walks or parks, applies the driving rules, charges km and money.
// The km and minutes driven.
TTravel TravelTo(TCheckScope& scope, IDecodingSteps& steps, const TLocationData& destination,
                 const TLegOptions& options = {});
// The driver's day starts at his working window on the vehicle's day.
void StartDay(TCheckScope& scope);
// Sleeps until the driver's start on day (from the planning day); the minutes slept.
int SleepUntilDay(TCheckScope& scope, IDecodingSteps& steps, int day, TSleep how = {});
// Cuts a leg to destinationNode that does not fit in today's driving and working limits
// over several days; legMinutes keeps what is driven on the day of arrival.
void ApplyDrivingRules(TCheckScope& scope, IDecodingSteps& steps, int& legMinutes,
                       int destinationNode, const COrder* order);
// A stop or wait of minutes counts as a driving rest when it is long enough. Inline, as every
// stop and wait asks.
inline void CountDrivingRest(TVehicleDay& day, int minutes)
{
    const TDecodeRules& rules = PlanningProblem().rules;
    const int b = rules.shortestRestMinutes;
    const int c = rules.drivingRestMinutes;
    const int r = day.restTaken;
    const bool rest = minutes >= b || (minutes > c - b && (r == 0 || r >= b));
    if (!rest) {
        if (rules.customersPerLine && rules.Loads()) {
            day.drivingMinutes += minutes;
            day.drivingSinceRest += minutes;
        }
        return;
    }
    if (minutes + r < c) {
        day.restTaken = r == 0 ? b : minutes + r;
    } else {
        day.restTaken = 0;
        day.drivingSinceRest = 0;
    }
}
// The leg home to the truck's base, where a new day starts.
void ReturnToDepot(TCheckScope& scope, IDecodingSteps& steps);
