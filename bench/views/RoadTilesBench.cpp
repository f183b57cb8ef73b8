// The map's road background on Monaco's roads at three zoom levels, in a full-HD window: the first
// drawing of the visible tiles (by the store's workers, into an empty cache) and one frame of a pan
// once they are drawn.

#include "../support/BenchApplication.h"
#include "MonacoRoads.h"
#include "views/MapWidget.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr int kRoadMapWidth = 1920;
constexpr int kRoadMapHeight = 1080;

using trv::bench::MonacoRoads;

std::unique_ptr<MapWidget> MonacoMap(int zoom, const std::string& cache)
{
    TTileSettings settings = TTileSettings::FromRoadData(MonacoRoads());
    settings.cacheFolder = cache;
    auto map = std::make_unique<MapWidget>(settings);
    map->resize(kRoadMapWidth, kRoadMapHeight);
    map->SetCentre(static_cast<int>(trv::map::LongitudeToMapX(7.4246)),
                   static_cast<int>(trv::map::LatitudeToMapY(43.7384)));
    map->SetMetresPerPixel(trv::map::kZoom0MetresPerPixel / (1 << zoom));
    return map;
}

void PaintRoadMap(MapWidget& map, QImage& target)
{
    QPainter painter(&target);
    map.PaintBackground(painter, map.rect());
}

// Paints until every visible tile is drawn (a paint queues the tiles it misses).
void PaintUntilDrawn(MapWidget& map, QImage& target)
{
    do {
        PaintRoadMap(map, target);
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    } while (map.Tiles()->PendingDownloads() > 0);
    PaintRoadMap(map, target);
}

void BM_RoadTilesFirstDrawing(benchmark::State& state)
{
    trv::bench::EnsureApplication();
    if (MonacoRoads().empty()) {
        state.SkipWithError("no extract in " TRV_EVAL_DIR "/osm");
        return;
    }
    QImage target(kRoadMapWidth, kRoadMapHeight, QImage::Format_ARGB32_Premultiplied);
    int pass = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string cache = MonacoRoads() + "-cache-" + std::to_string(pass++);
        std::filesystem::remove_all(cache);
        auto map = MonacoMap(static_cast<int>(state.range(0)), cache);
        state.ResumeTiming();
        PaintUntilDrawn(*map, target);
    }
}
BENCHMARK(BM_RoadTilesFirstDrawing)->Arg(14)->Arg(16)->Arg(18)->Unit(benchmark::kMillisecond);

void BM_RoadMapPanFrame(benchmark::State& state)
{
    trv::bench::EnsureApplication();
    if (MonacoRoads().empty()) {
        state.SkipWithError("no extract in " TRV_EVAL_DIR "/osm");
        return;
    }
    const int zoom = static_cast<int>(state.range(0));
    auto map = MonacoMap(zoom, MonacoRoads() + "-cache-pan");
    QImage target(kRoadMapWidth, kRoadMapHeight, QImage::Format_ARGB32_Premultiplied);
    // Steps of 64 pixels east and back over four tiles' width, every tile drawn beforehand.
    const double step = 64 * map->MetresPerPixel();
    const int centreX = static_cast<int>(map->Viewport().CentreX());
    const int centreY = static_cast<int>(map->Viewport().CentreY());
    for (int at = 0; at <= 16; ++at) {
        map->SetCentre(centreX + static_cast<int>(at * step), centreY);
        PaintUntilDrawn(*map, target);
    }
    int at = 0;
    for (auto _ : state) {
        map->SetCentre(centreX + static_cast<int>((at++ % 17) * step), centreY);
        PaintRoadMap(*map, target);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_RoadMapPanFrame)->Arg(14)->Arg(16)->Arg(18)->Unit(benchmark::kMillisecond);

} // namespace
