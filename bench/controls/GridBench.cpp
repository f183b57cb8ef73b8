// The spreadsheet grid at the size of a large plan: 100,000 rows of 20 columns with one fixed
// row. Filling every text, a page down with the painting of a 1280 x 800 viewport, and the
// memory a cell costs.

#include "../support/BenchApplication.h"
#include "../support/BenchPasses.h"
#include "controls/GridCtrl.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

// Bytes handed out by operator new, so the cell memory includes every row's storage.
namespace {
std::atomic<long long> g_allocatedBytes{0};
} // namespace

void* operator new(std::size_t size)
{
    g_allocatedBytes.fetch_add(static_cast<long long>(size), std::memory_order_relaxed);
    if (void* block = std::malloc(size == 0 ? 1 : size))
        return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept
{
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}

namespace {

constexpr int kRows = 100000;
constexpr int kColumns = 20;

// Short texts, as order codes and quantities are: they fit the string's inline buffer.
void Fill(CGridCtrl& grid)
{
    grid.SetColumnCount(kColumns);
    grid.SetRowCount(kRows);
    grid.SetFixedRowCount(1);
    char text[16];
    for (int row = 0; row < kRows; ++row)
        for (int col = 0; col < kColumns; ++col) {
            std::snprintf(text, sizeof text, "R%dC%d", row, col);
            grid.SetItemText(row, col, text);
        }
}

std::unique_ptr<CGridCtrl> MakeGrid()
{
    trv::bench::EnsureApplication();
    auto grid = std::make_unique<CGridCtrl>();
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->resize(1280, 800);
    grid->show();
    return grid;
}

void BM_GridFillTexts(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto grid = MakeGrid();
        const long long before = g_allocatedBytes.load();
        state.ResumeTiming();
        Fill(*grid);
        state.PauseTiming();
        const long long bytes = g_allocatedBytes.load() - before;
        state.counters["bytes_per_cell"] =
            static_cast<double>(bytes) / (static_cast<double>(kRows) * kColumns);
        state.counters["sizeof_cell"] = sizeof(CGridCell);
        grid.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GridFillTexts)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(trv::bench::FixedIterations(3));

// A page down from the row given, then the painting of the whole viewport into an image.
void BM_GridPageDownAndPaint(benchmark::State& state)
{
    static std::unique_ptr<CGridCtrl> grid;
    if (!grid) {
        grid = MakeGrid();
        Fill(*grid);
        // Individually sized rows.
        for (int row = 1; row < kRows; ++row)
            grid->SetRowHeight(row, grid->GetDefaultRowHeight() + row % 4);
        grid->SetFocusCell(5, 3);
        grid->SetSelectedRange(CCellRange{4, 1, 8, 4});
        grid->ResetScrollBars();
    }
    const int startRow = static_cast<int>(state.range(0));
    const int start = grid->RowTop(startRow) - grid->GetHeaderHeight();
    QImage image(grid->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        grid->verticalScrollBar()->setValue(start);
        grid->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        QPainter painter(&image);
        grid->OnDraw(painter, image.rect());
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["first_row"] = grid->GetFirstVisibleCell().row;
}
BENCHMARK(BM_GridPageDownAndPaint)
    ->Arg(0)
    ->Arg(99000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(trv::bench::FixedRepetitions(5))
    ->ReportAggregatesOnly(true);

} // namespace
