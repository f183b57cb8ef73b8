// The running program's info panel opens the order editor on a double-clicked order; a line
// added and edited on its products page reaches the plan's order when the editor closes with OK.

#include "RunningFrameTest.h"
#include "controls/GeneralListCtrl.h"
#include "dialogs/DlgEditOrderTab.h"
#include "dialogs/DlgOrderLine.h"
#include "dialogs/EditorForms.h"
#include "dialogs/OrdersTabProducts.h"
#include "document/IncumbentTrips.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/Resources.h"
#include "model/Trip.h"
#include "model/TruckTrips.h"
#include "params/Parameters.h"
#include "views/DlgInfo.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include <mutex>

namespace {

class FrameOrderLinesTest : public RunningFrameTest
{
  protected:
    // As the windowed start-up does.
    FrameOrderLinesTest() { RegisterEditorForms(); }

    // Sends the panel to the last order stop of the plan; the order of the selected row.
    int SelectAnOrderInThePanel(CDlgInfo& panel)
    {
        const std::lock_guard<std::recursive_mutex> readers(Engine().GetReadersLock());
        const TGen& incumbent = DecodedIncumbent(Engine(), "FrameOrderLinesTest");
        panel.m_searchStop = true;
        for (int pair = 0; pair < Resources().pairs.GetSize(); ++pair)
            for (int trip = 0; trip < PairTripsOf(incumbent, pair)->GetTripCount(); ++trip)
                for (const CStopPoint& stop : PairTripsOf(incumbent, pair)->GetTrip(trip)->stops)
                    if (stop.order >= 0) {
                        panel.m_lorryToFind = pair;
                        panel.m_tripToFind = trip;
                    }
        panel.m_stopToFind = 1;
        if (panel.m_lorryToFind < 0 || panel.FillData("FrameOrderLinesTest") != 1)
            return -1;
        panel.m_searchStop = false;
        const int row = panel.OrdersList()->GetFirstSelectedRow();
        return row < 0 ? -1 : panel.GetOrderOfRow(row);
    }
};

// Answers the next plain line dialog with `quantity` typed (and `name`, when not empty).
void AnswerLineDialog(const std::string& name, const char* quantity, int& answered)
{
    QTimer::singleShot(0, [name, quantity, &answered] {
        auto* line = qobject_cast<CDlgOrderLine*>(QApplication::activeModalWidget());
        if (line == nullptr)
            return;
        if (!name.empty())
            qobject_cast<QLineEdit*>(line->GetDlgItem(CDlgOrderLine::kNameId))
                ->setText(QString::fromStdString(name));
        qobject_cast<QLineEdit*>(line->GetDlgItem(CDlgOrderLine::kQuantityId))->setText(quantity);
        line->OnOK();
        ++answered;
    });
}

TEST_F(FrameOrderLinesTest, ALineAddedAndEditedOnTheProductsPageReachesThePlan)
{
    ASSERT_NE(document->Engine(), nullptr);
    // The products page comes with the salesman's profile.
    UserParameters().NotSalesman = 0;
    frame->ShowInfoPane(true);
    CDlgInfo& panel = *frame->InfoPanel();
    const int order = SelectAnOrderInThePanel(panel);
    ASSERT_GE(order, 0);
    const COrderLines& lines = ModelContext().orders[order]->lines;
    const int before = lines.GetSize();
    int answered = 0;
    QTimer::singleShot(0, [&] {
        auto* editor = qobject_cast<CDlgEditOrderTab*>(QApplication::activeModalWidget());
        ASSERT_NE(editor, nullptr);
        COrdersTabProducts* products = nullptr;
        for (int k = 0; k < editor->GetPageCount() && products == nullptr; ++k)
            products = qobject_cast<COrdersTabProducts*>(editor->GetPage(k));
        ASSERT_NE(products, nullptr);
        AnswerLineDialog("Milk", "5", answered);
        products->OnAddLine();
        products->LinesList()->SelectOnlyRow(before);
        AnswerLineDialog("", "77", answered);
        products->OnEditLine();
        EXPECT_TRUE(products->IsModified());
        EXPECT_EQ(lines.GetSize(), before);
        editor->OnOK();
    });
    panel.OnDblclkOrdersInfo(-1);
    EXPECT_EQ(answered, 2);
    ASSERT_EQ(lines.GetSize(), before + 1);
    EXPECT_EQ(lines[before]->productName, "Milk");
    EXPECT_FLOAT_EQ(lines[before]->quantity, 77);
}

} // namespace
