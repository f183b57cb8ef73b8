// The grid's picture: fixed row and column, the sort arrow and an active funnel of list mode, a
// selection, the focus frame and its pushed headers, greyed and coloured cells.

#include "QtTestApplication.h"
#include "ScreenshotCheck.h"
#include "controls/GridCtrl.h"

#include <gtest/gtest.h>

#include <QFont>

#include <string>

TEST(Screenshot, GridMatchesItsReference)
{
    trv::test::EnsureApplication();
    TRV_REQUIRE_SCREENSHOT_DISPLAY();
    CGridCtrl grid;
    grid.setWindowFlag(Qt::FramelessWindowHint);
    // With both scroll bars off, the whole 360 x 170 area belongs to the cells; the columns take
    // 40 + 3 * 95 = 325 pixels of the width.
    grid.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid.setFixedSize(360, 170);
    QFont font("DejaVu Sans");
    // The font is set by name and in pixels, because the default font would differ between
    // machines and change the picture.
    font.setPixelSize(12);
    grid.SetFont(font);
    grid.SetListMode(true);
    grid.SetColumnCount(4);
    grid.SetRowCount(7);
    grid.SetFixedRowCount(1);
    grid.SetFixedColumnCount(1);
    grid.SetColumnWidth(0, 40);
    for (int col = 1; col < 4; ++col)
        grid.SetColumnWidth(col, 95);
    const char* captions[] = {"", "Order", "Customer", "Quantity"};
    for (int col = 0; col < 4; ++col)
        grid.SetItemText(0, col, captions[col]);
    // Row 0 holds the captions, so the data fills rows 1 to 6. Row 4 gets a text too long for its
    // 95 pixel column, which brings the drawing of overlong text into the picture.
    for (int row = 1; row < 7; ++row) {
        grid.SetItemText(row, 0, std::to_string(row));
        grid.SetItemText(row, 1, "ORD-" + std::to_string(1000 + row));
        grid.SetItemText(row, 2, row == 4 ? "A customer with a long name" : "Transportes");
        grid.SetItemText(row, 3, std::to_string(row * 125));
        grid.SetItemFormat(row, 3,
                           kGridFormatRight | kGridFormatVerticalCentre | kGridFormatSingleLine);
    }
    // Only the arrow is switched on here; the rows are already in ascending order of this column.
    grid.SetSortColumnShown(1, true);
    // An entry in the column's filter set is what makes its funnel active.
    grid.ColumnFilterSet(2)["Transportes"] = 0;
    grid.GetCell(5, 1)->greyed = true;
    grid.GetCell(5, 2)->greyed = true;
    grid.SetItemBkColour(6, 2, MakeRgb(255, 230, 150));
    grid.SetItemFgColour(6, 3, MakeRgb(200, 0, 0));
    // The selection covers rows 2 to 3 and columns 1 to 3, with the focus cell inside it. It stays
    // clear of the greyed cells in row 5 and the coloured ones in row 6, so each effect can be
    // seen by itself.
    grid.SetSelectedRange(CCellRange{2, 1, 3, 3});
    grid.SetFocusCell(3, 2);
    grid.ResetScrollBars();

    const QImage captured = trv::test::CaptureWindow(grid);
    ASSERT_FALSE(captured.isNull());
    EXPECT_EQ(captured.size(), QSize(360, 170));
    trv::test::ExpectMatchesReference(captured, "controls/Grid.png");
}
