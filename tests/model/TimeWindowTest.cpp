/*
 * Checks opening-time tables: when service can start for an arrival, how days and week days
 * restrict it, and how windows are ordered, normalized and printed. Times are minutes counted from
 * midnight of day 0, so minute m of day d is d * 1440 + m, and both later days and negative times
 * are valid. Most tests build a table with MakeTable, set day limits or a week-day mask on it
 * directly, and then query it. SingleDay and MultiDay call the same ComputeServiceStart and differ
 * in the flag that lets service move to another day.
 */
#include "model/TimeWindow.h"

#include "model/WeekDay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using trv::WeekDayNumbering;

// Inserts one window at a time, so the table sorts them itself and the order of the list matters
// only between equal starts. Day limits and mask keep their defaults.
CTimeTable MakeTable(std::initializer_list<CTimeWindow> windows)
{
    CTimeTable table;
    for (const CTimeWindow& window : windows)
        table.InsertWindow(window.start, window.end);
    return table;
}

std::vector<CTimeWindow> Windows(const CTimeTable& table)
{
    return {table.begin(), table.end()};
}

// Day numbers passed to the table count Monday as 1 and Sunday as 7. A number from another
// convention has to be converted first.
constexpr int Monday = trv::WeekDayNumber(trv::DayOfWeek::Monday, WeekDayNumbering::MondayIsOne);
constexpr int Wednesday =
    trv::WeekDayNumber(trv::DayOfWeek::Wednesday, WeekDayNumbering::MondayIsOne);

// The wait is the time until service starts or, when service is impossible, how many minutes too
// late the arrival is. The slack runs from the arrival, not from the start of service, to the end
// of the window: arriving at 400 for 480 to 720 gives a wait of 80 and a slack of 320.
struct ServiceCase
{
    int arrival;
    int result;
    int wait;
    int slack;
};

// Plain single-day calls: no limits, no days.
int SingleDay(const CTimeTable& table, int arrival, int& wait, int& slack)
{
    return table.ComputeServiceStart(arrival, wait, slack, -1, -1, false, Monday, UnsetDay,
                                     UnsetDay, 0);
}

// Day limits left out mean no limit on that side.
int MultiDay(const CTimeTable& table, int arrival, int& wait, int& slack, int weekDayOfDayZero,
             int firstDay = UnsetDay, int lastDay = UnsetDay)
{
    return table.ComputeServiceStart(arrival, wait, slack, -1, -1, true, weekDayOfDayZero, firstDay,
                                     lastDay, 0);
}

TEST(TimeTableServiceStart, SingleDayWindowsGiveCodesWaitsAndSlacks)
{
    const CTimeTable table = MakeTable({{480, 720}, {840, 1080}});
    // The closing minute still counts as open: 720 is served with slack 0. At 780, between the
    // windows, the second one applies: 840 - 780 = 60 to wait and 1080 - 780 = 300 of slack. At
    // 1100 the last window closed 20 minutes ago.
    const ServiceCase cases[] = {
        {400, ServiceStartsAfterWait, 80, 320}, {480, ServiceStartsAtArrival, 0, 240},
        {600, ServiceStartsAtArrival, 0, 120},  {720, ServiceStartsAtArrival, 0, 0},
        {780, ServiceStartsAfterWait, 60, 300}, {1100, ServiceImpossible, 20, 0},
    };
    for (const ServiceCase& test : cases) {
        // Reset for each case to a value no case expects, so an output left unwritten shows up.
        int wait = -99;
        int slack = -99;
        EXPECT_EQ(SingleDay(table, test.arrival, wait, slack), test.result) << test.arrival;
        EXPECT_EQ(wait, test.wait) << test.arrival;
        EXPECT_EQ(slack, test.slack) << test.arrival;
    }
}

// No windows means no restriction, not closed: arrivals on later days are served at once too.
TEST(TimeTableServiceStart, EmptyTableIsAlwaysOpen)
{
    const CTimeTable table;
    int wait = -99;
    int slack = 0;
    EXPECT_EQ(SingleDay(table, 5000, wait, slack), ServiceStartsAtArrival);
    EXPECT_EQ(wait, 0);
    EXPECT_EQ(slack, UnlimitedSlack);
    EXPECT_EQ(MultiDay(table, 3 * 1440 + 17, wait, slack, Monday), ServiceStartsAtArrival);
    EXPECT_EQ(slack, UnlimitedSlack);
}

TEST(TimeTableServiceStart, WindowPastMidnightLiesOnLaterDay)
{
    int wait = 0;
    int slack = 0;
    // Open from 22:00 to 02:00 the next day: an arrival at 01:00 of that day is served.
    const CTimeTable overnight = MakeTable({{1320, 1560}});
    // Minute 1500 is 01:00 on day 1. The window is stored as one piece up to 1560, so 60 minutes
    // remain.
    EXPECT_EQ(SingleDay(overnight, 1500, wait, slack), ServiceStartsAtArrival);
    EXPECT_EQ(slack, 60);
    // A window wholly on day 1 makes a day-0 arrival wait into the next day.
    const CTimeTable tomorrow = MakeTable({{1440 + 480, 1440 + 720}});
    EXPECT_EQ(SingleDay(tomorrow, 1000, wait, slack), ServiceStartsAfterWait);
    EXPECT_EQ(wait, 1440 + 480 - 1000);
    EXPECT_EQ(slack, 1440 + 720 - 1000);
}

TEST(TimeTableServiceStart, OrderLimitsNarrowEveryWindow)
{
    const CTimeTable table = MakeTable({{480, 720}, {840, 1080}});
    int wait = 0;
    int slack = 0;
    // Limits 500 and 1000 cut the windows to 500 to 720 and 840 to 1000. The arrival at 400
    // therefore waits 100 instead of 80, but its slack still ends at 720.
    EXPECT_EQ(table.ComputeServiceStart(400, wait, slack, 500, 1000, false, Monday, UnsetDay,
                                        UnsetDay, 0),
              ServiceStartsAfterWait);
    EXPECT_EQ(wait, 100);
    EXPECT_EQ(slack, 320);
    EXPECT_EQ(table.ComputeServiceStart(900, wait, slack, 500, 1000, false, Monday, UnsetDay,
                                        UnsetDay, 0),
              ServiceStartsAtArrival);
    EXPECT_EQ(slack, 100);
    // Past the end limit the day is over, though the window itself lasts longer.
    EXPECT_EQ(table.ComputeServiceStart(1050, wait, slack, 500, 1000, false, Monday, UnsetDay,
                                        UnsetDay, 0),
              ServiceImpossible);
    // Lateness is measured from the limit, 1050 - 1000, not from the window's own end at 1080.
    EXPECT_EQ(wait, 50);
}

TEST(TimeTableServiceStart, MultiDayMovesToLaterDayOrRefuses)
{
    CTimeTable table = MakeTable({{480, 720}});
    int wait = 0;
    int slack = 0;
    // Day 1 at 08:20: inside the window of that day.
    EXPECT_EQ(MultiDay(table, 1440 + 500, wait, slack, Monday), ServiceStartsAtArrival);
    EXPECT_EQ(slack, 220);
    // Day 1 at 13:20: the window is over, service moves to day 2 at 08:00.
    EXPECT_EQ(MultiDay(table, 1440 + 800, wait, slack, Monday), ServiceOnLaterDay);
    // Arrival plus wait is compared rather than the wait alone, so the expected value reads as a
    // day and a minute. Here 2240 + 1120 = 3360.
    EXPECT_EQ(1440 + 800 + wait, 2 * 1440 + 480);
    // ... unless day 1 is the last day: late by 80 minutes.
    EXPECT_EQ(MultiDay(table, 1440 + 800, wait, slack, Monday, UnsetDay, 1), ServiceImpossible);
    EXPECT_EQ(wait, 80);
    // Before the first allowed day: start on day 2 at the opening.
    EXPECT_EQ(MultiDay(table, 100, wait, slack, Monday, 2), ServiceOnLaterDay);
    EXPECT_EQ(100 + wait, 2 * 1440 + 480);
    // A request past the table's own last day is late by the distance to its last service.
    table.lastDay = 1;
    EXPECT_EQ(MultiDay(table, 100, wait, slack, Monday, 3), ServiceImpossible);
    // The lateness counts from the start of the requested day 3, minute 4320, back to the table's
    // last closing on day 1, minute 2160. The arrival at 100 plays no part in it.
    EXPECT_EQ(wait, 3 * 1440 - (1440 + 720));
}

TEST(TimeTableServiceStart, ClosedWeekDayMovesToNextOpenOne)
{
    CTimeTable table = MakeTable({{480, 720}});
    // The mask holds one bit per week day and is checked against the week day of day 0 given in
    // the call, so the same table can be open or closed on day 1 depending on that argument.
    table.weekDayMask = trv::WeekDayMaskBit(trv::DayOfWeek::Wednesday);
    int wait = 0;
    int slack = 0;
    // Day 0 is a Wednesday; day 1 (Thursday) is closed until the next Wednesday, day 7.
    EXPECT_EQ(MultiDay(table, 1440 + 600, wait, slack, Wednesday), ServiceOnLaterDay);
    EXPECT_EQ(1440 + 600 + wait, 7 * 1440 + 480);
    // With day 3 as the last day the next opening is too late: one week earlier is day 0,
    // already past, so the arrival is late against day 0's closing.
    EXPECT_EQ(MultiDay(table, 1440 + 600, wait, slack, Wednesday, UnsetDay, 3), ServiceImpossible);
    // Arrival 2040 against day 0's closing at 720 gives 1320 minutes late.
    EXPECT_EQ(wait, 1440 + 600 - 720);
    // Mask 0 never delays.
    table.weekDayMask = 0;
    EXPECT_EQ(MultiDay(table, 1440 + 600, wait, slack, Wednesday), ServiceStartsAtArrival);
}

TEST(TimeTableDelayToAllowedDay, WeekDayOfDayZeroFollowsCallersNumbering)
{
    CTimeTable table = MakeTable({{480, 720}});
    table.weekDayMask = trv::WeekDayMaskBit(trv::DayOfWeek::Sunday);
    // A caller that counts 1 = Sunday converts before asking; day 0 is then a Sunday.
    const int sunday =
        trv::ConvertWeekDay(1, WeekDayNumbering::SundayIsOne, WeekDayNumbering::MondayIsOne);
    ASSERT_EQ(sunday, 7);
    int wait = -1;
    // A result of 1 with wait -1 says that the arrival's own day is allowed. A real delay, as in
    // the next call, runs up to the opening on the allowed day: 10560 - 2040 = 8520.
    EXPECT_EQ(table.DelayToAllowedDay(600, sunday, wait, UnsetDay), 1);
    EXPECT_EQ(wait, -1);
    EXPECT_EQ(table.DelayToAllowedDay(1440 + 600, sunday, wait, UnsetDay), 1);
    EXPECT_EQ(wait, 7 * 1440 + 480 - (1440 + 600));
}

TEST(TimeTableDelayToAllowedDay, DayBeforePlanningDayWrapsTheWeek)
{
    CTimeTable table = MakeTable({{480, 720}});
    // Day -1 of a Monday plan is a Sunday.
    table.weekDayMask = trv::WeekDayMaskBit(trv::DayOfWeek::Sunday);
    int wait = -1;
    EXPECT_EQ(table.DelayToAllowedDay(-2000, Monday, wait, UnsetDay), 1);
    EXPECT_EQ(wait, -1);
    // With Monday as the only open day, the first chance is day 0 itself, opening at 480, which is
    // 2480 minutes after -2000.
    table.weekDayMask = trv::WeekDayMaskBit(trv::DayOfWeek::Monday);
    EXPECT_EQ(table.DelayToAllowedDay(-2000, Monday, wait, UnsetDay), 1);
    EXPECT_EQ(wait, 480 + 2000);
}

TEST(TimeTableDelayToAllowedDay, MaskWithoutWeekDaysIsImpossibleAtOnce)
{
    CTimeTable table = MakeTable({{480, 720}});
    // The mask is not zero, so it does restrict, but its one bit belongs to no week day and no day
    // can ever match. Unlike mask 0, which allows every day, this must be reported as impossible.
    table.weekDayMask = 0x80;
    int wait = 25;
    EXPECT_EQ(table.DelayToAllowedDay(600, Monday, wait, UnsetDay), 0);
    // The 25 set above shows that the wait is overwritten on failure as well.
    EXPECT_EQ(wait, -1);
    int slack = 0;
    EXPECT_EQ(MultiDay(table, 600, wait, slack, Monday), ServiceImpossible);
}

TEST(TimeTableDelayToAllowedDay, EmptyTableOpensAtMidnightOfTheOpenDay)
{
    // Always open on Mondays only: a Tuesday arrival waits for next Monday's midnight, not for
    // the closed Sunday before it.
    CTimeTable table;
    table.weekDayMask = trv::WeekDayMaskBit(trv::DayOfWeek::Monday);
    int wait = 0;
    int slack = 0;
    EXPECT_EQ(MultiDay(table, 1440 + 600, wait, slack, Monday), ServiceOnLaterDay);
    const int start = 1440 + 600 + wait;
    EXPECT_EQ(start, 7 * 1440);
    // Arriving at the computed start must be served without a further wait, otherwise a caller
    // that follows the answer would be moved on again.
    EXPECT_EQ(MultiDay(table, start, wait, slack, Monday), ServiceStartsAtArrival);
}

TEST(TimeTable, InsertKeepsStartOrderWithLatestFirstOnTies)
{
    CTimeTable table = MakeTable({{840, 1080}, {480, 600}});
    // Has the same start as a window already held and goes in front of it, whichever of the two
    // ends later.
    table.InsertWindow(480, 700);
    table.InsertWindow(2000, 2100);
    EXPECT_EQ(Windows(table),
              (std::vector<CTimeWindow>{{480, 700}, {480, 600}, {840, 1080}, {2000, 2100}}));
}

TEST(TimeTable, SpansAndClosingTimes)
{
    const CTimeTable empty;
    // An empty table answers with a span from one day before day 0 to the end of day 9, and closes
    // at the end of the day.
    EXPECT_EQ(empty.GetFirstStart(), -1440);
    EXPECT_EQ(empty.GetLastEnd(), 14400);
    EXPECT_EQ(empty.GetClosingTime(300), 1440);

    EXPECT_EQ(MakeTable({{480, 720}}).GetClosingTime(900), 720);
    const CTimeTable table = MakeTable({{480, 720}, {840, 1080}});
    EXPECT_EQ(table.GetFirstStart(), 480);
    EXPECT_EQ(table.GetLastEnd(), 1080);
    // The closing time is the end of the first window that has not ended yet: 720 still belongs to
    // the first window and 750 to the second. After the last window, as at 1200, the last end is
    // returned.
    EXPECT_EQ(table.GetClosingTime(100), 720);
    EXPECT_EQ(table.GetClosingTime(720), 720);
    EXPECT_EQ(table.GetClosingTime(750), 1080);
    EXPECT_EQ(table.GetClosingTime(1200), 1080);
}

TEST(TimeWindow, NormalizeForReferenceMinute)
{
    struct Case
    {
        CTimeWindow window;
        int reference;
        CTimeWindow expected;
        bool changed;
    };
    // An end before its start is moved to the next day: 120 becomes 1560. With reference 360, the
    // windows starting at 400 and 1000 move back one day while the one at 100 stays; with
    // reference 0, neither 480 nor 1320 moves. An end of 1440 lands on -1, the last minute before
    // midnight, instead of 0. A window with an unset end is left alone.
    const Case cases[] = {
        {{1320, 120}, 0, {1320, 1560}, true},
        {{480, 720}, 0, {480, 720}, false},
        {{400, 1440}, 360, {-1040, -1}, true},
        {{100, 200}, 360, {100, 200}, false},
        {{1000, 2000}, 360, {-440, 560}, true},
        {{1320, kUnsetTime}, 0, {1320, kUnsetTime}, false},
        {{}, 360, {}, false},
    };
    for (const Case& test : cases) {
        // Normalize works in place, so the case's window is copied to keep the original for the
        // messages.
        CTimeWindow window = test.window;
        EXPECT_EQ(window.Normalize(test.reference), test.changed) << test.window.start;
        EXPECT_EQ(window, test.expected) << test.window.start;
    }
}

TEST(TimeTable, NormalizeResortsMovedWindowsAndDropsUnset)
{
    CTimeTable table = MakeTable({{100, 200}, {400, 1440}});
    table.Add(CTimeWindow());
    table.Normalize(360);
    // Moving the second window to -1040 puts it before 100, so the table has to be sorted again
    // after the moves.
    EXPECT_EQ(Windows(table), (std::vector<CTimeWindow>{{-1040, -1}, {100, 200}}));

    CTimeTable unset;
    // Two unset windows side by side check that removing one does not skip the next.
    unset.Add(CTimeWindow());
    unset.Add(CTimeWindow());
    unset.Normalize(0);
    EXPECT_EQ(unset.GetSize(), 0);
}

TEST(TimeWindow, TextsWithDayOffset)
{
    struct Case
    {
        CTimeWindow window;
        const char* text;
    };
    // The suffix gives the day of the end only: 1560 is 02:00 on day 1. An unset side prints as
    // nothing but keeps the separator, while a window with both sides unset gives an empty text.
    const Case cases[] = {
        {{1320, 1560}, "22:00 - 02:00 (+1)"},
        {{480, 720}, "08:00 - 12:00"},
        {{600, 3 * 1440 + 30}, "10:00 - 00:30 (+3)"},
        {{480, kUnsetTime}, "08:00 - "},
        {{kUnsetTime, 600}, " - 10:00"},
        {{}, ""},
    };
    for (const Case& test : cases)
        EXPECT_EQ(test.window.ToText("%H:%M", " - "), test.text);
}

TEST(TimeTable, TextCopyAndReset)
{
    CTimeTable table = MakeTable({{480, 720}, {840, 1080}});
    // The text spans the first start to the last end; the break from 12:00 to 14:00 is not shown.
    EXPECT_EQ(table.ToText("%H:%M", " - "), "08:00 - 18:00");
    EXPECT_EQ(CTimeTable().ToText("%H:%M", " - "), "");

    table.firstDay = 1;
    table.lastDay = 4;
    table.weekDayMask = -1;
    CTimeTable copy;
    // Gives the target a window of its own, which the assignment must replace rather than add to.
    copy.InsertWindow(1, 2);
    copy = table;
    EXPECT_EQ(Windows(copy), Windows(table));
    EXPECT_EQ(copy.firstDay, 1);
    EXPECT_EQ(copy.lastDay, 4);
    EXPECT_EQ(copy.weekDayMask, -1);

    copy.Reset();
    EXPECT_EQ(copy.GetSize(), 0);
    EXPECT_EQ(copy.firstDay, UnsetDay);
    EXPECT_EQ(copy.lastDay, UnsetDay);
    EXPECT_EQ(copy.weekDayMask, 0);
    // Resetting the copy leaves the source's windows in place, so the two share no storage.
    EXPECT_EQ(table.GetSize(), 2);
}

} // namespace

// Without a day the result is simply the first start, whatever the table's first day. With one,
// the start is placed on the later of the given day and the table's first day: day 1 against first
// day 2 gives 2 * 1440 + 480 = 3360. When nothing names a day the result is -1440.
TEST(TimeTableStartAndLimit, StartMinuteByDaysAndWeekDays)
{
    struct Case
    {
        const char* name;
        std::vector<CTimeWindow> windows;
        int32_t firstDay;
        int32_t mask;
        // Counts only when a week-day mask is set: with mask 0, reference day 9 still gives the
        // table's first day, 2.
        int32_t referenceDay;
        bool withDay;
        int32_t day;
        int32_t expect;
    };
    // Day 0 is passed as a Wednesday, so days 7 and -7 are open and day 1 is closed until day 7.
    const int32_t wednesday = trv::WeekDayMaskBit(trv::DayOfWeek::Wednesday);
    const Case cases[] = {
        {"first start without days", {{480, 600}, {900, 1000}}, 3, 0, 5, false, 1, 480},
        {"no windows without days", {}, UnsetDay, 0, 0, false, UnsetDay, -1440},
        {"unset day takes the table's first",
         {{480, 600}},
         2,
         0,
         9,
         true,
         UnsetDay,
         2 * 1440 + 480},
        {"an earlier day takes the table's first", {{480, 600}}, 2, 0, 0, true, 1, 2 * 1440 + 480},
        {"a later day stays", {{480, 600}}, 2, 0, 0, true, 4, 4 * 1440 + 480},
        {"no day known at all", {{480, 600}}, UnsetDay, 0, 3, true, UnsetDay, -1440},
        {"a negative start counts as midnight", {{-60, 600}}, 1, 0, 0, true, UnsetDay, 1440},
        {"no windows: midnight of the day", {}, 1, 0, 0, true, UnsetDay, 1440},
        // Day 0 is a Wednesday: the open reference day gives its midnight; a closed one the
        // next Wednesday's opening.
        {"open week day", {{480, 600}}, UnsetDay, wednesday, 7, true, UnsetDay, 7 * 1440},
        {"closed week day", {{480, 600}}, UnsetDay, wednesday, 1, true, UnsetDay, 7 * 1440 + 480},
        {"the later of day and reference", {{480, 600}}, UnsetDay, wednesday, 0, true, 7, 7 * 1440},
        {"negative reference day",
         {{480, 600}},
         UnsetDay,
         wednesday,
         -7,
         true,
         UnsetDay,
         -7 * 1440},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTimeTable table;
        for (const CTimeWindow& window : c.windows)
            table.InsertWindow(window.start, window.end);
        table.firstDay = c.firstDay;
        table.weekDayMask = c.mask;
        EXPECT_EQ(table.GetStartMinute(c.referenceDay, c.withDay, c.day, UnsetDay, Wednesday),
                  c.expect);
    }
}
