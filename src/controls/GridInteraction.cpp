// How the user works with the grid: focus and selection by mouse and keyboard, sizing rows and
// columns on the dividers of the fixed cells, and editing cells in place.

#include "controls/GridCtrl.h"
#include "controls/GridInPlaceEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QRubberBand>
#include <QScrollBar>
#include <QTimerEvent>

#include <algorithm>
#include <cstdlib>

namespace {

// A size dragged by the user, kept within the limits (-1: none).
int LimitedSize(int size, int minimum, int maximum)
{
    // A negative limit is no limit. With limits 20 and 300, 500 becomes 300 and 5 becomes 20; with
    // maximum -1, 500 stays 500.
    if (maximum >= 0 && size > maximum)
        return maximum;
    if (minimum >= 0 && size < minimum)
        return minimum;
    return size;
}

// Shows the wait cursor for the length of a scope. Qt stacks override cursors, so every set needs
// exactly one restore; a copy would restore twice, hence no copying.
class WaitCursor
{
  public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

CGridCtrl::~CGridCtrl()
{
    // The editor must not report to a grid that is going away.
    if (CInPlaceEdit* editor = m_inPlaceEdit) {
        editor->disconnect(this);
        // Deleted here, while the grid is still whole, rather than later by the base classes
        // together with the viewport.
        delete editor;
    }
}

int CGridCtrl::GetDlgCtrlID() const
{
    // The id is the object name read as a number: "12" gives 12, while an empty or non-numeric
    // name gives 0.
    bool ok = false;
    const int id = objectName().toInt(&ok);
    return ok ? id : 0;
}

void CGridCtrl::NotifyOwner(int code, int row, int col)
{
    Q_EMIT notification(code, row, col);
}

// Selection ------------------------------------------------------------------------------------

void CGridCtrl::SetSelectedRange(int minRow, int minCol, int maxRow, int maxCol)
{
    SetSelectedRange(CCellRange{minRow, minCol, maxRow, maxCol});
}

void CGridCtrl::SetSelectedRange(const CCellRange& range)
{
    // The store keeps the range and this layer adds the repaint; the selection methods below come
    // through here, so none of them repaints by itself.
    CGridStore::SetSelectedRange(range);
    viewport()->update();
}

void CGridCtrl::ResetSelectedRange()
{
    CGridStore::ResetSelectedRange();
    viewport()->update();
}

void CGridCtrl::SelectAll()
{
    // Only the scrolling cells are taken: with 1 fixed row and 10 rows the range covers rows 1 to
    // 9. SelectRow() and SelectColumn() start at 0 instead and take in the fixed cells.
    if (IsSelectable())
        SetSelectedRange(GetFixedRowCount(), GetFixedColumnCount(), GetRowCount() - 1,
                         GetColumnCount() - 1);
}

void CGridCtrl::SelectCell(int row, int col)
{
    if (IsSelectable() && IsValidCell(row, col))
        SetSelectedRange(row, col, row, col);
}

void CGridCtrl::SelectRow(int row)
{
    if (IsSelectable() && IsValidCell(row, 0))
        SetSelectedRange(row, 0, row, GetColumnCount() - 1);
}

void CGridCtrl::SelectColumn(int col)
{
    if (IsSelectable() && IsValidCell(0, col))
        SetSelectedRange(0, col, GetRowCount() - 1, col);
}

// Turns the current mouse mode into a range from the start cell to the given cell, so callers set
// m_mouseMode first; outside the four selection modes nothing happens. An invalid cell leaves the
// selection as it was, except in select-all mode, which does not look at the cell. The ends may
// come in either order: start (5,2) and cell (3,4) select rows 3 to 5 and columns 2 to 4.
void CGridCtrl::ExtendSelection(const CCellID& cell)
{
    if (!IsSelectable())
        return;
    const int fixedRows = GetFixedRowCount();
    const int fixedCols = GetFixedColumnCount();
    const int lastRow = GetRowCount() - 1;
    const int lastCol = GetColumnCount() - 1;
    // Shift+click without a focus cell starts from the cell itself.
    const CCellID start = IsValidCell(m_selectionStartCell) ? m_selectionStartCell : cell;
    switch (m_mouseMode) {
    case kMouseSelectAll:
        SetSelectedRange(fixedRows, fixedCols, lastRow, lastCol);
        break;
    case kMouseSelectColumns:
        // The row is not tested, so a cell in the fixed rows, where the header click happens,
        // still counts.
        if (IsValidCell(cell) && cell.col >= fixedCols)
            SetSelectedRange(fixedRows, std::min(start.col, cell.col), lastRow,
                             std::max(start.col, cell.col));
        break;
    case kMouseSelectRows:
        if (!IsValidCell(cell) || cell.row < fixedRows)
            break;
        // With single row selection the range does not stretch; it is just the row under the
        // pointer.
        if (GetListMode() && GetSingleRowSelection())
            SetSelectedRange(cell.row, fixedCols, cell.row, lastCol);
        else
            SetSelectedRange(std::min(start.row, cell.row), fixedCols,
                             std::max(start.row, cell.row), lastCol);
        break;
    case kMouseSelectCells:
        if (IsValidCell(cell) && cell.row >= fixedRows && cell.col >= fixedCols)
            SetSelectedRange(std::min(start.row, cell.row), std::min(start.col, cell.col),
                             std::max(start.row, cell.row), std::max(start.col, cell.col));
        break;
    default:
        break;
    }
}

void CGridCtrl::OnHeaderColumnClick(const CCellID& cell)
{
    if (!IsValidCell(cell))
        return;
    // The corner, fixed in both directions, selects everything. The mode stays set after the
    // click, so a drag from the header goes on extending by rows.
    m_mouseMode = cell.row < GetFixedRowCount() ? kMouseSelectAll : kMouseSelectRows;
    ExtendSelection(cell);
}

void CGridCtrl::OnHeaderRowClick(const CCellID& cell)
{
    if (!IsValidCell(cell))
        return;
    // Outside list mode a header click selects columns. In list mode it sorts, if sorting on click
    // is on, and leaves the mouse mode alone, so a drag from there selects nothing.
    if (!GetListMode()) {
        m_mouseMode = cell.col < GetFixedColumnCount() ? kMouseSelectAll : kMouseSelectColumns;
        ExtendSelection(cell);
        return;
    }
    if (!GetSortOnClick())
        return;
    const WaitCursor wait;
    // The sorted column's header turns the order round; another column sorts ascending.
    SetSortColumnShown(cell.col, cell.col == GetSortColumn() ? !GetSortAscending() : true);
    // Comes after the column and order are set, since it is given neither.
    ResortCurrentColumn();
    viewport()->update();
}

bool CGridCtrl::CanSelectAll() const
{
    return IsSelectable();
}

bool CGridCtrl::CanCopy() const
{
    return IsValidRange(GetSelectedCellRange());
}

bool CGridCtrl::CanCut() const
{
    return IsEditable() && CanCopy();
}

bool CGridCtrl::CanPaste() const
{
    // Pasting depends on the focus cell, not on the selection: it must be valid and editable, and
    // the clipboard must hold text.
    const CCellID focus = GetFocusCell();
    if (!IsValidCell(focus) || !IsCellEditable(focus))
        return false;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data != nullptr && data->hasText();
}

// Mouse ----------------------------------------------------------------------------------------

int CGridCtrl::DividerAt(QPoint point, bool columns) const
{
    // Finds the row or column whose far edge lies near the point, or -1. Dividers exist only
    // within the fixed cells, so the distance across must fall inside the header: column dividers
    // are looked for in the fixed rows, row dividers in the fixed columns.
    const int border = GetBorderWidth();
    const int across = (columns ? point.y() : point.x()) - border;
    if (across < 0 || across >= (columns ? GetHeaderHeight() : GetHeaderWidth()))
        return -1;
    const CCellID cell = GetCellFromPoint(point);
    QRect rect;
    if (!GetCellRect(cell.row, cell.col, rect))
        return -1;
    const int index = columns ? cell.col : cell.row;
    const int position = columns ? point.x() : point.y();
    const int start = columns ? rect.left() : rect.top();
    const int end = start + (columns ? rect.width() : rect.height());
    // The start of a cell is the divider of the one before it. If column 3 spans x 200 to 280 and
    // the capture range were 5, x 203 gives 2, x 278 gives 3 and x 240 gives -1. Index 0 has
    // nothing before it, so its start is no divider.
    if (index > 0 && position - start < kResizeCaptureRange)
        return index - 1;
    if (std::abs(end - position) < kResizeCaptureRange)
        return index;
    return -1;
}

bool CGridCtrl::IsMouseIdle() const
{
    // A pointer resting on a divider is not busy: the keyboard still selects and edits.
    return m_mouseMode == kMouseNone || m_mouseMode == kMouseOverRowDivider ||
           m_mouseMode == kMouseOverColumnDivider;
}

void CGridCtrl::UpdateHoverMode(QPoint point)
{
    // Columns are asked first, so where both kinds of divider are in reach, in the corner, the
    // column wins. This overwrites the mouse mode and must not run while a drag depends on it.
    if (GetColumnResize() && DividerAt(point, true) >= 0) {
        viewport()->setCursor(Qt::SizeHorCursor);
        m_mouseMode = kMouseOverColumnDivider;
    } else if (GetRowResize() && DividerAt(point, false) >= 0) {
        viewport()->setCursor(Qt::SizeVerCursor);
        m_mouseMode = kMouseOverRowDivider;
    } else if (m_mouseMode != kMouseNone) {
        // Done only when a mode was set, so plain moves over the cells do not set the cursor again
        // and again.
        viewport()->setCursor(Qt::ArrowCursor);
        m_mouseMode = kMouseNone;
    }
}

// Left edge of a column in viewport coordinates. Fixed columns stay put; the others follow the
// header and shift with the scroll bar. With border 1, header width 40, a column starting at 200
// and a scroll value of 50, the edge is 1 + 40 + 200 - 40 - 50 = 151.
int CGridCtrl::ColumnEdge(int col) const
{
    const int border = GetBorderWidth();
    if (col < GetFixedColumnCount())
        return border + ColumnLeft(col);
    return border + GetHeaderWidth() + ColumnLeft(col) - ColumnLeft(GetFixedColumnCount()) -
           horizontalScrollBar()->value();
}

// Top edge of a row in viewport coordinates, reckoned as in ColumnEdge() with the header height
// and the vertical scroll bar.
int CGridCtrl::RowEdge(int row) const
{
    const int border = GetBorderWidth();
    if (row < GetFixedRowCount())
        return border + RowTop(row);
    return border + GetHeaderHeight() + RowTop(row) - RowTop(GetFixedRowCount()) -
           verticalScrollBar()->value();
}

void CGridCtrl::StartSizing(QPoint point)
{
    const bool columns = m_mouseMode == kMouseOverColumnDivider;
    // Looked up again from the press point, because the hover mode may stem from an earlier
    // pointer position. If no divider is there, the mode is dropped and no sizing begins.
    m_sizedIndex = DividerAt(point, columns);
    if (m_sizedIndex < 0) {
        m_mouseMode = kMouseNone;
        return;
    }
    m_mouseMode = columns ? kMouseSizingColumn : kMouseSizingRow;
    // Made at the first sizing and used again later; FinishSizing() only hides it. The viewport
    // owns it.
    if (m_sizingLine == nullptr)
        m_sizingLine = new QRubberBand(QRubberBand::Line, viewport());
    MoveSizingLine(point);
    m_sizingLine->show();
}

// Shows where the edge would land on release. The size is measured from the near edge of the sized
// row or column and held to the same limits as in FinishSizing(), so the line stops where the size
// will.
void CGridCtrl::MoveSizingLine(QPoint point)
{
    if (m_sizingLine == nullptr)
        return;
    const QRect client = viewport()->rect();
    if (m_mouseMode == kMouseSizingColumn) {
        // With the edge at 100, the pointer at 160 and a minimum width of 80, the width is 80
        // rather than 60 and the line stands at 180.
        const int edge = ColumnEdge(m_sizedIndex);
        const int width =
            LimitedSize(std::max(0, point.x() - edge), GetColumnMinWidth(m_sizedIndex),
                        GetColumnMaxWidth(m_sizedIndex));
        m_sizingLine->setGeometry(edge + width, 0, 2, client.height());
    } else if (m_mouseMode == kMouseSizingRow) {
        const int edge = RowEdge(m_sizedIndex);
        const int height = LimitedSize(std::max(0, point.y() - edge), GetRowMinHeight(m_sizedIndex),
                                       GetRowMaxHeight(m_sizedIndex));
        m_sizingLine->setGeometry(0, edge + height, client.width(), 2);
    }
}

void CGridCtrl::FinishSizing(QPoint point)
{
    if (m_sizingLine != nullptr)
        m_sizingLine->hide();
    // A release on the very point of the press changes no size. That keeps the first click of a
    // double click on a divider from resizing before the automatic sizing.
    if (point == m_leftButtonDownPoint || m_sizedIndex < 0)
        return;
    // The pointer cannot size past the window nor before the sized cell's own edge.
    const QRect client = viewport()->rect();
    if (m_mouseMode == kMouseSizingColumn) {
        SetUserResizedColumns(true);
        // A pointer beyond the window counts as its last pixel: with the edge at 300 and the right
        // side at 399, a release at 500 gives a width of 99 before the limits.
        const int x = std::min(point.x(), client.right());
        SetColumnWidth(m_sizedIndex, LimitedSize(std::max(0, x - ColumnEdge(m_sizedIndex)),
                                                 GetColumnMinWidth(m_sizedIndex),
                                                 GetColumnMaxWidth(m_sizedIndex)));
    } else {
        // Here the mode must be row sizing, as mouseReleaseEvent() calls this in the two sizing
        // modes only.
        const int y = std::min(point.y(), client.bottom());
        SetRowHeight(m_sizedIndex,
                     LimitedSize(std::max(0, y - RowEdge(m_sizedIndex)),
                                 GetRowMinHeight(m_sizedIndex), GetRowMaxHeight(m_sizedIndex)));
    }
    // The new size changes the extent of the cells, so the scroll ranges have to follow.
    ResetScrollBars();
    viewport()->update();
}

// Settles what the press begins, in this order: editing the focus cell, dragging a selected cell,
// sizing at a divider, and last a selection or header action. The outcome is left in m_mouseMode,
// by which the move and release handlers carry on. The order matters, because each earlier case
// returns before the selection is touched.
void CGridCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    m_leftButtonDownPoint = point;
    bool onFilterZone = false;
    m_leftButtonDownCell = GetCellFromPoint(point, true, &onFilterZone);
    const CCellID cell = m_leftButtonDownCell;
    if (!IsValidCell(cell))
        return;
    // Read before the focus cell moves below. With focus on (4,2), Shift and a press on (6,5)
    // select rows 4 to 6 and columns 2 to 5.
    m_selectionStartCell = (modifiers & Qt::ShiftModifier) ? GetFocusCell() : cell;
    // Must be read before the two calls below, which give the grid the focus. A click that first
    // brings the focus here therefore selects instead of preparing a drag.
    const bool hadFocus = hasFocus();
    // Closes the open editor and stores its text before the press changes focus or selection.
    EndEditing();
    setFocus(Qt::MouseFocusReason);
    m_leftButtonHeld = true;
    m_autoScrollPoint = point;

    // A press on the cell that already has the focus only arms editing; the editor opens on
    // release. The selection and the auto-scroll timer are left alone.
    if (cell == GetFocusCell()) {
        m_mouseMode = kMousePrepareEdit;
        return;
    }
    if (m_mouseMode != kMouseOverColumnDivider && m_mouseMode != kMouseOverRowDivider) {
        SetFocusCell(-1, -1);
        // A press on a fixed cell focuses the nearest scrolling one: with one fixed row and
        // column, (0,3) gives (1,3). On a divider this is skipped, so sizing does not move the
        // focus.
        SetFocusCell(std::max(GetFixedRowCount(), cell.row),
                     std::max(GetFixedColumnCount(), cell.col));
        viewport()->update();
    }
    if (GetAllowDragAndDrop() && hadFocus && IsCellSelected(cell)) {
        m_mouseMode = kMousePrepareDrag;
        return;
    }
    // Catches a press that no pointer move came before, when the hover mode has not been worked
    // out yet.
    if (m_mouseMode == kMouseNone)
        UpdateHoverMode(point);
    if ((m_mouseMode == kMouseOverColumnDivider && GetColumnResize()) ||
        (m_mouseMode == kMouseOverRowDivider && GetRowResize())) {
        StartSizing(point);
        return;
    }

    // The selection kept earlier is dropped in either case; with Ctrl the current one then takes
    // its place, before the new range is set.
    ForgetPreviousSelection();
    if (modifiers & Qt::ControlModifier)
        KeepSelectionAsPrevious();
    if (cell.row < GetFixedRowCount()) {
        // In list mode a header cell has two parts: the filter zone opens the column's filter, the
        // rest sorts.
        if (GetListMode() && onFilterZone)
            OpenColumnFilter(cell.col);
        else
            OnHeaderRowClick(cell);
    } else if (cell.col < GetFixedColumnCount()) {
        OnHeaderColumnClick(cell);
    } else {
        m_mouseMode = GetListMode() ? kMouseSelectRows : kMouseSelectCells;
        ExtendSelection(cell);
    }
    // OnTimer() checks this number and the held button as well as the timer, and StopAutoScroll()
    // resets both number and timer.
    m_timerId = kAutoScrollTimerId;
    m_autoScrollTimer.start(kAutoScrollInterval, this);
}

void CGridCtrl::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    // Noted even outside the viewport: the moves out there are dropped just below, and the timer
    // scrolls by this point instead.
    if (m_leftButtonHeld)
        m_autoScrollPoint = point;
    if (!viewport()->rect().contains(point) && m_mouseMode != kMouseDragging)
        return;
    // With the button held, a move continues what the press began. Otherwise it only updates the
    // hover mode, which is why that cannot overwrite a running selection or sizing.
    if (m_leftButtonHeld && m_mouseMode != kMouseNone) {
        if (IsValidCell(m_leftButtonDownCell)) {
            switch (m_mouseMode) {
            case kMouseSelectColumns:
            case kMouseSelectRows:
            case kMouseSelectCells: {
                const CCellID cell = GetCellFromPoint(point);
                // The focus follows the pointer, so equality means it is still in the cell handled
                // last and there is nothing to extend.
                if (!IsValidCell(cell) || cell == GetFocusCell())
                    break;
                ExtendSelection(cell);
                // Over fixed cells the selection may still grow, but the focus stays on its last
                // scrolling cell.
                if (cell.row >= GetFixedRowCount() && cell.col >= GetFixedColumnCount()) {
                    SetFocusCell(cell);
                    viewport()->update();
                }
                break;
            }
            case kMouseSizingRow:
            case kMouseSizingColumn:
                MoveSizingLine(point);
                break;
            case kMousePrepareDrag:
                if (GetAllowDragAndDrop())
                    StartDrag();
                break;
            default:
                break;
            }
        }
    } else {
        UpdateHoverMode(point);
    }
}

void CGridCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    // Cleared before the actions below, so that they run with auto-scrolling already off.
    m_leftButtonHeld = false;
    StopAutoScroll();
    switch (m_mouseMode) {
    case kMousePrepareEdit:
        BeginCellEdit(GetFocusCell().row, GetFocusCell().col, kEditStartMouse);
        break;
    case kMousePrepareDrag:
        // The press on a selected cell did not turn into another mode, so it counts as a plain
        // click and clears the selection.
        ResetSelectedRange();
        break;
    case kMouseSizingColumn:
    case kMouseSizingRow:
        FinishSizing(point);
        break;
    default:
        break;
    }
    // Reset only after the switch, as FinishSizing() tells columns from rows by the mode.
    m_mouseMode = kMouseNone;
    viewport()->setCursor(Qt::ArrowCursor);
    // The pointer rests where it was released: over a divider the second click of a double
    // click must find it.
    if (viewport()->rect().contains(point))
        UpdateHoverMode(point);
    // Depends on where the press was, not the release: a press outside the cells gives no click.
    if (IsValidCell(m_leftButtonDownCell))
        Q_EMIT clicked(GetDlgCtrlID());
}

void CGridCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseDoubleClickEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    const CCellID cell = GetCellFromPoint(point);
    const int fixedRows = GetFixedRowCount();
    const int fixedCols = GetFixedColumnCount();
    // The hover mode set by the first click's release tells a divider from a cell. On a divider
    // the row or column is sized to fit; should the point no longer hit one, the cell under the
    // pointer is taken.
    if (m_mouseMode == kMouseOverColumnDivider) {
        const int col = DividerAt(point, true);
        AutoSizeColumn(col >= 0 ? col : cell.col);
        SetUserResizedColumns(true);
        viewport()->update();
    } else if (m_mouseMode == kMouseOverRowDivider) {
        const int row = DividerAt(point, false);
        AutoSizeRow(row >= 0 ? row : cell.row);
        viewport()->update();
    } else if (m_mouseMode == kMouseNone) {
        const CCellID down = m_leftButtonDownCell;
        // The hook gets the double click only while the grid is not editable; an editable grid
        // goes on to open the editor.
        if (GetDoubleClickHook() && !IsEditable()) {
            if (IsValidCell(cell))
                OnCellDoubleClick(cell.row, cell.col);
        } else if (IsValidCell(down) && down.row >= fixedRows && down.col >= fixedCols) {
            // The pressed cell has to be a scrolling one, yet the cell edited is the focus cell,
            // which the press has moved there.
            BeginCellEdit(GetFocusCell().row, GetFocusCell().col, kEditStartMouse);
        } else if (GetListMode() && IsValidCell(cell) && cell.row >= fixedRows &&
                   cell.col >= fixedCols) {
            BeginCellEdit(cell.row, cell.col, kEditStartMouse);
        }
    }
}

bool CGridCtrl::OnCellDoubleClick(int row, int col)
{
    // This version leaves the cell alone; mouseDoubleClickEvent() does not use the result.
    static_cast<void>(row);
    static_cast<void>(col);
    return true;
}

// Auto-scroll ----------------------------------------------------------------------------------

void CGridCtrl::timerEvent(QTimerEvent* event)
{
    // Qt hands out its own timer ids, so the match is translated to the fixed number OnTimer()
    // expects; other timers go to the base class.
    if (event->timerId() == m_autoScrollTimer.timerId()) {
        OnTimer(kAutoScrollTimerId);
        return;
    }
    QAbstractScrollArea::timerEvent(event);
}

void CGridCtrl::OnTimer(int timerId)
{
    // A tick that arrives after the release, or after hiding, finds the button no longer held and
    // does nothing.
    if (timerId != kAutoScrollTimerId || m_timerId != kAutoScrollTimerId || !m_leftButtonHeld)
        return;
    const QPoint point = m_autoScrollPoint;
    const QRect client = viewport()->rect();
    const int border = GetBorderWidth();
    const int fixedBottom = border + GetHeaderHeight();
    const int fixedRight = border + GetHeaderWidth();
    // The cells at the edge the pointer went past, in the row or column it holds.
    const int insideX =
        std::clamp(point.x(), fixedRight + 1, std::max(fixedRight + 1, client.right()));
    // std::clamp needs its upper bound not below the lower one. In a viewport smaller than the
    // header, say bottom 20 with the fixed cells ending at 30, both bounds become 31.
    const int insideY =
        std::clamp(point.y(), fixedBottom + 1, std::max(fixedBottom + 1, client.bottom()));
    if (point.y() > client.bottom()) {
        // Steps the focus as the arrow key would, which scrolls when the next cell is out of view.
        // The cell at the edge is looked up only afterwards, since scrolling puts another one
        // there. During a selection drag HandleKeyDown() leaves the selection alone, so it is
        // extended here.
        HandleKeyDown(Qt::Key_Down, Qt::NoModifier);
        ExtendSelection(GetCellFromPoint(QPoint(insideX, client.bottom() - border)));
    } else if (point.y() < fixedBottom) {
        HandleKeyDown(Qt::Key_Up, Qt::NoModifier);
        ExtendSelection(GetCellFromPoint(QPoint(insideX, fixedBottom + 1)));
    }
    // Tested apart from the vertical direction, so a pointer beyond a corner scrolls both ways in
    // one tick.
    if (point.x() > client.right()) {
        HandleKeyDown(Qt::Key_Right, Qt::NoModifier);
        ExtendSelection(GetCellFromPoint(QPoint(client.right() - border, insideY)));
    } else if (point.x() < fixedRight) {
        HandleKeyDown(Qt::Key_Left, Qt::NoModifier);
        ExtendSelection(GetCellFromPoint(QPoint(fixedRight + 1, insideY)));
    }
}

void CGridCtrl::StopAutoScroll()
{
    m_autoScrollTimer.stop();
    m_timerId = 0;
}

void CGridCtrl::hideEvent(QHideEvent* event)
{
    // A hidden grid may not get the button's release, so the held state ends here.
    StopAutoScroll();
    m_leftButtonHeld = false;
    QAbstractScrollArea::hideEvent(event);
}

// Keyboard -------------------------------------------------------------------------------------

bool CGridCtrl::event(QEvent* event)
{
    // The grid claims Tab from the dialog while it handles Tab itself.
    if (event->type() == QEvent::KeyPress && GetHandleTabKey()) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Handled before the base class, which would use Tab to move the widget focus. Ctrl+Tab is
        // left to it.
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
            !(key->modifiers() & Qt::ControlModifier)) {
            keyPressEvent(key);
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void CGridCtrl::LeaveFocus(bool forward)
{
    QWidget* parent = parentWidget();
    if (parent == nullptr)
        return;
    // In a dialog the focus goes along its tab order; elsewhere the parent takes it, with the
    // reason telling the direction.
    if (qobject_cast<QDialog*>(parent) != nullptr)
        focusNextPrevChild(forward);
    else
        parent->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

void CGridCtrl::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const CCellID focus = GetFocusCell();
    // Shift+Tab has no such test for the first cell: there the key is handled, but the focus stays
    // where it is.
    const bool lastCell = focus.row == GetRowCount() - 1 && focus.col == GetColumnCount() - 1;
    // Tab leaves the grid after its last cell, and Tab or Shift+Tab when there is no focus cell.
    if (GetHandleTabKey() && ((key == Qt::Key_Tab && (!IsValidCell(focus) || lastCell)) ||
                              (key == Qt::Key_Backtab && !IsValidCell(focus)))) {
        LeaveFocus(key == Qt::Key_Tab);
        event->accept();
        return;
    }
    if (!IsValidCell(focus)) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // Navigation and the clipboard keys come first; only a key refused there can open an editor.
    if (HandleKeyDown(key, modifiers)) {
        event->accept();
        return;
    }
    // A character starts editing the focus cell; Escape stays the dialog's.
    if (!(modifiers & (Qt::ControlModifier | Qt::AltModifier)) && IsMouseIdle()) {
        // Stays 0 for a key that opens no editor, which then goes to the base class. Both Enter
        // keys become Key_Return, and a printable character is passed on as its code point.
        int firstChar = 0;
        if (key == Qt::Key_Backspace)
            firstChar = Qt::Key_Backspace;
        else if (key == Qt::Key_Return || key == Qt::Key_Enter)
            firstChar = Qt::Key_Return;
        else if (key != Qt::Key_Escape && !event->text().isEmpty() && event->text().at(0).isPrint())
            firstChar = static_cast<int>(event->text().toUcs4().front());
        if (firstChar != 0) {
            BeginCellEdit(focus.row, focus.col, firstChar);
            event->accept();
            return;
        }
    }
    QAbstractScrollArea::keyPressEvent(event);
}

// Works out the next focus cell, then moves selection, focus and view to it. The result says
// whether the key was taken: false lets keyPressEvent() try to start an edit, while an arrow at
// the grid's edge is taken though nothing moves. Auto-scrolling and the end of an edit move the
// focus through here too, so a change affects them as well.
bool CGridCtrl::HandleKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    const CCellID focus = GetFocusCell();
    if (!IsValidCell(focus))
        return false;
    // Other keys with Ctrl go on to the switch below, so Ctrl with an arrow moves like the arrow
    // alone.
    if (modifiers & Qt::ControlModifier) {
        switch (key) {
        case Qt::Key_A:
            SelectAll();
            return true;
        case Qt::Key_C:
            OnEditCopy();
            return true;
        case Qt::Key_V:
            OnEditPaste();
            return true;
        case Qt::Key_X:
            OnEditCut();
            return true;
        default:
            break;
        }
    }
    const int fixedRows = GetFixedRowCount();
    const int fixedCols = GetFixedColumnCount();
    const int lastRow = GetRowCount() - 1;
    const int lastCol = GetColumnCount() - 1;
    QScrollBar* vertical = verticalScrollBar();
    QScrollBar* horizontal = horizontalScrollBar();
    CCellID next = focus;
    bool wrap = false;
    switch (key) {
    case Qt::Key_Tab:
        // With 5 columns, 1 of them fixed, Tab goes from (2,4) to (3,1) and counts as a wrap. In
        // the very last cell neither branch applies and the focus stays.
        if (next.col < lastCol) {
            ++next.col;
        } else if (next.row < lastRow) {
            ++next.row;
            next.col = fixedCols;
            wrap = true;
        }
        break;
    case Qt::Key_Backtab:
        if (next.col > fixedCols) {
            --next.col;
        } else if (next.row > fixedRows) {
            --next.row;
            next.col = lastCol;
            wrap = true;
        }
        break;
    case Qt::Key_PageUp: {
        // The focus follows the rows the page moved by.
        const int top = GetFirstVisibleCell().row;
        vertical->triggerAction(QAbstractSlider::SliderPageStepSub);
        const int moved = top - GetFirstVisibleCell().row;
        // If the page moves the first visible row from 20 to 10, a focus on row 25 goes to 15 and
        // keeps its place in the window. When nothing moved the view is already at the top, so the
        // focus goes to the first scrolling row.
        next.row = focus.row - moved;
        if (moved == 0 || next.row < fixedRows)
            next.row = fixedRows;
        break;
    }
    case Qt::Key_PageDown: {
        // The same the other way: from first visible row 10 to 20, a focus on row 12 goes to 22.
        // If nothing moved, the last row takes the focus.
        const int top = GetFirstVisibleCell().row;
        vertical->triggerAction(QAbstractSlider::SliderPageStepAdd);
        const int moved = GetFirstVisibleCell().row - top;
        next.row = focus.row + moved;
        if (moved == 0 || next.row > lastRow)
            next.row = lastRow;
        break;
    }
    // End and Home change the row only; the column is kept.
    case Qt::Key_End:
        vertical->triggerAction(QAbstractSlider::SliderToMaximum);
        next.row = lastRow;
        break;
    case Qt::Key_Home:
        vertical->triggerAction(QAbstractSlider::SliderToMinimum);
        next.row = fixedRows;
        break;
    case Qt::Key_Left:
        // The limits keep the focus off the fixed cells and inside the grid; at the edge the
        // result equals the old focus and the check after the switch ends the call.
        next.col = std::max(fixedCols, next.col - 1);
        break;
    case Qt::Key_Right:
        next.col = std::min(lastCol, next.col + 1);
        break;
    case Qt::Key_Up:
        next.row = std::max(fixedRows, next.row - 1);
        break;
    case Qt::Key_Down:
        next.row = std::min(lastRow, next.row + 1);
        break;
    case Qt::Key_Delete:
        // The two notifications enclose the change, as with an edit in place. On a read-only cell
        // the key is still taken but changes nothing.
        if (IsCellEditable(focus)) {
            NotifyOwner(kGridNotifyTextChanging, focus.row, focus.col);
            SetItemText(focus.row, focus.col, std::string());
            SetCellModified(focus.row, focus.col);
            NotifyOwner(kGridNotifyTextChanged, focus.row, focus.col);
            RedrawCell(focus.row, focus.col);
        }
        return true;
    default:
        return false;
    }
    if (next == focus || !IsValidCell(next))
        return true;

    // While the mouse is selecting, the drag owns the selection and its start cell, so only the
    // focus moves.
    if (IsMouseIdle()) {
        ForgetPreviousSelection();
        // ExtendSelection() works by the mouse mode, so a selection mode is lent for that one call
        // and the hover mode put back after it.
        const int hoverMode = m_mouseMode;
        m_mouseMode = GetListMode() ? kMouseSelectRows : kMouseSelectCells;
        // Shift is part of Shift+Tab and must not stretch the selection. With other keys Shift
        // keeps the start cell, so the range grows from it.
        const bool tab = key == Qt::Key_Tab || key == Qt::Key_Backtab;
        if (!(modifiers & Qt::ShiftModifier) || tab)
            m_selectionStartCell = next;
        ExtendSelection(next);
        m_mouseMode = hoverMode;
    }
    SetFocusCell(next);
    viewport()->update();
    if (IsCellVisible(next.row, next.col))
        return true;
    EnsureVisible(next.row, next.col);
    // One line more in the key's direction, so the cell does not sit at the edge; a wrapped
    // Tab goes down (up) a line and to the row's start (end).
    QScrollBar* bar = nullptr;
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
        bar = wrap ? vertical : horizontal;
    else if (key == Qt::Key_Left || key == Qt::Key_Right)
        bar = horizontal;
    else if (key == Qt::Key_Up || key == Qt::Key_Down)
        bar = vertical;
    // Page keys, Home and End pick no bar, so they get no extra step.
    const bool forward = key == Qt::Key_Tab || key == Qt::Key_Right || key == Qt::Key_Down;
    if (bar != nullptr)
        bar->triggerAction(forward ? QAbstractSlider::SliderSingleStepAdd
                                   : QAbstractSlider::SliderSingleStepSub);
    if (wrap)
        horizontal->setValue(forward ? 0 : horizontal->maximum());
    viewport()->update();
    return true;
}

// Editing in place -----------------------------------------------------------------------------

CInPlaceEdit* CGridCtrl::GetInPlaceEdit() const
{
    return m_inPlaceEdit.data();
}

void CGridCtrl::BeginCellEdit(int row, int col, int firstChar)
{
    if (!IsValidCell(row, col))
        return;
    // A running edit is finished and stored first, as there is one editor at a time. The scrolling
    // comes before GetCellRect(), because it moves the cell and the editor must lie over its final
    // place.
    EndEditing();
    EnsureVisible(row, col);
    QRect rect;
    if (!IsCellEditable(row, col) || !IsCellVisible(row, col) || !GetCellRect(row, col, rect))
        return;
    // Sent before the text is read, so a change the owner makes to the cell in answer already
    // shows in the editor.
    NotifyOwner(kGridNotifyTextChanging, row, col);
    const std::uint32_t format = GetItemFormat(row, col);
    Qt::Alignment style = Qt::AlignLeft;
    // Right is tested before centre and wins if both flags are set; with neither the text is
    // aligned left.
    if (format & kGridFormatRight)
        style = Qt::AlignRight;
    else if (format & kGridFormatCentre)
        style = Qt::AlignHCenter;
    CInPlaceEdit* editor =
        CreateInPlaceEdit(rect, style, kInPlaceEditId, row, col, GetItemText(row, col), firstChar);
    if (editor == nullptr)
        return;
    // Connected here, so that an editor made by a derived grid reports back too.
    m_inPlaceEdit = editor;
    connect(editor, &CInPlaceEdit::editEnded, this,
            [this, editor](const TGridItem& item, Qt::KeyboardModifiers modifiers) {
                // Cleared before the end of the edit is handled, since that may open the next
                // editor and store it here. The comparison protects an editor that has already
                // taken this one's place.
                if (m_inPlaceEdit == editor)
                    m_inPlaceEdit = nullptr;
                OnEndInPlaceEdit(item, modifiers);
            });
}

CInPlaceEdit* CGridCtrl::CreateInPlaceEdit(const QRect& rect, Qt::Alignment style, int controlId,
                                           int row, int col, const std::string& text, int firstChar)
{
    // The viewport is the parent, so the rectangle is in its coordinates and the editor can widen
    // up to its right edge.
    return new CInPlaceEdit(viewport(), rect, style, controlId, row, col, text, firstChar);
}

void CGridCtrl::EndEditing()
{
    // Moving the focus can end the edit and clear m_inPlaceEdit, so a local copy is kept to see
    // below whether the editor is still the current one. The copy stays valid, as an ended editor
    // is deleted later, not at once.
    CInPlaceEdit* editor = m_inPlaceEdit;
    if (editor == nullptr)
        return;
    if (editor->hasFocus())
        setFocus(Qt::OtherFocusReason);
    // Without an active window the focus does not move; the edit is stored all the same.
    if (m_inPlaceEdit == editor)
        editor->EndEdit();
}

void CGridCtrl::EndCellEdit(int row, int col, const std::string& text)
{
    // Unchanged text returns early, so opening a cell and leaving it, or pressing Escape, does not
    // mark it as modified.
    if (!IsValidCell(row, col) || text == GetItemText(row, col))
        return;
    SetCellModified(row, col);
    SetItemText(row, col, text);
}

void CGridCtrl::OnEndInPlaceEdit(const TGridItem& item, Qt::KeyboardModifiers modifiers)
{
    // Stored before the owner is told, so that reading the cell in answer gives the new text. The
    // notification is sent even if the text is the same.
    EndCellEdit(item.row, item.col, item.text);
    InvalidateCell(item.row, item.col);
    NotifyOwner(kGridNotifyTextChanged, item.row, item.col);
    // The record's data is the ending key, or 0 when the focus went elsewhere. Neither 0 nor
    // Return is a navigation key, so both end the editing here.
    const int key = item.data;
    if (!IsGridNavigationKey(key))
        return;
    // The key moves the focus as on the grid and the next cell is edited; at the grid's edge
    // the editing simply ends.
    const CCellID before = GetFocusCell();
    HandleKeyDown(key, modifiers);
    const CCellID after = GetFocusCell();
    // An unchanged focus means the key had nowhere to go. Otherwise the key is passed on as the
    // opening one, so the next editor starts with its text selected and again ends on arrows: Tab
    // in (2,1) edits (2,2) next.
    if (after != before && IsValidCell(after))
        BeginCellEdit(after.row, after.col, key);
}
