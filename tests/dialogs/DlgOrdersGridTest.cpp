// The orders grid through its widgets: rows per order or per line, the view modes, the empty
// collection, find and the stored column widths.

#include "dialogs/DlgOrdersGrid.h"

#include "GridFixture.h"
#include "WindowWatch.h"
#include "controls/CheckListCtrl.h"
#include "dialogs/DlgFilterColumn.h"
#include "dialogs/DlgWarehousesGrid.h"

#include <gtest/gtest.h>

#include <QLineEdit>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using trv::test::GridTest;
using trv::test::Item;
using Texts = std::vector<std::string>;

class OrdersGridTest : public GridTest
{
  protected:
    void SetUp() override
    {
        GridTest::SetUp();
        // "Servicio" is the noun expected in the single row of an empty grid, and "NoMoreResults"
        // is the message whose showings the find test counts.
        SetTexts({{"Service", "Servicio"}, {"NoMoreResults", "No more"}});
    }
    // Three orders: A7 with two lines, B2 without lines (deactivated), C3 with one line.
    void AddThreeOrders()
    {
        AddOrderWithLines("A7", {"P1", "P2"});
        // AddOrder gives access to the stored order, so the flag set here changes the order in the
        // plan. B2 is the only order the active view leaves out.
        AddOrder("B2", 1).plan.deactivated = 1;
        AddOrderWithLines("C3", {"P3"});
    }
    // The text is entered anew before each click, so a repeated call with the same text also
    // checks that the search goes on from the last hit instead of starting over.
    void Find(CDlgGrid& grid, const std::string& text, int button)
    {
        Item<QLineEdit>(grid, CDlgGrid::kFindTextId)->setText(QString::fromStdString(text));
        Click(grid, button);
    }
    static bool Enabled(const CDlgGrid& grid, int id) { return grid.GetDlgItem(id)->isEnabled(); }
};

TEST_F(OrdersGridTest, RowsFollowTheOrdersTheirLinesAndTheViewMode)
{
    AddThreeOrders();
    // `codes` is the first column from top to bottom without the header, and `items` holds for
    // each of those rows the index of its order in the plan. In the active view the rows A7 and C3
    // give 0 and 2: the index does not close up over the hidden B2.
    struct Case
    {
        const char* columns;
        int viewButton;
        Texts codes;
        std::vector<int> items;
    };
    const Case cases[] = {
        {"ORDER_CODE,CUSTOMER_NAME", CDlgGrid::kViewAllId, {"A7", "B2", "C3"}, {0, 1, 2}},
        {"ORDER_CODE,CUSTOMER_NAME", CDlgGrid::kViewActiveId, {"A7", "C3"}, {0, 2}},
        {"ORDER_CODE,CUSTOMER_NAME", CDlgGrid::kViewDeactivatedId, {"B2"}, {1}},
        // A line variable: one row per line, an order without lines keeps one row.
        {"ORDER_CODE,PRODUCT_CODE", CDlgGrid::kViewAllId, {"A7", "A7", "B2", "C3"}, {0, 0, 1, 2}},
    };
    for (const Case& c : cases) {
        // The columns are chosen before the grid is opened, and each case opens a grid of its own.
        UseOrderColumns(c.columns);
        auto grid = Open<CDlgOrdersGrid>();
        Click(*grid, c.viewButton);
        EXPECT_EQ(Column(*grid, 0), c.codes) << c.columns << " " << c.viewButton;
        std::vector<int> items;
        // Row 0 is the header and stands for no order, so the walk starts at 1.
        for (int row = 1; row < grid->Grid().GetRowCount(); ++row)
            items.push_back(grid->RowItem(row));
        EXPECT_EQ(items, c.items) << c.columns;
    }
    UseOrderColumns("ORDER_CODE,PRODUCT_CODE");
    auto lines = Open<CDlgOrdersGrid>();
    EXPECT_TRUE(lines->ShowsLines());
    // The empty text is the row of B2, which has no line and so no product. The two lines of A7
    // take the first two rows.
    EXPECT_EQ(Column(*lines, 1), (Texts{"P1", "P2", "", "P3"}));
    EXPECT_EQ(lines->GetKeyColumn(CDlgGrid::kProductCodeColumn), 1);
}

TEST_F(OrdersGridTest, AnEmptyCollectionShowsTheSingularNounAndDeleteDoesNothing)
{
    auto grid = Open<CDlgOrdersGrid>();
    // The header and one row with the noun. That row stands for no order, which is why selecting
    // it and pressing Delete must neither ask nor remove anything.
    ASSERT_EQ(grid->Grid().GetRowCount(), 2);
    EXPECT_EQ(grid->Grid().GetItemText(1, 0), "Servicio");
    EXPECT_EQ(grid->Grid().GetItemText(1, 1), "");
    EXPECT_EQ(grid->Grid().GetItemText(1, 2), "");
    SelectRows(*grid, 1, 1);
    Click(*grid, CDlgGrid::kDeleteId);
    EXPECT_TRUE(prompt.calls.empty());
    EXPECT_EQ(grid->Grid().GetRowCount(), 2);
}

TEST_F(OrdersGridTest, FindWalksCellsAndSaysOnceWhenNothingIsLeft)
{
    AddThreeOrders();
    UseOrderColumns("ORDER_CODE,CUSTOMER_NAME");
    auto grid = Open<CDlgOrdersGrid>();
    CGridCtrl& cells = grid->Grid();
    // The colour before any hit, kept to check that the highlight is taken off again when the
    // search moves on.
    const ColorRef before = cells.GetCell(1, 1)->bkColour;
    // Next starts at row 1, never in the header, and highlights the hit.
    Find(*grid, "customer", CDlgGrid::kFindNextId);
    EXPECT_EQ(grid->GetLastFound(), CCellID(1, 1));
    EXPECT_EQ(cells.GetCell(1, 1)->bkColour, CDlgGrid::kFoundColour);
    Find(*grid, "customer", CDlgGrid::kFindNextId);
    EXPECT_EQ(grid->GetLastFound(), CCellID(2, 1));
    EXPECT_EQ(cells.GetCell(1, 1)->bkColour, before);
    // Found nowhere: one message, find-next disabled until a find-previous ran.
    Find(*grid, "nowhere", CDlgGrid::kFindNextId);
    EXPECT_FALSE(Enabled(*grid, CDlgGrid::kFindNextId));
    // Called directly, because a click on the disabled button would do nothing. Even so the
    // message count must stay at 1.
    grid->FindNext();
    EXPECT_EQ(MessageCount("NoMoreResults"), 1);
    // Previous also searches the header row.
    Item<QLineEdit>(*grid, CDlgGrid::kFindTextId)
        ->setText(QString::fromStdString(cells.GetItemText(0, 0)));
    grid->FindPrevious();
    EXPECT_EQ(grid->GetLastFound(), CCellID(0, 0));
    EXPECT_TRUE(Enabled(*grid, CDlgGrid::kFindNextId));
    // An empty text matches every cell: one cell per find.
    Find(*grid, "", CDlgGrid::kFindNextId);
    // The search goes on from the header hit at (0,0), cell by cell from left to right. The grid
    // has two columns, so (0,1) is followed by the first cell of the next row, (1,0).
    EXPECT_EQ(grid->GetLastFound(), CCellID(0, 1));
    Find(*grid, "", CDlgGrid::kFindNextId);
    EXPECT_EQ(grid->GetLastFound(), CCellID(1, 0));
}

TEST_F(OrdersGridTest, StoredWidthsFitOrSpreadAndAreWrittenBack)
{
    AddThreeOrders();
    struct Case
    {
        const char* widths;
        bool spread;
    };
    const Case cases[] = {
        {"-1,-1,-1", true},  // every column fitted: the free width is spread
        {"-1,-1", true},     // a count that differs from the columns
        {"60,70,90", false}, // given widths stay
    };
    for (const Case& c : cases) {
        UseOrderColumns("ORDER_CODE,CUSTOMER_NAME,TOTAL_QUANTITY", c.widths);
        auto grid = Open<CDlgOrdersGrid>();
        const CGridCtrl& cells = grid->Grid();
        // The width the columns can fill: the client width less the border on both sides. Spread
        // columns must add up to exactly this.
        const int client = cells.GetClientWidth() - 2 * cells.GetBorderWidth();
        if (c.spread)
            EXPECT_EQ(cells.GetTotalWidth(), client) << c.widths;
        else
            EXPECT_EQ(cells.GetColumnWidths(), (Texts{"60", "70", "90"})) << c.widths;
    }
    UseOrderColumns("ORDER_CODE,CUSTOMER_NAME,TOTAL_QUANTITY", "60,70,90");
    auto grid = Open<CDlgOrdersGrid>();
    // Only the middle column is changed, so 60, 95, 90 after closing shows that the width on
    // screen is written back and the other two are kept.
    grid->Grid().SetColumnWidth(1, 95);
    Click(*grid, CDlgGrid::kCloseId);
    EXPECT_EQ(SavedWidths(), (Texts{"60", "95", "90"}));
    // A reset stores -1 for each of the three columns, the value that has them fitted again when a
    // grid is next opened.
    grid->ResetColumns();
    EXPECT_EQ(SavedWidths(), (Texts{"-1", "-1", "-1"}));
}

} // namespace

// ---- Column filters through the grid's funnel and the filter dialog ------------------------

namespace {

class OrdersGridFilterTest : public OrdersGridTest
{
  protected:
    // Opens the column's filter from the grid, lets `act` work on the dialog, then OK.
    void Filter(CDlgGrid& grid, int column, const std::function<void(CDlgFilterColumn&)>& act)
    {
        // The watch has to be in place before the filter is opened: the dialog is modal, so
        // control does not return here until it closes, and `act` can work on it only from this
        // callback.
        auto watch = WhenShown(ShownWindow::Modal, [act](QWidget* shown) {
            auto* dialog = dynamic_cast<CDlgFilterColumn*>(shown);
            // Some other modal window is closed at once; left open it would keep the test waiting
            // in its message loop.
            if (dialog == nullptr) {
                shown->close();
                return;
            }
            act(*dialog);
            // Lets the work queued by `act` finish before OK takes over the ticks.
            PumpMessages();
            Item<QAbstractButton>(*dialog, IDOK)->click();
        });
        grid.Grid().OpenColumnFilter(column);
        PumpMessages();
    }
    static void ClickCheckAll(CDlgFilterColumn& dialog)
    {
        dialog.CheckAll()->click();
        PumpMessages();
    }
    static bool Filtered(const CDlgGrid& grid)
    {
        return Item<QCheckBox>(grid, CDlgGrid::kFilteredId)->isChecked();
    }
};

TEST_F(OrdersGridFilterTest, UntickingEveryValueLeavesTheHeaderAndFilteredShowsAllAgain)
{
    AddThreeOrders();
    auto grid = Open<CDlgOrdersGrid>();
    Filter(*grid, 0, [](CDlgFilterColumn& dialog) {
        EXPECT_EQ(dialog.CheckAll()->checkState(), Qt::Checked);
        ClickCheckAll(dialog);
        EXPECT_EQ(dialog.GetShownCount(), 0);
        EXPECT_EQ(dialog.CheckAll()->checkState(), Qt::Unchecked);
    });
    // Only the header is left. This differs from an empty collection, which keeps a second row
    // with the noun: here the orders exist and are just filtered out.
    EXPECT_EQ(grid->Grid().GetRowCount(), 1);
    EXPECT_TRUE(Filtered(*grid));
    // Unticking the box drops the filter, so the three orders come back without the dialog being
    // opened again.
    Click(*grid, CDlgGrid::kFilteredId);
    EXPECT_EQ(Column(*grid, 0), (Texts{"A7", "B2", "C3"}));
    EXPECT_FALSE(Filtered(*grid));
}

TEST_F(OrdersGridFilterTest, CheckAllFromMixedUnticksThenTicksAndEverythingTickedEmptiesTheMap)
{
    AddThreeOrders();
    auto grid = Open<CDlgOrdersGrid>();
    // The map goes from a cell's text to 1 for shown or 0 for hidden. A value without an entry is
    // shown, so this single entry hides B2 and leaves A7 and C3.
    grid->Grid().ColumnFilterSet(0) = {{"B2", 0}};
    // The filter was changed behind the grid's back, so the rows must be refilled before they
    // follow it.
    grid->FillGrid(0);
    EXPECT_EQ(Column(*grid, 0), (Texts{"A7", "C3"}));
    Filter(*grid, 0, [](CDlgFilterColumn& dialog) {
        EXPECT_EQ(dialog.CheckAll()->checkState(), Qt::PartiallyChecked);
        // From the mixed state the first click unticks everything, giving 0 values, and only the
        // second ticks all 3.
        ClickCheckAll(dialog);
        EXPECT_EQ(dialog.GetShownCount(), 0);
        ClickCheckAll(dialog);
        EXPECT_EQ(dialog.GetShownCount(), 3);
        EXPECT_EQ(dialog.CheckAll()->checkState(), Qt::Checked);
    });
    // With everything ticked the map ends up empty instead of holding three entries of 1. An empty
    // map is what makes the column count as unfiltered.
    EXPECT_TRUE(grid->Grid().ColumnFilterSet(0).empty());
    EXPECT_FALSE(Filtered(*grid));
    EXPECT_EQ(Column(*grid, 0), (Texts{"A7", "B2", "C3"}));
}

TEST_F(OrdersGridFilterTest, AValueFirstSeenAfterTheFilterIsShown)
{
    AddThreeOrders();
    auto grid = Open<CDlgOrdersGrid>();
    // Untick A7 only.
    Filter(*grid, 0, [](CDlgFilterColumn& dialog) {
        // Row 0 of the dialog's list is A7, the first of the values.
        dialog.List()->ToggleCheck(0);
        PumpMessages();
        EXPECT_EQ(dialog.CheckAll()->checkState(), Qt::PartiallyChecked);
    });
    // A partial choice stores an entry for each value listed, the ticked ones too.
    EXPECT_EQ(grid->Grid().ColumnFilterSet(0),
              (std::map<std::string, int>{{"A7", 0}, {"B2", 1}, {"C3", 1}}));
    // D4 has no entry in the stored map, so it is shown after the refill while A7 stays hidden and
    // the filter stays on.
    AddOrder("D4", 1);
    grid->FillGrid(0);
    EXPECT_EQ(Column(*grid, 0), (Texts{"B2", "C3", "D4"}));
    EXPECT_TRUE(Filtered(*grid));
}

} // namespace

// ---- Layout and the warehouses grid ----------------------------------------------------------

namespace {

TEST_F(OrdersGridTest, BelowSevenHundredPixelsOnlyTheActivationButtonsStay)
{
    AddThreeOrders();
    auto grid = Open<CDlgOrdersGrid>(0, 900);
    // Asks for real visibility on screen, so a hidden parent would count as well.
    const auto shown = [&grid](int id) { return grid->GetDlgItem(id)->isVisible(); };
    EXPECT_TRUE(shown(CDlgGrid::kFindTextId));
    EXPECT_TRUE(shown(CDlgGrid::kCloseId));
    grid->resize(650, 480);
    // The buttons are checked only after the pending resize and layout events have been handled.
    PumpMessages();
    for (int id : {CDlgGrid::kFindTextId, CDlgGrid::kFindNextId, CDlgGrid::kFindPreviousId,
                   CDlgGrid::kCloseId, CDlgGrid::kAddId, CDlgGrid::kDeleteId, CDlgGrid::kPrefixId,
                   CDlgGrid::kEditId})
        EXPECT_FALSE(shown(id)) << id;
    for (int id : {CDlgGrid::kActivateId, CDlgGrid::kDeactivateId})
        EXPECT_TRUE(shown(id)) << id;
    // The grid keeps to the window.
    EXPECT_LE(grid->Grid().geometry().right(), grid->width());
}

TEST_F(GridTest, TheWarehousesGridListsEveryWarehouseAndHidesWhatItDoesNotUse)
{
    AddWarehouse("W1", "NORTH");
    AddWarehouse("W2", "SOUTH");
    auto grid = Open<CDlgWarehousesGrid>(6);
    grid->SetViewMode(2);
    // The two counts differ by the header: the control counts it and gives 3, the dialog leaves it
    // out and gives 2. Both warehouses are listed although a view mode was set just before.
    EXPECT_EQ(grid->Grid().GetRowCount(), 3);
    EXPECT_EQ(grid->GetRowCount(), 2);
    for (int id : {CDlgGrid::kAddId, CDlgGrid::kActivateId, CDlgGrid::kDeactivateId,
                   CDlgGrid::kDeleteId, CDlgGrid::kSaveAsId, CDlgGrid::kViewAllId,
                   CDlgGrid::kViewActiveId, CDlgGrid::kViewDeactivatedId})
        EXPECT_FALSE(grid->GetDlgItem(id)->isVisible()) << id;
    EXPECT_TRUE(grid->GetDlgItem(CDlgGrid::kDeactivateOthersId)->isVisible());
    // The prefix button is not among the hidden ones; it is only disabled.
    EXPECT_FALSE(grid->GetDlgItem(CDlgGrid::kPrefixId)->isEnabled());
}

} // namespace
