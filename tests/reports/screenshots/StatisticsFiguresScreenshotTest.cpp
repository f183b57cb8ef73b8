// The statistics window as a planner sees it once a plan's figures are in: totals, cost points,
// share bars and ratios of a fixture plan.

#include "DocumentProcess.h"
#include "QtTestApplication.h"
#include "ScreenshotCheck.h"
#include "params/Parameters.h"
#include "reports/DlgStatistics.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A plan of 42 orders on 6 of 8 vehicles, its cost dominated by money and kilometres.
TStatisticsTotals FiguresFixturePlan()
{
    TStatisticsTotals t;
    t.penalties = 21840.0f;
    t.bonus = 1200.0f;
    // 21840 - 1200 = 20640; derived, so it stays consistent when either part is changed.
    t.value = t.penalties - t.bonus;
    t.cost = 9650.25f;
    t.km = 412.5f;
    // Part of `km`, not an addition to it: 151.25 of 412.5 is about 37 percent.
    t.emptyKm = 151.25f;
    t.quantity1 = 61250;
    t.quantity2 = 18400;
    t.fill1 = 480;
    t.fill2 = 330;
    t.trips = 11;
    t.customers = 42;
    t.drivingMinutes = 2975;
    t.workingMinutes = 3860;
    t.extraWorkingMinutes = 95;
    t.extraWorkingMinutes2 = 40;
    t.extraDrivingMinutes = 25;
    t.lateMinutes = 130;
    t.lateMinutes2 = 75;
    t.budget = 12000;
    t.extraWorkAmount = 190;
    t.extraDrivingAmount = 50;
    t.lateAmount = 260;
    t.asapAmount = 30;
    t.equalisationAmount = 410;
    t.extraPenaltiesAmount = 85;
    t.sameLocation = 50;
    // Must not exceed `pairCount`, just as `scheduledOrders` must not exceed `orderCount`: 6 of 8
    // vehicles and 40 of 42 orders.
    t.usedLorries = 6;
    t.scheduledOrders = 40;
    t.servedOptionalOrders = 2;
    t.pairCount = 8;
    t.orderCount = 42;
    t.orderQuantity1 = 64000;
    t.orderQuantity2 = 19000;
    return t;
}

} // namespace

TEST(StatisticsFiguresScreenshot, TheCompleteWindowWithAPlansFigures)
{
    trv::test::EnsureApplication();
    TRV_REQUIRE_SCREENSHOT_DISPLAY();
    CleanProgram clean;
    // Added before the settings are read from the user parameters below. The last line differs in
    // form: it gives a name and a value instead of a ratio's name alone.
    for (const char* line : {"COSTE_VS_CANTIDAD1", "COSTE_VS_DISTANCIA", "DISTANCIA_VS_CLIENTES",
                             "KM_EN_VACIO_VS_KM", "PORCENTAJE_LLENADO_CANTIDAD1", "CostPerKm=0.85"})
        UserParameters().Ratios.Add(line);
    CStatisticsPage page;
    page.Create(CDlgStatistics::kCompleteTemplate);
    // Taken after Create(), since the reference is bound to the window of that template.
    CDlgStatisticsWindow& window = *page.Window();

    // Starts from the current parameters and then fixes separators, weights and thread counts, so
    // that the picture does not vary with the machine or its defaults.
    TStatisticsSettings settings = CurrentStatisticsSettings(UserParameters());
    settings.format1.Set('.', ',', 2, 1);
    settings.format2.Set('.', ',', 2, 1);
    settings.weights.kmFactor = 2;
    settings.weights.lateFactor = 10;
    settings.weights.extraWorkFactor = 3;
    settings.weights.equalisationFactor = 2;
    settings.weights.closePointsFactor = 4;
    settings.weights.sameLocationFactor = 5;
    settings.respectPrefixedDay = false;
    settings.threads = 4;
    settings.processors = 8;
    const TStatisticsTotals totals = FiguresFixturePlan();
    TStatisticsRun run;
    // The times agree with each other: `now` less `startTime` is 1600 - 1000 = 600, the same as
    // `runSeconds`, and the last change at 540 lies 60 seconds before the end.
    run.generation = 1800;
    run.newPerGeneration = 24;
    run.runSeconds = 600;
    run.lastChangeRunSeconds = 540;
    run.startTime = 1000;
    run.now = 1600;
    run.planningDate = trv::OleDate(2024, 3, 5);
    // Texts, figures, bars and ratios are passed to the window one by one, so it shows this
    // fixture without a real run behind it. All three views of the totals use the same `settings`.
    window.ShowRunTexts(StatisticsRunTexts(run));
    window.ShowFigures(StatisticsFigureTexts(totals, settings, run.lastChangeRunSeconds));
    window.ShowBars(StatisticsBarFractions(totals, settings));
    window.ShowRatios(StatisticsRatioRows(totals, settings));
    std::vector<float> costs;
    // A straight fall in steps of 150, from 30000 at pass 0 to 30000 - 150 * 59 = 21150 at pass
    // 59.
    for (int pass = 0; pass < 60; ++pass)
        costs.push_back(30000.0f - 150.0f * static_cast<float>(pass));
    window.Chart()->SetHistory(costs);

    // Captured last, once the chart has its history as well.
    const QImage captured = trv::test::CaptureWindow(window);
    ASSERT_FALSE(captured.isNull());
    trv::test::ExpectMatchesReference(captured, "reports/StatisticsFigures.png");
}
