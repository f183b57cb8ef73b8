#pragma once

// When service can start at a customer, read from the problem's flat window array instead of
// the customer's time table in the model: the order objects are several KB each, and the wait
// of every served order would otherwise fetch its customer's table. It answers as
// CTimeTable::ComputeServiceStart does, to the minute.

#include "optimiser/PlanningProblem.h"

#include <cstdint>
#include <span>

// A customer's time table as the problem holds it: windows in ascending order of start, the
// first and last day it may be served (UnsetDay when not given) and its week-day mask (bit 0
// Monday; 0 every day). No windows: always open.
struct TWindowTable
{
    std::span<const TMinuteSpan> windows;
    int32_t firstDay = UnsetDay;
    int32_t lastDay = UnsetDay;
    int32_t weekDayMask = 0;
};

// The table of an order's customer, a line's customer or a site.
template <typename Holder>
TWindowTable WindowTableOf(const TPlanningProblem& problem, const Holder& holder)
{
    return {problem.Windows(holder.windows), holder.firstDay, holder.lastDay, holder.weekDayMask};
}

// The first window's start and the last window's end, with the spans an empty table assumes.
inline int32_t FirstStart(const TWindowTable& table)
{
    return table.windows.empty() ? CTimeTable::EmptyFirstStart : table.windows.front().startMinute;
}
inline int32_t LastEnd(const TWindowTable& table)
{
    return table.windows.empty() ? CTimeTable::EmptyLastEnd : table.windows.back().endMinute;
}
// The end of the window that serves minute: the first window it has not passed yet.
int32_t ClosingTime(const TWindowTable& table, int32_t minute);

// The arguments of a service-start query; limits of -1 do not narrow the windows, weekDay
// numbers day 0's week day 1 Monday .. 7 Sunday.
struct TServiceStartQuery
{
    int32_t arrivalMinute = 0;
    int32_t windowStartLimitMinute = -1;
    int32_t windowEndLimitMinute = -1;
    bool multiDay = false;
    int weekDayOfDayZero = 1;
    int32_t requestedFirstDay = UnsetDay;
    int32_t requestedLastDay = UnsetDay;
    int32_t earliestRestartMinute = 0;
};

// A ServiceStartResult code, with the wait and the slack as CTimeTable::ComputeServiceStart
// gives them.
int ComputeServiceStart(const TWindowTable& table, const TServiceStartQuery& query,
                        int32_t& waitMinutes, int32_t& slackMinutes);
