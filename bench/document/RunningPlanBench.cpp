// One order given to a pair of a running search of 1,000 or 5,000 orders and 50 pairs: the
// document's assignment (the order written, the engine brought up to date for that order, the
// order put at its cheapest place and imposed) beside the cheapest insertion alone on the same
// engine and thread count. The ratio counter is the assignment's time over the insertion's,
// measured in the same run. The whole engine update (every rejection of the plan, the engine's
// working tables, every gene re-evaluated), which other edits of a running plan run, is timed
// alone beside them; it also leaves each round's genes evaluated for the next.
// The plan's places have no points, so every pair rejects every order (not located): the genes
// hold the vehicles only, the assigned order stays out of them and the insertion tries it in a
// plan of empty vehicles. What is timed is the assignment's fixed cost, not a search's.

#include "../support/BenchPasses.h"
#include "BenchProgramFolder.h"
#include "OptimiserFixture.h"
#include "document/TimerService.h"
#include "document/TrevantorDoc.h"
#include "optimiser/CheapestInsertion.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kRunningPairs = 50;

double SecondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A program folder of its own, the plan in the model, a document running an engine over it.
struct RunningPlanBench
{
    RunningPlanBench(int threads, int orders)
    {
        plan.Clear();
        for (int row = 0; row < kRunningPairs; ++row)
            plan.AddPair();
        for (int i = 0; i < orders; ++i)
            plan.AddOrder(static_cast<double>(i % 37) * 3.0 - 50.0,
                          static_cast<double>(i % 41) * 2.5 - 50.0, i % kRunningPairs,
                          static_cast<float>(1 + i % 20));
        plan.Finish();
        ModelContext().rejectionModel.InitRejections(orders, kRunningPairs, 0, false, false, true);

        document = std::make_unique<CTrevantorDoc>();
        document->SetTimerService(std::make_unique<CManualTimerService>());
        folder.RestorePath();
        TParametrosPoblacion block;
        block.populationSize = 8;
        block.survivors = 4;
        block.randomFirstGene = 1;
        block.workerThreadPriority = 0;
        document->AttachEngine(MakePlanningEngine(threads, block));
    }
    ~RunningPlanBench() { document.reset(); }

    CTrevantorEngine& Engine() const { return *document->Engine(); }

    COptimiserFixture plan;
    BenchProgramFolder folder{"trvrunbench"};
    std::unique_ptr<CTrevantorDoc> document;
};

void BM_AssignOrderBesideCheapestInsertion(benchmark::State& state)
{
    const auto orders = static_cast<int>(state.range(1));
    RunningPlanBench bench(static_cast<int>(state.range(0)), orders);
    double assignment = 0;
    double update = 0;
    double insertion = 0;
    int next = 0;
    for (auto _ : state) {
        const int order = next * 97 % orders;
        const int row = next % kRunningPairs;
        ++next;
        assignment += SecondsOf(
            [&] { bench.document->AssignOrderToResource(order, row, "", "", "", 0, 0, false); });
        update += SecondsOf([&] { bench.document->UpdateEngineData(true, 0, 1); });
        auto& gene = static_cast<CTrevantorGen&>(*bench.Engine().GetCurrentPopulation()->GetGen(0));
        insertion += SecondsOf([&] {
            TInsertionGenes genes = MakeInsertionGenes(gene);
            genes.a.assign(gene.GetItems(), gene.GetItems() + gene.GetLength());
            InsertaYPruebaNuevoNucleotido(genes,
                                          static_cast<unsigned short>(kRunningPairs + order));
            benchmark::DoNotOptimize(genes.a.data());
        });
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["assignment_ms"] = 1000 * assignment / iterations;
    state.counters["insertion_ms"] = 1000 * insertion / iterations;
    state.counters["full_update_ms"] = 1000 * update / iterations;
    state.counters["ratio"] = assignment / insertion;
}

} // namespace

// Threads, orders; the smaller plan a fifth in the test build's single pass (the 5,000 orders are
// left out there), its engine's first genes most of the program's run.
constexpr int kSmallPlan = trv::bench::SinglePassSize(1000, 200);
BENCHMARK(BM_AssignOrderBesideCheapestInsertion)
    ->ArgNames({"threads", "orders"})
    ->Args({1, kSmallPlan})
    ->Args({4, kSmallPlan})
    ->Args({1, 5000})
    ->Args({4, 5000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(trv::bench::FixedIterations(30));
