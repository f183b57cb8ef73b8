// The grid's data-moving commands: copy, cut and paste through the clipboard, dragging the
// selection out and dropping text in, sorting again by the shown column and the column filter
// dialog. The text itself is made and parsed by the cell store (GridClipboard.cpp).

#include "controls/ColumnFilterDialog.h"
#include "controls/GridCtrl.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMetaObject>
#include <QMimeData>

namespace {

// Ctrl alone decides: with Ctrl+Shift held its bit is still set, so the result is a copy; with no
// modifier or any other it is a move.
Qt::DropAction EffectOf(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & Qt::ControlModifier) ? Qt::CopyAction : Qt::MoveAction;
}

// The clipboard owns the data from here on; false without data.
bool PutOnClipboard(std::unique_ptr<QMimeData> data)
{
    if (!data)
        return false;
    QGuiApplication::clipboard()->setMimeData(data.release());
    return true;
}

} // namespace

// Clipboard ------------------------------------------------------------------------------------

std::unique_ptr<QMimeData> CGridCtrl::CopySelectionToDataSource() const
{
    // Only a missing text gives null. An empty but present text still makes a data object, so
    // callers test the pointer and not the length.
    const std::optional<std::string> text = GetSelectionText();
    if (!text)
        return nullptr;
    auto data = std::make_unique<QMimeData>();
    data->setText(QString::fromStdString(*text));
    return data;
}

// Both callers, OnEditPaste and OnDrop, check beforehand that the cell is valid. A refusal by
// PasteText returns false before the repaint, and OnDrop passes that result on so that dropEvent
// can ignore the drop.
bool CGridCtrl::PasteFromDataObject(int row, int col, const QMimeData* data)
{
    if (data == nullptr || !data->hasText())
        return false;
    if (!PasteText(row, col, data->text().toStdString()))
        return false;
    viewport()->update();
    return true;
}

void CGridCtrl::ClearSelectedCells()
{
    // The qualified name picks the store's method of the same name; without it this method would
    // call itself without end.
    CGridStore::ClearSelectedCells();
    viewport()->update();
}

void CGridCtrl::OnEditCopy()
{
    PutOnClipboard(CopySelectionToDataSource());
}

void CGridCtrl::OnEditCut()
{
    // The order of the conditions protects the data: the cells are cleared only once their text is
    // on the clipboard. A read-only grid, or a selection that gives no text, leaves both the cells
    // and the clipboard alone.
    if (IsEditable() && PutOnClipboard(CopySelectionToDataSource()))
        ClearSelectedCells();
}

void CGridCtrl::OnEditPaste()
{
    if (!IsEditable())
        return;
    CCellID target = GetFocusCell();
    // Without a valid focus cell the paste goes to the first cell past the fixed ones: with 1
    // fixed row and 2 fixed columns that is row 1, column 2. A grid with nothing but fixed cells
    // has no such cell, hence the second check below.
    if (!IsValidCell(target))
        target = CCellID(GetFixedRowCount(), GetFixedColumnCount());
    if (IsValidCell(target))
        PasteFromDataObject(target.row, target.col, QGuiApplication::clipboard()->mimeData());
}

// Dragging out ---------------------------------------------------------------------------------

void CGridCtrl::StartDrag()
{
    if (!GetAllowDragAndDrop())
        return;
    // The text is taken before the owner is notified, so what the owner does in its handler no
    // longer changes what is dragged.
    std::unique_ptr<QMimeData> data = CopySelectionToDataSource();
    if (!data)
        return;
    const CCellRange range = GetSelectedCellRange();
    NotifyOwner(kGridNotifyDragStarting, range.minRow, range.minCol);
    m_mouseMode = kMouseDragging;
    // The call returns only when the drag is over. Until then the grid keeps handling events,
    // including drag events over itself, so the mouse state is reset after it and not before.
    const Qt::DropAction done = ExecDrag(std::move(data));
    // The drag took the button's release.
    m_mouseMode = kMouseNone;
    m_leftButtonHeld = false;
    StopAutoScroll();
    // A move is finished here at the source: the target has taken the text, so the originals are
    // cleared. A copy or an abandoned drag leaves them.
    if (done == Qt::MoveAction)
        ClearSelectedCells();
}

Qt::DropAction CGridCtrl::ExecDrag(std::unique_ptr<QMimeData> data)
{
    // Qt deletes the drag object itself after the drag, and the drag owns the data, so neither is
    // freed here. Both actions are offered, with move as the default, which matches EffectOf
    // without Ctrl.
    auto* drag = new QDrag(this);
    drag->setMimeData(data.release());
    return drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
}

// Dropping in ----------------------------------------------------------------------------------

void CGridCtrl::SetDragOverCell(const CCellID& cell)
{
    // Keeps at most one cell highlighted by this method: the old cell loses the flag before the
    // new one gets it. An unchanged cell returns early, so the stream of moves inside one cell
    // causes no redrawing.
    if (cell == m_lastDragOverCell)
        return;
    if (CGridCell* old = GetCell(m_lastDragOverCell.row, m_lastDragOverCell.col)) {
        old->state &= ~kGridStateDropHighlighted;
        RedrawCell(m_lastDragOverCell.row, m_lastDragOverCell.col);
    }
    // An invalid cell is stored as the default CCellID, so OnDrop can tell from this field alone
    // whether there is a target.
    m_lastDragOverCell = IsValidCell(cell) ? cell : CCellID();
    if (CGridCell* now = GetCell(m_lastDragOverCell.row, m_lastDragOverCell.col)) {
        now->state |= kGridStateDropHighlighted;
        RedrawCell(m_lastDragOverCell.row, m_lastDragOverCell.col);
    }
}

Qt::DropAction CGridCtrl::OnDragEnter(const QMimeData* data, Qt::KeyboardModifiers modifiers,
                                      QPoint point)
{
    if (!GetAllowDragAndDrop() || data == nullptr || !data->hasText())
        return Qt::IgnoreAction;
    const CCellID cell = GetCellFromPoint(point, false);
    // Entering over a read-only cell clears the highlight, because no earlier target of this drag
    // exists yet. OnDragOver differs there and keeps the last one.
    if (!IsValidCell(cell) || !IsCellEditable(cell)) {
        SetDragOverCell(CCellID());
        return Qt::IgnoreAction;
    }
    SetDragOverCell(cell);
    return EffectOf(modifiers);
}

Qt::DropAction CGridCtrl::OnDragOver(const QMimeData* data, Qt::KeyboardModifiers modifiers,
                                     QPoint point)
{
    if (!GetAllowDragAndDrop() || !IsEditable() || data == nullptr || !data->hasText())
        return Qt::IgnoreAction;
    const CCellID cell = GetCellFromPoint(point, false);
    if (!IsValidCell(cell)) {
        OnDragLeave();
        return Qt::IgnoreAction;
    }
    // A read-only cell refuses the drop; the highlight stays where the drop could go.
    if (!IsCellEditable(cell))
        return Qt::IgnoreAction;
    // Only an editable cell gets this far. Moving from editable cell (3,2) to read-only (3,3)
    // therefore leaves (3,2) highlighted and remembered, while the move itself is refused.
    SetDragOverCell(cell);
    return EffectOf(modifiers);
}

void CGridCtrl::OnDragLeave()
{
    SetDragOverCell(CCellID());
}

bool CGridCtrl::OnDrop(const QMimeData* data, QPoint point)
{
    // The drop goes where the drag last hovered, as the highlight showed.
    static_cast<void>(point);
    // Copied first, because OnDragLeave below resets the remembered cell along with its highlight.
    const CCellID target = m_lastDragOverCell;
    if (!GetAllowDragAndDrop() || !IsValidCell(target) || !IsCellEditable(target))
        return false;
    m_mouseMode = kMouseNone;
    OnDragLeave();
    return PasteFromDataObject(target.row, target.col, data);
}

void CGridCtrl::dragEnterEvent(QDragEnterEvent* event)
{
    const Qt::DropAction effect =
        OnDragEnter(event->mimeData(), event->modifiers(), event->position().toPoint());
    // Text the grid could take somewhere keeps the moves coming; each move says whether the
    // cell under the pointer takes it.
    if (GetAllowDragAndDrop() && IsEditable() && event->mimeData()->hasText()) {
        // The effect may be IgnoreAction here and the event is accepted all the same: Qt sends no
        // move events to a widget that refused the enter event, so a drag entering over a
        // read-only cell could never reach an editable one.
        event->setDropAction(effect);
        event->accept();
        return;
    }
    event->ignore();
}

void CGridCtrl::dragMoveEvent(QDragMoveEvent* event)
{
    const Qt::DropAction effect =
        OnDragOver(event->mimeData(), event->modifiers(), event->position().toPoint());
    if (effect == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(effect);
    event->accept();
}

void CGridCtrl::dragLeaveEvent(QDragLeaveEvent* event)
{
    OnDragLeave();
    event->accept();
}

void CGridCtrl::dropEvent(QDropEvent* event)
{
    // The keys held at the moment of the drop decide. The action set on the event is what the
    // source's exec returns, so for a drag from a grid it decides whether StartDrag clears the
    // cells.
    const Qt::DropAction effect = EffectOf(event->modifiers());
    if (!OnDrop(event->mimeData(), event->position().toPoint())) {
        event->ignore();
        return;
    }
    event->setDropAction(effect);
    event->accept();
}

// Sorting and filters --------------------------------------------------------------------------

void CGridCtrl::ResortCurrentColumn()
{
    if (!HasSortMark())
        return;
    // Passes the current direction back in, so the order is renewed and not reversed.
    SortColumn(GetSortColumn(), GetSortAscending());
    viewport()->update();
}

void CGridCtrl::SetColumnFilterDialog(std::shared_ptr<IColumnFilterDialog> dialog)
{
    // Ownership is shared with the caller. A null dialog turns OpenColumnFilter into a no-op.
    m_columnFilterDialog = std::move(dialog);
}

void CGridCtrl::OpenColumnFilter(int col)
{
    if (m_columnFilterDialog == nullptr || col < 0 || col >= GetColumnCount())
        return;
    // The lists are rebuilt on each opening, before the dialog gets this column's values and its
    // filter set.
    BuildColumnValueLists();
    if (!m_columnFilterDialog->Run(this, ColumnValueList(col), ColumnFilterSet(col)))
        return;
    // After a confirmed dialog only this column's value list is kept and the others are emptied. A
    // cancelled dialog has returned above and leaves them all filled.
    for (int other = 0; other < GetColumnValueListCount(); ++other)
        if (other != col)
            ColumnValueList(other).SetSize(0);
    viewport()->update(); // the funnel shows whether the filter is active
    // Queued, so the handlers run from the event loop after this method has returned. With the
    // grid as context the call is dropped if the grid is destroyed first.
    QMetaObject::invokeMethod(
        this, [this] { Q_EMIT command(kFilterConfirmedCommand); }, Qt::QueuedConnection);
}
