// Reading the published plan: one snapshot of a decoded plan of 200 and 5,000 orders (20 orders a
// pair). BM_BuildPlanSnapshot reads the detail-decoded incumbent of a started engine; its counter
// "publish_ms" adds the incumbent's copy and its detail decoding, as each refresh tick runs them.
// An engine's start on 5,000 orders takes minutes: BM_ReadGeneratedPlan times the same read on
// trips generated straight into a workspace, at both sizes.

#include "../support/BenchPasses.h"
#include "BenchProgramFolder.h"
#include "RunFixture.h"
#include "document/IncumbentTrips.h"
#include "document/PlanDecoding.h"
#include "document/PlanSnapshot.h"
#include "document/TimerService.h"
#include "document/TrevantorDoc.h"
#include "document/WebExport.h"
#include "model/ModelContext.h"
#include "model/Resources.h"
#include "model/TruckTrips.h"
#include "optimiser/EngineStart.h"
#include "optimiser/EstructurasOptimizacionTrevantor.h"
#include "optimiser/TrevantorGen.h"
#include "params/Parameters.h"
#include "routing/RoutingContext.h"
#include "routing/SchNodesList.h"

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

// The benchmarks' plan: a pair for every kOrdersPerPair orders, the orders spread over a grid;
// the number of pairs.
int AddPairsAndOrders(CRunFixture& plan, int orders)
{
    const int pairs = orders / kOrdersPerPair;
    plan.Clear();
    for (int row = 0; row < pairs; ++row)
        plan.AddPair();
    for (int i = 0; i < orders; ++i)
        plan.AddOrder(static_cast<double>(i % 37) * 3.0 - 50.0,
                      static_cast<double>(i % 41) * 2.5 - 50.0, i % pairs,
                      static_cast<float>(1 + i % 20));
    return pairs;
}

// A program folder of its own and a document over an engine no worker runs.
struct SnapshotBenchPlan
{
    explicit SnapshotBenchPlan(int orders)
    {
        const int pairs = AddPairsAndOrders(plan, orders);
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
    CWorkspaceTrips& trips = static_cast<CTrevantorGen&>(*decoded).Workspace().trips;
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

// A plan generated straight into a decoded workspace, without an engine: each pair serves every
// pair-count-th order in trips of five deliveries between two depot stops, every order on a node.
struct GeneratedSnapshotPlan
{
    static constexpr int kOrdersPerTrip = 5;

    explicit GeneratedSnapshotPlan(int orders)
    {
        const int pairs = AddPairsAndOrders(plan, orders);
        plan.PlaceOnMap();
        ModelContext().planningDate = trv::OleDate(2025, 3, 12);
        CSchNodesList& nodes = RoutingContext().nodes;
        for (std::size_t n = 0; n < plan.distances.nodes.size(); ++n) {
            CNode& node = *nodes.GetOrCreateNode(static_cast<int>(n));
            node.x = plan.distances.nodes[n].first;
            node.y = plan.distances.nodes[n].second;
        }
        trips.ResetTruckTrips();
        for (int row = 0; row < pairs; ++row)
            FillPair(row, pairs, orders);
    }

    void FillPair(int row, int pairs, int orders)
    {
        const CLorryDriver& pair = *Resources().pairs[row];
        const TLocationData& depot = pair.lorry->truck->base;
        CTruckTrips& pairPlan = *trips.GetPairPlan(row);
        int minute = 480;
        CTrip* trip = nullptr;
        int inTrip = 0;
        const auto stop = [&](int type, int order, const TLocationData& place) {
            CStopPoint& added = trip->AddStop();
            added.type = type;
            added.order = order;
            added.place = &place;
            added.start = minute;
            added.end = minute + 10;
            added.km = 12.5f;
            added.quantity = order >= 0 ? 5.0f : 0.0f;
            added.lorry = pair.lorry;
            minute += 30;
        };
        for (int order = row; order < orders; order += pairs) {
            if (trip == nullptr) {
                trip = &pairPlan.AddTrip();
                stop(STOP_DEPOT, -1, depot);
            }
            stop(STOP_DELIVERY, order, ModelContext().orders[order]->customer.location);
            if (++inTrip == kOrdersPerTrip) {
                stop(STOP_DEPOT, -1, depot);
                trip = nullptr;
                inTrip = 0;
            }
        }
        if (trip != nullptr)
            stop(STOP_DEPOT, -1, depot);
    }

    CRunFixture plan;
    CWorkspaceTrips trips;
};

void BM_ReadGeneratedPlan(benchmark::State& state)
{
    GeneratedSnapshotPlan generated(static_cast<int>(state.range(0)));
    std::size_t stops = 0;
    for (auto _ : state) {
        TPlanSnapshot snapshot;
        ReadPlanSnapshot(generated.trips, false, snapshot);
        stops = snapshot.stops.size();
        benchmark::DoNotOptimize(snapshot.stops.data());
    }
    state.counters["stops"] = static_cast<double>(stops);
}

} // namespace

// The engine's start on 5,000 orders alone ran for minutes: the generated plan stands for it.
// 100 orders in the test build's single pass: the engine's first gene (a cheapest insertion) on
// 200 was nearly all of the program's run, sanitized.
BENCHMARK(BM_BuildPlanSnapshot)
    ->Arg(trv::bench::SinglePassSize(200, 100))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadGeneratedPlan)->Arg(200)->Arg(5000)->Unit(benchmark::kMillisecond);
