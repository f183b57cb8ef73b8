// Reading the published plan: one snapshot of the detail-decoded incumbent of a plan of 200 and
// 5,000 orders (20 orders a pair). The timed part is the snapshot's own build; the counter
// "publish_ms" adds the incumbent's copy and its detail decoding, as each refresh tick runs them.

#include "BenchProgramFolder.h"
#include "RunFixture.h"
#include "document/IncumbentTrips.h"
#include "document/PlanSnapshot.h"
#include "document/TimerService.h"
#include "document/TrevantorDoc.h"
#include "document/WebExport.h"
#include "optimiser/EngineStart.h"
#include "params/Parameters.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kOrdersPerPair = 20;

// A program folder of its own and a document over an engine no worker runs.
struct SnapshotBenchPlan
{
    explicit SnapshotBenchPlan(int orders)
    {
        const int pairs = orders / kOrdersPerPair;
        plan.Clear();
        for (int row = 0; row < pairs; ++row)
            plan.AddPair();
        for (int i = 0; i < orders; ++i)
            plan.AddOrder(static_cast<double>(i % 37) * 3.0 - 50.0,
                          static_cast<double>(i % 41) * 2.5 - 50.0, i % pairs,
                          static_cast<float>(1 + i % 20));
        plan.Finish();
        plan.PlaceOnMap();
        ModelContext().planningDate = trv::OleDate(2025, 3, 12);
        ModelContext().rejectionModel.InitRejections(orders, pairs, 0, false, false, true);

        document = std::make_unique<CTrevantorDoc>();
        document->SetTimerService(std::make_unique<CManualTimerService>());
        folder.RestorePath();
        UserParameters().EuclideanInEffect = 1;
        // The run's own start: the planning problem built and the first genes decoded.
        document->AttachEngine(StartEngine(*document, 0, nullptr));
    }
    ~SnapshotBenchPlan() { document.reset(); }

    CRunFixture plan;
    BenchProgramFolder folder{"trvsnapbench"};
    std::unique_ptr<CTrevantorDoc> document;
};

void BM_BuildPlanSnapshot(benchmark::State& state)
{
    SnapshotBenchPlan bench(static_cast<int>(state.range(0)));
    CTrevantorEngine& engine = *bench.document->Engine();
    const std::unique_ptr<TGen> decoded = EvaluatedIncumbentCopy(engine, "bench");
    const CWorkspaceTrips& trips = TripsOf(*decoded).trips;
    std::size_t stops = 0;
    for (auto _ : state) {
        TPlanSnapshot snapshot;
        ReadPlanSnapshot(trips, false, snapshot);
        stops = snapshot.stops.size();
        benchmark::DoNotOptimize(snapshot.stops.data());
    }
    state.counters["stops"] = static_cast<double>(stops);
    state.counters["unassigned"] =
        static_cast<double>(bench.document->CurrentPlanSnapshot()->unassignedOrders.size());

    constexpr int kPublishes = 5;
    const auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < kPublishes; ++k)
        bench.document->PublishPlanSnapshot();
    const std::chrono::duration<double, std::milli> publish =
        std::chrono::steady_clock::now() - start;
    state.counters["publish_ms"] = publish.count() / kPublishes;
}

} // namespace

BENCHMARK(BM_BuildPlanSnapshot)->Arg(200)->Arg(5000)->Unit(benchmark::kMillisecond);
