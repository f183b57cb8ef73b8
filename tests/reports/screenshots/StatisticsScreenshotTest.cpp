// The statistics window as a planner sees it: the complete window over a run of 300 values, and
// the reduced one.

#include "DocumentProcess.h"
#include "QtTestApplication.h"
#include "ScreenshotCheck.h"
#include "params/Parameters.h"
#include "reports/DlgStatistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A run's cost: falling fast, then in steps, with stretches where it holds.
std::vector<float> FixtureHistory()
{
    std::vector<float> costs;
    float cost = 48000;
    for (int pass = 0; pass < 300; ++pass) {
        if (pass % 7 != 3 && pass % 40 < 25)
            cost -= 600.0f * std::exp(-pass / 40.0f) + 15.0f;
        costs.push_back(cost);
    }
    return costs;
}

} // namespace

TEST(StatisticsScreenshot, TheCompleteWindowOverARunOf300Values)
{
    trv::test::EnsureApplication();
    TRV_REQUIRE_SCREENSHOT_DISPLAY();
    CleanProgram clean;
    UserParameters().Ratios.Add("COSTE_VS_DISTANCIA");
    CStatisticsPage page;
    page.Create(CDlgStatistics::kCompleteTemplate);
    const std::vector<float> costs = FixtureHistory();
    TStatisticsFill fill;
    fill.incumbentCosts = &costs;
    page.FillStatistics(fill);
    const QImage captured = trv::test::CaptureWindow(*page.Window());
    ASSERT_FALSE(captured.isNull());
    trv::test::ExpectMatchesReference(captured, "reports/StatisticsComplete.png");
}

TEST(StatisticsScreenshot, TheReducedWindow)
{
    trv::test::EnsureApplication();
    TRV_REQUIRE_SCREENSHOT_DISPLAY();
    CleanProgram clean;
    CStatisticsPage page;
    page.Create(CDlgStatistics::kShortTemplate);
    const QImage captured = trv::test::CaptureWindow(*page.Window());
    ASSERT_FALSE(captured.isNull());
    trv::test::ExpectMatchesReference(captured, "reports/StatisticsReduced.png");
}
