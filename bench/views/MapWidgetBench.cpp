// The map's repaint at full HD from tiles held in memory, and one pan step.

#include "views/MapWidget.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kZoom = 7;

void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "bench_views";
    static char* argv[] = {name, nullptr};
    if (QApplication::instance() == nullptr) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        new QApplication(argc, argv);
    }
}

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
        EnsureApplication();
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

} // namespace
