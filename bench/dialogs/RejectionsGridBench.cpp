// The rejections window's set-up for 2,000 orders by 200 pairs: the headers, the one pass of
// their red marks over every cell's mask, and the sizes. Data cells are read only when drawn,
// which the second case measures for one screen of cells.

#include "../support/BenchApplication.h"
#include "OptimiserFixture.h"
#include "dialogs/RejectionsGridWindow.h"
#include "model/ModelContext.h"
#include "model/Rejections.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <memory>

namespace {

constexpr int kGridOrders = 2000;
constexpr int kGridPairs = 200;

// The plan and an open window over it, built once.
struct TRejectionsGridPlan
{
    TRejectionsGridPlan()
    {
        trv::bench::EnsureApplication();
        for (int row = 0; row < kGridPairs; ++row)
            plan.AddPair();
        for (int order = 0; order < kGridOrders; ++order)
            plan.AddOrder(order % 97, order % 89, order % kGridPairs);
        // Every tenth order is deactivated: a reason in every cell of its row.
        for (int order = 0; order < kGridOrders; order += 10)
            ModelContext().orders[order]->plan.deactivated = 1;
        ModelContext().rejectionModel.InitRejections(kGridOrders, kGridPairs, 0, true, false,
                                                     false);
        RegisterRejectionsGridForm();
        window = std::make_unique<CRejectionsGridWindow>(nullptr);
        window->Create();
        window->resize(900, 600);
    }
    COptimiserFixture plan;
    std::unique_ptr<CRejectionsGridWindow> window;
};

TRejectionsGridPlan& GridPlan()
{
    static TRejectionsGridPlan plan;
    return plan;
}

void BM_RejectionsGridSetUp(benchmark::State& state)
{
    CRejectionsGridWindow& window = *GridPlan().window;
    for (auto _ : state) {
        window.UpdateGrid();
        benchmark::DoNotOptimize(window.Grid().GetRowCount());
    }
    state.counters["cells"] = static_cast<double>(kGridOrders) * kGridPairs;
}
BENCHMARK(BM_RejectionsGridSetUp)->Unit(benchmark::kMillisecond);

void BM_RejectionsGridScreenPaint(benchmark::State& state)
{
    CRejectionsGridWindow& window = *GridPlan().window;
    window.UpdateGrid();
    CGridCtrlRejections& grid = window.Grid();
    QImage image(grid.viewport()->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&image);
        grid.OnDraw(painter, image.rect());
    }
}
BENCHMARK(BM_RejectionsGridScreenPaint)->Unit(benchmark::kMillisecond);

} // namespace
