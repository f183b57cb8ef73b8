#pragma once

#include "controls/GridStore.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QPoint>
#include <QRect>

#include <vector>

class CGeneralDlg;
struct CDataExchange;
class QPainter;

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
class CGridCtrl : public QAbstractScrollArea, public CGridStore
{
    Q_OBJECT

  public:
    static constexpr int kControlId = 1614; // the grid's place on the grid dialogs' templates
    static constexpr int kResizeCaptureRange = 3;
    static constexpr int kFilterZoneWidth = 22;
    static constexpr int kFilterButtonWidth = 18;

    explicit CGridCtrl(QWidget* parent = nullptr);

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

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

  private:
    int LineUpStep(bool vertical) const;
    int LineDownStep(bool vertical) const;
    void OnScrollAction(bool vertical, int action);
    const QFont& CellFont(std::uint16_t index) const;
    void DrawRaisedEdge(QPainter& painter, QRect& rect) const;
    void DrawFilterButton(QPainter& painter, int col, QRect& textRect, const QRect& rect) const;
    void DrawText(QPainter& painter, const QRect& rect, std::uint32_t format,
                  const std::string& text) const;
    QColor Colour(ColorRef colour) const;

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
