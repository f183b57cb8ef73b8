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

#include <algorithm>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

namespace {

using FrameItems = std::vector<unsigned short>;

// Copies the items into a vector of their own, so a sequence read under the readers lock can still
// be used after the lock is released.
FrameItems GeneItems(const TGen& gene)
{
    return FrameItems(gene.GetItems(), gene.GetItems() + gene.GetLength());
}

class FrameOrderEditorTest : public RunningFrameTest
{
  protected:
    // As the windowed start-up does.
    FrameOrderEditorTest() { RegisterEditorForms(); }

    TGen& BestGene() { return *Engine().GetCurrentPopulation()->GetGen(0); }
    // The least cost of `base` with `item` at any place.
    float CheapestWith(const FrameItems& base, unsigned short item)
    {
        // One scratch gene serves all the trials, since SetItems gives it a new sequence on each
        // pass. A base of 3 items gives 4 trials, with the new item at places 0, 1, 2 and 3.
        CTrevantorGen probe(&Engine(), 0, nullptr);
        float cheapest = std::numeric_limits<float>::max();
        for (std::size_t at = 0; at <= base.size(); ++at) {
            FrameItems items = base;
            items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), item);
            probe.SetItems(items.data(), static_cast<int>(items.size()));
            probe.Repara();
            cheapest = std::min(cheapest, probe.EvaluateCost(1));
        }
        return cheapest;
    }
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
        // A match does not end the loops: each later trip with an order overwrites the one before,
        // so the panel goes to the last such trip. The readers lock covers both this reading and
        // the fill below.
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
    // Queued before the double-click because OnDblclkOrdersInfo returns only after the modal
    // editor closes; the timer fires in the editor's own event loop. The locals captured by
    // reference are still alive then, as the test is waiting in that call.
    QTimer::singleShot(0, [&] {
        auto* editor = qobject_cast<CDlgEditOrderTab*>(QApplication::activeModalWidget());
        ASSERT_NE(editor, nullptr);
        // The editor counts records from 1 and the plan counts orders from 0, so order 4 is shown
        // as record 5.
        shown = editor->GetCurrentRecord() == order + 1;
        auto* priority = qobject_cast<QLineEdit*>(
            editor->GetPage(0)->GetDlgItem(COrdersTabDetails::kPriorityId));
        // If the field is not found the editor is still closed with OK, so the test gets past the
        // modal loop and the priority check at the end reports the failure.
        if (priority != nullptr)
            priority->setText("7");
        editor->OnOK();
    });
    panel.OnDblclkOrdersInfo(-1);
    EXPECT_TRUE(shown);
    EXPECT_EQ(ModelContext().orders[order]->plan.priority, 7);
}

TEST_F(FrameOrderEditorTest, ANewOrderSavedInAPausedRunIsReinsertedOnceAtItsCheapestPlace)
{
    // The search has to stand still: the sequence copied below is the base of the expected cost at
    // the end, and a best gene that moved on meanwhile could not be compared with it.
    document->OnPause();
    ASSERT_TRUE(document->IsPaused());
    COrders& orders = ModelContext().orders;
    const int count = orders.GetSize();
    FrameItems before;
    {
        const std::lock_guard<std::recursive_mutex> readers(Engine().GetReadersLock());
        before = GeneItems(*Engine().Incumbente("FrameOrderEditorTest", false, false));
    }
    CDlgEditOrderTab editor(frame.get());
    editor.SetPlan(std::make_unique<CRecordEditorPlan>(document.get()));
    // With -1 the editor starts on a new record, so saving adds an order instead of changing one.
    editor.SetCurrentRecord(-1);
    ASSERT_TRUE(editor.Create());
    auto* code =
        qobject_cast<QLineEdit*>(editor.GetPage(0)->GetDlgItem(COrdersTabDetails::kCodeId));
    ASSERT_NE(code, nullptr);
    code->setText("NEW");
    // The customer is what the search must see: its change makes the close update a replay.
    auto* customer = qobject_cast<QLineEdit*>(editor.GetPage(0)->GetDlgItem(1005));
    ASSERT_NE(customer, nullptr);
    customer->setText("NEWC");
    const int bound = Engine().GetItemBound();
    editor.OnCommand(CGeneralPageContainerDlg::kSaveId);
    ASSERT_EQ(orders.GetSize(), count + 1);
    EXPECT_EQ(Engine().GetItemBound(), bound + 1);
    // Items number the pairs first and the orders after them: with 3 pairs and 10 earlier orders,
    // the new order has index 10 and item 13. The twin below is found by the reverse step, item
    // minus pair count.
    const auto item = static_cast<unsigned short>(Resources().pairs.GetSize() + count);
    {
        // The new order shares the place of the order in the middle of the sequence, so the
        // end where the engine appended it is not where it costs least.
        COrder& added = *orders[count];
        const COrder& twin = *orders[before[before.size() / 2] - Resources().pairs.GetSize()];
        added.customer.location.coordinates = twin.customer.location.coordinates;
        added.customer.location.city = added.customer.location.code = "NEWC";
        added.customer.location.reference = twin.customer.location.reference;
        added.lines.header.totalQuantity = 1;
        added.plan.possibleRow = 0;
        added.plan.possibleDriverRow = 0;
    }
    editor.OnOK();
    const FrameItems after = GeneItems(BestGene());
    // A count of 0 would mean the order was lost on closing, and 2 that it was inserted without
    // removing the appended one.
    EXPECT_EQ(std::count(after.begin(), after.end(), item), 1);
    EXPECT_TRUE(BestGene().EsValido());
    // The expected cost is computed only now, after the new order has its final coordinates and
    // quantity, by trying each place in the old sequence.
    EXPECT_FLOAT_EQ(BestGene().GetCoste(), CheapestWith(before, item));
}

} // namespace
