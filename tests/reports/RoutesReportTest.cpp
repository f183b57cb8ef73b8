// The routes report has the document route every trip of every pair with trips.

#include "PlanReportsFixture.h"
#include "document/RoutePagesWindow.h"
#include "reports/ReportOutputs.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

class RecordingReportRoutes : public RoutePagesWindow
{
  public:
    void Create() override {}
    bool IsVisible() const override { return false; }
    void Show(bool) override {}
    void BringToFront() override {}
    void CenterWindow() override {}
    int CalcRoute(int row, int entry, TRouteExport* exportTo) override
    {
        routed.emplace_back(row, entry);
        exported = exported && exportTo != nullptr;
        return 1;
    }

    std::vector<std::pair<int, int>> routed;
    bool exported = true;
};

class RoutesReportViews : public PlanRulesViews
{
  public:
    RoutePagesWindow* RoutingPages() override { return &pages; }
    RecordingReportRoutes pages;
};

TEST_F(PlanReportsTest, TheRoutesReportRoutesEveryTripOfEveryPairWithTrips)
{
    RoutesReportViews windows;
    auto document = OpenStartedPlan<PlanRulesDocument>(&windows, 12, true, {});
    // The result rows report a lone depot-to-depot trip when pairs need not return to base;
    // the routes report still leaves it out.
    UserParameters().ResourcesReturnToBase = 0;
    std::vector<std::pair<int, int>> expected;
    {
        const std::unique_ptr<TGen> gene = IncumbentCopy(*document);
        for (int row = 0; row < Resources().pairs.GetSize(); ++row) {
            const CTruckTrips& trips = *PairTripsOf(*gene, row);
            if (trips.GetTripCount() > 1 ||
                (trips.GetTripCount() == 1 && trips.GetTrip(0)->GetStopCount() > 2))
                for (int trip = 0; trip < trips.GetTripCount(); ++trip)
                    expected.emplace_back(row, trip);
        }
    }
    ASSERT_FALSE(expected.empty());
    CReportOutputs outputs(*document);
    EXPECT_TRUE(outputs.GenerateRoutesReport());
    EXPECT_EQ(windows.pages.routed, expected);
    EXPECT_TRUE(windows.pages.exported);
}

} // namespace
