// The running program's info panel opens the order editor on a double-clicked order, and the
// change saved there reaches the plan's order list.

#include "RunFixture.h"
#include "RunningFrameTest.h"
#include "TempFolder.h"
#include "WidgetTest.h"
#include "app/MainFrm.h"
#include "controls/GeneralListCtrl.h"
#include "controls/WindowUtils.h"
#include "dialogs/DlgEditOrderTab.h"
#include "dialogs/EditorForms.h"
#include "dialogs/OrdersTabDetails.h"
#include "document/IncumbentTrips.h"
#include "document/TimerService.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/Trip.h"
#include "model/TruckTrips.h"
#include "optimiser/TrevantorEngine.h"
#include "optimiser/TrevantorGen.h"
#include "platform/Profile.h"
#include "views/DlgInfo.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include <memory>
#include <mutex>

namespace {

class FrameOrderEditorTest : public RunningFrameTest
{
  protected:
    // As the windowed start-up does.
    FrameOrderEditorTest() { RegisterEditorForms(); }
};

TEST_F(FrameOrderEditorTest, ADoubleClickedOrderIsEditedAndSaved)
{
    ASSERT_NE(document->Engine(), nullptr);
    frame->ShowInfoPane(true);
    CDlgInfo& panel = *frame->InfoPanel();
    {
        // The panel is sent to the first order stop of a trip that serves someone.
        const std::lock_guard<std::recursive_mutex> readers(Engine().GetReadersLock());
        const TGen& incumbent = DecodedIncumbent(Engine(), "FrameOrderEditorTest");
        panel.m_searchStop = true;
        for (int pair = 0; pair < Resources().pairs.GetSize(); ++pair)
            for (int trip = 0; trip < PairTripsOf(incumbent, pair)->GetTripCount(); ++trip)
                for (const CStopPoint& stop : PairTripsOf(incumbent, pair)->GetTrip(trip)->stops)
                    if (stop.order >= 0) {
                        panel.m_lorryToFind = pair;
                        panel.m_tripToFind = trip;
                    }
        ASSERT_GE(panel.m_lorryToFind, 0);
        panel.m_stopToFind = 1;
        ASSERT_EQ(panel.FillData("FrameOrderEditorTest"), 1);
        panel.m_searchStop = false;
    }
    const int row = panel.OrdersList()->GetFirstSelectedRow();
    ASSERT_GE(row, 0);
    const int order = panel.GetOrderOfRow(row);
    bool shown = false;
    QTimer::singleShot(0, [&] {
        auto* editor = qobject_cast<CDlgEditOrderTab*>(QApplication::activeModalWidget());
        ASSERT_NE(editor, nullptr);
        shown = editor->GetCurrentRecord() == order + 1;
        auto* priority = qobject_cast<QLineEdit*>(
            editor->GetPage(0)->GetDlgItem(COrdersTabDetails::kPriorityId));
        if (priority != nullptr)
            priority->setText("7");
        editor->OnOK();
    });
    panel.OnDblclkOrdersInfo(-1);
    EXPECT_TRUE(shown);
    EXPECT_EQ(ModelContext().orders[order]->plan.priority, 7);
}

} // namespace
