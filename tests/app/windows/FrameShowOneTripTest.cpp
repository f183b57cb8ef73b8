// The running program's "show one trip" command: the trip of the orders row the planner chose
// in the info panel is routed and the map shows that trip alone.

#include "RunningFrameTest.h"
#include "controls/GeneralListCtrl.h"
#include "model/Resources.h"
#include "views/DlgInfo.h"

#include <gtest/gtest.h>

#include <mutex>

namespace {

constexpr unsigned kShowOneTripCommand = 33217;
constexpr int kOneTripMapMode = 5;

TEST_F(RunningFrameTest, ShowOneTripShowsTheTripOfTheChosenRow)
{
    ASSERT_NE(document->Engine(), nullptr);
    document->OnPause();
    frame->ShowInfoPane(true);
    CDlgInfo& panel = *frame->InfoPanel();
    {
        const std::lock_guard<std::recursive_mutex> readers(Engine().GetReadersLock());
        ASSERT_EQ(panel.FillData("FrameShowOneTripTest"), 1);
    }
    CGeneralListCtrl& trucks = *panel.TrucksList();
    CGeneralListCtrl& orders = *panel.OrdersList();
    // The first pair whose orders list holds a row of a trip.
    int tripRow = -1;
    for (int pairRow = 0; pairRow < trucks.GetItemCount() && tripRow < 0; ++pairRow) {
        trucks.SelectOnlyRow(pairRow);
        panel.FillOrdersOfSelection();
        for (int row = 0; row < orders.GetItemCount() && tripRow < 0; ++row) {
            orders.SelectOnlyRow(row);
            if (panel.GetFocusedTrip() >= 0)
                tripRow = row;
        }
    }
    ASSERT_GE(tripRow, 0) << "no pair of the plan has a trip";
    ASSERT_EQ(frame->FocusedPanelEntry(), panel.GetFocusedTrip());
    ASSERT_TRUE(document->OnCmdMsg(kShowOneTripCommand));
    EXPECT_EQ(document->Views()->MapViewMode(), kOneTripMapMode);
}

} // namespace
