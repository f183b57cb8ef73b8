#include "OptimiserFixture.h"
#include "optimiser/OrderClustering.h"

#include <benchmark/benchmark.h>

#include <vector>

// The clustering of the order list (the cheapest insertion's tie-break order) over orders spread
// on a 100 km square, with the thread count of the second argument. The target: 1,000 orders
// within 1 s, 5,000 within 20 s.
static void BM_ClusterOrders(benchmark::State& state)
{
    const int orders = static_cast<int>(state.range(0));
    const int threads = static_cast<int>(state.range(1));
    COptimiserFixture fixture;
    fixture.BuildRandom(orders, 7);
    InstallFleetLookups();
    std::vector<int> list;
    for (auto _ : state) {
        list.clear();
        COrderClustering(threads, 0).ClusterOrders(list, false);
        benchmark::DoNotOptimize(list.data());
    }
    state.counters["orders"] = static_cast<double>(list.size());
}
BENCHMARK(BM_ClusterOrders)
    ->Args({1000, 1})
    ->Args({1000, 8})
    ->Args({5000, 1})
    ->Args({5000, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
