// Rebuilding the plan's nodes from its collected locations: every located order gets its node
// through the point search, the previous list is compared and the orders take their indexes
// back. The time should grow about linearly with the number of located places.

#include "model/Locations.h"
#include "routing/NodesCheck.h"
#include "routing/PlanLocations.h"
#include "routing/SchNodesList.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Orders with one located delivery each, at their own points over a country.
class SpreadPlan : public CPlanLocations
{
  public:
    explicit SpreadPlan(int count) : deliveries(static_cast<std::size_t>(count))
    {
        for (int order = 0; order < count; ++order) {
            TLocationData& location = deliveries[static_cast<std::size_t>(order)];
            location.code = "C" + std::to_string(order);
            location.city = "CITY";
            location.postcode = std::to_string(10000 + order % 40000);
            location.coordinates.longitude = -9.0 + (order * 7919 % count) * 12.0 / count;
            location.coordinates.latitude = 36.0 + (order * 104729 % count) * 7.0 / count;
        }
    }

    int GetOrderCount() const override { return static_cast<int>(deliveries.size()); }
    void GetOrderDeliveries(int order, std::vector<TLocationData*>& locations) override
    {
        locations.push_back(&deliveries[static_cast<std::size_t>(order)]);
    }
    TLocationData* GetOrderOrigin(int) override { return nullptr; }
    int GetPairCount() const override { return 0; }
    TPairLocations GetPairLocations(int) override { return {}; }
    uint32_t GetRejectionMask(int, int) const override { return 0; }
    int GetWarehouseCount() const override { return 0; }
    TLocationData* GetWarehouseLocation(int) override { return nullptr; }

    std::vector<TLocationData> deliveries;
};

void BM_BuildNodes(benchmark::State& state)
{
    SpreadPlan plan(static_cast<int>(state.range(0)));
    TNodeCheckHost host;
    host.plan = &plan;
    TNodeCheckOptions options;
    TNodeCheckResult result;
    CSchNodesList nodes;
    // The program-wide list holds the plan's nodes from an earlier check.
    if (nodes.CheckTodayNodes(host, options, result) != 1 || nodes.GetSize() != state.range(0))
        state.SkipWithError("the first check did not locate every place");
    CSchNodesList fresh;
    for (auto _ : state) {
        nodes.BuildNodes(host, options, fresh, result);
        benchmark::DoNotOptimize(result.sameNodes);
    }
    if (!result.sameNodes)
        state.SkipWithError("an unchanged rebuild gave other nodes");
    state.counters["places"] = static_cast<double>(state.range(0));
}

} // namespace

BENCHMARK(BM_BuildNodes)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);
