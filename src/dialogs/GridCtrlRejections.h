#pragma once

#include "controls/GridCtrl.h"

#include <cstdint>
#include <functional>
#include <string>

// What a cell of the rejections grid shows for a mask: its text key and its colours
// (kGridDefaultColour: the grid's own).
struct TRejectionCellLook
{
    const char* textKey = " ";
    ColorRef background = kGridDefaultColour;
    ColorRef text = kGridDefaultColour;
};

// " " for no reason; "User" (green) when the user bit is set alone, "SystemAndUser" (green)
// with other reasons; "System" (red) for other reasons only. `highlightText` and `windowText`
// are the system colours the green and red cells write with.
TRejectionCellLook RejectionCellLook(std::uint32_t mask, ColorRef highlightText,
                                     ColorRef windowText);

inline constexpr ColorRef kUserRejectedColour = MakeRgb(35, 150, 75);
inline constexpr ColorRef kSystemRejectedColour = MakeRgb(255, 0, 0);

// The orders-by-pairs grid of the rejections window. Data cells are not filled up front: the
// mask of a cell is read when the cell is drawn, so a grid of thousands of orders by hundreds
// of pairs costs only what is on screen. The tooltip follows the hovered cell.
class CGridCtrlRejections : public CGridCtrl
{
    Q_OBJECT

  public:
    // The mask a data cell shows, by grid row and column.
    using MaskSource = std::function<std::uint32_t(int row, int col)>;
    // The tooltip of a cell, empty for none.
    using TooltipSource = std::function<std::string(int row, int col)>;
    using DoubleClickAction = std::function<void()>;

    explicit CGridCtrlRejections(QWidget* parent = nullptr);

    void SetSources(MaskSource mask, TooltipSource tooltip, DoubleClickAction doubleClick);

    // Writes the data cell's text and colours from its mask now.
    void ShowCellMask(int row, int col);

    bool DrawCell(QPainter& painter, int row, int col, QRect rect) override;
    bool OnCellDoubleClick(int row, int col) override;

    // The tooltip of the last hovered cell; empty while deactivated.
    const std::string& TooltipText() const { return m_tooltipText; }
    // The hovered cell changed to the one under the point (viewport coordinates).
    void HoverAt(QPoint point);

  protected:
    bool viewportEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    MaskSource m_mask;
    TooltipSource m_tooltip;
    DoubleClickAction m_doubleClick;
    CCellID m_hoveredCell{-1, -1};
    std::string m_tooltipText;
};
