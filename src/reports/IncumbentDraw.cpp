/*
 * Reduces a history of values to the pixel points of a plot. BuildCurve drops values that are not
 * finite, derives m_scale from the extremes of the rest, then walks them in order; XOf and YOf
 * read m_scale, so their pixels mean nothing before that step. AddCurvePoint compares each
 * candidate with m_lastX and m_lastY to decide whether it is kept. ColumnPeaks uses none of that
 * state and thins a given list of points to one per column.
 */
#include "reports/IncumbentDraw.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace {

struct TFiniteValue
{
    std::size_t entry;
    float value;
};

std::vector<TFiniteValue> FiniteValues(std::span<const float> history)
{
    std::vector<TFiniteValue> values;
    values.reserve(history.size());
    for (std::size_t entry = 0; entry < history.size(); ++entry)
        if (std::isfinite(history[entry]))
            values.push_back({entry, history[entry]});
    return values;
}

// A product truncated towards zero and kept inside the range of int, so that a huge value cannot
// overflow the conversion.
int TruncatedPixels(float pixels)
{
    // Far enough below the largest int that the margin and the plot's height can still be added to
    // the result.
    constexpr float kLimit = 1.0e9f;
    return static_cast<int>(std::clamp(pixels, -kLimit, kLimit));
}

} // namespace

int CIncumbentDraw::XOf(std::size_t position) const
{
    return kAxisMargin + TruncatedPixels(static_cast<float>(position) * m_scale.xStep);
}

int CIncumbentDraw::YOf(float value) const
{
    // With height 250 and values from 10 to 20, valueScale is 20 and offset -200: value 10 lands
    // on 225, value 20 on 25.
    const int y =
        m_scale.bottom - TruncatedPixels(value * m_scale.valueScale + m_scale.offset) - kAxisMargin;
    return std::max(y, kAxisMargin);
}

bool CIncumbentDraw::AddCurvePoint(std::size_t position, std::size_t entry, float value)
{
    const int x = XOf(position);
    const int y = YOf(value);
    // Pixels grow downwards, so a y not below m_lastY in number is a point no higher.
    if (x == m_lastX && y >= m_lastY)
        return false;
    m_points.push_back({x, y, entry});
    m_lastX = x;
    m_lastY = y;
    return true;
}

const std::vector<TCurvePoint>& CIncumbentDraw::BuildCurve(std::span<const float> history,
                                                           int width, int height)
{
    m_points.clear();
    const std::vector<TFiniteValue> values = FiniteValues(history);
    const std::size_t count = values.size();
    if (count == 0)
        return m_points;

    float most = -1.0f;
    float least = std::numeric_limits<float>::max();
    for (const TFiniteValue& item : values) {
        most = std::max(most, item.value);
        least = std::min(least, item.value);
    }
    const float plotHeight = static_cast<float>(height - 2 * kAxisMargin);
    const float plotWidth = static_cast<float>(width - 2 * kAxisMargin);
    m_scale.bottom = height;
    m_scale.valueScale = most == least ? plotHeight : plotHeight / (most - least);
    m_scale.offset = most == least ? 0.0f : -(m_scale.valueScale * least);
    m_scale.xStep = plotWidth / static_cast<float>(count);

    m_points.push_back({kAxisMargin + 1, YOf(values[0].value), values[0].entry});
    // The start of the columns, not the first point's own x, so that later points in that column
    // are compared with the first one.
    m_lastX = kAxisMargin;
    m_lastY = m_points.back().y;
    float lastValue = values[0].value;
    bool runPending = false;
    for (std::size_t i = 1; i + 1 < count; ++i) {
        if (values[i].value == lastValue) {
            runPending = true;
            continue;
        }
        if (runPending) {
            // Closes the run at its last position, so the line stays flat until the change.
            AddCurvePoint(i - 1, values[i - 1].entry, lastValue);
            runPending = false;
        }
        // A rejected value leaves lastValue alone: runs are measured against the last value drawn.
        if (AddCurvePoint(i, values[i].entry, values[i].value))
            lastValue = values[i].value;
    }
    if (runPending && count - 1 > 1)
        AddCurvePoint(count - 2, values[count - 2].entry, lastValue);
    return m_points;
}

std::vector<TCurvePoint> CIncumbentDraw::ColumnPeaks(std::span<const TCurvePoint> points)
{
    // The first point stands one pixel right of the start of the columns that follow it, so a
    // column may come back after another one.
    std::map<int, TCurvePoint> peaks;
    for (const TCurvePoint& point : points) {
        const auto [place, added] = peaks.try_emplace(point.x, point);
        // At equal height the later point wins.
        if (!added && point.y <= place->second.y)
            place->second = point;
    }
    std::vector<TCurvePoint> columns;
    columns.reserve(peaks.size());
    for (const auto& [x, point] : peaks)
        columns.push_back(point);
    // The map is ordered by x, which differs from history order when the first point's column
    // comes back.
    std::sort(columns.begin(), columns.end(),
              [](const TCurvePoint& a, const TCurvePoint& b) { return a.entry < b.entry; });
    return columns;
}
