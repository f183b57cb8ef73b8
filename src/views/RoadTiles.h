#pragma once

#include "routing/RoadMap.h"

#include <QImage>
#include <QString>

#include <vector>

class QPainter;

// The map's own tiles drawn from the program's road data, when no tile source is configured:
// roads by class as widths and colours, names along the larger roads at close zoom. Read-only
// after construction, so the store's workers draw tiles side by side.
class CRoadTileRenderer
{
  public:
    explicit CRoadTileRenderer(const CRoadMap& roads);

    bool Empty() const { return m_segments.empty(); }
    int SegmentCount() const { return static_cast<int>(m_segments.size()); }

    // The segments drawn on tile (z, x, y), in drawing order (narrow roads first).
    std::vector<int> SegmentsIn(int z, int x, int y) const;
    // The tile, 256 pixels square.
    QImage Render(int z, int x, int y) const;

    // Classes drawn at a zoom level: the larger roads only when the region is small on screen.
    static bool DrawnAt(ERoadClass roadClass, int z);

  private:
    struct TSegment
    {
        // Ends in map units (Web Mercator metres).
        double x1 = 0.0;
        double y1 = 0.0;
        double x2 = 0.0;
        double y2 = 0.0;
        ERoadClass roadClass = ERoadClass::Path;
        int name = -1;
    };

    void IndexSegments();
    void DrawRoads(QPainter& painter, const std::vector<int>& segments, int z, double left,
                   double top, double metresPerPixel) const;
    void DrawNames(QPainter& painter, const std::vector<int>& segments, double left, double top,
                   double metresPerPixel) const;

    // Sorted from the narrowest class to the widest, so wider roads are drawn over narrower.
    std::vector<TSegment> m_segments;
    std::vector<QString> m_names;
    // A grid over the segments' box: the segments meeting each cell, cell after cell.
    double m_gridLeft = 0.0;
    double m_gridBottom = 0.0;
    double m_cellMetres = 1.0;
    int m_columns = 0;
    int m_rows = 0;
    std::vector<int> m_cellStart;
    std::vector<int> m_cellSegments;
};
