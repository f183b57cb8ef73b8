// The status bar's totals of the incumbent as the main window shows them.

#include "document/StatusTotals.h"

#include "params/TrevantorVariables.h"

#include <gtest/gtest.h>

namespace {

// Formats a cost, a distance and two totals in minutes and compares the exact texts, switching the
// process-wide number format for each cost.
TEST(StatusTotalsTest, CostInTheSecondNumberFormatKmWithTwoDecimalsTimesPastADay)
{
    CTrevantorVariables& catalogue = TrevantorVariables();
    // Put back after the loop, since later tests in this process share the catalogue.
    const TNumberFormat kept = catalogue.m_numberFormat2;
    struct Case
    {
        char decimal;
        char thousands;
        int decimals;
        float cost;
        const char* shown;
    };
    for (const Case& c : {Case{',', '.', 2, 1234.5f, "1.234,50"}, Case{',', '.', 2, 0.5f, "0,50"},
                          Case{'.', ',', 2, -0.25f, "-0.25"}, Case{'.', ',', 0, 0.0f, "0"}}) {
        catalogue.m_numberFormat2.Set(c.decimal, c.thousands, c.decimals, 1);
        EXPECT_EQ(FormatStatusTotals(c.cost, 0, 0, 0).totalCost, c.shown);
    }
    catalogue.m_numberFormat2 = kept;

    // 27 * 60 + 5 is 1625 minutes, shown as "27:05": the hours do not wrap at 24.
    const TStatusTotals totals = FormatStatusTotals(0, 123.456f, 27 * 60 + 5, 45);
    EXPECT_EQ(totals.totalKm, "123.46");
    EXPECT_EQ(totals.totalLateTime, "27:05");
    EXPECT_EQ(totals.extraWorkingTime, "00:45");
}

} // namespace
