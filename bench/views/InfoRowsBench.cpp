// A refill of the info panel for a large plan: 300 pairs of 30 columns and 5,000 stops. The
// snapshot is what is built under the readers' lock; the refill adds writing it over the rows of
// the two list controls, sorted by a numeric column. The orders list shows the worst case: one
// pair holding all 5,000 stops.

#include "../support/BenchApplication.h"
#include "controls/GeneralListCtrl.h"
#include "views/InfoLists.h"
#include "views/InfoRows.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int kPairs = 300;
constexpr int kColumns = 30;
constexpr int kStops = 5000;

info_rows::TTrucksInput Pairs(int refill)
{
    info_rows::TTrucksInput input;
    input.columnCount = kColumns;
    input.groupingColumn = 1;
    input.texts.groupingKey = "Depot";
    input.options.globalStatistics = "SI";
    for (int pair = 0; pair < kPairs; ++pair) {
        info_rows::TInfoPair p;
        for (int column = 0; column < kColumns; ++column) {
            const float value = static_cast<float>((pair * 31 + column * 7 + refill) % 997);
            p.texts.push_back(column == 1 ? "Depot " + std::to_string(pair % 6)
                                          : std::to_string(value));
            p.values.push_back(value);
            p.numeric.push_back(column >= 2);
        }
        p.tripCount = 2;
        p.firstTripStops = 5;
        p.holdsUnprefixedOrder = true;
        input.pairs.push_back(std::move(p));
    }
    return input;
}

// The trips of the selected pair: the plan's 5,000 stops in trips of 20.
info_rows::TOrdersInput Trips()
{
    info_rows::TOrdersInput input;
    input.pairCount = kPairs;
    input.orderStopOnly.assign(kColumns, 0);
    input.orderStopOnly[3] = 1;
    for (int stop = 0; stop < kStops; ++stop) {
        if (stop % 20 == 0)
            input.trips.emplace_back();
        info_rows::TInfoStop s;
        s.kind = stop % 20 == 0 ? 1 : (stop % 2 ? 5 : 4);
        s.order = stop / 2;
        for (int column = 0; column < kColumns; ++column)
            s.texts.push_back("cell " + std::to_string(column));
        s.tooltip = "stop";
        input.trips.back().stops.push_back(std::move(s));
    }
    return input;
}

void BM_InfoSnapshot(benchmark::State& state)
{
    const info_rows::TTrucksInput pairs = Pairs(0);
    const info_rows::TOrdersInput trips = Trips();
    for (auto _ : state) {
        benchmark::DoNotOptimize(info_rows::BuildTrucksRows(pairs));
        benchmark::DoNotOptimize(info_rows::BuildTripRows(trips));
    }
}
BENCHMARK(BM_InfoSnapshot)->Unit(benchmark::kMillisecond);

void BM_InfoRefill(benchmark::State& state)
{
    trv::bench::EnsureApplication();
    CGeneralListCtrl trucks;
    CGeneralListCtrl orders;
    for (CGeneralListCtrl* list : {&trucks, &orders}) {
        for (int column = 0; column < kColumns; ++column)
            list->AddColumn(false, 70, 0, 0, "C" + std::to_string(column));
        list->EnableGroupView(true);
        list->resize(800, 600);
    }
    trucks.EnableSorting(true);
    trucks.SetTypedSort(true);
    trucks.SetSortState(5, -1);
    const info_rows::TOrdersInput trips = Trips();
    // Every 5 s refill finds the lists already holding the plan's rows.
    ApplyInfoRows(trucks, info_rows::BuildTrucksRows(Pairs(0)));
    ApplyInfoRows(orders, info_rows::BuildTripRows(trips).snapshot);
    int refill = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const info_rows::TTrucksInput pairs = Pairs(++refill);
        state.ResumeTiming();
        ApplyInfoRows(trucks, info_rows::BuildTrucksRows(pairs));
        ApplyInfoRows(orders, info_rows::BuildTripRows(trips).snapshot);
    }
}
BENCHMARK(BM_InfoRefill)->Unit(benchmark::kMillisecond);

} // namespace
