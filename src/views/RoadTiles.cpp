/*
 * Draws map tiles from road segments held in Web Mercator metres. Construction converts the
 * segments, sorts them from narrow to wide classes and files their indices in a uniform grid;
 * after that the data is only read. For a tile, Render asks SegmentsIn for the segments near it,
 * which come back in drawing order, then paints casings, fills and, at close zoom, street names.
 * Map y grows northwards while tile rows and pixels grow southwards, so the vertical axis is
 * flipped wherever the two meet.
 */
#include "views/RoadTiles.h"

#include "views/MapGeometry.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_set>

using namespace trv::map;

namespace {

struct TRoadStyle
{
    QColor fill;
    QColor casing;
    // Width in pixels at zoom 16.
    double width;
    Qt::PenStyle line;
};

const QColor kLandColour(242, 239, 233);

// By class, as ERoadClass orders them.
const std::array<TRoadStyle, kRoadClassCount> kStyles{{
    {QColor(232, 146, 162), QColor(220, 42, 103), 10.0, Qt::SolidLine}, // motorway
    {QColor(249, 178, 156), QColor(200, 78, 47), 9.0, Qt::SolidLine},   // trunk
    {QColor(252, 214, 164), QColor(160, 107, 0), 8.0, Qt::SolidLine},   // primary
    {QColor(247, 250, 191), QColor(112, 125, 5), 7.0, Qt::SolidLine},   // secondary
    {QColor(255, 255, 255), QColor(170, 170, 170), 6.0, Qt::SolidLine}, // tertiary
    {QColor(255, 255, 255), QColor(187, 187, 187), 5.0, Qt::SolidLine}, // unclassified
    {QColor(255, 255, 255), QColor(187, 187, 187), 5.0, Qt::SolidLine}, // residential
    {QColor(255, 255, 255), QColor(200, 200, 200), 3.0, Qt::SolidLine}, // service
    {QColor(153, 102, 0), QColor(), 1.5, Qt::DashLine},                 // track
    {QColor(250, 128, 114), QColor(), 1.2, Qt::DotLine},                // path
}};

// Wide enough for the widest road at the closest zoom: a road just outside a tile still shows
// its edge on it.
constexpr double kMarginPixels = 16.0;
// Names only where a street's name can be read.
constexpr int kFirstNamedZoom = 16;
// Grid cells of about this many segments each on average.
constexpr double kSegmentsPerCell = 4.0;
// Bounds the grid when the data is long and thin: the longer side gets at most 1024 cell widths,
// hence 1025 columns or rows with the extra one.
constexpr int kMaxGridSide = 1024;

const TRoadStyle& StyleOf(ERoadClass roadClass)
{
    return kStyles[static_cast<std::size_t>(roadClass)];
}

double WidthAt(ERoadClass roadClass, int z)
{
    const double base = StyleOf(roadClass).width;
    return std::clamp(base * std::pow(1.6, z - 16), 0.8, base * 2.0);
}

// Zoom z splits the world's width into 2^z tiles. The shift needs a z already checked, as
// SegmentsIn does before calling this.
double TileMetres(int z)
{
    return 2.0 * kWorldHalfMetres / static_cast<double>(1 << z);
}

} // namespace

CRoadTileRenderer::CRoadTileRenderer(const CRoadMap& roads)
{
    m_segments.reserve(roads.Segments().size());
    for (const TRoadMapSegment& road : roads.Segments()) {
        m_segments.push_back({LongitudeToMapX(road.longitude1), LatitudeToMapY(road.latitude1),
                              LongitudeToMapX(road.longitude2), LatitudeToMapY(road.latitude2),
                              road.roadClass, road.name});
    }
    // Larger class values are the narrower roads, so they come first. This must precede
    // IndexSegments, because the grid stores positions in the sorted vector.
    std::stable_sort(
        m_segments.begin(), m_segments.end(),
        [](const TSegment& a, const TSegment& b) { return a.roadClass > b.roadClass; });
    // The names keep their order, since a segment's `name` is an index into this list.
    m_names.reserve(static_cast<std::size_t>(roads.NameCount()));
    for (int index = 0; index < roads.NameCount(); ++index)
        m_names.push_back(QString::fromStdString(roads.Name(index)));
    IndexSegments();
}

void CRoadTileRenderer::IndexSegments()
{
    // The grid stays at zero columns; SegmentsIn tests for this case before it uses the grid.
    if (m_segments.empty())
        return;
    double left = m_segments.front().x1;
    double right = left;
    double bottom = m_segments.front().y1;
    double top = bottom;
    for (const TSegment& segment : m_segments) {
        left = std::min({left, segment.x1, segment.x2});
        right = std::max({right, segment.x1, segment.x2});
        bottom = std::min({bottom, segment.y1, segment.y2});
        top = std::max({top, segment.y1, segment.y2});
    }
    // Roads all on one horizontal or vertical line would give a box without area and a cell size
    // that could be zero. One metre is the least.
    const double width = std::max(right - left, 1.0);
    const double height = std::max(top - bottom, 1.0);
    const double cells = std::max(1.0, static_cast<double>(m_segments.size()) / kSegmentsPerCell);
    // Square cells sized from the box's area. For 4000 segments over 10 by 10 km, 1000 cells are
    // wanted, so the side is the root of 100,000 square metres, about 316 m, giving 32 columns and
    // 32 rows.
    m_cellMetres =
        std::max(std::sqrt(width * height / cells), std::max(width, height) / kMaxGridSide);
    m_gridLeft = left;
    m_gridBottom = bottom;
    // The extra column takes the fraction cut off by the cast, and the segments that end exactly
    // on the right edge.
    m_columns = static_cast<int>(width / m_cellMetres) + 1;
    m_rows = static_cast<int>(height / m_cellMetres) + 1;
    // Two passes: count per cell, then place (one contiguous array, no list per cell).
    std::vector<int> counts(static_cast<std::size_t>(m_columns) * m_rows + 1, 0);
    // Visits the cells under the segment's bounding box, so a diagonal is also filed in cells it
    // does not cross. Both passes must use this same walk, or the counts would not fit the
    // placements.
    const auto forEachCell = [this](const TSegment& segment, auto&& visit) {
        const int c0 =
            static_cast<int>((std::min(segment.x1, segment.x2) - m_gridLeft) / m_cellMetres);
        const int c1 =
            static_cast<int>((std::max(segment.x1, segment.x2) - m_gridLeft) / m_cellMetres);
        const int r0 =
            static_cast<int>((std::min(segment.y1, segment.y2) - m_gridBottom) / m_cellMetres);
        const int r1 =
            static_cast<int>((std::max(segment.y1, segment.y2) - m_gridBottom) / m_cellMetres);
        for (int row = r0; row <= r1; ++row)
            for (int column = c0; column <= c1; ++column)
                visit(static_cast<std::size_t>(row) * m_columns + column);
    };
    // Counted one slot further on, so that the running sum turns the counts into starts: cells
    // holding 2, 0 and 3 segments give 0, 2, 0, 3 and then 0, 2, 2, 5.
    for (const TSegment& segment : m_segments)
        forEachCell(segment, [&](std::size_t cell) { ++counts[cell + 1]; });
    for (std::size_t cell = 1; cell < counts.size(); ++cell)
        counts[cell] += counts[cell - 1];
    // Copied before the placing below, which uses `counts` as write positions and moves each
    // cell's start on to its end.
    m_cellStart = counts;
    m_cellSegments.resize(static_cast<std::size_t>(counts.back()));
    for (std::size_t index = 0; index < m_segments.size(); ++index) {
        forEachCell(m_segments[index], [&](std::size_t cell) {
            m_cellSegments[static_cast<std::size_t>(counts[cell]++)] = static_cast<int>(index);
        });
    }
}

// A lower class value is a larger road. Zooms 12 to 14 leave out service roads, tracks and paths,
// zooms 9 to 11 stop at secondary roads, and below 9 only motorways and trunk roads remain.
bool CRoadTileRenderer::DrawnAt(ERoadClass roadClass, int z)
{
    if (z >= 15)
        return true;
    if (z >= 12)
        return roadClass <= ERoadClass::Residential;
    if (z >= 9)
        return roadClass <= ERoadClass::Secondary;
    return roadClass <= ERoadClass::Trunk;
}

std::vector<int> CRoadTileRenderer::SegmentsIn(int z, int x, int y) const
{
    std::vector<int> found;
    if (m_segments.empty() || z < 0 || z > kMaxTileZoom)
        return found;
    const double tile = TileMetres(z);
    // The pixel margin in metres at this zoom. It covers the widest stroke: a motorway at 20
    // pixels plus 2 of casing reaches 11 pixels from its centre line.
    const double margin = kMarginPixels * tile / kTileSize;
    const double left = -kWorldHalfMetres + x * tile - margin;
    const double right = left + tile + 2 * margin;
    // Tile rows count down from the northern edge, so a larger y lowers the top.
    const double top = kWorldHalfMetres - y * tile + margin;
    const double bottom = top - tile - 2 * margin;
    // floor, not a plain cast, which would turn -0.5 into 0. A tile wholly left of the grid gets a
    // last column of -1, one to the right gets a first column past the end, and the loops then do
    // nothing.
    const int c0 = std::max(0, static_cast<int>(std::floor((left - m_gridLeft) / m_cellMetres)));
    const int c1 =
        std::min(m_columns - 1, static_cast<int>(std::floor((right - m_gridLeft) / m_cellMetres)));
    const int r0 =
        std::max(0, static_cast<int>(std::floor((bottom - m_gridBottom) / m_cellMetres)));
    const int r1 =
        std::min(m_rows - 1, static_cast<int>(std::floor((top - m_gridBottom) / m_cellMetres)));
    for (int row = r0; row <= r1; ++row) {
        for (int column = c0; column <= c1; ++column) {
            const std::size_t cell = static_cast<std::size_t>(row) * m_columns + column;
            for (int at = m_cellStart[cell]; at < m_cellStart[cell + 1]; ++at) {
                const TSegment& segment = m_segments[static_cast<std::size_t>(m_cellSegments[at])];
                // A cell can reach well beyond the tile, so each candidate's own box is tested
                // too, after the class has been checked for this zoom.
                if (!DrawnAt(segment.roadClass, z) || std::max(segment.x1, segment.x2) < left ||
                    std::min(segment.x1, segment.x2) > right ||
                    std::max(segment.y1, segment.y2) < bottom ||
                    std::min(segment.y1, segment.y2) > top)
                    continue;
                found.push_back(m_cellSegments[at]);
            }
        }
    }
    // Index order is drawing order; a segment over several cells is drawn once.
    std::sort(found.begin(), found.end());
    // unique only removes equal neighbours, so it relies on the sort just before.
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

QImage CRoadTileRenderer::Render(int z, int x, int y) const
{
    QImage image(kTileSize, kTileSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(kLandColour);
    const std::vector<int> segments = SegmentsIn(z, x, y);
    // Open land and tiles outside the world's zoom range end here as a plain background.
    if (segments.empty())
        return image;
    const double tile = TileMetres(z);
    // The tile's true corner without the margin: roads lying in the margin get pixels outside the
    // image, and only their edges show.
    const double left = -kWorldHalfMetres + x * tile;
    const double top = kWorldHalfMetres - y * tile;
    const double metresPerPixel = tile / kTileSize;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    DrawRoads(painter, segments, z, left, top, metresPerPixel);
    if (z >= kFirstNamedZoom)
        DrawNames(painter, segments, left, top, metresPerPixel);
    return image;
}

void CRoadTileRenderer::DrawRoads(QPainter& painter, const std::vector<int>& segments, int z,
                                  double left, double top, double metresPerPixel) const
{
    // Map metres to tile pixels, with y measured downwards from the top edge.
    const auto line = [&](const TSegment& segment) {
        return QLineF((segment.x1 - left) / metresPerPixel, (top - segment.y1) / metresPerPixel,
                      (segment.x2 - left) / metresPerPixel, (top - segment.y2) / metresPerPixel);
    };
    // Casings of all roads first, then their fills: crossings join instead of cutting.
    for (int pass = 0; pass < 2; ++pass) {
        for (int index : segments) {
            const TSegment& segment = m_segments[static_cast<std::size_t>(index)];
            const TRoadStyle& style = StyleOf(segment.roadClass);
            const double width = WidthAt(segment.roadClass, z);
            // Tracks and paths have an invalid casing colour and are drawn in the second pass
            // only.
            if (pass == 0 && !style.casing.isValid())
                continue;
            // The casing is 2 pixels wider than the fill, so one pixel shows on either side. It is
            // solid whatever the fill's line style.
            QPen pen(pass == 0 ? style.casing : style.fill, pass == 0 ? width + 2.0 : width,
                     pass == 0 ? Qt::SolidLine : style.line, Qt::RoundCap, Qt::RoundJoin);
            painter.setPen(pen);
            painter.drawLine(line(segment));
        }
    }
}

void CRoadTileRenderer::DrawNames(QPainter& painter, const std::vector<int>& segments, double left,
                                  double top, double metresPerPixel) const
{
    QFont font;
    font.setPixelSize(11);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    std::unordered_set<int> named;
    // The widest roads' names first: they win a crowded tile.
    for (auto it = segments.rbegin(); it != segments.rend(); ++it) {
        const TSegment& segment = m_segments[static_cast<std::size_t>(*it)];
        // Skips unnamed segments, the classes below residential, and a street already named on
        // this tile.
        if (segment.name < 0 || segment.roadClass > ERoadClass::Residential ||
            named.count(segment.name) != 0)
            continue;
        const QPointF from((segment.x1 - left) / metresPerPixel,
                           (top - segment.y1) / metresPerPixel);
        const QPointF to((segment.x2 - left) / metresPerPixel, (top - segment.y2) / metresPerPixel);
        const QString& text = m_names[static_cast<std::size_t>(segment.name)];
        const double textWidth = metrics.horizontalAdvance(text);
        const double length = std::hypot(to.x() - from.x(), to.y() - from.y());
        const QPointF middle = (from + to) / 2.0;
        // Half the text and 2 pixels of air. The middle must lie this far from all four edges,
        // whatever the angle, because a neighbouring tile would not draw the rest of a cut name. A
        // 60-pixel name needs a segment of 68 pixels with its middle between 32 and 224.
        const double half = textWidth / 2.0 + 2.0;
        if (length < textWidth + 8.0 || middle.x() < half || middle.x() > kTileSize - half ||
            middle.y() < half || middle.y() > kTileSize - half)
            continue;
        // Pixel y grows downwards, which matches QPainter's clockwise rotation. The result lies
        // between -180 and 180 and is folded below: 170 becomes -10, and -120 becomes 60.
        double angle = std::atan2(to.y() - from.y(), to.x() - from.x()) * 180.0 / M_PI;
        // Never upside down.
        if (angle > 90.0)
            angle -= 180.0;
        else if (angle < -90.0)
            angle += 180.0;
        QPainterPath path;
        // Laid out around the origin, so that the translation and rotation below turn the name
        // about the segment's middle.
        path.addText(-textWidth / 2.0, metrics.ascent() / 2.0 - 1.0, font, text);
        painter.save();
        painter.translate(middle);
        painter.rotate(angle);
        // The pale outline is stroked first and the dark letters filled over it, which keeps them
        // readable across road colours.
        painter.setPen(QPen(QColor(255, 255, 255, 220), 3.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(60, 60, 60));
        painter.drawPath(path);
        painter.restore();
        // Marked only once drawn, so a street whose first segment is too short can still be named
        // on another.
        named.insert(segment.name);
    }
}
