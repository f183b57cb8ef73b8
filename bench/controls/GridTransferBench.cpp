// Moving a large plan's rows in the grid's cell store: sorting 100,000 rows by typed values
// (the first sort, and a later one that breaks ties by two history columns) and by text, and the
// text of a 100,000 x 10 selection that copy and drag offer. Target: under 300 ms each.

#include "../support/BenchPasses.h"
#include "controls/GridStore.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>

namespace {

constexpr int kTransferRows = 100000;
constexpr int kTransferColumns = 10;

// One fixed row; order-like codes, quantities with repeats and a few distinct zones.
void Fill(CGridStore& store)
{
    store.SetColumnCount(kTransferColumns);
    store.SetRowCount(kTransferRows + 1);
    store.SetFixedRowCount(1);
    char text[32];
    for (int row = 1; row <= kTransferRows; ++row)
        for (int col = 0; col < kTransferColumns; ++col) {
            std::snprintf(text, sizeof text, "ORD-%06d-%d", row, col);
            store.SetItemText(row, col, text);
        }
}

// New keys in rows' order, so each sort starts from the same kind of disorder.
void Shuffle(CGridStore& store, unsigned seed)
{
    std::mt19937 random(seed);
    char text[32];
    for (int row = 1; row <= kTransferRows; ++row) {
        std::snprintf(text, sizeof text, "ORD-%06u", static_cast<unsigned>(random() % 1000000));
        store.SetItemText(row, 1, text);
        store.SetItemValue(row, 1, trv::Variant(static_cast<int>(random() % 5000) - 2500));
        store.SetItemValue(row, 2, trv::Variant(static_cast<double>(random() % 100000) / 8));
        store.SetItemValue(row, 3, trv::Variant("Zone " + std::to_string(random() % 20)));
    }
}

void SortBench(benchmark::State& state, bool byValues, bool withHistory)
{
    CGridStore store;
    Fill(store);
    store.SetSortByValues(byValues);
    unsigned seed = 1;
    for (auto _ : state) {
        state.PauseTiming();
        Shuffle(store, seed++);
        store.ClearSortHistory();
        if (withHistory) {
            store.SortColumn(3, true); // the history: 2, then 3
            store.SortColumn(2, true);
            Shuffle(store, seed++);
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(store.SortColumn(1, true));
    }
}

void BM_GridSortByValues(benchmark::State& state)
{
    SortBench(state, true, false);
}
BENCHMARK(BM_GridSortByValues)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(trv::bench::FixedIterations(5));

void BM_GridSortByValuesWithHistory(benchmark::State& state)
{
    SortBench(state, true, true);
}
BENCHMARK(BM_GridSortByValuesWithHistory)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(trv::bench::FixedIterations(5));

void BM_GridSortByText(benchmark::State& state)
{
    SortBench(state, false, false);
}
BENCHMARK(BM_GridSortByText)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(trv::bench::FixedIterations(5));

void BM_GridCopySelection(benchmark::State& state)
{
    CGridStore store;
    Fill(store);
    store.SetSelectedRange(CCellRange{1, 0, kTransferRows, kTransferColumns - 1});
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::optional<std::string> text = store.GetSelectionText();
        bytes = text ? text->size() : 0;
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_GridCopySelection)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(trv::bench::FixedIterations(5));

} // namespace
