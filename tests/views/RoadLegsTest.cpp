// The plan's legs along the roads: routed off the window's thread once per pair of places, drawn
// in place of their straight segments, dropped with the road data, hidden on straight lines; on
// Monaco's roads through the routing provider.

#include "views/RoadLegs.h"

#include "EvalRoads.h"
#include "ViewsFixture.h"
#include "params/Parameters.h"
#include "routing/RoutingMapAndGuideClient.h"
#include "views/PlanDrawing.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTest>

#include <atomic>
#include <cmath>
#include <thread>

using namespace trv::map;

namespace {

constexpr int kSide = 400;

// Segments in map units that are the image's pixels (y down, as painted).
CPlanRenderList TwoSegments()
{
    CPlanRenderList list;
    list.segments.push_back({{100, 100}, {300, 100}, MakeRgb(200, 30, 30), false});
    list.segments.push_back({{100, 350}, {300, 350}, MakeRgb(200, 30, 30), false});
    return list;
}

QImage Painted(CPlanPainter& painter, const CPlanRenderList& list)
{
    QImage image(kSide, kSide, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter onImage(&image);
    painter.Paint(
        onImage, list, {0, kSide, kSide, 0},
        [](const trv::map::TMapPoint& at) { return QPointF(at.x, at.y); }, false, 2);
    return image;
}

bool Drawn(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y) != QColor(Qt::white);
}

bool Settled(const CRoadLegs& legs)
{
    return QTest::qWaitFor([&] { return legs.Waiting() == 0; }, 30000);
}

} // namespace

class RoadLegsTest : public ViewsTest
{
};

// The first leg goes round a box on the roads (its first attempt cut short by a cancel); the
// second has no road and stays straight.
TEST_F(RoadLegsTest, ALegIsRoutedOnceOffTheWindowThreadAndDrawnInPlaceOfItsSegment)
{
    std::atomic<int> calls{0};
    std::atomic<bool> onWindowThread{false};
    const std::thread::id window = std::this_thread::get_id();
    const TLegRouter router = [&](const trv::map::TMapPoint& from, const trv::map::TMapPoint& to,
                                  std::vector<trv::map::TMapPoint>& points) {
        onWindowThread = onWindowThread || std::this_thread::get_id() == window;
        if (++calls == 1)
            return ELegRouting::kStopped;
        if (from.y != 100)
            return ELegRouting::kNoRoad;
        points = {from, {100, 300}, {300, 300}, to};
        return ELegRouting::kRouted;
    };
    const CPlanRenderList list = TwoSegments();
    CPlanPainter plain;
    const QImage straight = Painted(plain, list);
    EXPECT_TRUE(Drawn(straight, 200, 100));
    EXPECT_FALSE(Drawn(straight, 200, 300));

    CRoadLegs legs;
    CPlanPainter painter;
    painter.SetRoadLegs(&legs);
    legs.SetRoads(router, "roads 1");
    legs.Request(list);
    ASSERT_TRUE(Settled(legs));
    EXPECT_FALSE(onWindowThread);
    EXPECT_EQ(calls, 3);
    const TRoadLeg* leg = legs.Find({100, 100}, {300, 100});
    ASSERT_NE(leg, nullptr);
    EXPECT_EQ(leg->points.size(), 4u);
    EXPECT_EQ(leg->box, (TMapRect{100, 300, 300, 100}));
    EXPECT_EQ(legs.Find({100, 350}, {300, 350}), nullptr);
    EXPECT_EQ(legs.Find({300, 100}, {100, 100}), nullptr) << "a leg has its direction";

    // Drawn along the roads; the leg without a road stays straight. Paints and new requests of
    // the same plan route nothing.
    const QImage roads = Painted(painter, list);
    EXPECT_TRUE(Drawn(roads, 200, 300));
    EXPECT_TRUE(Drawn(roads, 100, 200));
    EXPECT_FALSE(Drawn(roads, 200, 100));
    EXPECT_TRUE(Drawn(roads, 200, 350));
    for (int paint = 0; paint < 5; ++paint)
        Painted(painter, list);
    legs.Request(list);
    ASSERT_TRUE(Settled(legs));
    EXPECT_EQ(calls, 3);

    // Straight-line distances hide the legs: the plan is drawn exactly as without them.
    legs.SetRoads({}, {});
    EXPECT_EQ(legs.Find({100, 100}, {300, 100}), nullptr);
    EXPECT_EQ(Painted(painter, list), straight);

    // Road data prepared again: every leg is routed anew.
    legs.SetRoads(router, "roads 2");
    EXPECT_EQ(legs.Known(), 0);
    legs.Request(list);
    ASSERT_TRUE(Settled(legs));
    EXPECT_EQ(calls, 5);
    EXPECT_NE(legs.Find({100, 100}, {300, 100}), nullptr);
}

// Monaco's palace to its casino across the harbour: on the roads through the provider, a leg of
// many points from place to place; with straight-line distances, the straight segment.
TEST_F(RoadLegsTest, OnMonacosRoadsALegFollowsThemAndOnStraightLinesItIsTwoPoints)
{
    // The road-network tools prepare the data.
    trv::test::EnvironmentOverride path("PATH", "/usr/bin:/bin");
    TRV_REQUIRE_EVAL_ROADS();
    CRoutingMapAndGuide provider;
    ASSERT_TRUE(provider.EspabilaMatriz(trv::test::EvalRoads::Folder()))
        << provider.RoadDataProblem();
    const trv::map::TMapPoint palace = GeoToMapUnits({7.4205, 43.7311});
    const trv::map::TMapPoint casino = GeoToMapUnits({7.4280, 43.7393});
    CPlanRenderList plan;
    plan.segments.push_back({palace, casino, MakeRgb(0, 0, 255), false});

    CRoadLegs legs;
    UserParameters().EuclideanInEffect = 0;
    RequestPlanLegs(legs, provider, {}, plan);
    ASSERT_TRUE(legs.Shown());
    ASSERT_TRUE(Settled(legs));
    const TRoadLeg* leg = legs.Find(palace, casino);
    ASSERT_NE(leg, nullptr);
    EXPECT_GT(leg->points.size(), 20u);
    EXPECT_EQ(leg->points.front(), palace);
    EXPECT_EQ(leg->points.back(), casino);
    // Round the harbour: the road is longer than the straight line and stays in the town.
    double metres = 0;
    for (std::size_t index = 1; index < leg->points.size(); ++index)
        metres += std::hypot(leg->points[index].x - leg->points[index - 1].x,
                             leg->points[index].y - leg->points[index - 1].y);
    EXPECT_GT(metres, 1.2 * std::hypot(casino.x - palace.x, casino.y - palace.y));
    const TMapRect town{GeoToMapUnits({7.40, 43.75}).x, GeoToMapUnits({7.40, 43.75}).y,
                        GeoToMapUnits({7.45, 43.72}).x, GeoToMapUnits({7.45, 43.72}).y};
    for (const trv::map::TMapPoint& point : leg->points) {
        EXPECT_GE(point.x, town.left);
        EXPECT_LE(point.x, town.right);
        EXPECT_GE(point.y, town.bottom);
        EXPECT_LE(point.y, town.top);
    }

    UserParameters().EuclideanInEffect = 1;
    RequestPlanLegs(legs, provider, {}, plan);
    EXPECT_FALSE(legs.Shown());
    EXPECT_EQ(legs.Find(palace, casino), nullptr);
}
