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
#include <QSize>

#include <memory>
#include <string>
#include <vector>

class CGeneralDlg;
class CInPlaceEdit;
class IColumnFilterDialog;
class CDataExchange;
class QMimeData;
class QPainter;
class QPrinter;
class QRubberBand;

// What a print job tells the grid and the grid tells it: the page being printed, the page count
// and the rectangle the header and footer are drawn in.
struct TGridPrintInfo
{
    int currentPage = 1;
    int maxPage = 0;
    QRect drawRect;
};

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
// and OpenColumnFilter (GridTransfer.cpp); printing answers a print job (GridPrint.cpp).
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

    // Clipboard and drag data: the selection's text as text/plain (UTF-8); null when the
    // selection is not a valid range.
    virtual std::unique_ptr<QMimeData> CopySelectionToDataSource() const;
    // Pastes the data's text at the cell (CGridStore::PasteText) and repaints.
    virtual bool PasteFromDataObject(int row, int col, const QMimeData* data);
    void ClearSelectedCells() override;
    virtual void OnEditCopy();
    virtual void OnEditCut();
    // At the focus cell, or the first data cell without one.
    virtual void OnEditPaste();

    // Drags the selection's text (copy or move, as the drop target answers); after a move the
    // selected cells are cleared. The owner hears -109 with the range's top-left cell first.
    virtual void StartDrag();
    // Drops from any source: the data cell under the point takes the text when it is editable;
    // Ctrl copies, otherwise the drop is a move. IgnoreAction: no drop here.
    Qt::DropAction OnDragEnter(const QMimeData* data, Qt::KeyboardModifiers modifiers,
                               QPoint point);
    Qt::DropAction OnDragOver(const QMimeData* data, Qt::KeyboardModifiers modifiers, QPoint point);
    void OnDragLeave();
    bool OnDrop(const QMimeData* data, QPoint point);
    // The cell the drag hovers, (-1,-1) when none.
    CCellID GetLastDragOverCell() const { return m_lastDragOverCell; }

    // Sorts again by the shown sort column, in list mode with sorting on header click.
    virtual void ResortCurrentColumn();

    // The filter dialog of a column's funnel: given the column's value list and filter set, on
    // OK the other columns' value lists are emptied (the owner refills them from the rows left
    // shown) and command kFilterConfirmedCommand is posted to the owner.
    static constexpr int kFilterConfirmedCommand = 33350;
    virtual void OpenColumnFilter(int col);
    void SetColumnFilterDialog(std::shared_ptr<IColumnFilterDialog> dialog);

    // Printing on a painter over a printer (GridPrint.cpp): a job calls BeginPrinting, PrintPage
    // for each page from 1 to the info's maxPage, then EndPrinting. The grid is drawn in its own
    // units scaled onto the paper's width, with a header (application and window title), the
    // fixed rows on every page and a footer ("Page %u of %u" and the date).
    virtual bool BeginPrinting(QPainter& painter, TGridPrintInfo& info);
    virtual void PrintPage(QPainter& painter, TGridPrintInfo& info);
    virtual void EndPrinting(QPainter& painter, TGridPrintInfo& info);
    virtual void PrintHeaderRows(QPainter& painter, TGridPrintInfo& info);
    virtual void PrintPageHeader(QPainter& painter, TGridPrintInfo& info);
    virtual void PrintPageFooter(QPainter& painter, TGridPrintInfo& info);
    // A whole job on the printer; false, with nothing printed, without data rows.
    bool Print(QPrinter& printer);
    // The page in grid units (total column width and eight characters of margin, with the
    // paper's proportions) and the height left for data rows; set by BeginPrinting.
    QSize GetPrintLogicalPageSize() const { return m_printLogicalSize; }
    int GetPrintPageHeight() const { return m_printPageHeight; }
    QSize GetPrintCharacterSize() const { return QSize(m_printCharWidth, m_printCharHeight); }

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

  Q_SIGNALS:
    void notification(int code, int row, int column);
    void clicked(int controlId);
    // A command for the owner, posted: it arrives from the event loop (kFilterConfirmedCommand).
    void command(int id);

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
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // Runs the drag of the data and answers what the drop did; a derived grid (or a test) may
    // run it another way.
    virtual Qt::DropAction ExecDrag(std::unique_ptr<QMimeData> data);
    // The current local date and time as the footer shows it ("%c").
    virtual std::string PrintDateText() const;
    bool IsPrinting() const { return m_printing; }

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
    // Highlights the cell a drag hovers (or none) and repaints what changed.
    void SetDragOverCell(const CCellID& cell);
    // The print's grid lines of a cell drawn at the rectangle, by the grid-lines option.
    void DrawPrintGridLines(QPainter& painter, int row, int col, const QRect& rect,
                            bool firstPrintedRow) const;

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

    CCellID m_lastDragOverCell;
    std::shared_ptr<IColumnFilterDialog> m_columnFilterDialog;

    QFont m_printFont;
    int m_printCharWidth = 0;
    int m_printCharHeight = 0;
    int m_printPageHeight = 0;
    QSize m_printLogicalSize;
    QSize m_printPaperSize;
    std::vector<int> m_printPageStarts; // the first row of each page
    bool m_printing = false;
};

// Places the grid on the dialog where the template holds control 1614 (or the given id): the
// grid takes the placeholder's place and geometry, once. Throws std::logic_error when the
// template has no such control.
void ExchangeGridControl(CDataExchange& exchange, CGeneralDlg& dialog, CGridCtrl& grid,
                         int controlId = CGridCtrl::kControlId);
