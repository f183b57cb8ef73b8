/*
 * Times three operations on orders: copying them, ranking warehouses to load one, and finding one
 * by code and partition. The first two share MakeOrders, which builds orders outside any list,
 * while the lookup fills a COrders list of its own. Each benchmark resets the user parameters and
 * the global model context before it builds its data, so settings left by an earlier one do not
 * leak in. The warehouse search also reports the allocations made per call.
 */
#include "AllocationCounter.h"
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "params/Parameters.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Orders as an import leaves them: five lines each with their delivery point and texts.
std::vector<std::unique_ptr<COrder>> MakeOrders(int count, int linesPerOrder)
{
    std::vector<std::unique_ptr<COrder>> orders;
    for (int i = 0; i < count; ++i) {
        auto order = std::make_unique<COrder>();
        order->plan.index = i;
        order->EditText(ORDER_CODE) = "ORDER-" + std::to_string(i);
        order->customer.location.code = "CUSTOMER-" + std::to_string(i % 300);
        order->customer.location.name = "A customer with a long enough name";
        order->customer.location.openingHours.InsertWindow(480, 840);
        // Fills the rarely used part of the order too, so that a copy has to carry it along with
        // the lines and texts.
        order->rare.Edit().fixedFares.Add(120.0f);
        for (int l = 0; l < linesPerOrder; ++l) {
            auto* line = new COrderLine;
            line->productIndex = l;
            line->productName = "PRODUCT " + std::to_string(l);
            line->productCode = "P" + std::to_string(l);
            line->volume = 1000.0f + static_cast<float>(l);
            // Each line repeats its order's customer code, so a copied order of five lines carries
            // six customer codes.
            line->customer.location.code = order->customer.location.code;
            order->lines.Add(line);
        }
        orders.push_back(std::move(order));
    }
    return orders;
}

// Each optimiser start copies every order for its partitions.
void CopyOrders(benchmark::State& state)
{
    ResetUserParameters();
    ResetModelContext();
    const auto sources = MakeOrders(static_cast<int>(state.range(0)), 5);
    std::vector<std::unique_ptr<COrder>> copies;
    // The targets exist before timing starts, so the loop measures assignment and not the creation
    // of orders. From the second round on, a target already holds five lines that the assignment
    // has to replace.
    for (size_t i = 0; i < sources.size(); ++i)
        copies.push_back(std::make_unique<COrder>());
    for (auto _ : state) {
        for (size_t i = 0; i < sources.size(); ++i)
            *copies[i] = *sources[i];
        benchmark::DoNotOptimize(copies.back()->lines.GetSize());
    }
    // Items are orders, so the reported rate is orders copied per second.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(CopyOrders)->Arg(2000)->Unit(benchmark::kMillisecond);

// The ranked search with stocks controlled: ten warehouses, the fitting one far down the list.
void GetLoadingWarehouse(benchmark::State& state)
{
    constexpr int kWareHouses = 10;
    ResetUserParameters();
    ResetModelContext();
    UserParameters().LoadingProblem = 3;
    UserParameters().ControlStocks = 1;
    for (int i = 0; i < kWareHouses; ++i)
        ModelContext().wareHouses.AddWareHouse()->location.nodeIndex = i;
    CWareHouseNearnessTable& table = ModelContext().wareHouses.GetNearnessTable();
    table.Create(kWareHouses, {0}, 1, {0}, 1, kWareHouses);
    for (int node = 0; node < kWareHouses; ++node) {
        // Each node ranks its own warehouse first and then the following ones, wrapping at the
        // end: node 3 gives 3, 4, ... 9, 0, 1, 2.
        int32_t ranked[kWareHouses];
        for (int slot = 0; slot < kWareHouses; ++slot)
            ranked[slot] = (node + slot) % kWareHouses;
        table.SetRanked(node, 0, 0, ranked);
    }
    const auto orders = MakeOrders(1, 5);
    const COrder& order = *orders[0];
    CRemainingQuantities stocks;
    stocks.Resize(kWareHouses, 5);
    // Stock is set for the last warehouse alone, far above the 1,000 to 1,004 of volume on each
    // line. It stands in slot 9 for node 0 and in slot 0 for node 9, so rotating the node varies
    // the depth of the search.
    for (int product = 0; product < 5; ++product)
        stocks.Set(kWareHouses - 1, product, 1e6f);

    int node = 0;
    // Taken after the setup, so that building the tables and the order does not count as
    // allocations of the search.
    const long long allocationsBefore = AllocationCount();
    for (auto _ : state) {
        bool stockOk = false;
        int loadingNode = -1;
        const CWareHouse* found =
            order.GetLoadingWarehouse(-1, &stocks, node, &loadingNode, -1, &stockOk, false);
        benchmark::DoNotOptimize(found);
        benchmark::DoNotOptimize(loadingNode);
        node = node + 1 == kWareHouses ? 0 : node + 1;
    }
    // The average over the iterations turns the total into allocations per search.
    state.counters["allocations"] =
        benchmark::Counter(static_cast<double>(AllocationCount() - allocationsBefore),
                           benchmark::Counter::kAvgIterations);
}
BENCHMARK(GetLoadingWarehouse);

// The import looks up the latest piece of an order by code and partition for every record read;
// the time per lookup must not grow with the list.
void FindOrderByCodeAndPartition(benchmark::State& state)
{
    ResetUserParameters();
    ResetModelContext();
    COrders orders;
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        COrder* order = orders.AddOrder();
        order->plan.index = i;
        order->EditText(ORDER_CODE) = "ORDER-" + std::to_string(i);
    }
    std::vector<std::string> codes;
    // Every 97th order is looked up, 21 codes for 2,000 orders and 207 for 20,000. The codes are
    // in lower case while the stored ones are in upper case, so the lookup meets a difference of
    // case each time. They are built beforehand to keep text building out of the timing.
    for (int i = 0; i < count; i += 97)
        codes.push_back("order-" + std::to_string(i));
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(orders.FindOrderByCodeAndPartition(codes[next], 1, -1));
        next = next + 1 == codes.size() ? 0 : next + 1;
    }
}
BENCHMARK(FindOrderByCodeAndPartition)->Arg(2000)->Arg(20000);

} // namespace
