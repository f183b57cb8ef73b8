#include "../support/ListHash.h"
#include "OptimiserFixture.h"
#include "optimiser/OrderClustering.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {
// A figure of this process's memory in MB from /proc/self/status ("VmRSS", "VmHWM"); 0 unknown.
double StatusMegabytes(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key + ":", 0) == 0)
            return std::stod(line.substr(key.size() + 1)) / 1024.0;
    return 0;
}

// Starts the peak resident memory again from the present one.
void ResetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace

// The clustering of the order list (the cheapest insertion's tie-break order) over orders spread
// on a 100 km square, with the thread count of the second argument. The target: 1,000 orders within
// 1 s, 5,000 within 20 s. The counters give the peak resident memory while clustering against the
// distance matrix the clustering reads (8 bytes a cell), the memory before it, and the list's hash.
static void BM_ClusterOrders(benchmark::State& state)
{
    const int orders = static_cast<int>(state.range(0));
    const int threads = static_cast<int>(state.range(1));
    COptimiserFixture fixture;
    fixture.BuildRandom(orders, 7);
    InstallFleetLookups();
    std::vector<int> list;
    long long teamLoops = 0;
    const double before = StatusMegabytes("VmRSS");
    ResetPeakMemory();
    for (auto _ : state) {
        list.clear();
        COrderClustering clustering(threads, 0);
        clustering.ClusterOrders(list, false);
        teamLoops = clustering.TeamLoops();
        benchmark::DoNotOptimize(list.data());
    }
    const double nodes = static_cast<double>(fixture.distances.nodes.size());
    state.counters["orders"] = static_cast<double>(list.size());
    state.counters["matrixMB"] = nodes * nodes * 8.0 / (1024.0 * 1024.0);
    state.counters["beforeMB"] = before;
    state.counters["peakMB"] = StatusMegabytes("VmHWM");
    state.counters["listHash"] = ListHash(list);
    state.counters["teamLoops"] = static_cast<double>(teamLoops);
}
BENCHMARK(BM_ClusterOrders)
    ->Args({1000, 1})
    ->Args({1000, 8})
    ->Args({3000, 8})
    ->Args({5000, 1})
    ->Args({5000, 8})
    ->Args({10000, 1})
    ->Args({10000, 8})
    ->Args({20000, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
