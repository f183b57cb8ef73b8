/*
 * Checks which dates the document gives back as its scheduling period: the stored pair when both
 * are set, or the clock's time one day on for both when either is zero. A fixed clock makes that
 * fallback an exact value. The cases share one document, so each setter call replaces what the
 * case before left.
 */
#include "DocumentFixture.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

// 14 March 2025, 16:45:09 local time, as the document's clock gives it.
std::int64_t Clock()
{
    std::tm local{};
    local.tm_year = 2025 - 1900;
    // Months count from 0, so 2 is March; the -1 for daylight saving below lets mktime work it out
    // for the local zone.
    local.tm_mon = 2;
    local.tm_mday = 14;
    local.tm_hour = 16;
    local.tm_min = 45;
    local.tm_sec = 9;
    local.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&local));
}

} // namespace

TEST_F(DocumentTest, SchedulingPeriodDatesCopyTheSetPeriodElseTomorrowNow)
{
    const trv::OleDate monday(2025, 3, 17, 8, 30, 0);
    const trv::OleDate friday(2025, 3, 21);
    const trv::OleDate zero(0.0);
    const trv::OleDate tomorrowNow(2025, 3, 15, 16, 45, 9);
    struct Case
    {
        const char* name;
        trv::OleDate start, end;
        trv::OleDate expectedStart, expectedEnd;
    };
    const Case cases[] = {
        {"both set", monday, friday, monday, friday},
        {"end before start", friday, monday, friday, monday},
        {"start unset", zero, friday, tomorrowNow, tomorrowNow},
        {"end unset", monday, zero, tomorrowNow, tomorrowNow},
        {"neither set", zero, zero, tomorrowNow, tomorrowNow},
    };
    auto document = NewDocument();
    document->SetClock(Clock);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        document->SetSchedulingPeriodDates(c.start, c.end);
        // Invalid dates going in show that the getter really writes both.
        trv::OleDate start = trv::OleDate::Invalid();
        trv::OleDate end = trv::OleDate::Invalid();
        document->GetSchedulingPeriodDates(start, end);
        EXPECT_TRUE(start.IsValid());
        EXPECT_EQ(start.Format("%d/%m/%Y %H:%M:%S"), c.expectedStart.Format("%d/%m/%Y %H:%M:%S"));
        EXPECT_EQ(end.Format("%d/%m/%Y %H:%M:%S"), c.expectedEnd.Format("%d/%m/%Y %H:%M:%S"));

        // One object for both outputs ends with the end date: the start is written first.
        trv::OleDate both;
        document->GetSchedulingPeriodDates(both, both);
        EXPECT_EQ(both, c.expectedEnd);
    }
}
