/*
 * Shows the cells of the grid store in a scrolling viewport: it finds which cells are in view,
 * sets the scroll ranges and paints cells, headers and grid lines. The scroll bars hold pixels,
 * counted from the end of the fixed rows and columns, so the first scrolled cell may be partly
 * hidden. Geometry, hit testing and painting all start from that cell and its visible remainder,
 * and have to agree on it. Line steps are turned into moves by whole rows or columns. While
 * drawing is suspended, scroll ranges and repaints wait until ResumeRedraw catches up.
 */
#include "controls/GridCtrl.h"

#include "controls/DrawingUtils.h"
#include "controls/GeneralDlg.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QPolygon>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace {

// The alpha of the colour is lost; only red, green and blue are passed on.
ColorRef ToColorRef(const QColor& colour)
{
    return MakeRgb(colour.red(), colour.green(), colour.blue());
}

// Centre wins over right when both bits are set. For example 0x25 (centre, vertical centre, single
// line) gives AlignHCenter, AlignVCenter and TextSingleLine, while 0x05 without the single line
// bit falls back to AlignTop.
int TextFlags(std::uint32_t format)
{
    int flags = Qt::AlignLeft;
    if (format & kGridFormatCentre)
        flags = Qt::AlignHCenter;
    else if (format & kGridFormatRight)
        flags = Qt::AlignRight;
    // Vertical placement only applies to single lines, as the drawing flags had it.
    if ((format & kGridFormatSingleLine) && (format & kGridFormatVerticalCentre))
        flags |= Qt::AlignVCenter;
    else if ((format & kGridFormatSingleLine) && (format & kGridFormatBottom))
        flags |= Qt::AlignBottom;
    else
        flags |= Qt::AlignTop;
    // The single line bit beats word break. DrawText looks at the wrap flag chosen here to decide
    // whether a long text is cut with an ellipsis.
    if ((format & kGridFormatWordBreak) && !(format & kGridFormatSingleLine))
        flags |= Qt::TextWordWrap;
    else
        flags |= Qt::TextSingleLine;
    return flags;
}

// A one-pixel edge: top and left in one colour, bottom and right in the other.
void DrawEdge(QPainter& painter, const QRect& rect, const QColor& topLeft,
              const QColor& bottomRight)
{
    // A pen of width 0 stays one pixel wide whatever the painter's scale. The second colour is
    // drawn later and so takes the bottom left and top right corners that both pairs of lines
    // share.
    painter.setPen(QPen(topLeft, 0));
    painter.drawLine(rect.topLeft(), rect.topRight());
    painter.drawLine(rect.topLeft(), rect.bottomLeft());
    painter.setPen(QPen(bottomRight, 0));
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    painter.drawLine(rect.topRight(), rect.bottomRight());
}

} // namespace

CGridCtrl::CGridCtrl(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true); // the cursor changes over the dividers
    viewport()->setAcceptDrops(true);   // each drag event asks whether drops are allowed
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this](int action) { OnScrollAction(true, action); });
    connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this](int action) { OnScrollAction(false, action); });
    SetSystemColours();
    UseSystemMessageFont();
}

// Geometry -----------------------------------------------------------------------------------

CCellID CGridCtrl::GetFirstVisibleCell() const
{
    // Scroll positions start at the end of the fixed cells, so that offset is added before the
    // lookup. With one fixed row, all rows 20 high and a scroll of 30, position 50 falls in row 2
    // (40 to 59). Without scrolled rows the result is the first index after the fixed ones, which
    // is no existing cell; the same holds for columns.
    const int fixedRows = GetFixedRowCount();
    const int fixedCols = GetFixedColumnCount();
    CCellID cell(fixedRows, fixedCols);
    if (GetRowCount() > fixedRows)
        cell.row = RowAt(RowTop(fixedRows) + verticalScrollBar()->value(), fixedRows);
    if (GetColumnCount() > fixedCols)
        cell.col = ColumnAt(ColumnLeft(fixedCols) + horizontalScrollBar()->value(), fixedCols);
    return cell;
}

int CGridCtrl::GetFirstRowVisibleHeight() const
{
    // What is left of the top row below the header. With one fixed row, rows of 20 and a scroll of
    // 30, the top row is 2 and 60 - 20 - 30 leaves 10 of its 20 pixels.
    const CCellID top = GetFirstVisibleCell();
    return RowTop(top.row + 1) - RowTop(GetFixedRowCount()) - verticalScrollBar()->value();
}

int CGridCtrl::GetFirstColumnVisibleWidth() const
{
    const CCellID top = GetFirstVisibleCell();
    return ColumnLeft(top.col + 1) - ColumnLeft(GetFixedColumnCount()) -
           horizontalScrollBar()->value();
}

CCellRange CGridCtrl::GetVisibleCellRange(QRect* area) const
{
    // The range is inclusive and covers scrolled cells only. It runs to the last row and column
    // unless the contents reach past the viewport, when it ends at the cell under the viewport's
    // last pixel, even if that cell is cut off.
    const CCellID top = GetFirstVisibleCell();
    const QRect client = viewport()->rect();
    const int fixedRows = GetFixedRowCount();
    const int fixedCols = GetFixedColumnCount();
    CCellRange range{top.row, top.col, GetRowCount() - 1, GetColumnCount() - 1};

    // The first row counts with its visible part: rows end at RowTop(r + 1) - origin.
    const int rowOrigin = RowTop(fixedRows) + verticalScrollBar()->value() - GetHeaderHeight();
    // The viewport position where the last row ends, before it is limited to the viewport's
    // height.
    int bottom =
        GetHeaderHeight() + GetTotalHeight() - RowTop(fixedRows) - verticalScrollBar()->value();
    if (top.row < GetRowCount() && bottom >= client.height()) {
        // Turns the viewport's height into a content position. With a header of 20, rows of 20, a
        // scroll of 30 and a viewport 100 high, the origin is 30 and the target 130, so pixel 129
        // gives row 6 as the last one.
        const int target = client.height() + rowOrigin;
        range.maxRow = RowAt(target - 1, top.row);
        bottom = client.height();
    }
    const int columnOrigin =
        ColumnLeft(fixedCols) + horizontalScrollBar()->value() - GetHeaderWidth();
    int right =
        GetHeaderWidth() + GetTotalWidth() - ColumnLeft(fixedCols) - horizontalScrollBar()->value();
    if (top.col < GetColumnCount() && right >= client.width()) {
        const int target = client.width() + columnOrigin;
        range.maxCol = ColumnAt(target - 1, top.col);
        right = client.width();
    }
    // The area is measured without the border; OnDraw adds it.
    if (area != nullptr)
        *area = QRect(0, 0, right, bottom);
    return range;
}

bool CGridCtrl::GetCellTopLeft(int row, int col, QPoint& point) const
{
    // Cells scrolled off above or to the left have no position and give false, but cells beyond
    // the right or bottom edge still get one. A caller that needs the cell on screen must also ask
    // IsCellVisible.
    if (!IsValidCell(row, col))
        return false;
    const CCellID top = GetFirstVisibleCell();
    const int fixedRows = GetFixedRowCount();
    const int fixedCols = GetFixedColumnCount();
    if ((row >= fixedRows && row < top.row) || (col >= fixedCols && col < top.col))
        return false;
    const int border = GetBorderWidth();
    int x = border + ColumnLeft(col);
    if (col >= fixedCols) {
        x = border + GetHeaderWidth();
        if (col > top.col)
            x += GetFirstColumnVisibleWidth() + ColumnLeft(col) - ColumnLeft(top.col + 1);
    }
    // The top row starts right under the header however much of it is hidden, and later rows
    // follow its visible remainder. With one fixed row, rows of 20 and a scroll of 30, row 4 lies
    // at 20 + 10 + (80 - 60) = 50, plus the border.
    int y = border + RowTop(row);
    if (row >= fixedRows) {
        y = border + GetHeaderHeight();
        if (row > top.row)
            y += GetFirstRowVisibleHeight() + RowTop(row) - RowTop(top.row + 1);
    }
    point = QPoint(x, y);
    return true;
}

bool CGridCtrl::GetCellRect(int row, int col, QRect& rect) const
{
    QPoint topLeft;
    if (!GetCellTopLeft(row, col, topLeft))
        return false;
    // The first scrolled row and column get only their visible size, so the rectangle never
    // reaches under the header. Code that places text in it has to add the hidden part again, as
    // CellTextRect does. Nothing is cut at the right and bottom edges.
    const CCellID top = GetFirstVisibleCell();
    const int width = (col >= GetFixedColumnCount() && col == top.col)
                          ? GetFirstColumnVisibleWidth()
                          : GetColumnWidth(col);
    const int height = (row >= GetFixedRowCount() && row == top.row) ? GetFirstRowVisibleHeight()
                                                                     : GetRowHeight(row);
    rect = QRect(topLeft, QSize(width, height));
    return true;
}

CCellID CGridCtrl::GetCellFromPoint(QPoint point, bool includeFixed, bool* onFilterZone) const
{
    if (onFilterZone != nullptr)
        *onFilterZone = false;
    const int border = GetBorderWidth();
    const int x = point.x() - border;
    const int y = point.y() - border;
    CCellID cell;

    // One axis: the fixed cell whose far edge first passes the point, or the scrolled one;
    // past the last one its edge still captures a few pixels for sizing. `edge` receives the
    // far edge (exclusive) of the one found.
    auto find = [](int position, int fixedSize, int fixedCount, int count, int scroll,
                   bool withFixed, auto leading, auto at, int& edge) {
        if (position < 0)
            return -1;
        if (position < fixedSize) {
            // Only this axis fails: a point in a fixed row can still give a valid column, so
            // callers have to test both parts of the result.
            if (!withFixed)
                return -1;
            const int index = at(position, 0);
            edge = leading(index + 1);
            return index;
        }
        // The shift from viewport to content positions. With a header of 20 and a scroll of 30 the
        // origin is 20 + 30 - 20 = 30, so a point at 25 becomes 55 and hits row 2 when rows are 20
        // high; its far edge comes back as 60 - 30 = 30.
        const int origin = leading(fixedCount) + scroll - fixedSize;
        const int content = position + origin;
        if (content < leading(count)) {
            const int index = at(content, fixedCount);
            edge = leading(index + 1) - origin;
            return index;
        }
        // A point just past the last cell still counts as that cell, which lets its divider be
        // caught from both sides. The edge is left at 0 here, so no filter zone is reported for
        // such a point.
        const int lastEdge = leading(count) - origin;
        if (count > 0 && position - lastEdge < kResizeCaptureRange)
            return count - 1;
        return -1;
    };
    auto columnLeft = [this](int col) { return ColumnLeft(col); };
    auto columnAt = [this](int position, int first) { return ColumnAt(position, first); };
    auto rowTop = [this](int row) { return RowTop(row); };
    auto rowAt = [this](int position, int first) { return RowAt(position, first); };

    int rightEdge = 0;
    cell.col = find(x, GetHeaderWidth(), GetFixedColumnCount(), GetColumnCount(),
                    horizontalScrollBar()->value(), includeFixed, columnLeft, columnAt, rightEdge);
    int bottomEdge = 0;
    cell.row = find(y, GetHeaderHeight(), GetFixedRowCount(), GetRowCount(),
                    verticalScrollBar()->value(), includeFixed, rowTop, rowAt, bottomEdge);
    // Only the column axis is looked at. Whether the point also lies in a heading row is for the
    // caller to check.
    if (onFilterZone != nullptr && cell.col >= 0 && rightEdge > x)
        *onFilterZone = rightEdge - x < kFilterZoneWidth;
    return cell;
}

bool CGridCtrl::IsCellVisible(int row, int col) const
{
    if (!IsValidCell(row, col))
        return false;
    const CCellID top = GetFirstVisibleCell();
    const int fixedRows = GetFixedRowCount();
    const int fixedCols = GetFixedColumnCount();
    if ((row >= fixedRows && row < top.row) || (col >= fixedCols && col < top.col))
        return false;
    const int left = col < fixedCols ? ColumnLeft(col)
                                     : GetHeaderWidth() + ColumnLeft(col) - ColumnLeft(top.col);
    const int upper =
        row < fixedRows ? RowTop(row) : GetHeaderHeight() + RowTop(row) - RowTop(top.row);
    const QRect client = viewport()->rect();
    return left < client.width() && upper < client.height();
}

void CGridCtrl::EnsureVisible(int row, int col)
{
    // The range is read once and the loops count from it, triggering one action for each column or
    // row to pass. OnScrollAction turns each action into a move by a whole cell. Fixed cells do
    // not scroll, so the loops leave them out.
    const CCellRange range = GetVisibleCellRange();
    QScrollBar* horizontal = horizontalScrollBar();
    QScrollBar* vertical = verticalScrollBar();
    if (col >= GetFixedColumnCount()) {
        for (int step = range.maxCol; step < col; ++step)
            horizontal->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        for (int step = col; step < range.minCol; ++step)
            horizontal->triggerAction(QAbstractSlider::SliderSingleStepSub);
    }
    if (row >= GetFixedRowCount()) {
        for (int step = range.maxRow; step < row; ++step)
            vertical->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        for (int step = row; step < range.minRow; ++step)
            vertical->triggerAction(QAbstractSlider::SliderSingleStepSub);
    }
    // A partly hidden top row takes one step of its own; without more steps a cell above it
    // would stay out of view.
    while (col >= GetFixedColumnCount() && col < GetFirstVisibleCell().col &&
           horizontal->value() > 0)
        horizontal->triggerAction(QAbstractSlider::SliderSingleStepSub);
    while (row >= GetFixedRowCount() && row < GetFirstVisibleCell().row && vertical->value() > 0)
        vertical->triggerAction(QAbstractSlider::SliderSingleStepSub);
    QRect rect;
    if (!GetCellRect(row, col, rect))
        return;
    // The cell is now at least partly in view. If its right or bottom edge is still cut off, one
    // more step moves it further in; a cell larger than the viewport stays cut.
    const QRect client = viewport()->rect();
    if (rect.right() > client.width() - GetBorderWidth())
        horizontal->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    if (rect.bottom() > client.height() - GetBorderWidth())
        vertical->triggerAction(QAbstractSlider::SliderSingleStepAdd);
}

void CGridCtrl::ResetScrollBars()
{
    if (!GetAllowDraw())
        return;
    // When the headers fill the viewport there is no room to scroll in, and the old ranges stay.
    // Otherwise a bar gets a range only if its contents exceed the page.
    const QRect client = viewport()->rect();
    const int pageHeight = client.height() - GetHeaderHeight();
    const int pageWidth = client.width() - GetHeaderWidth();
    if (pageHeight <= 0 || pageWidth <= 0)
        return;
    const int border = GetBorderWidth();
    const int contentHeight = GetTotalHeight() - GetHeaderHeight();
    const int contentWidth = GetTotalWidth() - GetHeaderWidth();
    m_verticalMaximum = pageHeight < contentHeight ? border + contentHeight + 1 : 0;
    m_horizontalMaximum = pageWidth < contentWidth ? border + contentWidth + 1 : 0;
    // The grid's maxima count the page in, as a platform scroll bar's range does; the last
    // position is the maximum less the page plus one.
    auto apply = [](QScrollBar* bar, int maximum, int page) {
        // With no border, a page of 80 and contents of 1980, the maximum is 1981 and the last
        // position 1981 - 80 + 1 = 1902. The single step of 1 is only a placeholder, replaced by
        // OnScrollAction. Setting the range also pulls a position that is now too large back into
        // it.
        bar->setPageStep(page);
        bar->setSingleStep(1);
        bar->setRange(0, maximum > 0 ? std::max(0, maximum - page + 1) : 0);
    };
    apply(verticalScrollBar(), m_verticalMaximum, pageHeight);
    apply(horizontalScrollBar(), m_horizontalMaximum, pageWidth);
}

// Scrolling ----------------------------------------------------------------------------------

int CGridCtrl::LineUpStep(bool vertical) const
{
    // Gives the pixels to go back by one line. A partly hidden top row is first brought fully into
    // view, and only the next step reaches the row before it. With one fixed row, rows of 20 and a
    // scroll of 30, the steps are 10 and then 20, ending at 0.
    const QScrollBar* bar = vertical ? verticalScrollBar() : horizontalScrollBar();
    const int position = bar->value();
    if (position < 1)
        return 0;
    const CCellID top = GetFirstVisibleCell();
    const int index = vertical ? top.row : top.col;
    const int fixedCount = vertical ? GetFixedRowCount() : GetFixedColumnCount();
    const int size = vertical ? GetRowHeight(index) : GetColumnWidth(index);
    const int visible = vertical ? GetFirstRowVisibleHeight() : GetFirstColumnVisibleWidth();
    if (visible < size)
        return size - visible;
    // There is no scrolled cell before the top one, so the step goes back to the very start.
    if (index - 1 < fixedCount)
        return position;
    return vertical ? GetRowHeight(index - 1) : GetColumnWidth(index - 1);
}

int CGridCtrl::LineDownStep(bool vertical) const
{
    // Scrolls away what is still visible of the top cell, so that the next one starts flush under
    // the header. From a scroll of 30 with rows of 20 that is 10 pixels, which puts row 3 on top.
    const QScrollBar* bar = vertical ? verticalScrollBar() : horizontalScrollBar();
    if (bar->value() >= bar->maximum())
        return 0;
    return vertical ? GetFirstRowVisibleHeight() : GetFirstColumnVisibleWidth();
}

void CGridCtrl::OnScrollAction(bool vertical, int action)
{
    // The slider has not taken the new position yet: value() is still the old one.
    QScrollBar* bar = vertical ? verticalScrollBar() : horizontalScrollBar();
    const int position = bar->value();
    // The position set here replaces the one Qt worked out, and Qt takes it over once this slot
    // returns. Page steps and dragging are not touched, so they may stop in the middle of a cell.
    // Near the end the limit can shorten a step, and then too the top cell is left partly hidden.
    if (action == QAbstractSlider::SliderSingleStepAdd)
        bar->setSliderPosition(std::min(bar->maximum(), position + LineDownStep(vertical)));
    else if (action == QAbstractSlider::SliderSingleStepSub)
        bar->setSliderPosition(std::max(0, position - LineUpStep(vertical)));
}

void CGridCtrl::wheelEvent(QWheelEvent* event)
{
    // Angles come in 120 units for a usual wheel notch: with 3 lines a notch, a delta of 120 makes
    // three single steps and 240 makes six. A positive delta scrolls towards the top. A negative
    // line setting is taken as scrolling by pages.
    const int delta = event->angleDelta().y();
    const int lines = QApplication::wheelScrollLines();
    QScrollBar* bar = verticalScrollBar();
    if (lines < 0) {
        const int pages = delta / 120;
        for (int i = 0; i < std::abs(pages); ++i)
            bar->triggerAction(pages > 0 ? QAbstractSlider::SliderPageStepSub
                                         : QAbstractSlider::SliderPageStepAdd);
    } else {
        const int steps = delta * lines / 120;
        for (int i = 0; i < std::abs(steps); ++i)
            bar->triggerAction(steps > 0 ? QAbstractSlider::SliderSingleStepSub
                                         : QAbstractSlider::SliderSingleStepAdd);
    }
    // Accepted even when the bar is at its end, so the wheel does not go on to scroll a parent
    // widget.
    event->accept();
}

void CGridCtrl::scrollContentsBy(int, int)
{
    EndEditing(); // the editor would stay over another cell
    // The whole viewport is painted again rather than its pixels shifted, since the fixed rows and
    // columns stay in place while the rest moves.
    viewport()->update();
}

void CGridCtrl::resizeEvent(QResizeEvent* event)
{
    EndEditing();
    QAbstractScrollArea::resizeEvent(event);
    ResetScrollBars();
}

// Repainting ---------------------------------------------------------------------------------

bool CGridCtrl::RedrawCell(int row, int col)
{
    // False means that nothing was painted, because drawing is suspended or the cell is out of
    // view. The paint itself runs before this returns, so use InvalidateCell when many cells
    // change.
    QRect rect;
    if (!GetAllowDraw() || !IsCellVisible(row, col) || !GetCellRect(row, col, rect))
        return false;
    // The cell and its own grid lines, painted now.
    viewport()->repaint(rect.adjusted(0, 0, 1, 1));
    return true;
}

bool CGridCtrl::InvalidateCell(int row, int col)
{
    QRect rect;
    if (!GetAllowDraw() || !IsCellVisible(row, col) || !GetCellRect(row, col, rect))
        return false;
    // Qt queues this and merges it with other requests into one later paint. The extra pixel to
    // the right and below takes in the area that the focused cell's background fills beyond its
    // rectangle.
    viewport()->update(rect.adjusted(0, 0, 1, 1));
    return true;
}

void CGridCtrl::SetRedraw(bool allow)
{
    if (allow)
        ResumeRedraw();
    else
        SetAllowDraw(false);
}

void CGridCtrl::ResumeRedraw()
{
    // The permission is a flag and not a counter, so the first resume ends nested suspensions too.
    // Layout changes made meanwhile skipped the scroll ranges, which is why they are set before
    // the repaint. If drawing was allowed already, nothing needs catching up.
    const bool wasAllowed = GetAllowDraw();
    SetAllowDraw(true);
    if (!wasAllowed) {
        ResetScrollBars();
        viewport()->update();
    }
}

void CGridCtrl::OnLayoutChanged()
{
    // Nothing is lost by returning here: ResumeRedraw does both steps when drawing is allowed
    // again.
    if (!GetAllowDraw())
        return;
    ResetScrollBars();
    viewport()->update();
}

// Fonts and colours --------------------------------------------------------------------------

void CGridCtrl::SetFont(const QFont& font)
{
    setFont(font);
    // The widget's own font and the grid's font description are set together so that they stay the
    // same. The pixel size is asked of QFontInfo because a font given in points reports -1 as its
    // own pixel size.
    const QFontMetrics metrics(font);
    TGridFont gridFont;
    gridFont.faceName = font.family().toStdString();
    gridFont.pixelSize = QFontInfo(font).pixelSize();
    gridFont.weight = font.weight();
    gridFont.italic = font.italic();
    // Hands the grid the widths and line height it needs as plain numbers: the advance of a space,
    // the line height with its leading, and the average character width.
    ApplyGridFont(gridFont, FontMetricsInfo{metrics.horizontalAdvance(QLatin1Char(' ')),
                                            metrics.height() + metrics.leading(),
                                            metrics.averageCharWidth()});
    viewport()->update();
}

void CGridCtrl::UseSystemMessageFont()
{
    SetFont(QApplication::font());
}

void CGridCtrl::SetSystemColours()
{
    // These colours are copied from the palette once, so a later palette change needs this call
    // again. Highlight and edge colours are not among them; the painting code reads those afresh.
    const QPalette palette = QApplication::palette();
    Colours colours;
    colours.text = ToColorRef(palette.color(QPalette::WindowText));
    colours.cellBackground = ToColorRef(palette.color(QPalette::Base));
    colours.gridBackground = ToColorRef(palette.color(QPalette::Base));
    colours.gridLines = 0x808080;
    colours.fixedText = ToColorRef(palette.color(QPalette::WindowText));
    colours.fixedBackground = ToColorRef(palette.color(QPalette::Button));
    colours.greyedText = ToColorRef(palette.color(QPalette::Disabled, QPalette::Text));
    colours.greyedBackground = ToColorRef(palette.color(QPalette::Button));
    SetColours(colours);
}

void CGridCtrl::SetImageList(std::vector<QPixmap> images)
{
    // Replaces the whole list without a repaint. A cell whose image index lies beyond the new list
    // is drawn and measured as if it had no image.
    m_images = std::move(images);
}

const QFont& CGridCtrl::CellFont(std::uint16_t index) const
{
    // The QFont objects are a cache of the font table, rebuilt when the table's version has moved
    // on. The reference returned points into that cache, so it must not be kept over a change of
    // the table.
    if (m_qfontsVersion != GetFontTableVersion()) {
        m_qfonts.clear();
        for (const TGridFont& entry : GetFontTable()) {
            QFont font(QString::fromStdString(entry.faceName));
            // Size 0 means the face's default, and Qt does not accept it as a pixel size. The
            // weight is limited to the range Qt takes.
            if (entry.pixelSize > 0)
                font.setPixelSize(entry.pixelSize);
            font.setWeight(static_cast<QFont::Weight>(std::clamp(entry.weight, 1, 1000)));
            font.setItalic(entry.italic);
            m_qfonts.push_back(font);
        }
        m_qfontsVersion = GetFontTableVersion();
    }
    // An index beyond the table falls back to entry 0, the grid's own font.
    return m_qfonts[index < m_qfonts.size() ? index : 0];
}

CGridStore::GridSize CGridCtrl::MeasureCell(int row, int col) const
{
    const CGridCell* cell = GetCell(row, col);
    QFont font = CellFont(cell != nullptr ? cell->font : 0);
    // Header cells turn semi-bold while the focus is in their row or column. Measuring them that
    // way from the start leaves room for the wider text.
    if (row < GetFixedRowCount() || col < GetFixedColumnCount())
        font.setWeight(QFont::DemiBold);
    const QSize extent = GetTextExtentSize(QFontMetrics(font), GetItemText(row, col));
    // With a margin of 4, a text of 50 by 14 needs 66 by 22. An image adds its width to that, but
    // raises the height only if it is taller than the text.
    GridSize size{extent.width() + 4 * GetMargin(), extent.height() + 2 * GetMargin()};
    if (cell != nullptr && cell->image >= 0 && cell->image < static_cast<int>(m_images.size())) {
        const QSize image = m_images[static_cast<std::size_t>(cell->image)].size();
        size.cx += image.width();
        size.cy = std::max(size.cy, image.height());
    }
    return size;
}

int CGridCtrl::GetClientWidth() const
{
    return viewport()->width();
}

QColor CGridCtrl::Colour(ColorRef colour) const
{
    return ToQColor(colour);
}

// Painting -----------------------------------------------------------------------------------

void CGridCtrl::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    OnDraw(painter, event->rect());
}

void CGridCtrl::OnDraw(QPainter& painter, const QRect& clip)
{
    if (clip.isEmpty())
        return;
    // The order of painting matters: scrolled cells come first, then the headers, whose rectangles
    // and edges may reach over them, then the frame and last the grid lines.
    const Colours& colours = GetColours();
    const QRect client = viewport()->rect();
    const int border = GetBorderWidth();
    const int fixedWidth = GetHeaderWidth();
    const int fixedHeight = GetHeaderHeight();
    QRect used;
    const CCellRange range = GetVisibleCellRange(&used);
    const CCellID top = GetFirstVisibleCell();
    const int firstRowHeight = GetFirstRowVisibleHeight();
    const int firstColumnWidth = GetFirstColumnVisibleWidth();
    // The first scrolled row and column are laid out with their visible remainder, the others at
    // full size. Using the full size for the first would push all later cells out of line with
    // GetCellRect.
    auto rowHeight = [&](int row) { return row == top.row ? firstRowHeight : GetRowHeight(row); };
    auto columnWidth = [&](int col) {
        return col == top.col ? firstColumnWidth : GetColumnWidth(col);
    };

    // Background: outside the cells, the scrolled cells, then the fixed strips.
    painter.fillRect(clip, Colour(colours.gridBackground));
    painter.fillRect(QRect(0, 0, border + used.width(), border + used.height()) & clip,
                     Colour(colours.cellBackground));
    painter.fillRect(QRect(0, 0, border + fixedWidth, border + used.height()) & clip,
                     Colour(colours.fixedBackground));
    painter.fillRect(QRect(0, 0, border + used.width(), border + fixedHeight) & clip,
                     Colour(colours.fixedBackground));

    // Runs over the visible rows (columns), skipping those outside the clip.
    auto forRows = [&](auto&& draw) {
        // Rows above the clip are not drawn but still move y on, otherwise the rows after them
        // would land too high. The loop ends at the first row below the clip.
        int y = border + fixedHeight;
        for (int row = range.minRow; row <= range.maxRow; ++row) {
            const int height = rowHeight(row);
            if (y > clip.bottom())
                break;
            if (y + height - 1 >= clip.top())
                draw(row, y, height);
            y += height;
        }
    };
    auto forColumns = [&](auto&& draw) {
        int x = border + fixedWidth;
        for (int col = range.minCol; col <= range.maxCol; ++col) {
            const int width = columnWidth(col);
            if (x > clip.right())
                break;
            if (x + width - 1 >= clip.left())
                draw(col, x, width);
            x += width;
        }
        return x;
    };

    forRows([&](int row, int y, int height) {
        forColumns([&](int col, int x, int width) {
            DrawCell(painter, row, col, QRect(x, y, width, height));
        });
    });
    // The fixed columns are drawn after the scrolled cells because the text of a partly hidden
    // first cell starts further left, under them.
    forRows([&](int row, int y, int height) {
        int x = border;
        for (int col = 0; col < GetFixedColumnCount(); ++col) {
            DrawHeaderCell(painter, row, col, QRect(x, y, GetColumnWidth(col), height));
            x += GetColumnWidth(col);
        }
    });
    int y = border;
    for (int row = 0; row < GetFixedRowCount(); ++row) {
        const int height = GetRowHeight(row);
        int x = border + fixedWidth;
        for (int col = range.minCol; col <= range.maxCol; ++col) {
            const int width = columnWidth(col);
            if (x > clip.right())
                break;
            DrawHeaderCell(painter, row, col, QRect(x, y, width, height));
            x += width;
        }
        // When the columns end before the right edge, the rest of the heading row is filled with
        // an empty raised header.
        if (x <= client.right())
            DrawHeaderFiller(painter, QRect(x, y, client.right() - x + 1, height));
        int cornerX = border;
        for (int col = 0; col < GetFixedColumnCount(); ++col) {
            DrawHeaderCell(painter, row, col, QRect(cornerX, y, GetColumnWidth(col), height));
            cornerX += GetColumnWidth(col);
        }
        y += height;
    }

    // Grid lines, never over the fixed cells; horizontal ones reach the sunken frame.
    int lineRight = border + used.width() - 1;
    if (border > 0) {
        const QPalette palette = QApplication::palette();
        DrawEdge(painter, client, palette.color(QPalette::Dark), palette.color(QPalette::Light));
        DrawEdge(painter, client.adjusted(1, 1, -1, -1), palette.color(QPalette::Shadow),
                 palette.color(QPalette::Midlight));
        // With a frame the horizontal lines run on to its inner side; without one they stop where
        // the last column ends.
        lineRight = client.right() - border;
    }
    painter.setPen(QPen(Colour(colours.gridLines), 0));
    const int lineBottom = border + used.height() - 1;
    // Bit 2 switches the vertical lines and bit 1 the horizontal ones, so 3 draws both. A line
    // takes the last pixel column or row of its cell, hence the x - 1 and lineY - 1.
    if (GetGridLines() & 2) {
        int x = border + fixedWidth;
        for (int col = range.minCol; col <= range.maxCol; ++col) {
            x += columnWidth(col);
            painter.drawLine(x - 1, border + fixedHeight, x - 1, lineBottom);
        }
    }
    if (GetGridLines() & 1) {
        int lineY = border + fixedHeight;
        for (int row = range.minRow; row <= range.maxRow; ++row) {
            lineY += rowHeight(row);
            painter.drawLine(border + fixedWidth, lineY - 1, lineRight, lineY - 1);
        }
    }
}

QRect CGridCtrl::CellTextRect(int row, int col, const QRect& cellRect) const
{
    QRect text = cellRect.adjusted(GetMargin(), 0, -GetMargin(), 0);
    const CGridCell* cell = GetCell(row, col);
    if (cell != nullptr && cell->image >= 0 && cell->image < static_cast<int>(m_images.size()))
        text.setLeft(text.left() + m_images[static_cast<std::size_t>(cell->image)].width() +
                     GetMargin() + 1);
    if (m_printing)
        return text; // a printed cell is never partly scrolled away
    // The rectangle given covers just the visible part of the first scrolled cell. Moving its left
    // or top edge back by the hidden pixels makes the text scroll along with the cell instead of
    // squeezing into the rest: for a column 100 wide with 60 showing, the left edge goes back by
    // 40.
    const CCellID top = GetFirstVisibleCell();
    if (col >= GetFixedColumnCount() && col == top.col)
        text.setLeft(text.left() - (GetColumnWidth(col) - GetFirstColumnVisibleWidth()));
    if (row >= GetFixedRowCount() && row == top.row)
        text.setTop(text.top() - (GetRowHeight(row) - GetFirstRowVisibleHeight()));
    return text;
}

void CGridCtrl::DrawText(QPainter& painter, const QRect& rect, std::uint32_t format,
                         const std::string& text) const
{
    if (text.empty() || rect.width() <= 0)
        return;
    const int flags = TextFlags(format);
    QString shown = QString::fromStdString(text);
    // The width is measured with the painter's current font, so callers set that font first.
    // Wrapped text is never shortened; a single line that is too wide ends in an ellipsis.
    if (!(flags & Qt::TextWordWrap)) {
        const QFontMetrics metrics = painter.fontMetrics();
        if (metrics.horizontalAdvance(shown) > rect.width())
            shown = metrics.elidedText(shown, Qt::ElideRight, rect.width());
    }
    painter.drawText(rect, flags, shown);
}

bool CGridCtrl::DrawCell(QPainter& painter, int row, int col, QRect rect)
{
    const CGridCell* cell = GetCell(row, col);
    if (!GetAllowDraw() || cell == nullptr)
        return false;
    // Colours set on the cell itself win; the greyed or normal grid colours stand in only for the
    // default value.
    const Colours& colours = GetColours();
    const QColor background = ToQColor(
        cell->bkColour, Colour(cell->greyed ? colours.greyedBackground : colours.cellBackground));
    QColor textColour =
        ToQColor(cell->fgColour, Colour(cell->greyed ? colours.greyedText : colours.text));
    // On paper a cell shows its own colours: no focus, selection or drop marks.
    const std::uint32_t state = m_printing ? 0 : cell->state;
    painter.save();
    if (state & kGridStateFocused) {
        // The focus cell keeps its own colours, selected or not, inside a black frame.
        painter.fillRect(rect.adjusted(0, 0, 1, 1), background);
        painter.setPen(QPen(Qt::black, 0));
        painter.setBrush(Qt::NoBrush);
        // Inside the cell's last pixel column and row, where its grid lines go.
        painter.drawRect(rect.adjusted(0, 0, -2, -2));
        // The contents move inside the frame. A drop mark drawn after this uses the smaller
        // rectangle and so lies within the focus frame.
        rect.adjust(1, 1, -1, -1);
    } else if (state & kGridStateSelected) {
        const QPalette palette = QApplication::palette();
        painter.fillRect(rect, palette.color(QPalette::Highlight));
        textColour = palette.color(QPalette::HighlightedText);
    } else {
        painter.fillRect(rect, background);
    }
    if (state & kGridStateDropHighlighted) {
        painter.setPen(QPen(Qt::black, 0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect.adjusted(0, 0, -2, -2));
    }
    painter.setFont(CellFont(cell->font));
    if (cell->image >= 0 && cell->image < static_cast<int>(m_images.size()))
        painter.drawPixmap(rect.topLeft() + QPoint(GetMargin(), 0),
                           m_images[static_cast<std::size_t>(cell->image)]);
    // The pen is set only now because the frames above leave it black.
    painter.setPen(textColour);
    DrawText(painter, CellTextRect(row, col, rect), cell->format, cell->text);
    painter.restore();
    return true;
}

void CGridCtrl::DrawRaisedEdge(QPainter& painter, QRect& rect) const
{
    const QPalette palette = QApplication::palette();
    // Light at the top left and shadow at the bottom right make the cell look raised. The caller's
    // rectangle shrinks by a pixel on each side so that the contents stay off the edge.
    DrawEdge(painter, rect, palette.color(QPalette::Light), palette.color(QPalette::Shadow));
    rect.adjust(1, 1, -1, -1);
}

void CGridCtrl::DrawFilterButton(QPainter& painter, int col, QRect& textRect,
                                 const QRect& rect) const
{
    const QPalette palette = QApplication::palette();
    // For a cell with right = 100, top = 0 and bottom = 20, the middle is 93 and the centre 2 + 7
    // - 2 = 7: the funnel runs from (86,2) to (100,2), narrows at height 7 and its stem, from 92
    // to 94, ends at 16.
    const int right = rect.right();
    const int top = rect.top();
    const int bottom = rect.bottom();
    painter.setPen(QPen(Qt::black, 0));
    painter.drawLine(right - kFilterButtonWidth, top, right - kFilterButtonWidth, bottom);
    const int middle = right - 7;
    const int centre = top + 2 + ((bottom - 4) - (top + 2)) / 2 - 2;
    const QPolygon funnel({QPoint(right - 14, top + 2), QPoint(right, top + 2),
                           QPoint(middle + 1, centre), QPoint(middle + 1, bottom - 4),
                           QPoint(middle - 1, bottom - 4), QPoint(middle - 1, centre)});
    const QColor shadow = palette.color(QPalette::Dark);
    painter.setPen(QPen(shadow, 0));
    // A filled funnel marks a column with an active filter, a white one a column without.
    painter.setBrush(HasActiveFilter(col) ? QBrush(shadow) : QBrush(Qt::white));
    painter.drawPolygon(funnel);
    painter.setBrush(Qt::NoBrush);
    // The caller draws the caption afterwards in what is left, so it cannot run under the button.
    textRect.setRight(textRect.right() - kFilterButtonWidth);
}

bool CGridCtrl::DrawHeaderCell(QPainter& painter, int row, int col, QRect rect)
{
    const CGridCell* cell = GetCell(row, col);
    if (!GetAllowDraw() || cell == nullptr)
        return false;
    const Colours& colours = GetColours();
    const bool inFixedRow = row < GetFixedRowCount();
    // Heading cells reach two pixels further down, over the row below, which is already painted.
    // The text's top moves down by the same two pixels later on.
    if (inFixedRow)
        rect.setBottom(rect.bottom() + 2);
    painter.save();
    if (!m_printing)
        painter.fillRect(rect, ToQColor(cell->bkColour, Colour(colours.fixedBackground)));
    const QColor textColour = ToQColor(cell->fgColour, Colour(colours.fixedText));
    QFont font = CellFont(cell->font);
    const CCellID focus = GetFocusCell();
    // The headers of the focused cell's row and column are drawn sunken and semi-bold. On paper
    // there is no focus, so they stay raised.
    const bool pushed = !m_printing && focus.IsValid() && (focus.row == row || focus.col == col);
    if (pushed) {
        font.setWeight(QFont::DemiBold);
        // The pushed look: a sunken edge around the cell grown by one pixel.
        const QPalette palette = QApplication::palette();
        const QRect edge = rect.adjusted(0, 0, 1, 1);
        DrawEdge(painter, edge, palette.color(QPalette::Dark), palette.color(QPalette::Light));
        rect = edge.adjusted(1, 1, -1, -1);
    } else {
        DrawRaisedEdge(painter, rect);
    }
    painter.setFont(font);
    QRect textRect = rect.adjusted(GetMargin(), 0, -GetMargin(), 0);
    const CCellID top = GetFirstVisibleCell();
    // The same shift as in CellTextRect, applied here to the image as well, so that both scroll
    // with a partly hidden first column or row. A printed header is complete and takes none.
    const int hiddenLeft = (!m_printing && col >= GetFixedColumnCount() && col == top.col)
                               ? GetColumnWidth(col) - GetFirstColumnVisibleWidth()
                               : 0;
    const int hiddenTop = (!m_printing && row >= GetFixedRowCount() && row == top.row)
                              ? GetRowHeight(row) - GetFirstRowVisibleHeight()
                              : 0;
    if (cell->image >= 0 && cell->image < static_cast<int>(m_images.size())) {
        const QPixmap& image = m_images[static_cast<std::size_t>(cell->image)];
        painter.drawPixmap(textRect.topLeft() - QPoint(hiddenLeft, hiddenTop), image);
        textRect.setLeft(textRect.left() + image.width() + GetMargin() + 1);
    }
    textRect.setLeft(textRect.left() - hiddenLeft);
    textRect.setTop(textRect.top() - hiddenTop);
    // Sort arrow and filter button appear only in list mode. They come before the caption, since
    // the button narrows the rectangle the caption is fitted into.
    if (GetListMode() && inFixedRow) {
        if (GetSortOnClick() && col == GetSortColumn())
            DrawSortArrow(painter, textRect, !GetSortAscending());
        DrawFilterButton(painter, col, textRect, rect);
    }
    if (inFixedRow)
        textRect.setTop(textRect.top() + 2);
    painter.setPen(textColour);
    DrawText(painter, textRect, cell->format, cell->text);
    painter.restore();
    return true;
}

void CGridCtrl::DrawHeaderFiller(QPainter& painter, const QRect& rect)
{
    painter.save();
    painter.fillRect(rect, Colour(GetColours().fixedBackground));
    // A copy, because DrawRaisedEdge shrinks the rectangle it is given.
    QRect edge = rect;
    DrawRaisedEdge(painter, edge);
    painter.restore();
}

// Dialogs --------------------------------------------------------------------------------------

void ExchangeGridControl(CDataExchange& /*exchange*/, CGeneralDlg& dialog, CGridCtrl& grid,
                         int controlId)
{
    // Having a parent is the sign that the grid is already placed. Dialog data is exchanged more
    // than once, and the placeholder exists only the first time.
    if (grid.parentWidget() != nullptr)
        return; // placed at the first exchange
    QWidget* placeholder = dialog.GetDlgItem(controlId);
    if (placeholder == nullptr)
        throw std::logic_error("the dialog has no grid control " + std::to_string(controlId));
    // The dialog itself may not be on screen yet, when isVisible would be false for all its
    // controls; isHidden tells whether this one was hidden on purpose.
    const bool shown = !placeholder->isHidden();
    grid.setParent(placeholder->parentWidget());
    grid.setGeometry(placeholder->geometry());
    // The name is cleared at once because deleteLater leaves the placeholder alive until the event
    // loop runs. Otherwise two widgets would carry the same control id for a while.
    placeholder->setObjectName(QString());
    placeholder->hide();
    placeholder->deleteLater();
    grid.setObjectName(QString::number(controlId));
    // Takes the font the grid has under its new parent into the font table and the metrics.
    grid.SetFont(grid.font());
    // Changing the parent hides a widget in Qt, so the placeholder's state has to be set again.
    // The scroll ranges follow last, as they depend on the new size and font.
    grid.setVisible(shown);
    grid.ResetScrollBars();
}
