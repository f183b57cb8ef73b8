// A plan of 200 stops on Monaco's roads: the time to get every leg along the roads from the
// routing provider (off the window's thread, waited for here), and a full-HD paint of the plan
// once its legs are kept, straight (0) or along the roads (1). The paints count the routes they
// asked for: none.

#include "../support/BenchApplication.h"
#include "MonacoRoads.h"
#include "model/StopPoint.h"
#include "routing/RoadMap.h"
#include "routing/RoutingMapAndGuideClient.h"
#include "views/PlanDrawing.h"
#include "views/RoadLegs.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using trv::bench::MonacoRoads;
using namespace trv::map;

// An upper bound: fewer stops come out when too few of the sampled segments pass the road class
// test.
constexpr int kLegsPlanStops = 200;
constexpr int kLegsPlanTripStops = 20;

// The routing provider on Monaco's roads, once per process; null without them.
CRoutingMapAndGuide* MonacoProvider()
{
    // The static keeps a failed start too: once the result is null, later calls return null again
    // without another try, and both benchmarks skip.
    static const std::unique_ptr<CRoutingMapAndGuide> provider = [] {
        auto made = std::make_unique<CRoutingMapAndGuide>();
        if (MonacoRoads().empty() || !made->EspabilaMatriz(MonacoRoads()))
            made.reset();
        return made;
    }();
    return provider.get();
}

// Stops on the roads lorries use, spread over the data and visited round the town's centre in
// trips of 20, each trip a colour of its own.
CPlanRenderList MonacoPlan()
{
    CRoadMap roads;
    std::string error;
    CPlanRenderList plan;
    if (!roads.Load(MonacoRoads(), error))
        return plan;
    std::vector<trv::map::TMapPoint> stops;
    const std::vector<TRoadMapSegment>& segments = roads.Segments();
    // Samples about 800 segments, four for each stop wanted, since many fail the class test below:
    // 10,000 segments give a step of 12. With fewer than 800 the division gives 0, and the minimum
    // of 1 keeps the loop advancing.
    const std::size_t step = std::max<std::size_t>(1, segments.size() / (kLegsPlanStops * 4));
    for (std::size_t index = 0; index < segments.size() && stops.size() < kLegsPlanStops;
         index += step)
        if (segments[index].roadClass <= ERoadClass::Residential)
            stops.push_back(GeoToMapUnits({segments[index].longitude1, segments[index].latitude1}));
    const trv::map::TMapPoint centre = GeoToMapUnits({7.4246, 43.7384});
    // Orders the stops by their angle around the centre, so that consecutive stops lie in
    // neighbouring directions.
    std::sort(stops.begin(), stops.end(),
              [&centre](const trv::map::TMapPoint& a, const trv::map::TMapPoint& b) {
                  return std::atan2(a.y - centre.y, a.x - centre.x) <
                         std::atan2(b.y - centre.y, b.x - centre.x);
              });
    for (std::size_t index = 1; index < stops.size(); ++index) {
        // Segment index joins stop index - 1 to stop index, so 200 stops make 199 segments.
        // Integer division picks the colour: segments 1 to 19 get colour 0, and segment 20, which
        // links the first trip to the second, already gets colour 1.
        const ColorRef colour = RoutePaletteColor(static_cast<int>(index / kLegsPlanTripStops));
        plan.segments.push_back({stops[index - 1], stops[index], colour, false});
    }
    for (const trv::map::TMapPoint& stop : stops) {
        plan.stops.push_back({stop, 0, 0, -1, STOP_DELIVERY, TMarkerKind::kPlain, false});
        plan.box.Add(stop);
    }
    return plan;
}

void WaitForLegs(const CRoadLegs& legs)
{
    while (legs.Waiting() > 0)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

void BM_PlanRoadLegs(benchmark::State& state)
{
    trv::bench::EnsureApplication();
    CRoutingMapAndGuide* provider = MonacoProvider();
    if (provider == nullptr) {
        // SkipWithError does not leave the function; the return keeps the code below from
        // dereferencing a null provider.
        state.SkipWithError("no road data from " TRV_EVAL_DIR "/osm");
        return;
    }
    const CPlanRenderList plan = MonacoPlan();
    std::size_t points = 0;
    int routed = 0;
    for (auto _ : state) {
        // A new object for each iteration, so no leg kept by the previous one shortens the work
        // being timed.
        CRoadLegs legs;
        legs.SetRoads(ProviderLegRouter(*provider), "monaco");
        legs.Request(plan);
        WaitForLegs(legs);
        state.PauseTiming();
        // Reset on each pass, so the counters describe the last iteration and not a sum over all
        // of them.
        points = 0;
        routed = 0;
        for (const TPlanSegment& segment : plan.segments)
            if (const TRoadLeg* leg = legs.Find(segment.from, segment.to)) {
                points += leg->points.size();
                ++routed;
            }
        state.ResumeTiming();
    }
    state.counters["legs"] = static_cast<double>(plan.segments.size());
    state.counters["routed"] = routed;
    state.counters["points"] = static_cast<double>(points);
}
// Wall time, because the routing runs on other threads and this thread's CPU time would leave it
// out.
BENCHMARK(BM_PlanRoadLegs)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlanPaintWithKeptLegs(benchmark::State& state)
{
    trv::bench::EnsureApplication();
    CRoutingMapAndGuide* provider = MonacoProvider();
    if (provider == nullptr) {
        state.SkipWithError("no road data from " TRV_EVAL_DIR "/osm");
        return;
    }
    const CPlanRenderList plan = MonacoPlan();
    // Atomic because the router below increments it off this thread. It and router are declared
    // before legs, whose callback holds references to both.
    std::atomic<int> routes{0};
    const TLegRouter router = ProviderLegRouter(*provider);
    CRoadLegs legs;
    legs.SetRoads(
        [&](const trv::map::TMapPoint& from, const trv::map::TMapPoint& to,
            std::vector<trv::map::TMapPoint>& points) {
            ++routes;
            return router(from, to, points);
        },
        "monaco");
    legs.Request(plan);
    WaitForLegs(legs);
    // Argument 0 swaps in an empty router after the same preparation, so the two variants differ
    // only in what the painter finds.
    if (state.range(0) == 0)
        legs.SetRoads({}, {});
    CPlanPainter painter;
    painter.SetRoadLegs(&legs);
    CMapViewport viewport(1920, 1080);
    viewport.SetExtent(AddFitMargins(plan.box.Rect()));
    const auto toPixel = [&viewport](const trv::map::TMapPoint& at) {
        return QPointF(viewport.MapToPixelX(at.x), viewport.MapToPixelY(at.y));
    };
    QImage target(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    // Read after the legs have arrived, so the routes of the preparation are left out of the
    // counter.
    const int routesBefore = routes;
    for (auto _ : state) {
        target.fill(Qt::white);
        QPainter onTarget(&target);
        painter.Paint(onTarget, plan, viewport.VisibleArea(), toPixel, false, 2);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.counters["routes asked by paints"] = routes - routesBefore;
}
BENCHMARK(BM_PlanPaintWithKeptLegs)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
