// The engine start's derivation measures the line route of every order whose lines name their own
// customers, one order after another on one workspace: orders of three lines over a 100 km
// square and a vehicle for every 15 orders, as a grown company has. The time of a whole pass.

#include "../support/BenchPasses.h"
#include "OptimiserFixture.h"
#include "model/OrderServices.h"
#include "optimiser/LineRoute.h"
#include "optimiser/PlanningProblem.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {
// Every order's second and third lines at two other orders' customers: no node of their own,
// so that the matrix stays that of the orders.
void AddLines(int orders)
{
    std::mt19937 random(5);
    std::uniform_int_distribution<int> other(0, orders - 1);
    for (int i = 0; i < orders; ++i) {
        COrder& order = OrderAt(i);
        for (int k = 0; k < 3; ++k) {
            auto line = std::make_unique<COrderLine>();
            line->customer.location =
                k == 0 ? order.customer.location : OrderAt(other(random)).customer.location;
            line->quantity = 5;
            order.lines.Add(line.release());
        }
        order.plan.numberOfLines = 3;
    }
}
} // namespace

static void BM_LineRoutePass(benchmark::State& state)
{
    const auto orders = static_cast<int>(state.range(0));
    COptimiserFixture fixture;
    UserParameters().CustomerInOrderLines = 1;
    RebuildPlanningProblem();
    for (int row = 0; row < std::max(1, orders / 15); ++row)
        fixture.AddPair();
    std::mt19937 random(3);
    std::uniform_real_distribution<double> coordinate(-50.0, 50.0);
    for (int i = 0; i < orders; ++i)
        fixture.AddOrder(coordinate(random), coordinate(random), 0);
    AddLines(orders);
    fixture.Finish();
    InstallLineRouteMeasurement();
    for (auto _ : state) {
        const CLineRoutePass pass(ModelContext().lineRouteMeasurement);
        for (int i = 0; i < orders; ++i)
            OrderAt(i).lines.MeasureLineRoute(i);
    }
    RemoveLineRouteMeasurement();
    state.counters["orders_per_s"] =
        benchmark::Counter(static_cast<double>(orders) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LineRoutePass)
    ->ArgName("orders")
    ->Arg(trv::bench::SinglePassSize(1000, 100))
#ifndef TRV_BENCH_SINGLE_PASS
    ->Arg(5000)
#endif
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
