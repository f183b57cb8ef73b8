/*
 * Checks that the free functions working on a flat TWindowTable give the same answers as
 * CTimeTable. Each row of a table is loaded into both forms, then the same minutes, arrivals,
 * limits and days are put to both and the results compared. The expected values come from
 * CTimeTable itself, not from numbers written here, so a deliberate change of its rules has to be
 * made on both sides.
 */
#include "optimiser/ServiceStart.h"

#include "model/TimeWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
struct TableCase
{
    const char* name;
    std::vector<TMinuteSpan> windows;
    int32_t firstDay;
    int32_t lastDay;
    int32_t weekDayMask;
};

// The problem's flat windows answer every query as the model's time table does: status, wait
// and slack, the extent and the closing time, over windows of one and two slots, windows past
// midnight, days and week-day masks, with and without multi-day planning, limits and requested
// days.
TEST(ServiceStartTest, AnswersAsTheModelsTimeTable)
{
    const int32_t unset = UnsetDay;
    const std::vector<TableCase> tables = {
        {"always open", {}, unset, unset, 0},
        {"one slot", {{480, 1020}}, unset, unset, 0},
        {"two slots", {{480, 720}, {900, 1080}}, unset, unset, 0},
        {"past midnight", {{1200, 1560}}, unset, unset, 0},
        {"days", {{480, 720}, {900, 1080}}, 1, 3, 0},
        {"last day only", {{600, 660}}, unset, 2, 0},
        {"weekdays", {{480, 1020}}, unset, unset, 0x1F},
        {"one weekday, days", {{480, 720}, {780, 840}}, 0, 9, 0x04},
        {"mask opens nothing", {{480, 1020}}, unset, unset, 0x80},
        {"mask without windows", {}, 0, 6, 0x41},
    };
    struct Limits
    {
        int32_t start;
        int32_t end;
    };
    // The four pairs cover neither side limited, one side at a time, and both together.
    const std::vector<Limits> limits = {{-1, -1}, {600, -1}, {-1, 950}, {500, 700}};
    // Crossed with itself below, which gives 16 pairs; some run backwards, such as 5..2, and both
    // forms must agree on those too.
    const std::vector<int32_t> requestedDays = {unset, 0, 2, 5};
    for (const TableCase& table : tables) {
        // A fresh model for each row, since InsertWindow adds to what is already there.
        CTimeTable model;
        for (const TMinuteSpan& window : table.windows)
            model.InsertWindow(window.startMinute, window.endMinute);
        model.firstDay = table.firstDay;
        model.lastDay = table.lastDay;
        model.weekDayMask = table.weekDayMask;
        const TWindowTable flat{table.windows, table.firstDay, table.lastDay, table.weekDayMask};
        EXPECT_EQ(FirstStart(flat), model.GetFirstStart()) << table.name;
        EXPECT_EQ(LastEnd(flat), model.GetLastEnd()) << table.name;
        // Starting below 0 covers minutes before day 0; a step of 61 moves one minute further into
        // the hour each time.
        for (int32_t minute = -200; minute <= 2 * MinutesPerDay; minute += 61)
            EXPECT_EQ(ClosingTime(flat, minute), model.GetClosingTime(minute))
                << table.name << " at " << minute;
        // With 1440 minutes a day this makes 77 arrivals, each asked with 256 combinations of the
        // other inputs.
        for (int32_t arrival = -200; arrival <= 5 * MinutesPerDay; arrival += 97)
            for (const Limits& limit : limits)
                for (const bool multiDay : {false, true})
                    for (const int32_t firstDay : requestedDays)
                        for (const int32_t lastDay : requestedDays)
                            for (const int weekDay : {1, 6}) {
                                const TServiceStartQuery query{arrival,  limit.start, limit.end,
                                                               multiDay, weekDay,     firstDay,
                                                               lastDay,  420};
                                // The outputs start at 7 here and at -7 for the flat form, so an
                                // output that both sides left unwritten would still differ and
                                // fail the comparison.
                                int32_t wait = 7;
                                int32_t slack = 7;
                                const int status = model.ComputeServiceStart(
                                    arrival, wait, slack, limit.start, limit.end, multiDay, weekDay,
                                    firstDay, lastDay, 420);
                                int32_t flatWait = -7;
                                int32_t flatSlack = -7;
                                const int flatStatus =
                                    ComputeServiceStart(flat, query, flatWait, flatSlack);
                                SCOPED_TRACE(
                                    std::string(table.name) + " at " + std::to_string(arrival) +
                                    " limits " + std::to_string(limit.start) + "/" +
                                    std::to_string(limit.end) + " days " +
                                    std::to_string(firstDay) + ".." + std::to_string(lastDay) +
                                    (multiDay ? " multi-day" : ""));
                                // ASSERT ends the test at the first mismatch, so the trace above
                                // describes one query instead of thousands.
                                ASSERT_EQ(flatStatus, status);
                                ASSERT_EQ(flatWait, wait);
                                ASSERT_EQ(flatSlack, slack);
                            }
    }
}
} // namespace
