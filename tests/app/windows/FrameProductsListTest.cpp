// The main frame's products list: made hidden with the frame, shown and hidden by its command,
// refilled by the plan's engine-data updates, and giving an import's new lines their stock.

#include "FrameTest.h"
#include "controls/WindowUtils.h"
#include "dialogs/DlgProductsList.h"
#include "dialogs/EditorForms.h"
#include "model/ModelContext.h"
#include "model/Orders.h"

#include <gtest/gtest.h>

namespace {

class FrameProductsListTest : public FrameTest
{
  protected:
    // As the windowed start-up does before the frame is made.
    FrameProductsListTest() { RegisterEditorForms(); }

    static COrderLine& AddOrderLine(const char* factory, const char* product)
    {
        COrders& orders = ModelContext().orders;
        COrder* order = orders.AddOrder();
        order->plan.index = orders.GetSize() - 1;
        order->wareHouse.Edit().location.code = factory;
        auto* line = new COrderLine;
        line->productName = product;
        line->quantity = 2;
        order->lines.Add(line);
        return *line;
    }
};

TEST_F(FrameProductsListTest, TheCommandShowsTheListTheUpdatesRefillItAndImportsTakeItsStock)
{
    CDlgProductsList* list = frame->ProductsList();
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(list->isVisible());
    frame->OnFrameCommand(CMainFrame::kProductsListCommand);
    EXPECT_TRUE(list->isVisible());
    EXPECT_TRUE(frame->FrameCommandUi(CMainFrame::kProductsListCommand)->checked);

    const COrderLine& first = AddOrderLine("F1", "OIL");
    AddOrderLine("F2", "GAS");
    EXPECT_EQ(list->ProductsList()->GetItemCount(), 0);
    document.UpdateEngineData(false, 0, 0);
    CListCtrlProductos& products = *list->ProductsList();
    ASSERT_EQ(products.GetItemCount(), 2);

    // The planner unticks the oil row; a later import brings another oil line of F1.
    const int oil = products.FindRow("OIL", CDlgProductsList::kProductColumn);
    ASSERT_GE(oil, 0);
    products.ToggleCheck(oil);
    PumpMessages();
    EXPECT_EQ(first.stockForAutoAssign, 0);
    const COrderLine& imported = AddOrderLine("F1", "OIL");
    const COrderLine& other = AddOrderLine("F3", "OIL");
    ASSERT_TRUE(ModelContext().storeLoadGroups);
    ModelContext().storeLoadGroups();
    EXPECT_EQ(imported.stockForAutoAssign, 0);
    EXPECT_EQ(other.stockForAutoAssign, -1);

    frame->OnFrameCommand(CMainFrame::kProductsListCommand);
    EXPECT_FALSE(list->isVisible());
}

} // namespace
