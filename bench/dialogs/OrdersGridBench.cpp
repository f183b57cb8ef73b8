// Filling the orders grid: 10,000 orders by 30 shown columns of the orders dialog's built-in
// layout, every cell's text, typed value and the columns' distinct values.

#include "../support/BenchApplication.h"
#include "../support/ShownOrdersPlan.h"
#include "dialogs/DlgOrdersGrid.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kShownColumns = 30;

void BM_FillOrdersGrid(benchmark::State& state)
{
    trv::bench::EnsureApplication();
    const trv::bench::CShownOrdersPlan plan(static_cast<int>(state.range(0)), kShownColumns);
    CDlgOrdersGrid grid(nullptr, DIALOG_ORDERS);
    grid.Create();
    grid.resize(1200, 700);
    for (auto _ : state)
        grid.FillGrid(0);
    state.counters["columns"] = grid.Grid().GetColumnCount();
    state.counters["rows"] = grid.Grid().GetRowCount() - 1;
}
BENCHMARK(BM_FillOrdersGrid)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
