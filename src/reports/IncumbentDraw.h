#pragma once

#include <cstddef>
#include <span>
#include <vector>

// One point of the value curve: its pixel in the plot (client coordinates, the plot's top-left at
// 0, 0) and the history entry it shows.
struct TCurvePoint
{
    int x = 0;
    int y = 0;
    std::size_t entry = 0;

    bool operator==(const TCurvePoint&) const = default;
};

// The curve of the incumbent's value over a run, reduced to the points that change the picture of
// a plot of a given pixel size: a run of equal values gives its two ends, and in one pixel column
// only a point higher than the last one is added. The newest value scales the plot but gets no
// point of its own. Values that are not finite (an overflowed cost) are left out.
class CIncumbentDraw
{
  public:
    // Margin between the plot's edges and its axes, in pixels.
    static constexpr int kAxisMargin = 25;

    // The curve points of the history for a plot `width` x `height` pixels, oldest first.
    const std::vector<TCurvePoint>& BuildCurve(std::span<const float> history, int width,
                                               int height);
    const std::vector<TCurvePoint>& Points() const { return m_points; }

    // At most one point per pixel column, the highest, in history order: what a chart draws of a
    // long history.
    static std::vector<TCurvePoint> ColumnPeaks(std::span<const TCurvePoint> points);

  private:
    struct TScale
    {
        int bottom = 0;
        float valueScale = 0;
        float offset = 0;
        float xStep = 0;
    };

    // Appends the point of position `position` unless it lies in the last point's column and no
    // higher; true when appended.
    bool AddCurvePoint(std::size_t position, std::size_t entry, float value);
    int XOf(std::size_t position) const;
    int YOf(float value) const;

    std::vector<TCurvePoint> m_points;
    TScale m_scale;
    int m_lastX = 0;
    int m_lastY = 0;
};
