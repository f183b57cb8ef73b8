/*
 * Builds the web map address of a point and paints translucent circles, polygons and centred text.
 * The drawing functions change pen, brush, font and hints only between the painter's save and
 * restore, so the caller's settings come back unchanged.
 */
#include "views/MapEvents.h"

#include "model/Trip.h"
#include "model/TruckTrips.h"
#include "routing/LocatorReview.h"

#include <QColor>
#include <QFont>
#include <QPainter>

#include <charconv>
#include <cmath>

namespace trv::map {

namespace {

// "%f" of the C locale: six decimals and a point, whatever the process's locale.
std::string FixedSix(double value)
{
    // Ample for degrees: -180.000000 takes 11 characters. to_chars writes no terminator, so
    // result.ptr marks the end.
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    return std::string(text, result.ptr);
}

// Red is the lowest byte, then green, then blue: 0x00FF0000 becomes pure blue.
QColor ToQColor(ColorRef colour, int alpha = 255)
{
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF), alpha);
}

constexpr int kCircleAlpha = 80;
constexpr int kPolygonAlpha = 70;
constexpr int kMaxShapeText = 250;

} // namespace

std::string WebMapAddress(const CDoublePoint& point)
{
    // Both numbers and their separators are safe in a query: nothing to escape.
    return WebMapUrl(ReadWebMapUrl(), FixedSix(point.y) + ",+" + FixedSix(point.x));
}

// x and y are the top left corner of the square around the circle, not its centre.
void DrawCircleTranslucent(QPainter& painter, int x, int y, int diameter, ColorRef colour)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(ToQColor(colour), 1.0));
    painter.setBrush(ToQColor(colour, kCircleAlpha));
    painter.drawEllipse(QRectF(x, y, diameter, diameter));
    painter.restore();
}

void DrawPolygonTranslucent(QPainter& painter, const QPolygonF& vertices, ColorRef colour)
{
    if (vertices.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(ToQColor(colour), 1.0));
    // One or two vertices enclose no area, so they get the outline alone.
    if (vertices.size() > 2)
        painter.setBrush(ToQColor(colour, kPolygonAlpha));
    else
        painter.setBrush(Qt::NoBrush);
    painter.drawPolygon(vertices);
    painter.restore();
}

void DrawTextCentred(QPainter& painter, const std::string& text, const QPoint& at, int size)
{
    painter.save();
    QFont font("Arial");
    font.setStyleHint(QFont::SansSerif);
    // Qt accepts only point sizes above zero.
    font.setPointSize(std::max(1, size));
    painter.setFont(font);
    painter.setPen(Qt::black);
    // The box only fixes the centre; TextDontClip lets longer text run past its edges.
    const QRect layout(at.x() - size, at.y() - size, size * 2, size * 2);
    painter.drawText(layout, Qt::AlignCenter | Qt::TextDontClip,
                     QString::fromStdString(text.substr(0, kMaxShapeText)));
    painter.restore();
}

} // namespace trv::map
