// The saturation computation without its writing, as the timer runs it on the GUI thread with the
// search held: 200 pairs, 8 slots of two hours, 20 loading centres and 4,000 stops (each pair
// four trips of a load, three deliveries and the return), one pair in ten sharing its driver.

#include "model/ModelContext.h"
#include "model/StopPoint.h"
#include "optimiser/PlanningProblem.h"
#include "reports/SaturationIndex.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

constexpr int kSaturationPairs = 200;
constexpr int kSlots = 8;
constexpr int kCentres = 20;
constexpr int kSaturationTripsPerPair = 4;
constexpr int kDeliveriesPerTrip = 3;

// Minutes between nodes on a grid: the city-block distance of their places.
class CGridLegs : public CModelDistances
{
  public:
    explicit CGridLegs(int nodes) : m_nodes(nodes) {}
    bool MatricesExist() const override { return true; }
    // Nodes fill rows of 64, so the legs need no stored matrix: from node 1 to node 130 is |1 - 2|
    // + |0 - 2| = 3 minutes. A node out of range returns false and leaves km and minutes as they
    // were.
    bool GetKmAndMinutes(int from, int to, float& km, int& minutes) const override
    {
        if (from < 0 || to < 0 || from >= m_nodes || to >= m_nodes)
            return false;
        minutes = std::abs(from % 64 - to % 64) + std::abs(from / 64 - to / 64);
        km = static_cast<float>(minutes);
        return true;
    }
    int FindSpeedLevel(int) const override { return -1; }

  private:
    int m_nodes;
};

TSaturationPlan SaturationBenchPlan()
{
    TSaturationPlan plan;
    for (int slot = 0; slot < kSlots; ++slot)
        plan.slots.push_back({360 + slot * 120, 480 + slot * 120});
    for (int centre = 0; centre < kCentres; ++centre)
        plan.warehouses.push_back({centre, 1 + centre * 37, "C" + std::to_string(centre)});
    // Node 0 is the trucks' place and the centres take every 37th node from 1 to 704, so customers
    // start at 741 and share no node with them.
    const int firstCustomerNode = 1 + kCentres * 37;
    for (int row = 0; row < kSaturationPairs; ++row) {
        // The reference stays valid because plan.pairs does not grow again until the next row.
        TSaturationPair& pair = plan.pairs.emplace_back();
        // Row 9 takes driver 8, whose own row starts at 360 while row 9 starts at 390, so the two
        // pairs' trips overlap in time.
        pair.driver = row % 10 == 9 ? row - 1 : row;
        pair.driverStart = 360 + (row % 4) * 30;
        pair.driverEnd = pair.driverStart + 600;
        pair.truckNode = 0;
        // Trips and stops are addressed by first index and count, so each index is read before its
        // own entries are appended and they must stay contiguous.
        pair.firstTrip = static_cast<int>(plan.trips.size());
        pair.tripCount = kSaturationTripsPerPair;
        for (int t = 0; t < kSaturationTripsPerPair; ++t) {
            // The fourth trip starts at 450 and returns at 590 minutes into the shift, inside its
            // 600.
            const int start = pair.driverStart + t * 150;
            plan.trips.push_back({static_cast<int>(plan.stops.size()), kDeliveriesPerTrip + 2});
            plan.stops.push_back({STOP_LOAD, start, start + 20, -1, (row + t * 7) % kCentres});
            for (int d = 0; d < kDeliveriesPerTrip; ++d) {
                const int order = static_cast<int>(plan.orders.size());
                // Windows ignore the planned arrival: order 5 is reached at minute 610 but its
                // window is 960 to 1200.
                const int window = 360 + (order % 6) * 120;
                plan.orders.push_back({firstCustomerNode + order, window, window + 240});
                const int arrival = start + 40 + d * 30;
                plan.stops.push_back({STOP_DELIVERY, arrival, arrival + 15, order, -1});
            }
            plan.stops.push_back({STOP_RETURN, start + 140, start + 140, -1, -1});
        }
    }
    plan.rejected.assign(plan.pairs.size() * plan.warehouses.size(), 0);
    return plan;
}

void BM_SaturationIndexCompute(benchmark::State& state)
{
    ResetModelContext();
    ResetPlanningProblem();
    const TSaturationPlan plan = SaturationBenchPlan();
    // The node count depends on the plan's 2,400 orders, so the plan is built first: 741 + 2,400 =
    // 3,141 nodes.
    CGridLegs legs(1 + kCentres * 37 + static_cast<int>(plan.orders.size()));
    ModelContext().distances = &legs;
    CSaturationIndex index;
    for (auto _ : state) {
        index.Compute(plan);
        benchmark::DoNotOptimize(
            index.RecalculatedAvailability(kSaturationPairs - 1, kSlots - 1, 0));
    }
    state.counters["stops"] = static_cast<double>(plan.stops.size());
    // The context holds a bare pointer to the local legs, so it is cleared before they go out of
    // scope.
    ModelContext().distances = nullptr;
}
BENCHMARK(BM_SaturationIndexCompute)->Unit(benchmark::kMillisecond);

} // namespace
