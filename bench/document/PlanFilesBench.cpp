// Saving and opening a plan of 2,000 orders, 100 pairs and a 2,000-node matrix as one zip, each
// timed beside what a user would compare it with: `zip -6 -r` and `unzip` of the same component
// files. The ratio counters are ours over the tool's, measured in the same run.

#include "../support/BenchPasses.h"
#include "KLV/AppGlobals.h"
#include "KLV/Fetch.h"
#include "document/PlanContainer.h"
#include "document/TrevantorDoc.h"
#include "model/ModelContext.h"
#include "model/Resources.h"
#include "params/ParameterFiles.h"
#include "params/Parameters.h"
#include "platform/Profile.h"
#include "routing/RoutingContext.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A tenth in the test build's single pass: the full plan's matrix alone is 32 MB to compress.
constexpr int kPlanOrders = trv::bench::SinglePassSize(2000, 200);
constexpr int kPlanPairs = trv::bench::SinglePassSize(100, 10);
constexpr int kNodes = trv::bench::SinglePassSize(2000, 200);

void Shell(const std::string& command)
{
    if (std::system(command.c_str()) != 0)
        std::abort();
}

double Seconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The program folder with the program's definitions, a plan in the model, one document.
struct PlanBench
{
    PlanBench()
    {
        static int argc = 1;
        static char name[] = "bench_document";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            application = std::make_unique<QCoreApplication>(argc, argv);
        root = fs::temp_directory_path() / ("trvplanbench" + std::to_string(::getpid()));
        fs::create_directories(root / "components");
        for (const char* file : {"Data.ini", "TablaPen.txt", "Params.ini"})
            fs::copy_file(std::string(TRV_BENCH_PROGRAM_DIR) + "/" + file, root / file);
        ::setenv("TREVANTOR_HOME", root.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root / "share").c_str(), 1);
        ::setenv("PATH", (root / "no-tools").c_str(), 1);
        PntTableFilePath = root.string() + "/TablaPen.txt";
        document = std::make_unique<CTrevantorDoc>();
        document->OnNewDocument();
        BuildPlan();
        planPath = (root / "plan.opt").string();
        if (!document->OnSaveDocument(planPath))
            std::abort();
        std::string reason;
        if (!ExtractPlanArchive(planPath, (root / "components").string() + "/", reason))
            std::abort();
        ::setenv("PATH", "/usr/bin:/bin", 1);
    }
    ~PlanBench()
    {
        document.reset();
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    static void BuildPlan()
    {
        CModelContext& model = ModelContext();
        model.planningDate = trv::OleDate(2025, 3, 12);
        CResources& fleet = Resources();
        for (int row = 0; row < kPlanPairs; ++row) {
            const std::string code = "P" + std::to_string(row);
            CDriver* driver = fleet.drivers.AddNew();
            driver->code = "D" + code;
            driver->workingWindow = CTimeWindow(480, 1200);
            CTruck* truck = fleet.trucks.GetOrAdd(code);
            CTrailer* trailer = fleet.trailers.GetOrAdd("R" + code);
            trailer->code = "R" + code;
            for (TLocationData* place : {&truck->base, &truck->endBase, &driver->base}) {
                place->code = place->city = "DEPOT";
                place->coordinates.longitude = 2.0;
                place->coordinates.latitude = 40.0;
            }
            int existed = 0;
            CLorryDriver* pair =
                fleet.pairs.Add(fleet.lorries.Add(truck, trailer), driver, existed);
            driver->pairRow = pair->row;
        }
        for (int i = 0; i < kPlanOrders; ++i) {
            COrder& order = *model.orders.AddOrder();
            order.plan.index = i;
            order.Text(ORDER_CODE) = "O" + std::to_string(i);
            order.customer.location.code = "C" + std::to_string(i);
            order.customer.location.city = "City " + std::to_string(i % 97);
            order.customer.location.coordinates.longitude = 2.0 + 0.0001 * i;
            order.customer.location.coordinates.latitude = 40.0 + 0.00007 * i;
            order.customer.location.name = "Customer " + std::to_string(i);
            auto line = std::make_unique<COrderLine>();
            line->productCode = "P" + std::to_string(i % 7);
            line->quantity = static_cast<float>(1 + i % 20);
            order.lines.Add(line.release());
        }
        model.orders.CalculateFields(model.planningDate, false, false);
        model.rejectionModel.InitRejections(kPlanOrders, kPlanPairs, 0, false, false, true);
        CRoutingContext& routing = RoutingContext();
        for (int node = 0; node < kNodes; ++node)
            routing.partition.GetEntry(node) = {0, node};
        CDistancesArray* matrix = routing.AddMatrix();
        matrix->Allocate(kNodes);
        for (std::size_t cell = 0; cell < matrix->GetCellCount(); ++cell)
            matrix->Cells()[cell] = {static_cast<float>(cell % 1777) * 0.25f,
                                     static_cast<int>(cell % 911)};
    }

    std::unique_ptr<QCoreApplication> application;
    fs::path root;
    std::unique_ptr<CTrevantorDoc> document;
    std::string planPath;
};

PlanBench& Shared()
{
    static PlanBench bench;
    return bench;
}

void BM_SavePlanBesideZip(benchmark::State& state)
{
    PlanBench& bench = Shared();
    const std::string toolZip = (bench.root / "tool.zip").string();
    double ours = 0;
    double tool = 0;
    for (auto _ : state) {
        bool saved = false;
        ours += Seconds([&] { saved = bench.document->OnSaveDocument(bench.planPath); });
        if (!saved)
            state.SkipWithError("the plan was not saved");
        fs::remove(toolZip);
        tool += Seconds([&] {
            Shell("cd '" + (bench.root / "components").string() + "' && zip -6 -r -q '" + toolZip +
                  "' .");
        });
    }
    state.counters["ours_ms"] = 1000 * ours / static_cast<double>(state.iterations());
    state.counters["zip_ms"] = 1000 * tool / static_cast<double>(state.iterations());
    state.counters["ratio"] = ours / tool;
    state.counters["plan_MB"] = static_cast<double>(fs::file_size(bench.planPath)) / 1e6;
}

void BM_OpenPlanBesideUnzip(benchmark::State& state)
{
    PlanBench& bench = Shared();
    const std::string target = (bench.root / "unzipped").string();
    double ours = 0;
    double tool = 0;
    for (auto _ : state) {
        auto reopened = std::make_unique<CTrevantorDoc>();
        bool opened = false;
        ours += Seconds([&] { opened = reopened->OnOpenDocument(bench.planPath); });
        if (!opened || ModelContext().orders.GetSize() != kPlanOrders)
            state.SkipWithError(("the plan did not open whole: " + std::to_string(opened) + " " +
                                 std::to_string(ModelContext().orders.GetSize()) + " " +
                                 std::to_string(Resources().pairs.GetSize()))
                                    .c_str());
        reopened.reset();
        fs::remove_all(target);
        tool += Seconds([&] { Shell("unzip -o -q '" + bench.planPath + "' -d '" + target + "'"); });
    }
    state.counters["ours_ms"] = 1000 * ours / static_cast<double>(state.iterations());
    state.counters["unzip_ms"] = 1000 * tool / static_cast<double>(state.iterations());
    state.counters["ratio"] = ours / tool;
}

} // namespace

BENCHMARK(BM_SavePlanBesideZip)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(trv::bench::FixedIterations(5));
BENCHMARK(BM_OpenPlanBesideUnzip)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(trv::bench::FixedIterations(5));
