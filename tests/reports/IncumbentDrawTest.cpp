// The value curve of the statistics window: which history entries get a point, and where, in a
// plot of 183 x 104 pixels (axes 25 pixels in, the time axis at y 79).

#include "reports/IncumbentDraw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace {

struct CurveCase
{
    std::string name;
    std::vector<float> history;
    std::vector<TCurvePoint> points;
};

// 400 values: several positions share each pixel column; only higher points join a column.
std::vector<float> CrowdedColumns()
{
    std::vector<float> history(400, 0.0f);
    history[0] = 10;
    history[1] = 12; // higher: joins the column of position 0's last position
    history[2] = 11; // lower in the same column: left out
    history[3] = 14; // higher again
    history[399] = 20;
    return history;
}

} // namespace

TEST(IncumbentDrawTest, CurvePointsOfAPlotOf183By104)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const std::vector<CurveCase> cases = {
        {"empty history", {}, {}},
        {"one value: a stroke at x 26", {7}, {{26, 25, 0}}},
        {"three equal values: a line at y 25", {3, 3, 3}, {{26, 25, 0}, {69, 25, 1}}},
        {"the newest value gets no point", {10, 8, 6}, {{26, 25, 0}, {69, 52, 1}}},
        {"the minimum lies on the time axis", {10, 6, 8}, {{26, 25, 0}, {69, 79, 1}}},
        {"a run of equal values gives its ends",
         {10, 9, 9, 9, 9, 5},
         {{26, 25, 0}, {47, 36, 1}, {113, 36, 4}}},
        {"values that are not finite are left out",
         {10, nan, 6, infinity, 8},
         {{26, 25, 0}, {69, 79, 2}}},
        {"one pixel column takes only higher points",
         CrowdedColumns(),
         {{26, 52, 0}, {25, 47, 1}, {25, 42, 3}, {26, 79, 4}, {157, 79, 398}}},
    };
    for (const CurveCase& test : cases) {
        CIncumbentDraw draw;
        const std::vector<TCurvePoint>& points = draw.BuildCurve(test.history, 183, 104);
        ASSERT_EQ(points.size(), test.points.size()) << test.name;
        for (std::size_t i = 0; i < points.size(); ++i) {
            EXPECT_EQ(points[i].x, test.points[i].x) << test.name << " point " << i;
            EXPECT_EQ(points[i].y, test.points[i].y) << test.name << " point " << i;
            EXPECT_EQ(points[i].entry, test.points[i].entry) << test.name << " point " << i;
        }
    }
}

TEST(IncumbentDrawTest, AMillionValuesReachTheChartAsOnePointPerColumn)
{
    // A falling cost with noise that climbs back inside the pixel columns.
    std::vector<float> history(1'000'000);
    for (std::size_t i = 0; i < history.size(); ++i)
        history[i] = 1.0e6f - static_cast<float>(i) + static_cast<float>((i * 7919) % 5000);
    CIncumbentDraw draw;
    const std::vector<TCurvePoint>& curve = draw.BuildCurve(history, 183, 104);
    ASSERT_FALSE(curve.empty());
    const std::vector<TCurvePoint> peaks = CIncumbentDraw::ColumnPeaks(curve);
    std::set<int> columns;
    for (const TCurvePoint& point : peaks) {
        EXPECT_TRUE(columns.insert(point.x).second) << "column " << point.x << " twice";
        EXPECT_LT(point.entry, history.size());
    }
    EXPECT_LE(peaks.size(), 183u - 2 * CIncumbentDraw::kAxisMargin + 2);
    // Each column keeps its highest point.
    for (const TCurvePoint& peak : peaks) {
        for (const TCurvePoint& point : curve) {
            if (point.x == peak.x) {
                EXPECT_GE(point.y, peak.y);
            }
        }
    }
}
