// Collecting the values an output condition offers: 50,000 orders whose code repeats every
// 20,000 give 20,000 distinct values, listed sorted, then the condition of them all. The whole
// should stay under a second.

#include "model/ModelContext.h"
#include "model/Orders.h"
#include "model/Resources.h"
#include "model/VariableBuilders.h"
#include "model/WriteIfValues.h"
#include "params/Parameters.h"
#include "params/TrevantorVariables.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Fills the model with orders whose codes cycle through the distinct values. Every value occurs
// only if orders is at least distinct, which the count check in the benchmark relies on.
void FillWriteIfOrders(int orders, int distinct)
{
    ResetUserParameters();
    ResetModelContext();
    ResetTrevantorVariables();
    InstallVariableBuilders(TrevantorVariables());
    TrevantorVariables().Init();
    COrders& list = ModelContext().orders;
    for (int i = 0; i < orders; ++i) {
        COrder* order = list.AddOrder();
        order->plan.index = i;
        // Starting at 100000 keeps the codes equally long, so text order matches number order:
        // with 20,000 distinct, order 19,999 gets Z119999 and order 20,000 gets Z100000 again.
        order->EditText(ORDER_CODE) = "Z" + std::to_string(100000 + i % distinct);
    }
}

void BM_CollectWriteIfValues(benchmark::State& state)
{
    const int distinct = static_cast<int>(state.range(1));
    FillWriteIfOrders(static_cast<int>(state.range(0)), distinct);
    CLorriesDrivers pairs;
    for (auto _ : state) {
        const TWriteIfValues found =
            CollectWriteIfValues("ORDER", "ORDER_CODE", ModelContext().orders, pairs, {});
        const std::string condition = BuildWriteIfCondition("ORDER_CODE", found.kind, found.values);
        // SkipWithError does not leave the body: the rest of this pass still runs, then the loop
        // ends and the run is reported as failed.
        if (static_cast<int>(found.values.size()) != distinct)
            state.SkipWithError("wrong number of values");
        benchmark::DoNotOptimize(condition.data());
    }
    ResetModelContext();
    ResetTrevantorVariables();
}
// Both sizes have 2.5 orders per value, so their times differ by size and not by the share of
// repeats.
BENCHMARK(BM_CollectWriteIfValues)
    ->Args({50000, 20000})
    ->Args({1000, 400})
    ->Unit(benchmark::kMillisecond);

} // namespace
