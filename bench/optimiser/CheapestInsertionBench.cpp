#include "OptimiserFixture.h"
#include "optimiser/TrevantorEngine.h"
#include "optimiser/TrevantorGen.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

// The first gene of a run by cheapest insertion, on the random plan of the first argument's
// orders (a pair per four orders) with the second argument's threads. The construction's time
// limit ("CheapestTime", 300 s) is lifted: a slow machine times the whole construction, not one
// cut short whose cost differs between thread counts.
static void BM_CheapestFirstGene(benchmark::State& state)
{
    const int orders = static_cast<int>(state.range(0));
    const int threads = static_cast<int>(state.range(1));
    COptimiserFixture fixture;
    fixture.BuildRandom(orders, 1);
    UserParameters().CheapestTime = 24 * 3600;
    TParametrosPoblacion block;
    block.populationSize = 4;
    block.survivors = 2;
    block.randomFirstGene = 1;
    block.workerThreadPriority = 0;
    const auto engine = MakePlanningEngine(threads, block);
    auto& gene = static_cast<CTrevantorGen&>(*engine->GetCurrentPopulation()->GetGen(0));
    const float random = gene.GetCoste();
    for (auto _ : state)
        gene.CheapestInsertion();
    state.counters["cost"] = gene.GetCoste();
    state.counters["random cost"] = random;
}
BENCHMARK(BM_CheapestFirstGene)
    ->Args({100, 1})
    ->Args({100, 8})
    ->Args({1000, 1})
    ->Args({1000, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
