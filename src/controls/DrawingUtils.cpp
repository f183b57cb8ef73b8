/*
 * Converts stored colours, measures text and plots the sort arrow. The functions share no state.
 * The arrow's points are gathered in a local array and drawn in one call, and the painter's
 * settings are put back afterwards.
 */
#include "controls/DrawingUtils.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QPen>
#include <QPoint>
#include <QRect>

QColor ToQColor(ColorRef colour, const QColor& defaultColour)
{
    if (colour == kDefaultColor)
        return defaultColour;
    // Red sits in the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255.
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

QSize GetTextExtentSize(const QFontMetrics& metrics, const std::string& text)
{
    return QSize(metrics.horizontalAdvance(QString::fromStdString(text)), metrics.height());
}

void DrawSortArrow(QPainter& painter, const QRect& area, bool pointsDown)
{
    // Drawn pixel by pixel: Qt's line rasteriser does not mirror such short diagonals, and the
    // arrow must look the same in both directions and on both sides.
    constexpr int kHalfWidth = 4;
    constexpr int kHeight = 3;
    const int centre = area.left() + area.width() / 2;
    const int top = area.top();
    const int base = pointsDown ? top : top + kHeight;
    // Room for 17 points; 16 are used, since both sides share the tip: 9 for the base, 4 and 3 for
    // the sides.
    QPoint outline[2 * kHalfWidth + 1 + 2 * kHalfWidth];
    int count = 0;
    for (int offset = -kHalfWidth; offset <= kHalfWidth; ++offset)
        outline[count++] = QPoint(centre + offset, base);
    for (int step = 1; step <= kHalfWidth; ++step) {
        // The rise of the sides, rounded: 1, 2, 2, 3.
        const int rise = (kHeight * step + kHalfWidth / 2) / kHalfWidth;
        // With top at 10, a down arrow has its base at 10 and tip at 13, an up arrow the reverse.
        const int y = pointsDown ? top + rise : top + kHeight - rise;
        outline[count++] = QPoint(centre - kHalfWidth + step, y);
        if (step < kHalfWidth)
            outline[count++] = QPoint(centre + kHalfWidth - step, y);
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Width 0 is a cosmetic pen, one pixel wide under any scaling of the painter.
    painter.setPen(QPen(QGuiApplication::palette().color(QPalette::Dark), 0));
    painter.drawPoints(outline, count);
    painter.restore();
}
