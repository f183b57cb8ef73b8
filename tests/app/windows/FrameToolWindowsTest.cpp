// The main window's tool windows and map over a running search: the trip information window
// follows the info panel's trip, the legend stores the colours the panel reads and refills it,
// and the document's tracking reaches the vehicles of the hosted map.

#include "RunFixture.h"
#include "RunningFrameTest.h"
#include "TempFolder.h"
#include "WidgetTest.h"
#include "app/MainFrm.h"
#include "controls/GeneralListCtrl.h"
#include "controls/WindowUtils.h"
#include "document/IncumbentTrips.h"
#include "document/TimerService.h"
#include "document/WebExport.h"
#include "model/Trip.h"
#include "model/TruckTrips.h"
#include "optimiser/TrevantorEngine.h"
#include "optimiser/TrevantorGen.h"
#include "platform/Profile.h"
#include "views/DlgInfo.h"
#include "views/DlgInfoResourceTrip.h"
#include "views/DlgLegend.h"

#include <gtest/gtest.h>

#include <QAbstractButton>

#include <memory>
#include <mutex>

namespace {

constexpr unsigned kTripInfoCommand = 117;
constexpr unsigned kLegendCommand = 32985;

class FrameToolWindowsTest : public RunningFrameTest
{
};

} // namespace

TEST_F(FrameToolWindowsTest, TheTripWindowShowsThePanelsTripWhileItIsShown)
{
    ASSERT_NE(document->Engine(), nullptr);
    document->OnCmdMsg(kTripInfoCommand);
    CDlgInfoResourceTrip* window = frame->ToolWindows().TripWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(document->UpdateCommandUi(kTripInfoCommand).checked);
    frame->ShowInfoPane(true);
    CDlgInfo& panel = *frame->InfoPanel();

    // The search holds still while the test reads what the panel read.
    const std::lock_guard<std::recursive_mutex> readers(Engine().GetReadersLock());
    const TGen& incumbent = DecodedIncumbent(Engine(), "FrameToolWindowsTest");
    const auto customersOf = [&incumbent](int pair, int trip) {
        int customers = 0;
        for (const CStopPoint& stop : PairTripsOf(incumbent, pair)->GetTrip(trip)->stops)
            customers += stop.order >= 0 ? 1 : 0;
        return customers;
    };
    // The last trip of a pair that serves someone: the panel is sent to its first order stop,
    // as the map's found service sends it.
    panel.m_searchStop = true;
    for (int pair = 0; pair < Resources().pairs.GetSize(); ++pair)
        for (int trip = 0; trip < PairTripsOf(incumbent, pair)->GetTripCount(); ++trip)
            if (customersOf(pair, trip) > 0) {
                panel.m_lorryToFind = pair;
                panel.m_tripToFind = trip;
            }
    ASSERT_GE(panel.m_lorryToFind, 0);
    panel.m_stopToFind = 1;
    ASSERT_EQ(panel.FillData("FrameToolWindowsTest"), 1);
    panel.m_searchStop = false;

    const int row = panel.OrdersList()->GetFirstSelectedRow();
    ASSERT_GE(row, 0);
    const int trip = panel.OrdersRows().tripPositions[static_cast<std::size_t>(row)];
    EXPECT_EQ(window->GetTrip(), trip);
    const int customers = customersOf(panel.CurrentLorry(), trip);
    EXPECT_GT(customers, 0);
    EXPECT_EQ(window->CustomersList()->GetItemCount(), customers);

    // Hidden, the window keeps the trip but draws nothing new; the command shows it again.
    document->OnCmdMsg(kTripInfoCommand);
    EXPECT_FALSE(window->isVisible());
    window->CustomersList()->DeleteAllRows();
    frame->ToolWindows().ShowTrip(panel.CurrentLorry(), trip);
    EXPECT_EQ(window->CustomersList()->GetItemCount(), 0);
    document->OnCmdMsg(kTripInfoCommand);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(FrameToolWindowsTest, TheLegendStoresTheColoursThePanelReadsAndRefillsIt)
{
    frame->ShowInfoPane(true);
    CDlgInfo& panel = *frame->InfoPanel();
    document->OnCmdMsg(kLegendCommand);
    CDlgLegend* legend = frame->ToolWindows().Legend();
    ASSERT_NE(legend, nullptr);
    EXPECT_TRUE(legend->isVisible());
    EXPECT_TRUE(document->UpdateCommandUi(kLegendCommand).checked);
    // The legend opens on the configuration's colours, those the panel draws with.
    EXPECT_EQ(legend->List()->GetRowColor(0), 255u);

    panel.ClearLists();
    ASSERT_EQ(panel.TrucksList()->GetItemCount(), 0);
    qobject_cast<QAbstractButton*>(legend->GetDlgItem(CDlgLegend::kDefaultsId))->click();
    qobject_cast<QAbstractButton*>(legend->GetDlgItem(CDlgLegend::kApplyId))->click();
    EXPECT_EQ(trv::GetProfileString("Colors", "Work", "", ConfigurationFile()), "32767");
    EXPECT_EQ(document->UserColors().colors, TStateColors().colors);
    EXPECT_GT(panel.TrucksList()->GetItemCount(), 0);

    document->OnCmdMsg(kLegendCommand);
    EXPECT_FALSE(legend->isVisible());
    // A new plan makes the legend again over its own colours.
    frame->DeleteLegend();
    EXPECT_EQ(frame->ToolWindows().Legend(), nullptr);
}

TEST_F(FrameToolWindowsTest, TheDocumentsTrackingReachesTheHostedMap)
{
    ASSERT_NE(document->Engine(), nullptr);
    document->OnPlay(); // paused: the incumbent holds still
    bool tracked = false;
    const CLorriesDrivers& pairs = Resources().pairs;
    for (int row = 0; row < pairs.GetSize(); ++row) {
        document->CalcVehicleTracking(row, 600);
        const std::vector<TVehicleTrack>& tracks = document->VehicleTracks();
        tracked = tracked || (row < static_cast<int>(tracks.size()) &&
                              !tracks[static_cast<std::size_t>(row)].trackedRoute.empty());
    }
    EXPECT_TRUE(tracked);
}

TEST_F(FrameToolWindowsTest, AServiceFoundOnTheMapIsSelectedInThePanel)
{
    frame->ShowInfoPane(true);
    CDlgInfo& panel = *frame->InfoPanel();
    const std::lock_guard<std::recursive_mutex> readers(Engine().GetReadersLock());
    const TGen& incumbent = DecodedIncumbent(Engine(), "FrameToolWindowsTest");
    int pair = -1;
    int order = -1;
    for (int row = 0; row < Resources().pairs.GetSize() && order < 0; ++row)
        for (int trip = 0; trip < PairTripsOf(incumbent, row)->GetTripCount(); ++trip)
            for (const CStopPoint& stop : PairTripsOf(incumbent, row)->GetTrip(trip)->stops)
                if (order < 0 && stop.order >= 0) {
                    pair = row;
                    order = stop.order;
                }
    ASSERT_GE(order, 0);

    frame->ShowServiceInInfoPanel(pair, order);
    EXPECT_EQ(panel.CurrentLorry(), pair);
    const int row = panel.OrdersList()->GetFirstSelectedRow();
    ASSERT_GE(row, 0);
    EXPECT_EQ(panel.OrdersRows().orders[static_cast<std::size_t>(row)], order);
    // The request is answered once: the next refill searches nothing.
    EXPECT_FALSE(panel.m_searchOrder);
}
