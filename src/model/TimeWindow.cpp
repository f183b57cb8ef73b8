/*
 * Answers when a place with opening windows, allowed days and a week-day mask can serve an
 * arrival. The table keeps its windows ordered by start, because the queries read the first window
 * for the opening and the last one for the closing. ClosingTime, DelayToAllowedDay and
 * ComputeServiceStart are free functions over a view; the table's members of those names only
 * build the view and forward to them. In multi-day form a service-start query settles the day
 * range first, then the week day, and scans the windows only when the arrival day itself can
 * serve.
 */
#include "model/TimeWindow.h"

#include "KLV/Utils.h"
#include "model/WeekDay.h"

#include <algorithm>
#include <limits>

namespace {

// The day a minute lies on (truncating, as minutes of the demand model count days).
int32_t DayOfMinute(int64_t minute)
{
    // Division rounds towards zero, so minutes -1 and 1439 both give day 0, and -1440 gives -1.
    return static_cast<int32_t>(minute / MinutesPerDay);
}

// Keeps a computed minute count inside 32 bits (far-away days only).
int32_t ClampToMinutes(int64_t minutes)
{
    return static_cast<int32_t>(std::clamp<int64_t>(minutes, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

} // namespace

bool CTimeWindow::Normalize(int referenceMinute)
{
    const int32_t oldStart = start;
    const int32_t oldEnd = end;
    if (referenceMinute != 0) {
        // Moves by one day at most per call. With reference 1080, a window 1320 to 120 becomes
        // -120 to 120: the start passes the reference, the end does not.
        if (start != kUnsetTime && start >= referenceMinute)
            start -= MinutesPerDay;
        // The end follows only if it stays at or after the start. With reference 1080, 1200 to
        // 1380 becomes -240 to -60, while 600 to 1200 keeps its end because -240 would precede
        // 600.
        if (end != kUnsetTime && end >= referenceMinute &&
            static_cast<int64_t>(end) - MinutesPerDay >= start)
            end = end == MinutesPerDay ? -1 : end - MinutesPerDay;
    }
    // An end before the start is read as closing the next day: 1320 to 120 becomes 1320 to 1560.
    if (end != kUnsetTime && end < start)
        end += MinutesPerDay;
    return start != oldStart || end != oldEnd;
}

std::string CTimeWindow::ToText(const std::string& pattern, const std::string& separator) const
{
    const std::string startText = MinutesToTimeText(start, pattern);
    std::string endText;
    // The day offset only makes sense against a start that was given.
    const int dayOffset =
        (start == kUnsetTime || end == kUnsetTime) ? 0 : DayOfMinute(end) - DayOfMinute(start);
    if (dayOffset > 0)
        endText = FormatTimeWithDayOffset(end, pattern, dayOffset);
    else
        endText = MinutesToTimeText(end, pattern);
    // Without this check a window with no readable ends would print as a lone separator.
    if (startText.empty() && endText.empty())
        return {};
    return startText + separator + endText;
}

void CTimeTable::Reset()
{
    SetSize(0);
    firstDay = UnsetDay;
    lastDay = UnsetDay;
    weekDayMask = 0;
}

void CTimeTable::CopyWindows(const CTimeTable& other)
{
    Copy(other);
}

void CTimeTable::InsertWindow(int32_t startMinute, int32_t endMinute)
{
    const CTimeWindow window(startMinute, endMinute);
    for (int i = 0; i < m_count; ++i) {
        // Keeping the order here is what lets the first item give the opening and the last one the
        // closing. The last end is therefore that of the window starting last, even if an earlier
        // window ends later.
        if (m_items[i].start >= startMinute) {
            InsertAt(i, window);
            return;
        }
    }
    Add(window);
}

void CTimeTable::Normalize(int referenceMinute)
{
    // A window that moved is put back in order and the scan starts over, until a whole pass
    // changes nothing.
    for (int i = 0; i < m_count;) {
        CTimeWindow window = m_items[i];
        if (!window.Normalize(referenceMinute)) {
            ++i;
            continue;
        }
        // Removed and inserted again because a changed start may belong at another position. The
        // rescan also finishes windows more than a day off: with reference 1080, a start of 3000
        // goes to 1560 and then to 120.
        RemoveAt(i);
        InsertWindow(window.start, window.end);
        i = 0;
    }
    // Runs backwards so that a removal does not shift items still to be visited. A window with
    // just one end unset is kept.
    for (int i = m_count - 1; i >= 0; --i)
        if (m_items[i].IsUnset())
            RemoveAt(i);
}

int32_t CTimeTable::GetStartMinute(int32_t referenceDay, bool withDay, int32_t day,
                                   int32_t lastAllowedDay, int weekDayOfDayZero) const
{
    if (!withDay)
        return GetFirstStart();
    if (day == UnsetDay || day < firstDay)
        day = firstDay;
    if (weekDayMask != 0) {
        if (lastAllowedDay == UnsetDay)
            lastAllowedDay = lastDay;
        // UnsetDay is a large negative number, so an unknown day loses to a known referenceDay
        // here. Without a mask, referenceDay plays no part in the result.
        const int64_t midnight = int64_t{std::max(referenceDay, day)} * MinutesPerDay;
        int32_t offset = 0;
        DelayToAllowedDay(ClampToMinutes(midnight), weekDayOfDayZero, offset, lastAllowedDay);
        // The offset stays 0 when the day is open, giving its midnight. Otherwise it includes the
        // first window's start: from closed day 2 to open day 3 with opening 480 it is 1920, and
        // the result is 2880 + 1920 = 4800.
        return ClampToMinutes(midnight + offset);
    }
    if (day == UnsetDay)
        return EmptyFirstStart;
    const int32_t opening = m_count > 0 && m_items[0].start >= 0 ? m_items[0].start : 0;
    return ClampToMinutes(int64_t{day} * MinutesPerDay + opening);
}

int32_t CTimeTable::GetLimitMinute(bool multiDay, int32_t day) const
{
    if (!multiDay)
        return GetLastEnd();
    if (day == UnsetDay)
        day = lastDay;
    if (day == UnsetDay)
        return std::numeric_limits<int32_t>::max();
    // Computed in 64 bits before clamping. Day 2 with a last end of 1080 gives 3960; an empty
    // table gives 2880 + 14400 = 17280.
    const int64_t limit = int64_t{day} * MinutesPerDay + GetLastEnd();
    return static_cast<int32_t>(std::clamp<int64_t>(limit, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

int32_t CTimeTable::GetClosingTime(int32_t minute) const
{
    return ClosingTime(View(), minute);
}

std::string CTimeTable::ToText(const std::string& pattern, const std::string& separator) const
{
    if (m_count == 0)
        return {};
    const std::string startText = MinutesToTimeText(m_items[0].start, pattern);
    if (startText.empty())
        return startText;
    return startText + separator + MinutesToTimeText(m_items[m_count - 1].end, pattern);
}

int CTimeTable::DelayToAllowedDay(int32_t arrivalMinute, int weekDayOfDayZero, int32_t& waitMinutes,
                                  int32_t lastAllowedDay) const
{
    // The leading :: is needed: the member of the same name hides the free function inside the
    // class.
    return ::DelayToAllowedDay(View(), arrivalMinute, weekDayOfDayZero, waitMinutes,
                               lastAllowedDay);
}

int CTimeTable::ComputeServiceStart(int32_t arrivalMinute, int32_t& waitMinutes,
                                    int32_t& slackMinutes, int32_t windowStartLimitMinute,
                                    int32_t windowEndLimitMinute, bool multiDay,
                                    int weekDayOfDayZero, int32_t requestedFirstDay,
                                    int32_t requestedLastDay, int32_t earliestRestartMinute) const
{
    // Filled by position, so the order must match the fields of TServiceStartQuery. Most are plain
    // integers, and a swapped pair would still compile.
    const TServiceStartQuery query{arrivalMinute,    windowStartLimitMinute, windowEndLimitMinute,
                                   multiDay,         weekDayOfDayZero,       requestedFirstDay,
                                   requestedLastDay, earliestRestartMinute};
    return ::ComputeServiceStart(View(), query, waitMinutes, slackMinutes);
}

TWindowTableView CTimeTable::View() const
{
    // The span borrows the table's own storage, so a view must not be used after windows are added
    // or removed.
    return {std::span<const CTimeWindow>(m_items, static_cast<std::size_t>(m_count)), firstDay,
            lastDay, weekDayMask};
}

namespace {
// The first window (narrowed by the limits) that minute has not passed.
int ScanWindows(const TWindowTableView& table, int32_t minute, int32_t startLimit, int32_t endLimit,
                int32_t& waitMinutes, int32_t& slackMinutes)
{
    for (const CTimeWindow& window : table.windows) {
        const int32_t opening =
            startLimit != -1 && startLimit > window.start ? startLimit : window.start;
        const int32_t closing = endLimit != -1 && endLimit < window.end ? endLimit : window.end;
        // Slack counts from the arrival, not from the opening. With windows 480 to 720 and 840 to
        // 1080, minute 780 gets a wait of 60 and a slack of 300.
        if (minute < opening) {
            waitMinutes = opening - minute;
            slackMinutes = closing - minute;
            return ServiceStartsAfterWait;
        }
        // The wait is not written here, so it keeps the caller's value: 0 in single-day form, -1
        // in multi-day form.
        if (minute <= closing) {
            slackMinutes = closing - minute;
            return ServiceStartsAtArrival;
        }
    }
    return ServiceImpossible;
}

} // namespace

int32_t FirstStart(const TWindowTableView& table)
{
    return table.windows.empty() ? CTimeTable::EmptyFirstStart : table.windows.front().start;
}

int32_t LastEnd(const TWindowTableView& table)
{
    return table.windows.empty() ? CTimeTable::EmptyLastEnd : table.windows.back().end;
}

// Pushes the arrival (plus a wait already found; -1 none) to the next opening week day: 1 when
// service is possible, 0 when not (the wait then the lateness, or -1 when no day opens).
int DelayToAllowedDay(const TWindowTableView& table, int32_t arrivalMinute, int weekDayOfDayZero,
                      int32_t& waitMinutes, int32_t lastAllowedDay)
{
    const int mask = table.weekDayMask;
    if (mask == 0)
        return 1;
    // A mask without a valid week-day bit must stop here, or the search for the next open day
    // below would never end.
    if ((mask & trv::AllWeekDaysMask) == 0) {
        waitMinutes = -1;
        return 0;
    }
    // The week day is tested where the service would fall after the wait already found, not where
    // the arrival falls.
    const int64_t from =
        waitMinutes == -1 ? arrivalMinute : static_cast<int64_t>(arrivalMinute) + waitMinutes;
    const int32_t day = DayOfMinute(from);
    const trv::DayOfWeek dayZero =
        trv::DayOfWeekFromNumber(weekDayOfDayZero, trv::WeekDayNumbering::MondayIsOne);
    const trv::DayOfWeek weekDay = trv::AddDays(dayZero, day);
    if (trv::IsWeekDayInMask(mask, weekDay))
        return 1;
    int daysAhead = 1;
    while (!trv::IsWeekDayInMask(mask, trv::AddDays(weekDay, daysAhead)))
        ++daysAhead;
    // Without windows the place is open from the opening day's midnight.
    const int64_t openingMinute = table.windows.empty() ? 0 : FirstStart(table);
    const int64_t openingDay = static_cast<int64_t>(day) + daysAhead;
    if (lastAllowedDay != UnsetDay && openingDay > lastAllowedDay) {
        // Too late for the next opening day: the same week day one week earlier.
        const int64_t earlierDayStart = (openingDay - trv::DaysPerWeek) * MinutesPerDay;
        // The earlier day's opening can still lie at or after the arrival when the wait passed in
        // had pushed the service past it.
        const int64_t earlierWait = earlierDayStart + openingMinute - arrivalMinute;
        if (earlierWait >= 0) {
            waitMinutes = ClampToMinutes(earlierWait);
            return 1;
        }
        waitMinutes = ClampToMinutes(arrivalMinute - (earlierDayStart + LastEnd(table)));
        return 0;
    }
    // Measured from the arrival, so it replaces any wait passed in. Arriving Saturday, day 5, at
    // minute 7800 with Monday next open at 480 gives 10080 + 480 - 7800 = 2760.
    waitMinutes = ClampToMinutes(openingDay * MinutesPerDay + openingMinute - arrivalMinute);
    return 1;
}

int32_t ClosingTime(const TWindowTableView& table, int32_t minute)
{
    if (table.windows.empty())
        return CTimeTable::EmptyClosingTime;
    // A minute in a gap takes the following window: with 480 to 720 and 840 to 1080, minute 780
    // gives 1080. After the last window, that window's end is returned.
    for (const CTimeWindow& window : table.windows)
        if (minute < window.start || minute <= window.end)
            return window.end;
    return table.windows.back().end;
}

int ComputeServiceStart(const TWindowTableView& table, const TServiceStartQuery& query,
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
    // A request starting after the table's last day is judged from its own first midnight, so it
    // ends as impossible with the lateness counted from there.
    if (pastTableDays)
        time = std::max<int64_t>(time, static_cast<int64_t>(requestedFirstDay) * MinutesPerDay);

    // Takes the later of the requested and the table's first day; the last day below is the
    // earlier of the two when both are given.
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

    // Capped at 1439 so that an end past midnight, or the 14400 of an empty table, does not reach
    // into the day after the last one.
    const int32_t lastServiceMinuteOfDay = std::min(lastEnd, MinutesPerDay - 1);
    const int64_t lastServiceMinute =
        static_cast<int64_t>(last) * MinutesPerDay + lastServiceMinuteOfDay;
    const int64_t day = time / MinutesPerDay;
    // A negative time above -1440 keeps its sign: -100 gives day 0 and minute -100, which can
    // match windows starting before midnight.
    const int32_t minuteOfDay = static_cast<int32_t>(time - day * MinutesPerDay);

    if (last >= 0 && time > lastServiceMinute) {
        waitMinutes = ClampToMinutes(time - lastServiceMinute);
        return ServiceImpossible;
    }
    // A last day before day 0 rules out service whatever the arrival.
    if (last != UnsetDay && lastServiceMinute < 0) {
        waitMinutes = ClampToMinutes(time - lastServiceMinute);
        return ServiceImpossible;
    }
    if (day == last && minuteOfDay > lastServiceMinuteOfDay) {
        waitMinutes = minuteOfDay - lastServiceMinuteOfDay;
        return ServiceImpossible;
    }

    // From here -1 means that no wait has been found, which DelayToAllowedDay and the test after
    // it rely on.
    waitMinutes = -1;
    const int32_t opening = startLimit != -1 ? startLimit : FirstStart(table);
    const int32_t restart = std::max({query.earliestRestartMinute, opening, 0});
    const int64_t firstAllowedMinute = static_cast<int64_t>(std::max(first, 0)) * MinutesPerDay;
    // Waits until the first allowed day's restart minute. Time 1000 with first day 2 and restart
    // 480 gives 2880 - 1000 + 480 = 2360. In the other branch, minute 1200 after a last end of
    // 1080 waits 720, to 480 the next day.
    if (time < firstAllowedMinute)
        waitMinutes = ClampToMinutes(firstAllowedMinute - time + restart);
    else if (minuteOfDay > lastServiceMinuteOfDay)
        waitMinutes = restart + MinutesPerDay - minuteOfDay;

    if (DelayToAllowedDay(table, static_cast<int32_t>(time), query.weekDayOfDayZero, waitMinutes,
                          last) == 0)
        return ServiceImpossible;
    // Any wait found so far moves the service off the arrival day, so the windows are not scanned
    // and the slack stays 0.
    if (waitMinutes != -1)
        return ServiceOnLaterDay;
    if (table.windows.empty()) {
        slackMinutes = UnlimitedSlack;
        return ServiceStartsAtArrival;
    }
    return ScanWindows(table, minuteOfDay, startLimit, endLimit, waitMinutes, slackMinutes);
}
