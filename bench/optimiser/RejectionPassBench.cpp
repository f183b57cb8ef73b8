#include "../support/BenchPasses.h"
#include "BulkCompany.h"
#include "model/ModelContext.h"
#include "model/Rejections.h"
#include "model/Resources.h"
#include "optimiser/RejectionGene.h"
#include "params/Parameters.h"

#include <benchmark/benchmark.h>

// The full rejection pass an import and every engine start run, over a company of bulk trailers
// tested with the optimiser's compartment loading: orders, and a pair for every 15 of them, on
// one worker or one per processor (threads 0).
static void BM_BulkRejectionPass(benchmark::State& state)
{
    const int orders = static_cast<int>(state.range(0));
    const int pairs = orders / 15;
    ResetUserParameters();
    ResetModelContext();
    ResetResources();
    trv::test::BuildBulkCompany(orders, pairs);
    InstallOptimiserRejectionGene();
    CRejections& rejections = ModelContext().rejectionModel;
    rejections.SetPassThreads(static_cast<int>(state.range(1)));
    rejections.InitRejections(orders, pairs, 0, true, false, false);
    for (auto _ : state)
        benchmark::DoNotOptimize(rejections.SetRejections(false, -1, -1, false));
    state.counters["cells"] = static_cast<double>(orders) * pairs;
    rejections.SetPassThreads(0);
    ResetModelContext();
    ResetResources();
}
BENCHMARK(BM_BulkRejectionPass)
    ->ArgNames({"orders", "threads"})
    ->Args({trv::bench::SinglePassSize(2000, 300), 1})
#ifndef TRV_BENCH_SINGLE_PASS
    ->Args({5000, 0})
    ->Args({20000, 0})
#endif
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
