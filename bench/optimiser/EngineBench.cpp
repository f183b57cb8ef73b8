#include "../support/BenchPasses.h"
#include "OptimiserFixture.h"
#include "optimiser/GeneItems.h"
#include "optimiser/TrevantorEngine.h"
#include "optimiser/TrevantorGen.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

namespace {
// The planning engine, counting the evaluations its genes make (cache hits make none).
class CCountingEngine : public CTrevantorEngine
{
  public:
    using CTrevantorEngine::CTrevantorEngine;
    void EnterEvaluation() override
    {
        evaluations.fetch_add(1, std::memory_order_relaxed);
        CTrevantorEngine::EnterEvaluation();
    }
    std::atomic<long long> evaluations{0};
};
} // namespace

// Generations of the search (breeding only: the local search is not due) on 1,000 orders and
// 250 pairs, with the thread count of the argument. Every thread count runs the same first
// generations: a later one breeds more children the cache already knows, so a run timed by the
// clock would compare different stretches of the search.
static void BM_EngineGenerations(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    COptimiserFixture fixture;
    fixture.BuildRandom(1000, 1);
    std::vector<unsigned short> pool;
    FillRandomPool(pool);
    const int length = static_cast<int>(pool.size());
    TParametrosPoblacion block;
    block.randomFirstGene = 1;
    block.workerThreadPriority = 0;
    block.localSearchStart = 1 << 30;
    CCountingEngine engine(threads, std::make_unique<CTrevantorPob>(block),
                           std::make_unique<CTrevantorPob>(block), length, length, false, nullptr);
    engine.evaluations = 0;
    for (auto _ : state)
        engine.Generacion();
    state.counters["generations/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["evaluations/s"] = benchmark::Counter(
        static_cast<double>(engine.evaluations.load()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EngineGenerations)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Iterations(trv::bench::FixedIterations(150))
    ->UseRealTime();
