#pragma once

#include "controls/GridStore.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QRect>

#include <string>
#include <vector>

class CGeneralDlg;
class CInPlaceEdit;
struct CDataExchange;
class QPainter;
class QRubberBand;

// The spreadsheet grid of the entity and rejection grids. One scroll area paints the fixed rows,
// the fixed columns, the corner and the data cells from the prefix sums of the store's row
// heights and column widths: a page of 100,000 individually sized rows is found by binary search
// and only the visible cells are visited. Never a widget per cell.
//
// Scrolling is per pixel; the first visible non-fixed row and column may be partly hidden. A
// line step scrolls the hidden part of the top row, or the whole row above; the wheel turns
// Qt's wheel lines into line steps.
//
// Positions are viewport pixels ("client" coordinates); cells start past the border width.
//
// Interaction (GridInteraction.cpp): the mouse selects cells, rows, columns or all, sizes rows
// and columns on the dividers of the fixed cells and starts editing; the keyboard moves the
// focus cell; one CInPlaceEdit at a time edits the focus cell. The owner follows every change
// through notification(code, row, column) (the kGridNotify codes, sent synchronously) and a
// released click through clicked(control id). Clipboard, drag, sorting and filters enter
// through the virtual hooks OnEditCopy, OnEditCut, OnEditPaste, StartDrag, ResortCurrentColumn
// and OpenColumnFilter.
class CGridCtrl : public QAbstractScrollArea, public CGridStore
{
    Q_OBJECT

  public:
    static constexpr int kControlId = 1614; // the grid's place on the grid dialogs' templates
    static constexpr int kResizeCaptureRange = 3;
    static constexpr int kFilterZoneWidth = 22;
    static constexpr int kFilterButtonWidth = 18;
    static constexpr int kAutoScrollTimerId = 513;
    static constexpr int kAutoScrollInterval = 25; // ms
    static constexpr int kInPlaceEditId = 8;
    // The first character of an edit started by the mouse (BeginCellEdit); other starts pass
    // the typed character or the Qt key of the navigation key that moved on to the cell.
    static constexpr int kEditStartMouse = 1;

    // What a held or hovering mouse is doing.
    enum MouseMode : int
    {
        kMouseNone = 0,
        kMouseSelectAll = 1,
        kMouseSelectColumns = 2,
        kMouseSelectRows = 3,
        kMouseSelectCells = 4,
        kMouseOverRowDivider = 6,
        kMouseSizingRow = 7,
        kMouseOverColumnDivider = 8,
        kMouseSizingColumn = 9,
        kMousePrepareEdit = 10,
        kMousePrepareDrag = 11,
        kMouseDragging = 12,
    };

    explicit CGridCtrl(QWidget* parent = nullptr);
    ~CGridCtrl() override;

    // The control id the owner knows the grid by: its object name as a number, 0 without one.
    int GetDlgCtrlID() const;

    // Focus and selection, repainted (see CGridStore for the store's side).
    void SetSelectedRange(int minRow, int minCol, int maxRow, int maxCol);
    void SetSelectedRange(const CCellRange& range);
    void ResetSelectedRange();
    virtual void SelectAll();
    void SelectCell(int row, int col);
    void SelectRow(int row);
    void SelectColumn(int col);
    // Extends the selection from the selection start to the cell, as the mouse mode says.
    void ExtendSelection(const CCellID& cell);
    virtual void OnHeaderRowClick(const CCellID& cell);
    virtual void OnHeaderColumnClick(const CCellID& cell);
    int GetMouseMode() const { return m_mouseMode; }

    // Editing in place.
    virtual void BeginCellEdit(int row, int col, int firstChar);
    // Stores an edited text that differs from the cell's and marks the cell modified.
    virtual void EndCellEdit(int row, int col, const std::string& text);
    virtual CInPlaceEdit* CreateInPlaceEdit(const QRect& rect, Qt::Alignment style, int controlId,
                                            int row, int col, const std::string& text,
                                            int firstChar);
    // A double click on a cell of a read-only grid with the hook enabled; nothing by default.
    virtual bool OnCellDoubleClick(int row, int col);
    // The open editor, null when none.
    CInPlaceEdit* GetInPlaceEdit() const;

    // Enabling of the edit commands for the owners' menus.
    bool CanSelectAll() const;
    bool CanCopy() const;
    bool CanCut() const;
    bool CanPaste() const;

    // The hooks of the data-moving features; nothing here.
    virtual void OnEditCopy() {}
    virtual void OnEditCut() {}
    virtual void OnEditPaste() {}
    virtual void StartDrag() {}
    virtual void ResortCurrentColumn() {}
    virtual void OpenColumnFilter(int col) { static_cast<void>(col); }

    // A tick of the grid's timer: the auto-scroll timer (513) extends the selection while the
    // held pointer is outside the cells. Tests call it directly.
    void OnTimer(int timerId);
    // The running timer's id, 0 when none.
    int GetTimerId() const { return m_timerId; }

    // Geometry.
    CCellID GetFirstVisibleCell() const;
    int GetFirstRowVisibleHeight() const;
    int GetFirstColumnVisibleWidth() const;
    CCellRange GetVisibleCellRange(QRect* area = nullptr) const;
    bool GetCellTopLeft(int row, int col, QPoint& point) const;
    bool GetCellRect(int row, int col, QRect& rect) const;
    CCellID GetCellFromPoint(QPoint point, bool includeFixed = true,
                             bool* onFilterZone = nullptr) const;
    bool IsCellVisible(int row, int col) const;
    void EnsureVisible(int row, int col);
    void ResetScrollBars();
    // The maxima as the grid keeps them: 0 when everything fits.
    int GetVerticalScrollMaximum() const { return m_verticalMaximum; }
    int GetHorizontalScrollMaximum() const { return m_horizontalMaximum; }

    // Repainting: one cell at once, one cell later, the whole grid after a bulk change.
    bool RedrawCell(int row, int col);
    bool InvalidateCell(int row, int col);
    void SetRedraw(bool allow);
    void ResumeRedraw();

    // The grid font: every cell's own font is overwritten (see CGridStore::ApplyGridFont).
    void SetFont(const QFont& font);
    void UseSystemMessageFont();
    void SetSystemColours();
    void SetImageList(std::vector<QPixmap> images);

    // Painting, on any painter (the window's, an image's).
    virtual void OnDraw(QPainter& painter, const QRect& clip);
    virtual bool DrawCell(QPainter& painter, int row, int col, QRect rect);
    virtual bool DrawHeaderCell(QPainter& painter, int row, int col, QRect rect);
    virtual void DrawHeaderFiller(QPainter& painter, const QRect& rect);
    // Where the text of a data cell drawn in the rectangle goes: inside the margins, past the
    // image, and shifted with a partly hidden first row or column.
    QRect CellTextRect(int row, int col, const QRect& cellRect) const;

    GridSize MeasureCell(int row, int col) const override;
    int GetClientWidth() const override;
    void OnLayoutChanged() override;
    void NotifyOwner(int code, int row, int col) override;

  signals:
    void notification(int code, int row, int column);
    void clicked(int controlId);

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    // Moves the focus for a key as a key-down does; true when the key was one of the grid's.
    bool HandleKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void OnEndInPlaceEdit(const TGridItem& item, Qt::KeyboardModifiers modifiers);
    // Ends an open edit (its text is stored) before the grid scrolls, resizes or is clicked.
    void EndEditing();
    // Tab leaves the grid: to the dialog's next (previous) control, else to the parent.
    void LeaveFocus(bool forward);
    // The column (row) whose divider lies under a point of the fixed rows (columns), -1 when
    // none.
    int DividerAt(QPoint point, bool columns) const;
    void UpdateHoverMode(QPoint point);
    // No button is held in a mouse operation (the pointer may hover a divider).
    bool IsMouseIdle() const;
    // Client position of the column's left (row's top) edge, scrolled part included.
    int ColumnEdge(int col) const;
    int RowEdge(int row) const;
    void StartSizing(QPoint point);
    void MoveSizingLine(QPoint point);
    void FinishSizing(QPoint point);
    void StopAutoScroll();
    int LineUpStep(bool vertical) const;
    int LineDownStep(bool vertical) const;
    void OnScrollAction(bool vertical, int action);
    const QFont& CellFont(std::uint16_t index) const;
    void DrawRaisedEdge(QPainter& painter, QRect& rect) const;
    void DrawFilterButton(QPainter& painter, int col, QRect& textRect, const QRect& rect) const;
    void DrawText(QPainter& painter, const QRect& rect, std::uint32_t format,
                  const std::string& text) const;
    QColor Colour(ColorRef colour) const;

    int m_mouseMode = kMouseNone;
    QPoint m_leftButtonDownPoint;
    QPoint m_autoScrollPoint; // the held pointer, also outside the client area
    CCellID m_leftButtonDownCell;
    CCellID m_selectionStartCell;
    bool m_leftButtonHeld = false;
    int m_sizedIndex = -1; // the column or row being sized
    QRubberBand* m_sizingLine = nullptr;
    int m_timerId = 0;
    QBasicTimer m_autoScrollTimer;
    QPointer<CInPlaceEdit> m_inPlaceEdit;

    int m_verticalMaximum = 0;
    int m_horizontalMaximum = 0;
    std::vector<QPixmap> m_images;
    mutable std::vector<QFont> m_qfonts; // the store's font table as Qt fonts
    mutable unsigned m_qfontsVersion = ~0u;
};

// Places the grid on the dialog where the template holds control 1614 (or the given id): the
// grid takes the placeholder's place and geometry, once. Throws std::logic_error when the
// template has no such control.
void ExchangeGridControl(CDataExchange& exchange, CGeneralDlg& dialog, CGridCtrl& grid,
                         int controlId = CGridCtrl::kControlId);
