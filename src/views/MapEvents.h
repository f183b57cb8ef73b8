#pragma once

#include "KLV/Geodesy.h"
#include "KLV/Utils.h"

#include <QPoint>
#include <QPolygonF>

#include <functional>
#include <string>

class QPainter;

namespace trv::map {

// The configured web map's address for a point (x longitude, y latitude): the query "%f,+%f" of
// latitude and longitude whatever the locale; empty when no web map is configured.
std::string WebMapAddress(const CDoublePoint& point);

// Translucent shapes of the zone tools: the fill at alpha 80 (circle) or 70 (polygon of more
// than two vertices), the outline opaque, one pixel wide.
void DrawCircleTranslucent(QPainter& painter, int x, int y, int diameter, ColorRef colour);
void DrawPolygonTranslucent(QPainter& painter, const QPolygonF& vertices, ColorRef colour);
// Black sans-serif text of `size` points centred at the point, at most 250 characters.
void DrawTextCentred(QPainter& painter, const std::string& text, const QPoint& at, int size);

} // namespace trv::map
