// The map's repaint at full HD from tiles held in memory, one pan step, and the plan drawn over it.

#include "../support/BenchApplication.h"
#include "document/PlanDecoding.h"
#include "document/PlanSnapshot.h"
#include "model/Resources.h"
#include "model/Trip.h"
#include "model/TruckTrips.h"
#include "views/MapWidget.h"
#include "views/PlanDrawing.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kZoom = 7;

// A tile folder at one zoom around the configured extent's centre, made once.
std::string TileFolder()
{
    static const std::string folder = [] {
        const std::filesystem::path path =
            std::filesystem::temp_directory_path() / "trv-bench-views-tiles";
        QImage tile(trv::map::kTileSize, trv::map::kTileSize, QImage::Format_RGB32);
        for (int x = 50; x < 80; ++x) {
            const std::filesystem::path column = path / std::to_string(kZoom) / std::to_string(x);
            std::filesystem::create_directories(column);
            for (int y = 35; y < 65; ++y) {
                const std::filesystem::path file = column / (std::to_string(y) + ".png");
                if (std::filesystem::exists(file))
                    continue;
                tile.fill(QColor((x * 37) % 256, (y * 53) % 256, 128));
                tile.save(QString::fromStdString(file.string()), "PNG");
            }
        }
        return path.string();
    }();
    return folder;
}

struct TBenchMap
{
    TBenchMap()
    {
        trv::bench::EnsureApplication();
        TTileSettings settings;
        settings.folder = TileFolder();
        settings.attribution = "Bench tiles";
        map = std::make_unique<MapWidget>(settings);
        map->resize(kWidth, kHeight);
        map->SetExtent(trv::map::kDefaultMapViewExtent);
        // A tile zoom exactly, so tiles draw unscaled as they do once the planner zoomed.
        map->SetMetresPerPixel(trv::map::kZoom0MetresPerPixel / (1 << kZoom));
        Paint(); // the tiles read once: the repaints below draw from memory
    }
    void Paint()
    {
        QPainter painter(&target);
        map->PaintBackground(painter, map->rect());
    }
    std::unique_ptr<MapWidget> map;
    QImage target{kWidth, kHeight, QImage::Format_ARGB32_Premultiplied};
};

void BM_FullRepaintFromHeldTiles(benchmark::State& state)
{
    TBenchMap bench;
    for (auto _ : state) {
        bench.Paint();
        benchmark::DoNotOptimize(bench.target.constBits());
    }
}
BENCHMARK(BM_FullRepaintFromHeldTiles)->Unit(benchmark::kMillisecond);

void BM_PanStep(benchmark::State& state)
{
    TBenchMap bench;
    const double step = 16 * bench.map->MetresPerPixel();
    int direction = 1;
    for (auto _ : state) {
        const auto& viewport = bench.map->Viewport();
        bench.map->SetCentre(static_cast<int>(viewport.CentreX() + direction * step),
                             static_cast<int>(viewport.CentreY()));
        direction = -direction;
        bench.Paint();
        benchmark::DoNotOptimize(bench.target.constBits());
    }
}
BENCHMARK(BM_PanStep)->Unit(benchmark::kMillisecond);

// ---- The plan over the map ---------------------------------------------------------------------

// The plan at full HD: 5,000 stops in 250 trips, every lorry drawn (mode 1). The render list's
// rebuild reads the published plan; the repaint is what a pan or zoom costs on top of the
// background.

constexpr int kMapPairs = 50;
constexpr int kTripsPerPair = 5;
constexpr int kStopsPerTrip = 20;

// 250 trips of 20 stops (a depot, 18 customers, a return) over a region 3 by 1.5 degrees.
struct TBenchPlan
{
    TBenchPlan()
    {
        ResetResources();
        CResources& fleet = Resources();
        const int customers = kMapPairs * kTripsPerPair * (kStopsPerTrip - 2);
        for (int index = 0; index <= customers; ++index) {
            TLocationData& place = places.emplace_back();
            place.name = "C" + std::to_string(index);
            place.nodeIndex = index;
            // A trip's customers lie around its own centre, as a planned trip's do; the
            // centres spread over the region.
            const int trip = index / (kStopsPerTrip - 2);
            const int within = index % (kStopsPerTrip - 2);
            place.coordinates.longitude =
                -4.5 + (trip * 7919 % 250) * 0.012 + (within * 37 % 19) * 0.004;
            place.coordinates.latitude =
                39.8 + (trip * 104729 % 250) * 0.006 + (within * 53 % 17) * 0.003;
        }
        int customer = 1;
        for (int row = 0; row < kMapPairs; ++row) {
            CTruck* truck = fleet.trucks.GetOrAdd("T" + std::to_string(row));
            truck->base = places[0];
            truck->highestRow = row;
            int existed = 0;
            fleet.pairs.Add(fleet.lorries.Add(truck, nullptr), fleet.drivers.AddNew(), existed);
            plan.AddPairPlan();
            CTruckTrips& trips = *plan.GetPairPlan(row);
            for (int t = 0; t < kTripsPerPair; ++t) {
                CTrip& trip = trips.AddTrip();
                const auto add = [&trip](int type, const TLocationData& place) {
                    CStopPoint& stop = trip.AddStop();
                    stop.type = type;
                    stop.place = &place;
                };
                add(STOP_DEPOT, places[0]);
                for (int s = 0; s < kStopsPerTrip - 2; ++s)
                    add(s % 3 ? STOP_DELIVERY : STOP_COLLECTION, places[customer++]);
                add(STOP_RETURN, places[0]);
            }
        }
        options.nodeCount = static_cast<int>(places.size());
        ReadPlanSnapshot(plan, false, published);
    }

    std::deque<TLocationData> places;
    CWorkspaceTrips plan;
    TPlanSnapshot published;
    trv::map::TPlanDrawOptions options;
};

TBenchPlan& Plan()
{
    static TBenchPlan plan;
    return plan;
}

void BM_PlanRenderListRebuild(benchmark::State& state)
{
    TBenchPlan& bench = Plan();
    trv::map::CPlanRenderList list;
    for (auto _ : state) {
        list.Clear();
        list.AddAllLorries(bench.published, bench.options);
        benchmark::DoNotOptimize(list.stops.data());
    }
    state.counters["stops"] = static_cast<double>(list.stops.size());
}
BENCHMARK(BM_PlanRenderListRebuild)->Unit(benchmark::kMillisecond);

void BM_PlanFullHdRepaint(benchmark::State& state)
{
    trv::bench::EnsureApplication();
    TBenchPlan& bench = Plan();
    trv::map::CPlanRenderList list;
    list.AddAllLorries(bench.published, bench.options);
    trv::map::CMapViewport viewport(kWidth, kHeight);
    viewport.SetExtent(trv::map::AddFitMargins(list.Box().Rect()));
    const auto toPixels = [&viewport](const trv::map::TMapPoint& at) {
        return QPointF(viewport.MapToPixelX(at.x), viewport.MapToPixelY(at.y));
    };
    trv::map::CPlanPainter painter;
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter onImage(&image);
        painter.Paint(onImage, list, viewport.VisibleArea(), toPixels, false, 2);
    }
}
BENCHMARK(BM_PlanFullHdRepaint)->Unit(benchmark::kMillisecond);

} // namespace
