#pragma once

#include "KLV/Geodesy.h"
#include "KLV/Utils.h"

#include <QPoint>
#include <QPolygonF>

#include <functional>
#include <string>

class CTruckTrips;
class CWorkspaceTrips;
class QPainter;

namespace trv::map {

// The configured web map's address for a point (x longitude, y latitude): the query "%f,+%f" of
// latitude and longitude whatever the locale; empty when no web map is configured.
std::string WebMapAddress(const CDoublePoint& point);

// The stop of a plan nearest to a point, in the units of the node coordinates.
struct TNearestStop
{
    int row = -1;
    int trip = -1;
    int stop = -1;
    int order = -1;
};

// Every stop but the depots whose location has a valid node competes; the last of equal
// distances wins. `maxDistance` bounds the search and receives the distance found. A stop
// without an order takes the last order met before it.
TNearestStop FindNearestStop(const CWorkspaceTrips& plan, const CDoublePoint& point,
                             double& maxDistance, int nodeCount,
                             const std::function<CDoublePoint(int node)>& nodePoint);

// The same search over one pair's plan only.
TNearestStop FindNearestStopOfPair(const CTruckTrips& trips, int row, const CDoublePoint& point,
                                   double& maxDistance, int nodeCount,
                                   const std::function<CDoublePoint(int node)>& nodePoint);

// Translucent shapes of the zone tools: the fill at alpha 80 (circle) or 70 (polygon of more
// than two vertices), the outline opaque, one pixel wide.
void DrawCircleTranslucent(QPainter& painter, int x, int y, int diameter, ColorRef colour);
void DrawPolygonTranslucent(QPainter& painter, const QPolygonF& vertices, ColorRef colour);
// Black sans-serif text of `size` points centred at the point, at most 250 characters.
void DrawTextCentred(QPainter& painter, const std::string& text, const QPoint& at, int size);

} // namespace trv::map
