/*
 * Times the summing of product demand over a local list of orders. The list is filled once, before
 * the clock starts, and each round sums it anew into a result that is thrown away.
 */
#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/ProductDemand.h"
#include "params/Parameters.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// The products window sums the unplanned demand at every engine-data update: 10,000 orders of
// three lines, 20 factories and 50 products.
void SumProductDemandOfOrders(benchmark::State& state)
{
    ResetUserParameters();
    ResetModelContext();
    COrders orders;
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        COrder* order = orders.AddOrder();
        order->plan.index = i;
        order->wareHouse.Edit().location.code = "FACTORY-" + std::to_string(i % 20);
        for (int l = 0; l < 3; ++l) {
            auto* line = new COrderLine;
            // The step of 7 gives the three lines of an order different products: order 0 has 0, 7
            // and 14, and order 49 has 49, 6 and 13.
            line->productName = "PRODUCT NAME " + std::to_string((i + l * 7) % 50);
            line->loadGroup = "GROUP " + std::to_string(l);
            line->quantity = 10.0f + static_cast<float>(l);
            order->lines.Add(line);
        }
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(SumProductDemand(orders).size());
    // Items are order lines, three per order, so 10,000 orders count as 30,000 items a round.
    state.SetItemsProcessed(state.iterations() * count * 3);
}
BENCHMARK(SumProductDemandOfOrders)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
