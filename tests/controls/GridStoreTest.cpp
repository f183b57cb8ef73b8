// The grid's cell store without a window: structure, items, selection, sizes and fonts.

#include "controls/GridStore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A store whose client width and cell sizes the case chooses.
class SizedGridStore : public CGridStore
{
  public:
    int clientWidth = 0;
    int GetClientWidth() const override { return clientWidth; }
    GridSize MeasureCell(int row, int col) const override
    {
        // The width is 10 for each byte of text and the height 5 plus the row index, so sizes can
        // be worked out without a font: "xxxx" in row 1 measures 40 by 6.
        return GridSize{10 * static_cast<int>(GetItemText(row, col).size()), 5 + row};
    }
};

// The tests below read these as a margin of 3, a text height of 14 and a character width of 6.
CGridStore::FontMetricsInfo TestMetrics()
{
    return {3, 14, 6};
}

} // namespace

TEST(GridStore, NewCellsInheritTheFormatOfTheCellAbove)
{
    CGridStore grid;
    grid.SetColumnCount(2);
    grid.SetRowCount(3);
    ASSERT_TRUE(grid.SetItemFormat(2, 1, kGridFormatRight | kGridFormatSingleLine));
    // The format passes down from row 2 to both new rows, column by column, so column 0 stays at
    // 0.
    grid.SetRowCount(5);
    EXPECT_EQ(grid.GetItemFormat(3, 1), kGridFormatRight | kGridFormatSingleLine);
    EXPECT_EQ(grid.GetItemFormat(4, 1), kGridFormatRight | kGridFormatSingleLine);
    EXPECT_EQ(grid.GetItemFormat(3, 0), 0u);

    // The first row has no cell above to copy from and starts with format 0.
    CGridStore fresh;
    fresh.SetRowCount(1);
    fresh.SetColumnCount(1);
    EXPECT_EQ(fresh.GetItemFormat(0, 0), 0u);
}

TEST(GridStore, ShrinkingRowsClampsTheFixedRowsAndForgetsALostFocus)
{
    CGridStore grid;
    grid.SetColumnCount(3);
    grid.SetRowCount(10);
    grid.SetFixedRowCount(3);
    grid.SetFocusCell(6, 1);
    // Rows 0 to 7 remain, so the focus in row 6 survives. With two rows left the focus is lost and
    // the three fixed rows are cut to two.
    grid.SetRowCount(8);
    EXPECT_EQ(grid.GetFocusCell(), CCellID(6, 1));
    grid.SetRowCount(2);
    EXPECT_EQ(grid.GetFixedRowCount(), 2);
    EXPECT_EQ(grid.GetFocusCell(), CCellID());
    // For a missing row the getter answers -1 and the setter false.
    EXPECT_EQ(grid.GetRowHeight(2), -1);
    EXPECT_FALSE(grid.SetRowHeight(2, 5));
}

TEST(GridStore, SelectedBitAndSelectedSetStayInStep)
{
    CGridStore grid;
    grid.SetColumnCount(4);
    // Rows beyond 65535 would show an index cut to 16 bits.
    grid.SetRowCount(100000);
    EXPECT_EQ(grid.GetSelectedCellRange(), CCellRange());

    // Setting the state bit must also enter the cell in the selected set, from which the range is
    // worked out.
    ASSERT_TRUE(grid.SetItemState(70000, 2, kGridStateSelected | kGridStateReadOnly));
    EXPECT_TRUE(grid.IsCellSelected(70000, 2));
    EXPECT_EQ(grid.GetSelectedCellRange(), (CCellRange{70000, 2, 70000, 2}));
    ASSERT_TRUE(grid.SetItemState(3, 1, kGridStateSelected));
    // The range is the smallest rectangle around the selected cells, so it also covers cells that
    // are not selected.
    EXPECT_EQ(grid.GetSelectedCellRange(), (CCellRange{3, 1, 70000, 2}));

    // The new state replaces the old one. Without the selected bit the cell leaves the set, and
    // the range shrinks to the one cell left.
    grid.SetItemState(70000, 2, kGridStateReadOnly);
    EXPECT_FALSE(grid.IsCellSelected(70000, 2));
    EXPECT_EQ(grid.GetSelectedCellRange(), (CCellRange{3, 1, 3, 1}));

    // Two rows of four columns make the eight selected cells.
    grid.SetSelectedRange(CCellRange{69999, 0, 70000, 3});
    EXPECT_EQ(grid.GetSelectedCount(), 8);
    EXPECT_EQ(grid.GetSelectedCellRange(), (CCellRange{69999, 0, 70000, 3}));
    EXPECT_EQ(grid.GetItemState(3, 1), 0u) << "a new range replaces the old one";
    grid.ResetSelectedRange();
    EXPECT_EQ(grid.GetItemState(70000, 3) & kGridStateSelected, 0u);
}

TEST(GridStore, ItemsCopyTheMaskedFieldsAndAlwaysGreyedAndRowTag)
{
    CGridStore grid;
    grid.SetColumnCount(3);
    grid.SetRowCount(3);
    grid.SetItemText(1, 1, "kept");
    TGridItem item;
    item.row = 1;
    item.col = 1;
    // The mask names the colour and the data but not the text, so the cell keeps "kept". The
    // greyed flag and the row tag have no bit here and are copied all the same.
    item.mask = kGridMaskBkColour | kGridMaskData;
    item.text = "ignored";
    item.bkColour = 0x00FF00;
    item.data = 42;
    item.greyed = 1;
    item.rowTag = 7;
    ASSERT_TRUE(grid.SetItem(item));

    TGridItem read;
    read.row = 1;
    read.col = 1;
    read.mask = kGridMaskText | kGridMaskBkColour | kGridMaskData;
    ASSERT_TRUE(grid.GetItem(read));
    EXPECT_EQ(read.text, "kept");
    EXPECT_EQ(read.bkColour, 0x00FF00u);
    EXPECT_EQ(read.fgColour, kGridDefaultColour);
    EXPECT_EQ(read.data, 42);
    EXPECT_EQ(read.greyed, 1);
    EXPECT_EQ(read.rowTag, 7);

    // Rows and columns run from 0 to 2; an index outside them is refused on reading and on
    // writing.
    read.row = 3;
    EXPECT_FALSE(grid.GetItem(read));
    item.col = -1;
    EXPECT_FALSE(grid.SetItem(item));
}

TEST(GridStore, CellModifiedMarksOnlyDataCells)
{
    struct Case
    {
        int row, col;
        bool cellMarked;
    };
    // No fixed rows or columns are set here, yet a cell in row 0 or column 0 does not get the
    // modified bit. The grid as a whole is marked modified in each case.
    for (const Case& c : {Case{0, 2, false}, Case{2, 0, false}, Case{1, 1, true}}) {
        // A new grid for each case, since the grid's modified flag would otherwise still be set
        // from the case before.
        CGridStore grid;
        grid.SetColumnCount(3);
        grid.SetRowCount(3);
        grid.SetCellModified(c.row, c.col);
        EXPECT_TRUE(grid.GetModified());
        EXPECT_EQ((grid.GetItemState(c.row, c.col) & kGridStateModified) != 0, c.cellMarked)
            << c.row << "," << c.col;
    }
}

TEST(GridStore, ClearCellKeepsColoursAndValueAndUnselects)
{
    CGridStore grid;
    grid.SetColumnCount(2);
    grid.SetRowCount(3);
    grid.SetItemText(2, 1, "gone");
    grid.SetItemBkColour(2, 1, 0x0000FF);
    grid.SetItemValue(2, 1, trv::Variant(12.5));
    grid.SetItemState(2, 1, kGridStateSelected);
    grid.SetRowCount(2); // clears the removed row's cells
    grid.SetRowCount(3);
    EXPECT_EQ(grid.GetItemText(2, 1), "");
    EXPECT_EQ(grid.GetSelectedCount(), 0) << "a removed cell leaves the selected set";

    // Deleting another row clears the selection but keeps what the cells hold.
    grid.SetItemText(1, 1, "stays");
    grid.SetItemBkColour(1, 1, 0x0000FF);
    grid.SetItemValue(1, 1, trv::Variant(12.5));
    grid.SetItemState(1, 1, kGridStateSelected);
    // The cells of row 1 move up to row 0 with their text, colour and value, while the selection
    // is dropped although the selected cell was not in the deleted row.
    ASSERT_TRUE(grid.DeleteRow(0));
    EXPECT_EQ(grid.GetSelectedCount(), 0);
    EXPECT_EQ(grid.GetItemText(0, 1), "stays");
    EXPECT_EQ(grid.GetCell(0, 1)->bkColour, 0x0000FFu);
    EXPECT_EQ(grid.GetItemValue(0, 1), trv::Variant(12.5));
}

TEST(GridStore, RowTagOfAnUntaggedRowIsMinusOne)
{
    CGridStore grid;
    grid.SetColumnCount(2);
    grid.SetRowCount(2);
    EXPECT_EQ(grid.GetRowTag(1), -1);
    // The row's tag is read from its cell in column 0.
    grid.GetCell(1, 0)->rowTag = 12;
    EXPECT_EQ(grid.GetRowTag(1), 12);
    // The answer is 0 and not -1, so a caller cannot tell a missing row from one tagged 0.
    EXPECT_EQ(grid.GetRowTag(5), 0) << "a missing row";
}

TEST(GridStore, DeleteRowMovesFixedCountAndFocus)
{
    CGridStore grid;
    grid.SetColumnCount(2);
    grid.SetRowCount(6);
    grid.SetFixedRowCount(2);
    grid.SetRowHeight(4, 33);
    grid.SetFocusCell(4, 1);
    // Row 0 is a fixed row, so the fixed count falls from 2 to 1, and the focus and the height of
    // 33 move from row 4 to row 3.
    ASSERT_TRUE(grid.DeleteRow(0));
    EXPECT_EQ(grid.GetFixedRowCount(), 1);
    EXPECT_EQ(grid.GetRowCount(), 5);
    EXPECT_EQ(grid.GetFocusCell(), CCellID(3, 1));
    EXPECT_EQ(grid.GetRowHeight(3), 33) << "the heights move with their rows";
    EXPECT_EQ(grid.GetTotalHeight(), 4 * 10 + 33);
    EXPECT_EQ(grid.GetHeaderHeight(), 10);
    EXPECT_TRUE(grid.GetItemState(3, 1) & kGridStateFocused);
    // This deletes the focused row itself, so the focus is cleared instead of passing to a
    // neighbour.
    ASSERT_TRUE(grid.DeleteRow(3));
    EXPECT_EQ(grid.GetFocusCell(), CCellID());
    EXPECT_EQ(grid.GetTotalHeight(), 4 * 10);
    // Four rows are left, 0 to 3, so row 4 is already out of range.
    EXPECT_FALSE(grid.DeleteRow(4));
}

TEST(GridStore, AutoSizeStopsAtMaximumLimits)
{
    SizedGridStore grid;
    grid.SetColumnCount(3);
    grid.SetRowCount(3);
    // Texts of 4, 5 and 6 characters measure 40, 50 and 60.
    for (int col = 0; col < 3; ++col)
        grid.SetItemText(1, col, std::string(static_cast<std::size_t>(col + 4), 'x'));
    // The limits cut column 1 from 50 to 45 and row 2 from 5 + 2 = 7 to 4.
    grid.SetColumnMaxWidth(1, 45);
    grid.SetRowMaxHeight(2, 4);
    ASSERT_TRUE(grid.AutoSize());
    EXPECT_EQ(grid.GetColumnWidth(0), 40);
    EXPECT_EQ(grid.GetColumnWidth(1), 45);
    EXPECT_EQ(grid.GetColumnWidth(2), 60) << "-1 limits nothing";
    EXPECT_EQ(grid.GetRowHeight(1), 6);
    EXPECT_EQ(grid.GetRowHeight(2), 4);
}

TEST(GridStore, StretchSpreadsTheSpareWidthUnlessTheUserSizedAColumn)
{
    SizedGridStore grid;
    grid.SetColumnCount(3);
    grid.SetRowCount(1);
    for (int col = 0; col < 3; ++col)
        grid.SetColumnWidth(col, 20);
    // The columns take 60 and the borders their own width on both sides, which leaves exactly 10
    // to spread.
    grid.clientWidth = 60 + 10 + 2 * grid.GetBorderWidth();
    grid.StretchColumnsToClient();
    // Ten over three columns is 3 each with 1 left over, and the first column gets it.
    EXPECT_EQ(grid.GetColumnWidth(0), 24);
    EXPECT_EQ(grid.GetColumnWidth(1), 23);
    EXPECT_EQ(grid.GetColumnWidth(2), 23);

    // There are 30 more to spread, but once the user has sized a column the widths stay at 24 + 23
    // + 23 = 70.
    grid.clientWidth += 30;
    grid.SetUserResizedColumns(true);
    grid.StretchColumnsToClient();
    EXPECT_EQ(grid.GetTotalWidth(), 70);
}

TEST(GridStore, GridFontOverwritesEveryCellFontAndSetsTheMetrics)
{
    CGridStore grid;
    grid.SetColumnCount(2);
    grid.SetRowCount(2);
    const TGridFont bold{"DejaVu Sans", 12, 700, false};
    ASSERT_TRUE(grid.SetItemFont(1, 1, bold));
    EXPECT_EQ(grid.GetItemFont(1, 1), bold);
    EXPECT_EQ(grid.GetItemFont(1, 0), grid.GetGridFont());

    const TGridFont plain{"DejaVu Sans", 13, 400, false};
    grid.ApplyGridFont(plain, TestMetrics());
    EXPECT_EQ(grid.GetItemFont(1, 1), plain);
    // Only the new font is left in the table; the bold one went with the cell that used it.
    EXPECT_EQ(grid.GetFontTable().size(), 1u);
    EXPECT_EQ(grid.GetMargin(), 3);
    // The default height is the text height plus the margin on both sides, 20, and the default
    // width is twelve characters plus the same margins, 78.
    EXPECT_EQ(grid.GetDefaultRowHeight(), 14 + 6);
    EXPECT_EQ(grid.GetDefaultColumnWidth(), 12 * 6 + 6);
    EXPECT_EQ(grid.GetRowHeight(1), 10) << "existing sizes stay";
    // Only a row added after the font change takes the new default height.
    grid.SetRowCount(3);
    EXPECT_EQ(grid.GetRowHeight(2), 20);
}

TEST(GridStore, PositionsOfManyIndividuallySizedRows)
{
    CGridStore grid;
    grid.SetColumnCount(1);
    grid.SetRowCount(100000);
    // The heights repeat 10, 11, 12. Row 99999 is again a 10, so there is one more of those: 33334
    // against 33333 of each other height.
    for (int row = 0; row < 100000; ++row)
        grid.SetRowHeight(row, 10 + row % 3);
    EXPECT_EQ(grid.GetTotalHeight(), 33334 * 10 + 33333 * 11 + 33333 * 12);
    EXPECT_EQ(grid.RowTop(3), 33);
    // Row 2 covers positions 21 to 32, and 33 is the first position of row 3.
    EXPECT_EQ(grid.RowAt(32, 0), 2);
    EXPECT_EQ(grid.RowAt(33, 0), 3);
    EXPECT_EQ(grid.RowAt(grid.RowTop(70000), 0), 70000);
    // Before the first row the second argument is returned; past the end it is the last row,
    // whatever that argument is.
    EXPECT_EQ(grid.RowAt(-5, 4), 4);
    EXPECT_EQ(grid.RowAt(grid.GetTotalHeight() + 50, 0), 99999);
    // Row 0 grows by 100, so each row below it must start 100 lower.
    grid.SetRowHeight(0, 110);
    EXPECT_EQ(grid.RowTop(3), 133) << "a size change is seen at once";
}

TEST(GridStore, AppendRowAndDeleteAllItems)
{
    CGridStore grid;
    // The metrics are set before the row is added because the default height it gets comes from
    // them.
    grid.ApplyGridFont(TGridFont{}, TestMetrics());
    // The grid has no column yet, so AppendRow adds one to hold the text. It returns the index of
    // the new row.
    EXPECT_EQ(grid.AppendRow("first"), 0);
    EXPECT_EQ(grid.GetColumnCount(), 1);
    EXPECT_EQ(grid.GetItemText(0, 0), "first");
    EXPECT_EQ(grid.GetRowHeight(0), 14 + 2 * 3);
    EXPECT_EQ(grid.GetRowMaxHeight(0), -1);
    // The filter sets are kept apart from the cells: this one is still active after its column has
    // been deleted.
    grid.ColumnFilterSet(0)["A"] = 0;
    ASSERT_TRUE(grid.DeleteAllItems());
    EXPECT_EQ(grid.GetRowCount(), 0);
    EXPECT_EQ(grid.GetColumnCount(), 0);
    EXPECT_EQ(grid.GetTotalHeight(), 0);
    EXPECT_TRUE(grid.HasActiveFilter(0)) << "the filter sets stay";
}

TEST(GridStore, FocusMovesAreNotifiedAndKeptCellsJoinTheNextRange)
{
    class NotingStore : public CGridStore
    {
      public:
        std::vector<std::vector<int>> notes;
        void NotifyOwner(int code, int row, int col) override { notes.push_back({code, row, col}); }
    };
    NotingStore grid;
    grid.SetColumnCount(3);
    grid.SetRowCount(5);
    // SetFocusCell returns the cell that had the focus before the call, not the new one.
    EXPECT_EQ(grid.SetFocusCell(1, 1), CCellID());
    EXPECT_EQ(grid.SetFocusCell(1, 1), CCellID(1, 1)) << "no change, no notification";
    EXPECT_EQ(grid.SetFocusCell(9, 9), CCellID(1, 1));
    EXPECT_EQ(grid.GetFocusCell(), CCellID()) << "an invalid cell leaves no focus";
    // The first note comes when (1, 1) gets the focus and the second when it loses it. The
    // repeated call and the invalid target add none of their own.
    EXPECT_EQ(grid.notes, (std::vector<std::vector<int>>{{-101, 1, 1}, {-100, 1, 1}}));
    EXPECT_EQ(grid.GetItemState(1, 1) & kGridStateFocused, 0u);

    grid.SetSelectedRange(CCellRange{1, 1, 1, 2});
    // The two cells selected now are kept, so the next range of one cell makes three.
    grid.KeepSelectionAsPrevious();
    grid.SetSelectedRange(CCellRange{3, 0, 3, 0});
    EXPECT_EQ(grid.GetSelectedCount(), 3);
    grid.SetSingleRowSelection(true);
    grid.SetSelectedRange(CCellRange{4, 0, 4, 0});
    EXPECT_EQ(grid.GetSelectedCount(), 1) << "single-row selection keeps nothing";
    grid.SetSingleRowSelection(false);
    // Gives the focus a place again, to show at the end that it does not outlast the reset and the
    // new range.
    grid.SetFocusCell(4, 0);
    grid.ResetSelectedRange();
    grid.SetSelectedRange(CCellRange{2, 0, 2, 0});
    EXPECT_EQ(grid.GetSelectedCount(), 1) << "a reset forgets the kept cells";
    EXPECT_EQ(grid.GetFocusCell(), CCellID());
}
