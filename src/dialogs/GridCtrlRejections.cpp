/*
 * Draws the rejection grid from callbacks instead of stored cells. DrawCell asks the mask source
 * for the cell's mask, turns it into text and colours and lets the base grid paint them. Mouse
 * moves and tooltip events both go through HoverAt, which keeps the hovered cell and its text for
 * viewportEvent to show. SetSources supplies the callbacks; without them cells keep their content
 * and no tooltip appears.
 */
#include "dialogs/GridCtrlRejections.h"

#include "KLV/Translate.h"
#include "model/Rejections.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>

namespace {

ColorRef RejectionsPaletteColour(const QPalette& palette, QPalette::ColorRole role)
{
    const QColor colour = palette.color(role);
    return MakeRgb(colour.red(), colour.green(), colour.blue());
}

} // namespace

TRejectionCellLook RejectionCellLook(std::uint32_t mask, ColorRef highlightText,
                                     ColorRef windowText)
{
    TRejectionCellLook look;
    // No reason at all keeps the defaults: a blank text and the grid's own colours.
    if (mask == 0)
        return look;
    const bool user = (mask & REJECT_USER) != 0;
    if (user) {
        // Clearing the user bit leaves the other reasons; if anything remains, the text names both
        // origins.
        look.textKey = (mask & ~REJECT_USER) != 0 ? "SystemAndUser" : "User";
        look.background = kUserRejectedColour;
        look.text = highlightText;
    } else {
        look.textKey = "System";
        look.background = kSystemRejectedColour;
        look.text = windowText;
    }
    return look;
}

CGridCtrlRejections::CGridCtrlRejections(QWidget* parent) : CGridCtrl(parent)
{
    // Without tracking, Qt sends move events only while a button is held, and hovering would go
    // unnoticed.
    viewport()->setMouseTracking(true);
}

void CGridCtrlRejections::SetSources(MaskSource mask, TooltipSource tooltip,
                                     DoubleClickAction doubleClick)
{
    m_mask = std::move(mask);
    m_tooltip = std::move(tooltip);
    m_doubleClick = std::move(doubleClick);
}

void CGridCtrlRejections::ShowCellMask(int row, int col)
{
    if (!m_mask || row < GetFixedRowCount() || col < GetFixedColumnCount() ||
        !IsValidCell(row, col))
        return;
    const QPalette colours = palette();
    const TRejectionCellLook look = RejectionCellLook(
        m_mask(row, col), RejectionsPaletteColour(colours, QPalette::HighlightedText),
        RejectionsPaletteColour(colours, QPalette::WindowText));
    // The blank key is written as a space and not translated; writing it also wipes the text of an
    // earlier mask.
    SetItemText(row, col, look.textKey[0] == ' ' ? std::string(" ") : Translate(look.textKey));
    SetItemBkColour(row, col, look.background);
    SetItemFgColour(row, col, look.text);
}

bool CGridCtrlRejections::DrawCell(QPainter& painter, int row, int col, QRect rect)
{
    // The cell must be brought up to date before the base class paints it.
    ShowCellMask(row, col);
    return CGridCtrl::DrawCell(painter, row, col, rect);
}

bool CGridCtrlRejections::OnCellDoubleClick(int /*row*/, int /*col*/)
{
    if (m_doubleClick)
        m_doubleClick();
    return true;
}

void CGridCtrlRejections::HoverAt(QPoint point)
{
    const CCellID cell = GetCellFromPoint(point);
    // The text is worked out again only when the pointer reaches another cell.
    if (cell == m_hoveredCell)
        return;
    m_hoveredCell = cell;
    // Outside the grid the cell is not valid, so the source is not asked and the text is empty.
    const std::string text =
        m_tooltip && IsValidCell(cell.row, cell.col) ? m_tooltip(cell.row, cell.col) : "";
    if (text.empty()) {
        m_tooltipText.clear();
        QToolTip::hideText();
        return;
    }
    if (text == m_tooltipText)
        return;
    m_tooltipText = text;
    viewport()->update();
}

bool CGridCtrlRejections::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return CGridCtrl::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    // The hovered cell is brought up to date from the event's own position before its text is
    // used.
    HoverAt(help->pos());
    QRect cellRect;
    if (m_tooltipText.empty() || !GetCellRect(m_hoveredCell.row, m_hoveredCell.col, cellRect)) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    // With the cell's rectangle given, Qt hides the tooltip once the pointer leaves the cell.
    QToolTip::showText(help->globalPos(), QString::fromStdString(m_tooltipText), viewport(),
                       cellRect);
    return true;
}

void CGridCtrlRejections::mouseMoveEvent(QMouseEvent* event)
{
    CGridCtrl::mouseMoveEvent(event);
    HoverAt(event->position().toPoint());
}
