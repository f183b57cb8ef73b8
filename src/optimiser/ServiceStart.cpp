/*
 * Decides whether service can start for a vehicle arriving at a given minute, and how long it
 * waits or how late it is. ComputeServiceStart settles the days first, lets DelayToAllowedDay move
 * the start past closed week days, and leaves the minute of the day to ScanWindows. Arrival
 * minutes count from midnight of day zero, and with several days the windows are minutes within a
 * day. waitMinutes carries two meanings: a wait when service is possible, the lateness when it is
 * not.
 */
#include "optimiser/ServiceStart.h"

#include "model/TimeWindow.h"
#include "model/WeekDay.h"

#include <algorithm>
#include <limits>

namespace {

int32_t DayOfMinute(int64_t minute)
{
    return static_cast<int32_t>(minute / MinutesPerDay);
}

// Keeps a computed minute count inside 32 bits (far-away days only).
int32_t ClampToMinutes(int64_t minutes)
{
    return static_cast<int32_t>(std::clamp<int64_t>(minutes, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Pushes the arrival (plus a wait already found; -1 none) to the next opening week day: 1 when
// service is possible, 0 when not (the wait then the lateness, or -1 when no day opens).
int DelayToAllowedDay(const TWindowTable& table, int32_t arrivalMinute, int weekDayOfDayZero,
                      int32_t& waitMinutes, int32_t lastAllowedDay)
{
    const int mask = table.weekDayMask;
    // A mask of 0 sets no restriction on the week days.
    if (mask == 0)
        return 1;
    // A mask with bits but none for a week day never opens. Returning here also guarantees that
    // the search for the next open day below ends.
    if ((mask & trv::AllWeekDaysMask) == 0) {
        waitMinutes = -1;
        return 0;
    }
    // The day to test is the one the wait leads to, not the day of arrival.
    const int64_t from =
        waitMinutes == -1 ? arrivalMinute : static_cast<int64_t>(arrivalMinute) + waitMinutes;
    const int32_t day = DayOfMinute(from);
    const trv::DayOfWeek dayZero =
        trv::DayOfWeekFromNumber(weekDayOfDayZero, trv::WeekDayNumbering::MondayIsOne);
    const trv::DayOfWeek weekDay = trv::AddDays(dayZero, day);
    if (trv::IsWeekDayInMask(mask, weekDay))
        return 1;
    // Today is known to be closed, so the search starts at tomorrow and ends within six days. From
    // a Thursday with only Monday open it gives 4.
    int daysAhead = 1;
    while (!trv::IsWeekDayInMask(mask, trv::AddDays(weekDay, daysAhead)))
        ++daysAhead;
    // Without windows the place is open from the opening day's midnight.
    const int64_t openingMinute = table.windows.empty() ? 0 : FirstStart(table);
    const int64_t openingDay = static_cast<int64_t>(day) + daysAhead;
    // Take an arrival at 4920 (day 3, minute 600), a next opening on day 7, a last allowed day of
    // 5 and a window of 480-1080. The week day one week earlier is day 0, whose opening has
    // passed, so service is impossible and 4920 - 1080 = 3840 minutes late.
    if (lastAllowedDay != UnsetDay && openingDay > lastAllowedDay) {
        // Too late for the next opening day: the same week day one week earlier.
        const int64_t earlierDayStart = (openingDay - trv::DaysPerWeek) * MinutesPerDay;
        const int64_t earlierWait = earlierDayStart + openingMinute - arrivalMinute;
        // The earlier day lies before the tested day, so this holds only when a wait found
        // beforehand had carried the start past it.
        if (earlierWait >= 0) {
            waitMinutes = ClampToMinutes(earlierWait);
            return 1;
        }
        waitMinutes = ClampToMinutes(arrivalMinute - (earlierDayStart + LastEnd(table)));
        return 0;
    }
    // Measured from the arrival, so it replaces the earlier wait instead of adding to it. Arrival
    // at 4920 with an opening on day 7 at 480 gives 10080 + 480 - 4920 = 5640.
    waitMinutes = ClampToMinutes(openingDay * MinutesPerDay + openingMinute - arrivalMinute);
    return 1;
}

// The first window (narrowed by the limits) that minute has not passed.
int ScanWindows(const TWindowTable& table, int32_t minute, int32_t startLimit, int32_t endLimit,
                int32_t& waitMinutes, int32_t& slackMinutes)
{
    // Relies on windows in ascending order, as the first one not yet passed decides. When all have
    // passed, both outputs keep what the caller put in them.
    for (const TMinuteSpan& window : table.windows) {
        // A limit of -1 means none; otherwise it can only narrow a window, never widen it.
        const int32_t opening =
            startLimit != -1 && startLimit > window.startMinute ? startLimit : window.startMinute;
        const int32_t closing =
            endLimit != -1 && endLimit < window.endMinute ? endLimit : window.endMinute;
        if (minute < opening) {
            // Slack counts from the minute asked for, so it includes the wait. With windows
            // 480-720 and 840-1080, minute 780 waits 60 and has a slack of 300.
            waitMinutes = opening - minute;
            slackMinutes = closing - minute;
            return ServiceStartsAfterWait;
        }
        if (minute <= closing) {
            slackMinutes = closing - minute;
            return ServiceStartsAtArrival;
        }
    }
    return ServiceImpossible;
}

} // namespace

// The end of the window that minute falls in or still has ahead, and after the last window that
// window's end. With 480-720 and 840-1080, both 780 and 1200 give 1080.
int32_t ClosingTime(const TWindowTable& table, int32_t minute)
{
    if (table.windows.empty())
        return CTimeTable::EmptyClosingTime;
    for (const TMinuteSpan& window : table.windows)
        if (minute < window.startMinute || minute <= window.endMinute)
            return window.endMinute;
    return table.windows.back().endMinute;
}

// Sets both outputs on entry, so a result that finds no slack leaves it at 0. Without multiDay the
// time is compared directly with the windows; with it, the day limits, week days and minute of the
// day are checked in that order.
int ComputeServiceStart(const TWindowTable& table, const TServiceStartQuery& query,
                        int32_t& waitMinutes, int32_t& slackMinutes)
{
    waitMinutes = 0;
    slackMinutes = 0;
    const int32_t startLimit = query.windowStartLimitMinute;
    const int32_t endLimit = query.windowEndLimitMinute;
    const int32_t requestedFirstDay = query.requestedFirstDay;
    const int32_t requestedLastDay = query.requestedLastDay;
    const int32_t lastEnd = endLimit != -1 ? endLimit : LastEnd(table);
    const bool tableHasLastDay = table.lastDay != UnsetDay;
    const bool pastTableDays = tableHasLastDay && requestedFirstDay > table.lastDay;

    int64_t time = query.arrivalMinute;
    // A request that begins after the table's last day is timed from its own first day, so the
    // lateness covers the gap. With a last day of 4 ending at 1080 and a request from day 6, time
    // is at least 8640 against a last service minute of 6840, or 1800 minutes late.
    if (pastTableDays)
        time = std::max<int64_t>(time, static_cast<int64_t>(requestedFirstDay) * MinutesPerDay);

    // The allowed days are where the table and the request overlap: the later first day and the
    // earlier last day, with an unset side giving way to the other.
    const int32_t first =
        (requestedFirstDay == UnsetDay || requestedFirstDay < table.firstDay || pastTableDays)
            ? table.firstDay
            : requestedFirstDay;
    int32_t last = table.lastDay;
    if (requestedLastDay != UnsetDay)
        last = (tableHasLastDay && requestedLastDay > table.lastDay) ? table.lastDay
                                                                     : requestedLastDay;

    if (!query.multiDay) {
        if (table.windows.empty()) {
            slackMinutes = UnlimitedSlack;
            return ServiceStartsAtArrival;
        }
        if (time > lastEnd) {
            waitMinutes = ClampToMinutes(time - lastEnd);
            return ServiceImpossible;
        }
        return ScanWindows(table, static_cast<int32_t>(time), startLimit, endLimit, waitMinutes,
                           slackMinutes);
    }

    // A window may run past midnight, but a minute of the day is 1439 at most.
    const int32_t lastServiceMinuteOfDay = std::min(lastEnd, MinutesPerDay - 1);
    const int64_t lastServiceMinute =
        static_cast<int64_t>(last) * MinutesPerDay + lastServiceMinuteOfDay;
    const int64_t day = time / MinutesPerDay;
    const int32_t minuteOfDay = static_cast<int32_t>(time - day * MinutesPerDay);

    if (last >= 0 && time > lastServiceMinute) {
        waitMinutes = ClampToMinutes(time - lastServiceMinute);
        return ServiceImpossible;
    }
    // Catches a last day that lies before day zero, which the check above passes over.
    if (last != UnsetDay && lastServiceMinute < 0) {
        waitMinutes = ClampToMinutes(time - lastServiceMinute);
        return ServiceImpossible;
    }
    if (day == last && minuteOfDay > lastServiceMinuteOfDay) {
        waitMinutes = minuteOfDay - lastServiceMinuteOfDay;
        return ServiceImpossible;
    }

    // From here -1 stands for no wait. It stays in waitMinutes when service starts at arrival,
    // where the single-day path leaves 0.
    waitMinutes = -1;
    const int32_t opening = startLimit != -1 ? startLimit : FirstStart(table);
    // The minute at which service resumes on a later day, never before the opening or the earliest
    // restart.
    const int32_t restart = std::max({query.earliestRestartMinute, opening, 0});
    const int64_t firstAllowedMinute = static_cast<int64_t>(std::max(first, 0)) * MinutesPerDay;
    // Before the first allowed day the wait runs to its restart minute: time 1000, first day 2 and
    // restart 480 give 2880 - 1000 + 480 = 2360. After the day's last service minute it runs to
    // the next day: arrival at minute 1200 with a restart at 540 waits 780.
    if (time < firstAllowedMinute)
        waitMinutes = ClampToMinutes(firstAllowedMinute - time + restart);
    else if (minuteOfDay > lastServiceMinuteOfDay)
        waitMinutes = restart + MinutesPerDay - minuteOfDay;

    // Must follow the waits above, since the week day to check is the one they lead to.
    if (DelayToAllowedDay(table, static_cast<int32_t>(time), query.weekDayOfDayZero, waitMinutes,
                          last) == 0)
        return ServiceImpossible;
    if (waitMinutes != -1)
        return ServiceOnLaterDay;
    if (table.windows.empty()) {
        slackMinutes = UnlimitedSlack;
        return ServiceStartsAtArrival;
    }
    return ScanWindows(table, minuteOfDay, startLimit, endLimit, waitMinutes, slackMinutes);
}
