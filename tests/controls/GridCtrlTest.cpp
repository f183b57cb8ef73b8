// The grid's window offscreen: geometry, per-pixel scrolling, hit tests and cell painting.

#include "controls/GridCtrl.h"

#include "WidgetTest.h"
#include "controls/GeneralDlg.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <memory>
#include <stdexcept>

namespace {

constexpr int kFixedHeight = 20;
constexpr int kColumnWidth = 50;

// Each test calls Build first. Until then the grid has no rows, columns or size that the helpers
// or the expected positions could refer to.
class GridCtrlTest : public trv::test::WidgetTest
{
  protected:
    // A fixed row and column, three data columns, rows of 20, 30, 25, 20, 20 ... pixels.
    void Build(int rows, QSize size = QSize(300, 200))
    {
        // Hidden bars take no room from the viewport, yet keep their range and value, so tests
        // still scroll through them.
        grid.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        grid.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // A fixed family and pixel size keep the text metrics from depending on the default font
        // or the screen's resolution.
        QFont font("DejaVu Sans");
        font.setPixelSize(12);
        grid.SetFont(font);
        grid.SetColumnCount(4);
        grid.SetRowCount(rows);
        grid.SetFixedRowCount(1);
        grid.SetFixedColumnCount(1);
        for (int col = 0; col < 4; ++col)
            grid.SetColumnWidth(col, kColumnWidth);
        // The uneven rows 2 and 3 tell scrolling by pixels or whole rows apart from scrolling by a
        // constant step.
        for (int row = 0; row < rows; ++row)
            grid.SetRowHeight(row, row == 2 ? 30 : row == 3 ? 25 : kFixedHeight);
        grid.resize(size);
        grid.show();
        // The scroll range depends on the row heights and the viewport's size, so it is worked out
        // after both are set.
        grid.ResetScrollBars();
    }

    QImage Render()
    {
        QImage image(grid.viewport()->size(), QImage::Format_ARGB32);
        // Magenta marks what the grid leaves unpainted. Its blue of 255 keeps RowsWithRed from
        // counting it as red text.
        image.fill(Qt::magenta);
        QPainter painter(&image);
        // Calling OnDraw directly paints at once into the image, with no wait for a paint event.
        grid.OnDraw(painter, image.rect());
        return image;
    }

    int Position() const { return grid.verticalScrollBar()->value(); }
    // A triggered action takes the same path as a click on the bar's arrow, whereas setValue would
    // skip the grid's choice of step.
    void Scroll(QAbstractSlider::SliderAction action)
    {
        grid.verticalScrollBar()->triggerAction(action);
    }

    CGridCtrl grid;
    // Must stay below the grid: members are initialised in the order of their declaration, and
    // this one calls the grid.
    const int border = grid.GetBorderWidth();
};

// Rows of the image that hold a strongly red pixel (text is antialiased).
std::vector<int> RowsWithRed(const QImage& image)
{
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const QColor pixel = image.pixelColor(x, y);
                pixel.red() > 180 && pixel.green() < 90 && pixel.blue() < 90) {
                rows.push_back(y);
                // One red pixel is enough, so each row is listed once. The list ascends, which
                // makes front() the top of the text and back() its bottom.
                break;
            }
    return rows;
}

} // namespace

TEST_F(GridCtrlTest, PartlyHiddenFirstRowIsShiftedAndCutAtTheFixedRow)
{
    Build(50);
    grid.SetItemText(1, 1, "MMMM");
    grid.SetItemFgColour(1, 1, MakeRgb(255, 0, 0));
    // The unscrolled picture is the baseline for the text's position after scrolling.
    const std::vector<int> unshifted = RowsWithRed(Render());
    ASSERT_FALSE(unshifted.empty());

    // Row 1 is 20 pixels high, so scrolling by 5 leaves 15 of them showing.
    grid.verticalScrollBar()->setValue(5);
    EXPECT_EQ(grid.GetFirstVisibleCell(), CCellID(1, 1));
    EXPECT_EQ(grid.GetFirstRowVisibleHeight(), 15);
    QRect rect;
    ASSERT_TRUE(grid.GetCellRect(1, 1, rect));
    EXPECT_EQ(rect, QRect(border + kColumnWidth, border + kFixedHeight, kColumnWidth, 15));
    // The text is laid out for the whole row, starting 5 pixels above the visible part. Laid out
    // in the remaining 15 pixels, it would shift by less than the scroll.
    EXPECT_EQ(grid.CellTextRect(1, 1, rect).top(), rect.top() - 5);

    const std::vector<int> shifted = RowsWithRed(Render());
    ASSERT_FALSE(shifted.empty());
    // The bottom edge is compared because the fixed row may cut off the top of the text.
    EXPECT_EQ(shifted.back(), unshifted.back() - 5);
    EXPECT_GE(shifted.front(), border + kFixedHeight) << "no text over the fixed row";

    // From 5, a line down covers only the 15 pixels left of row 1 and so ends at 20, where row 2
    // begins.
    Scroll(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(Position(), 20) << "one line down scrolls the visible part";
    EXPECT_EQ(grid.GetFirstVisibleCell().row, 2);
}

TEST_F(GridCtrlTest, LineUpScrollsTheHiddenPartOrTheRowAbove)
{
    Build(50);
    struct Case
    {
        int from, to;
    };
    // Row 1 spans 0..19, row 2 20..49, row 3 50..74 of the scrolled area.
    for (const Case& c : {Case{60, 50}, Case{50, 20}, Case{20, 0}, Case{12, 0}, Case{0, 0}}) {
        // Each case sets its own start. From 60, ten pixels into row 3, a line up goes to that
        // row's top at 50; from 50, exactly on a top, it crosses the 30 pixels of row 2 to 20.
        grid.verticalScrollBar()->setValue(c.from);
        Scroll(QAbstractSlider::SliderSingleStepSub);
        EXPECT_EQ(Position(), c.to) << "from " << c.from;
    }
    grid.verticalScrollBar()->setValue(60);
    Scroll(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(Position(), 75) << "the rest of row 3";
}

TEST_F(GridCtrlTest, ScrollRangeIsEmptyWhenTheGridFits)
{
    // The five rows add up to 20 + 20 + 30 + 25 + 20 = 115 pixels, well under the window's 200.
    Build(5);
    EXPECT_EQ(grid.verticalScrollBar()->minimum(), 0);
    EXPECT_EQ(grid.verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(grid.GetVerticalScrollMaximum(), 0);

    grid.SetRowCount(1000);
    for (int row = 5; row < 1000; ++row)
        grid.SetRowHeight(row, kFixedHeight);
    grid.ResetScrollBars();
    // The fixed row does not scroll, so it is taken off both the content and the page.
    const int content = grid.GetTotalHeight() - kFixedHeight;
    const int page = grid.viewport()->height() - kFixedHeight;
    EXPECT_EQ(grid.GetVerticalScrollMaximum(), border + content + 1);
    // The bar's last position is the scroll maximum less the page plus one: (border + content + 1)
    // - page + 1.
    EXPECT_EQ(grid.verticalScrollBar()->maximum(), border + content + 2 - page);
    grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
    QRect last;
    ASSERT_TRUE(grid.GetCellRect(999, 1, last));
    // QRect's bottom() is the last pixel inside the cell, hence the extra 1 when comparing with a
    // height.
    EXPECT_LE(last.bottom(), grid.viewport()->height() - 1 - border) << "the last row shows";
}

TEST_F(GridCtrlTest, PointsPastTheLastColumnAndOnTheFilterZone)
{
    Build(5);
    // With four columns of 50 the edge lies at border + 200. A point 2 pixels beyond it still
    // counts as column 3, one 4 pixels beyond it does not.
    const int edge = border + 4 * kColumnWidth; // one past the last column's last pixel
    const int dataY = border + kFixedHeight + 5;
    struct Case
    {
        int x;
        int col;
    };
    for (const Case& c : {Case{edge - 1, 3}, Case{edge + 2, 3}, Case{edge + 4, -1},
                          Case{border - 1, -1}, Case{border, 0}}) {
        EXPECT_EQ(grid.GetCellFromPoint(QPoint(c.x, dataY)).col, c.col) << "x " << c.x;
    }
    // With false as the second argument fixed cells are left out, so the point that gave column 0
    // above gives -1.
    EXPECT_EQ(grid.GetCellFromPoint(QPoint(border, dataY), false).col, -1);

    const int headerRight = border + 3 * kColumnWidth; // column 2's far edge
    bool zone = false;
    // Column 2 covers border + 100 to border + 149. The zone starts 21 pixels before its far edge,
    // at border + 129; one pixel further left is outside.
    EXPECT_EQ(grid.GetCellFromPoint(QPoint(headerRight - 21, border + 3), true, &zone),
              CCellID(0, 2));
    EXPECT_TRUE(zone);
    // The flag is still true from the call before, so the call itself has to write false.
    grid.GetCellFromPoint(QPoint(headerRight - 22, border + 3), true, &zone);
    EXPECT_FALSE(zone);
}

TEST_F(GridCtrlTest, CellsUnderTheScrolledOrigin)
{
    Build(50);
    grid.verticalScrollBar()->setValue(5);
    // Row 1 shows its last 15 pixels, then row 2.
    EXPECT_EQ(grid.GetCellFromPoint(QPoint(border + 60, border + kFixedHeight + 14)).row, 1);
    // The visible part of row 1 takes offsets 0 to 14 below the fixed row, so offset 15 is the
    // first pixel of row 2.
    EXPECT_EQ(grid.GetCellFromPoint(QPoint(border + 60, border + kFixedHeight + 15)).row, 2);
    QPoint topLeft;
    ASSERT_TRUE(grid.GetCellTopLeft(3, 2, topLeft));
    // Across lie the fixed column and column 1, 50 each; down lie the fixed row, the 15 pixels
    // left of row 1 and the 30 of row 2.
    EXPECT_EQ(topLeft, QPoint(border + 2 * kColumnWidth, border + kFixedHeight + 15 + 30));
    // 25 is past all 20 pixels of row 1 and 5 into row 2.
    grid.verticalScrollBar()->setValue(25);
    EXPECT_FALSE(grid.GetCellTopLeft(1, 2, topLeft)) << "scrolled away";
    EXPECT_FALSE(grid.IsCellVisible(1, 2));
    EXPECT_TRUE(grid.IsCellVisible(0, 2)) << "fixed rows stay";
}

TEST_F(GridCtrlTest, EnsureVisibleBringsAFarRowIntoView)
{
    Build(20000);
    grid.EnsureVisible(15000, 3);
    QRect rect;
    ASSERT_TRUE(grid.IsCellVisible(15000, 3));
    ASSERT_TRUE(grid.GetCellRect(15000, 3, rect));
    EXPECT_LE(rect.bottom(), grid.viewport()->height() - border);
    // The bottom row left the top one partly hidden: going back up still reaches the cell.
    grid.EnsureVisible(2, 1);
    EXPECT_TRUE(grid.IsCellVisible(2, 1));
    EXPECT_EQ(grid.GetFirstVisibleCell().row, 2);
}

TEST_F(GridCtrlTest, FocusedCellKeepsItsColoursInABlackFrameEvenWhenSelected)
{
    Build(5);
    // Both cells get the same colour and no text, so a difference at their centres can only come
    // from focus or selection.
    grid.SetItemBkColour(2, 2, MakeRgb(0, 200, 0));
    grid.SetItemBkColour(3, 2, MakeRgb(0, 200, 0));
    grid.SetFocusCell(2, 2);
    grid.SetSelectedRange(CCellRange{2, 2, 3, 2});
    const QImage image = Render();
    QRect focus;
    QRect selected;
    ASSERT_TRUE(grid.GetCellRect(2, 2, focus));
    ASSERT_TRUE(grid.GetCellRect(3, 2, selected));
    EXPECT_EQ(image.pixelColor(focus.topLeft()), QColor(Qt::black));
    // The frame's far corner is looked for one pixel inside the cell's last column and row.
    EXPECT_EQ(image.pixelColor(focus.right() - 1, focus.bottom() - 1), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(focus.center()), QColor(0, 200, 0));
    EXPECT_EQ(image.pixelColor(selected.center()),
              QApplication::palette().color(QPalette::Highlight));
}

TEST_F(GridCtrlTest, HeaderOfTheFocusRowAndColumnIsDrawnPushedInSemiBold)
{
    Build(5);
    grid.SetItemText(0, 2, "Code");
    const QImage plain = Render();
    grid.SetFocusCell(3, 2);
    const QImage focused = Render();
    QRect header;
    ASSERT_TRUE(grid.GetCellRect(0, 2, header));
    EXPECT_NE(plain.copy(header), focused.copy(header));
    QRect other;
    ASSERT_TRUE(grid.GetCellRect(0, 3, other));
    // Column 3 has no focus, so its header must stay the same pixel for pixel.
    EXPECT_EQ(plain.copy(other), focused.copy(other));
}

namespace {

constexpr unsigned kGridHostTemplate = 9160; // a placeholder 1614 at (10, 10), 200 x 100

class GridHostDlg : public CGeneralDlg
{
  public:
    GridHostDlg() : CGeneralDlg(kGridHostTemplate) {}
    void DoDataExchange(CDataExchange& exchange) override
    {
        CGeneralDlg::DoDataExchange(exchange);
        ExchangeGridControl(exchange, *this, grid);
    }
    // As a member it is destroyed before the dialog's base class, and so leaves its parent before
    // the parent deletes its children.
    CGridCtrl grid;
};

} // namespace

TEST_F(GridCtrlTest, DialogsPlaceTheGridWhereTheTemplateHoldsControl1614)
{
    // The form is registered before Create, which needs it to build the dialog's controls.
    RegisterDialogForm(kGridHostTemplate, [](QDialog& dialog) {
        dialog.resize(300, 200);
        auto* placeholder = new QWidget(&dialog);
        placeholder->setObjectName("1614");
        placeholder->setGeometry(10, 10, 200, 100);
    });
    GridHostDlg dialog;
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(dialog.GetDlgItem(CGridCtrl::kControlId), &dialog.grid);
    EXPECT_EQ(dialog.grid.geometry(), QRect(10, 10, 200, 100));
    dialog.UpdateData(true);
    EXPECT_EQ(dialog.grid.parentWidget(), &dialog) << "placed once";

    CGeneralDlg other(kGridHostTemplate);
    ASSERT_TRUE(other.Create());
    CGridCtrl unplaced;
    CDataExchange exchange;
    // The form names only one widget, "1614", so there is no place for a grid under 1700.
    EXPECT_THROW(ExchangeGridControl(exchange, other, unplaced, 1700), std::logic_error);
}

TEST_F(GridCtrlTest, WheelTurnsIntoLineSteps)
{
    Build(50);
    // The setting belongs to the whole application, which is why the test ends by putting 3 back.
    QApplication::setWheelScrollLines(2);
    // An angle of 120 is one notch of a usual wheel. Two lines a notch take the position from 0 to
    // 20 and then to 50.
    QWheelEvent down(QPointF(60, 60), grid.viewport()->mapToGlobal(QPointF(60, 60)), QPoint(),
                     QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid.viewport(), &down);
    EXPECT_EQ(Position(), 50) << "rows 1 and 2";
    QWheelEvent up(QPointF(60, 60), grid.viewport()->mapToGlobal(QPointF(60, 60)), QPoint(),
                   QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid.viewport(), &up);
    EXPECT_EQ(Position(), 0);
    QApplication::setWheelScrollLines(3);
}

TEST_F(GridCtrlTest, SingleCellRepaintsOnlyForVisibleCellsWhileDrawingIsAllowed)
{
    Build(50);
    // At 25 row 1 is gone and row 2 is cut, while row 3 shows in full.
    grid.verticalScrollBar()->setValue(25);
    EXPECT_TRUE(grid.RedrawCell(3, 1));
    EXPECT_TRUE(grid.InvalidateCell(0, 1)) << "a fixed cell stays visible";
    EXPECT_FALSE(grid.RedrawCell(1, 1)) << "scrolled away";
    EXPECT_FALSE(grid.InvalidateCell(40, 1)) << "below the window";
    grid.SetRedraw(false);
    EXPECT_FALSE(grid.RedrawCell(3, 1));
    // The painter has no device, as the call is expected to give up before drawing. The temporary
    // lives until the end of the statement.
    EXPECT_FALSE(grid.DrawCell(*std::make_unique<QPainter>(), 3, 1, QRect(0, 0, 10, 10)));
    grid.ResumeRedraw();
    EXPECT_TRUE(grid.GetAllowDraw());
    EXPECT_TRUE(grid.InvalidateCell(3, 1));
}
