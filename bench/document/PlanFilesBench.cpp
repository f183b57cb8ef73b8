// Saving and opening a plan of 2,000 orders, 100 pairs and a 2,000-node matrix as one zip, each
// timed beside what a user would compare it with: `zip -6 -r` and `unzip` of the same component
// files. The ratio counters are ours over the tool's, measured in the same run. The large plans
// are a company's at the end of a batch: one node an order and their matrix of straight lines
// (3,500 nodes: a company of about 5,000 orders), saved beside `zip` at its default level and
// at its fastest.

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
#include "routing/StraightLineDistances.h"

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

// What a benchmark's plan holds; its matrix of straight lines between scattered places, or of
// a regular pattern.
struct TPlanShape
{
    int orders = 0;
    int pairs = 0;
    int nodes = 0;
    bool straightLines = false;
    bool operator==(const TPlanShape&) const = default;
};

// A tenth in the test build's single pass: the full plan's matrix alone is 32 MB to compress.
constexpr TPlanShape kPlan = {trv::bench::SinglePassSize(2000, 200),
                              trv::bench::SinglePassSize(100, 10),
                              trv::bench::SinglePassSize(2000, 200), false};

// A large plan of `nodes` orders, a vehicle for about every 15.
TPlanShape LargePlan(int nodes)
{
    return {nodes, nodes / 15, nodes, true};
}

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
    explicit PlanBench(const TPlanShape& planShape) : shape(planShape)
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
        BuildPlan(shape);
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

    static void BuildPlan(const TPlanShape& shape)
    {
        CModelContext& model = ModelContext();
        model.planningDate = trv::OleDate(2025, 3, 12);
        CResources& fleet = Resources();
        for (int row = 0; row < shape.pairs; ++row) {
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
        for (int i = 0; i < shape.orders; ++i) {
            COrder& order = *model.orders.AddOrder();
            order.plan.index = i;
            order.EditText(ORDER_CODE) = "O" + std::to_string(i);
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
        model.rejectionModel.InitRejections(shape.orders, shape.pairs, 0, false, false, true);
        CRoutingContext& routing = RoutingContext();
        for (int node = 0; node < shape.nodes; ++node)
            routing.partition.GetEntry(node) = {0, node};
        CDistancesArray* matrix = routing.AddMatrix();
        matrix->Allocate(shape.nodes);
        if (shape.straightLines) {
            FillStraightLineRows(*matrix, ScatteredPlaces(shape.nodes), 70.0);
            return;
        }
        for (std::size_t cell = 0; cell < matrix->GetCellCount(); ++cell)
            matrix->Cells()[cell] = {static_cast<float>(cell % 1777) * 0.25f,
                                     static_cast<int>(cell % 911)};
    }

    // Places spread over a country, each at its own row.
    static std::vector<TStraightLinePoint> ScatteredPlaces(int count)
    {
        std::vector<TStraightLinePoint> places;
        for (int node = 0; node < count; ++node)
            places.push_back({node, -9.0 + (node * 7919 % count) * 12.0 / count,
                              36.0 + (node * 104729 % count) * 7.0 / count});
        return places;
    }

    TPlanShape shape;
    std::unique_ptr<QCoreApplication> application;
    fs::path root;
    std::unique_ptr<CTrevantorDoc> document;
    std::string planPath;
};

// The plan of the shape asked for; the model holds one plan at a time, so another shape's goes.
PlanBench& Shared(const TPlanShape& shape)
{
    static std::unique_ptr<PlanBench> bench;
    if (!bench || !(bench->shape == shape)) {
        bench.reset();
        bench = std::make_unique<PlanBench>(shape);
    }
    return *bench;
}

// Seconds of archiving the plan's components with the zip tool at `level`.
double ToolZipSeconds(const PlanBench& bench, int level)
{
    const std::string toolZip = (bench.root / "tool.zip").string();
    fs::remove(toolZip);
    return Seconds([&] {
        Shell("cd '" + (bench.root / "components").string() + "' && zip -" + std::to_string(level) +
              " -r -q '" + toolZip + "' .");
    });
}

void BM_SavePlanBesideZip(benchmark::State& state)
{
    PlanBench& bench = Shared(kPlan);
    double ours = 0;
    double tool = 0;
    for (auto _ : state) {
        bool saved = false;
        ours += Seconds([&] { saved = bench.document->OnSaveDocument(bench.planPath); });
        if (!saved)
            state.SkipWithError("the plan was not saved");
        tool += ToolZipSeconds(bench, 6);
    }
    state.counters["ours_ms"] = 1000 * ours / static_cast<double>(state.iterations());
    state.counters["zip_ms"] = 1000 * tool / static_cast<double>(state.iterations());
    state.counters["ratio"] = ours / tool;
    state.counters["plan_MB"] = static_cast<double>(fs::file_size(bench.planPath)) / 1e6;
}

// The bytes of the files in `folder`.
double FolderBytes(const fs::path& folder)
{
    double bytes = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        bytes += static_cast<double>(entry.file_size());
    return bytes;
}

// A large plan saved, then its components archived by the zip tool at its default level and at
// its fastest; "ratio" is ours over the default's time, "ratio_fastest" over the fastest's.
void BM_SaveLargePlanBesideZip(benchmark::State& state)
{
    PlanBench& bench = Shared(LargePlan(static_cast<int>(state.range(0))));
    double ours = 0;
    double tool = 0;
    double fastest = 0;
    double toolBytes = 0;
    for (auto _ : state) {
        bool saved = false;
        ours += Seconds([&] { saved = bench.document->OnSaveDocument(bench.planPath); });
        if (!saved)
            state.SkipWithError("the plan was not saved");
        fastest += ToolZipSeconds(bench, 1);
        tool += ToolZipSeconds(bench, 6);
        toolBytes = static_cast<double>(fs::file_size(bench.root / "tool.zip"));
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["ours_s"] = ours / iterations;
    state.counters["zip_s"] = tool / iterations;
    state.counters["zip_fastest_s"] = fastest / iterations;
    state.counters["ratio"] = ours / tool;
    state.counters["ratio_fastest"] = ours / fastest;
    state.counters["components_MB"] = FolderBytes(bench.root / "components") / 1e6;
    state.counters["plan_MB"] = static_cast<double>(fs::file_size(bench.planPath)) / 1e6;
    state.counters["zip_MB"] = toolBytes / 1e6;
}

void OpenPlanBesideUnzip(benchmark::State& state, const TPlanShape& shape)
{
    PlanBench& bench = Shared(shape);
    const std::string target = (bench.root / "unzipped").string();
    double ours = 0;
    double tool = 0;
    for (auto _ : state) {
        auto reopened = std::make_unique<CTrevantorDoc>();
        bool opened = false;
        ours += Seconds([&] { opened = reopened->OnOpenDocument(bench.planPath); });
        if (!opened || ModelContext().orders.GetSize() != bench.shape.orders)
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

void BM_OpenPlanBesideUnzip(benchmark::State& state)
{
    OpenPlanBesideUnzip(state, kPlan);
}

void BM_OpenLargePlanBesideUnzip(benchmark::State& state)
{
    OpenPlanBesideUnzip(state, LargePlan(static_cast<int>(state.range(0))));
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
BENCHMARK(BM_SaveLargePlanBesideZip)
    ->ArgNames({"nodes"})
    ->Arg(trv::bench::SinglePassSize(2000, 200))
#ifndef TRV_BENCH_SINGLE_PASS
    ->Arg(3500)
#endif
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(trv::bench::FixedIterations(3));
BENCHMARK(BM_OpenLargePlanBesideUnzip)
    ->ArgNames({"nodes"})
    ->Arg(trv::bench::SinglePassSize(2000, 200))
#ifndef TRV_BENCH_SINGLE_PASS
    ->Arg(3500)
#endif
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(trv::bench::FixedIterations(3));
