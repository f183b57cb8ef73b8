// The product availability window through its widgets: the rows the unplanned demand gives, the
// stock the "Quantity" cell and the ticks write into exactly their rows' lines, the load groups.

#include "dialogs/DlgProductsList.h"

#include "WidgetTest.h"
#include "controls/Popup.h"
#include "controls/WindowUtils.h"
#include "dialogs/EditorForms.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "params/Parameters.h"
#include "platform/UserPrompt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using ProductsWindow = CDlgProductsList;

// The tests fill the global model context with AddLine, open the window after that, and then act
// on it through simulated mouse and key input. Results are read twice: as cell texts through Row,
// and as stock values in the model through Stocks.
class DlgProductsListTest : public trv::test::WidgetTest
{
  protected:
    void SetUp() override
    {
        // The orders live behind a global accessor, so without the reset one test's lines would
        // add to the demand shown in the next.
        WidgetTest::SetUp();
        ResetUserParameters();
        ResetModelContext();
        RegisterEditorForms();
    }
    void TearDown() override
    {
        // The window goes before the orders it was opened on, and both go before the base class
        // takes down its own environment.
        window.reset();
        ResetModelContext();
        WidgetTest::TearDown();
    }

    // Puts the line alone into an order of its own, which lets Stocks read lines[0] of each order.
    // The raw pointer is handed to order->lines and is not deleted here. A stock of -1 means no
    // limit.
    COrderLine& AddLine(const char* factory, const char* product, float quantity, int stock,
                        const char* group = "")
    {
        COrders& orders = ModelContext().orders;
        COrder* order = orders.AddOrder();
        order->plan.index = orders.GetSize() - 1;
        order->wareHouse.Edit().location.code = factory;
        auto* line = new COrderLine;
        line->productName = product;
        line->quantity = quantity;
        line->stockForAutoAssign = stock;
        line->loadGroup = group;
        order->lines.Add(line);
        return *line;
    }
    // A failed ASSERT leaves this helper but not the calling test, which would run on.
    void Open()
    {
        window = std::make_unique<ProductsWindow>();
        ASSERT_TRUE(window->Create());
        window->show();
        QApplication::setActiveWindow(window.get());
        PumpMessages();
    }
    CListCtrlProductos& Products() { return *window->ProductsList(); }
    // Column 0 is left out, so the text of column n sits at index n - 1: factory 0, group 1,
    // product 2, demand 3, quantity cell 4.
    std::vector<std::string> Row(int row)
    {
        std::vector<std::string> texts;
        for (int column = 1; column <= 5; ++column)
            texts.push_back(Products().GetItemText(row, column));
        return texts;
    }
    // Looks rows up by content because rows of one product have no fixed order. Returns the first
    // match, or -1; an empty quantity finds a row without a limit.
    int FindRow(const std::string& factory, const std::string& quantity)
    {
        for (int row = 0; row < Products().GetItemCount(); ++row)
            if (Row(row)[0] == factory && Row(row)[4] == quantity)
                return row;
        return -1;
    }
    void TypeQuantity(int row, const QString& text)
    {
        CListCtrlProductos& list = Products();
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {},
                           list.GetCellRect(row, ProductsWindow::kQuantityColumn).center());
        PumpMessages();
        CPopUpEdit* edit = list.GetPopupEdit();
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(edit->isVisible());
        // The old text is removed explicitly because typing an empty string sends no keys at all
        // and would otherwise leave the old value standing.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
        PumpMessages();
    }
    // One value per order, in the order of the AddLine calls.
    std::vector<int> Stocks() const
    {
        std::vector<int> stocks;
        for (const COrder* order : ModelContext().orders)
            stocks.push_back(order->lines[0]->stockForAutoAssign);
        return stocks;
    }

    trv::RecordingUserPrompt prompt;
    std::unique_ptr<ProductsWindow> window;
};

TEST_F(DlgProductsListTest, RowsShowTheUnplannedDemandPerKeySortedByProduct)
{
    AddLine("F1", "ZINC", 1, -1);
    AddLine("F1", "A#B", 1.25f, -1, "G");
    // Differs from the line before in case alone, so both fall into one row: 1.25 + 2.25 = 3.50.
    AddLine("F1", "a#b", 2.25f, -1, "g");
    AddLine("F2", "A#B", 4, 0, "G");
    AddLine("F1", "ZINC", 9, -1);
    AddLine("F1", "ZINC", 50, -1);
    // Takes out the order with 50 ZINC. The row then shows 1 + 9 = 10.00 instead of 60.00.
    ModelContext().orders[5]->plan.deactivated = 1;
    Open();
    ASSERT_EQ(Products().GetItemCount(), 3);
    // Sorted by product; rows of one product keep no order among themselves.
    std::vector<std::vector<std::string>> rows;
    for (int row = 0; row < 3; ++row)
        rows.push_back(Row(row));
    // Has to be checked before the sort below, which compares factory and group first and so moves
    // ZINC to the front.
    EXPECT_EQ(rows[2][2], "ZINC");
    std::sort(rows.begin(), rows.end());
    const std::vector<std::vector<std::string>> expected = {
        {"F1", "", "ZINC", "10.00", ""},
        {"F1", "G", "A#B", "3.50", ""},
        {"F2", "G", "A#B", "4.00", "0"},
    };
    EXPECT_EQ(rows, expected);
    // A stock of -1 gives an empty cell and a tick, a stock of 0 gives "0" and no tick.
    EXPECT_TRUE(Products().IsChecked(FindRow("F1", "")));
    EXPECT_FALSE(Products().IsChecked(FindRow("F2", "0")));
}

TEST_F(DlgProductsListTest, QuantityAndTicksWriteTheirRowsLinesOnly)
{
    AddLine("F1", "OIL", 1, -1);
    AddLine("F1", "OIL", 1, -1);
    AddLine("F2", "OIL", 1, -1);
    AddLine("F1", "OIL", 1, 5);
    Open();
    // Four lines make three rows: the stock is part of the key, so the F1 line with 5 stands apart
    // from the two F1 lines with -1.
    ASSERT_EQ(Products().GetItemCount(), 3);
    const int row = FindRow("F1", "");
    ASSERT_GE(row, 0);

    TypeQuantity(row, "0");
    // The row stands for the first two orders, so both get the value while F2 and the F1 line with
    // 5 keep theirs.
    EXPECT_EQ(Stocks(), (std::vector<int>{0, 0, -1, 5}));
    EXPECT_FALSE(Products().IsChecked(row));
    EXPECT_EQ(Row(row)[4], "0");

    TypeQuantity(row, "");
    EXPECT_EQ(Stocks(), (std::vector<int>{-1, -1, -1, 5}));
    EXPECT_TRUE(Products().IsChecked(row));

    // No number: refused in the cell, nothing written.
    TypeQuantity(row, "many");
    ASSERT_EQ(prompt.calls.size(), 1u);
    EXPECT_EQ(prompt.calls[0].key, "ItsValueMustBeANumber");
    EXPECT_EQ(Row(row)[4], "");
    EXPECT_EQ(Stocks(), (std::vector<int>{-1, -1, -1, 5}));

    // Unticking writes "0"; ticking again clears the limit.
    Products().ToggleCheck(row);
    PumpMessages();
    EXPECT_EQ(Row(row)[4], "0");
    EXPECT_EQ(Stocks(), (std::vector<int>{0, 0, -1, 5}));
    // Typed into a row that is unticked at this point, so a positive limit also has to bring the
    // tick back.
    TypeQuantity(row, "12");
    EXPECT_EQ(Stocks(), (std::vector<int>{12, 12, -1, 5}));
    EXPECT_TRUE(Products().IsChecked(row));

    // Enter stores without closing and changes no line alone; Escape hides the window.
    const std::vector<int> before = Stocks();
    QTest::keyClick(window.get(), Qt::Key_Return);
    PumpMessages();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(Stocks(), before);
    QTest::keyClick(window.get(), Qt::Key_Escape);
    PumpMessages();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(DlgProductsListTest, TogglingALoadGroupSetsItsFlag)
{
    CProductLoadGroups& groups = ModelContext().loadGroups;
    int index = -1;
    for (const char* name : {"G2", "", "G1"})
        groups.FindOrAdd(name, index);
    Open();
    CListCtrlProductLoadGroups& list = *window->LoadGroupsList();
    // The unnamed group gets no row and the rest are sorted, so row 0 is G1 at model index 2 and
    // row 1 is G2 at model index 0.
    ASSERT_EQ(list.GetItemCount(), 2);
    EXPECT_EQ(list.GetItemText(0, 1), "G1");
    EXPECT_TRUE(list.IsChecked(1));
    list.ToggleCheck(1);
    PumpMessages();
    // Row 1 has to reach G2 at index 0; using the row number as the model index would hit the
    // unnamed group.
    EXPECT_EQ(groups[0]->flag, 0);
    EXPECT_EQ(groups[2]->flag, 1);
    // A group the list names but the plan no longer has changes nothing.
    groups.RemoveAll();
    groups.FindOrAdd("OTHER", index);
    list.ToggleCheck(0);
    PumpMessages();
    // Row 0 still stands for G1, so OTHER keeps its flag of 1 although it now sits at index 0.
    EXPECT_EQ(groups[0]->flag, 1);
}

} // namespace
