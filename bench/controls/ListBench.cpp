// The report list at the size of the info panel's larger lists: 10,000 rows of 10 columns,
// refilled in place as the panel does every few seconds, and sorted by texts and by typed values.

#include "../support/BenchApplication.h"
#include "controls/DrawingUtils.h"
#include "controls/GeneralListCtrl.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kListRows = 10000;
constexpr int kListColumns = 10;

using Rows = std::vector<std::vector<std::string>>;

// Rows as the panel writes them: codes, names, quantities and a time that changes every refill.
Rows MakeRows(unsigned seed, int minute)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> number(0, 99999);
    Rows rows(kListRows);
    for (std::vector<std::string>& row : rows) {
        row.reserve(kListColumns);
        row.push_back("ORD" + std::to_string(number(random)));
        row.push_back("Customer " + std::to_string(number(random) % 500));
        for (int column = 2; column < kListColumns - 1; ++column)
            row.push_back(std::to_string(number(random) % 1000));
        row.push_back("12:" + std::to_string(minute % 60));
    }
    return rows;
}

std::unique_ptr<CGeneralListCtrl> MakeList()
{
    trv::bench::EnsureApplication();
    auto list = std::make_unique<CGeneralListCtrl>();
    for (int column = 0; column < kListColumns; ++column)
        list->AddColumn(false, 100, 0, 0, "Column " + std::to_string(column));
    list->resize(1280, 800);
    list->show();
    QApplication::processEvents();
    return list;
}

void Refill(CGeneralListCtrl& list, const Rows& rows)
{
    list.ResetFillCursor();
    for (const std::vector<std::string>& row : rows)
        list.FillRowFromArray(row, kDefaultColor, 0xFFFFFFFF);
    list.DeleteRowsFrom();
}

// Every row's last column changes, as the panel's times do.
void BM_ListRefillInPlace(benchmark::State& state)
{
    auto list = MakeList();
    const Rows first = MakeRows(1, 0);
    Rows second = first;
    for (std::vector<std::string>& row : second)
        row.back() = "12:01";
    Refill(*list, first);
    bool flip = false;
    for (auto _ : state) {
        Refill(*list, flip ? first : second);
        flip = !flip;
    }
    state.SetItemsProcessed(state.iterations() * kListRows);
}
BENCHMARK(BM_ListRefillInPlace)->Unit(benchmark::kMillisecond);

void SortBenchmark(benchmark::State& state, bool typed)
{
    auto list = MakeList();
    list->EnableSorting(true);
    list->SetTypedSort(typed);
    unsigned seed = 1;
    for (auto _ : state) {
        state.PauseTiming();
        Refill(*list, MakeRows(seed++, 0));
        if (typed)
            for (int row = 0; row < kListRows; ++row)
                list->SetRowValue(row, 2, trv::Variant(std::stod(list->GetItemText(row, 2))));
        list->SetSortState(2, 1);
        state.ResumeTiming();
        list->Resort();
    }
    state.SetItemsProcessed(state.iterations() * kListRows);
}

void BM_ListSortByText(benchmark::State& state)
{
    SortBenchmark(state, false);
}
BENCHMARK(BM_ListSortByText)->Unit(benchmark::kMillisecond);

void BM_ListSortByTypedValues(benchmark::State& state)
{
    SortBenchmark(state, true);
}
BENCHMARK(BM_ListSortByTypedValues)->Unit(benchmark::kMillisecond);

// The info panel's first fill: 5,000 rows appended to an empty grouped list and then placed in
// 20 groups in one go.
void BM_ListFirstFillGrouped(benchmark::State& state)
{
    constexpr int kGroupedRows = 5000;
    constexpr int kGroups = 20;
    Rows rows = MakeRows(1, 0);
    rows.resize(kGroupedRows);
    std::vector<int> groups(kGroupedRows);
    for (int row = 0; row < kGroupedRows; ++row)
        groups[static_cast<std::size_t>(row)] = row * kGroups / kGroupedRows;
    for (auto _ : state) {
        state.PauseTiming();
        auto list = MakeList();
        list->EnableGroupView(true);
        for (int group = 0; group < kGroups; ++group)
            list->AddGroup(group, "Group " + std::to_string(group));
        state.ResumeTiming();
        Refill(*list, rows);
        list->SetRowGroups(0, groups);
        state.PauseTiming();
        list.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kGroupedRows);
}
BENCHMARK(BM_ListFirstFillGrouped)->Unit(benchmark::kMillisecond);

} // namespace
