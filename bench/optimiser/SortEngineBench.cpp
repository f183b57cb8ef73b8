// The line ordering of one order, which runs on the caller's thread for every order whose lines
// have their own delivery points: the whole search per order size, next to one gene's evaluation.

#include "model/ModelContext.h"
#include "optimiser/SortEngine.h"
#include "routing/RoutingContext.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// Node 0 the loading point, nodes 1 .. lines the delivery points, scattered over a 100 km square;
// one matrix read through the routing context as the program reads it.
std::vector<int> Plane(int lines)
{
    ResetModelContext();
    ResetRoutingContext();
    CRoutingContext& routing = RoutingContext();
    CDistancesArray& matrix = *routing.AddMatrix();
    const int count = lines + 1;
    matrix.Allocate(count);
    std::vector<double> x;
    std::vector<double> y;
    for (int node = 0; node < count; ++node) {
        x.push_back(node * 7919 % 101);
        y.push_back(node * 104729 % 97);
        routing.partition.GetEntry(node) = {0, node};
    }
    for (int from = 0; from < count; ++from)
        for (int to = 0; to < count; ++to)
            matrix.SetCell(from, to,
                           {static_cast<float>(std::hypot(x[from] - x[to], y[from] - y[to])), 0});
    routing.matricesBuilt = true;
    InstallRoutingDistances();
    std::vector<int> lineNodes;
    for (int node = 1; node < count; ++node)
        lineNodes.push_back(node);
    return lineNodes;
}

void BM_OrderLines(benchmark::State& state)
{
    const std::vector<int> lineNodes = Plane(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(OrdenaLineas(0, 0, lineNodes));
}
BENCHMARK(BM_OrderLines)->Arg(2)->Arg(5)->Arg(10)->Arg(20)->Arg(40)->Unit(benchmark::kMicrosecond);

void BM_EvaluateLineOrder(benchmark::State& state)
{
    const std::vector<int> lineNodes = Plane(static_cast<int>(state.range(0)));
    const int count = static_cast<int>(lineNodes.size());
    CSortEngine engine(0, 0, lineNodes);
    const TParametrosPoblacion block = CSortEngine::Parametros();
    engine.Inicializa(CSortEngine::NewPoblacion(block), CSortEngine::NewPoblacion(block), count,
                      count, false, nullptr);
    TGen& gene = *engine.GetCurrentPopulation()->GetGen(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(gene.Evaluate(1));
}
BENCHMARK(BM_EvaluateLineOrder)->Arg(5)->Arg(20)->Arg(40);

} // namespace
