#pragma once

// What a vehicle does when it reaches a place before its window opens, for the vehicle of a
// rule scope: a later departure, a lunch, a later day or a plain wait, and what the wait costs.

#include "optimiser/PlanningProblem.h"
#include "optimiser/ServiceStart.h"
#include "optimiser/TripChecks.h"

#include <cstdint>

class COrder;
class CTimeWindow;
class IDecodingSteps;
struct TLocationData;

// Where the wait happens and what narrows it: at a warehouse (the order's loading) or at the
// customer; with dayChanged a night slept here is not charged; the bounds narrow the windows
// (-1 none).
struct TWindowWait
{
    bool atWarehouse = false;
    bool dayChanged = false;
    int32_t lowerBound = -1;
    int32_t upperBound = -1;
};

// How the gap before place's window is spent: a later departure, a lunch, a later day or a
// plain wait; then the lateness. table is place's time table as the problem holds it, fixedTime
// the order's fixed window there (unset: none).
void WaitForWindow(TCheckScope& scope, IDecodingSteps& steps, const COrder& order,
                   const TLocationData& place, const TWindowTableView& table,
                   const CTimeWindow& fixedTime, const TWindowWait& how);
// WaitForWindowDays when drivers and customers have days off, out of line.
void WaitForWindowOnDays(TCheckScope& scope, IDecodingSteps& steps, const COrder& order,
                         const TLocationData& place, const TWindowTableView& table,
                         const CTimeWindow& fixedTime, const TWindowWait& how);
// The same, where a window on a later day is slept to first when drivers and customers have
// days off. Inline, as every served order waits so.
inline void WaitForWindowDays(TCheckScope& scope, IDecodingSteps& steps, const COrder& order,
                              const TLocationData& place, const TWindowTableView& table,
                              const CTimeWindow& fixedTime, const TWindowWait& how)
{
    if (scope.problem.rules.daysOff)
        WaitForWindowOnDays(scope, steps, order, place, table, fixedTime, how);
    else
        WaitForWindow(scope, steps, order, place, table, fixedTime, how);
}
