// The road matrix of a street grid: in process and over N worker processes, next to the
// road-network library's command-line router on the same pairs in the same run. The router is
// given chained waypoints o, d1, o, d2, ... so each call gives both directions of up to 49
// pairs. The first leg of each call is compared with the matrix (km to 0.01, minutes to 1).
// TRV_BENCH_MATRIX_POINTS sets the number of points (500 by default). BM_ExtractMatrix times a
// matrix of 100 places on the real extract of the shared evaluation data.

#include "ClassNodes.h"
#include "ReferenceRouter.h"
#include "params/Parameters.h"
#include "params/SpeedTable.h"
#include "platform/Profile.h"
#include "routing/MatrixWorker.h"
#include "routing/RoadData.h"
#include "routing/RoutingContext.h"
#include "routing/RoutingMapAndGuideClient.h"
#include "routing/RoutinoEngine.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kGrid = 60;          // streets each way
constexpr double kSpacing = 0.004; // degrees between streets (about 350-450 m)
constexpr double kWest = 2.0;
constexpr double kSouth = 41.0;

// The road data, prepared once per run, and a program folder whose "Config.ini" names it.
struct Roads
{
    std::filesystem::path folder;
    std::vector<std::pair<double, double>> points;
    bool ready = false;

    Roads()
    {
        folder = std::filesystem::temp_directory_path() /
                 ("trv_bench_roads_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder / "data");
        const std::filesystem::path extract = folder / "grid.osm";
        WriteGrid(extract);
        const std::string command = "planetsplitter --dir='" + (folder / "data").string() + "' '" +
                                    extract.string() + "' > /dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            return;
        std::ofstream(folder / "Config.ini")
            << "[Configuration]\nNodeGraphPath=" << (folder / "data").string() << "\n";
        ::setenv("TREVANTOR_HOME", folder.c_str(), 1);
        trv::ClearProfileCache();
        const char* count = std::getenv("TRV_BENCH_MATRIX_POINTS");
        const int wanted = count != nullptr ? std::atoi(count) : 500;
        std::mt19937 random(12345);
        std::uniform_real_distribution<double> along(0.0, (kGrid - 1) * kSpacing);
        for (int point = 0; point < wanted; ++point)
            points.emplace_back(kWest + along(random), kSouth + along(random));
        ready = true;
    }
    ~Roads()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // Residential streets; every tenth a primary road; two motorway lines across.
    static void WriteGrid(const std::filesystem::path& path)
    {
        std::ofstream osm(path);
        osm << "<?xml version='1.0' encoding='UTF-8'?>\n<osm version='0.6'>\n";
        osm.precision(9);
        const auto id = [](int column, int row) { return 1 + row * kGrid + column; };
        for (int row = 0; row < kGrid; ++row)
            for (int column = 0; column < kGrid; ++column)
                osm << "<node id='" << id(column, row) << "' version='1' lat='"
                    << kSouth + row * kSpacing << "' lon='" << kWest + column * kSpacing << "'/>\n";
        int way = 1;
        const auto street = [&](bool across, int line) {
            const char* kind = (line == kGrid / 3 || line == 2 * kGrid / 3) && across ? "motorway"
                               : line % 10 == 0                                       ? "primary"
                                                : "residential";
            osm << "<way id='" << way++ << "' version='1'>";
            for (int step = 0; step < kGrid; ++step)
                osm << "<nd ref='" << (across ? id(step, line) : id(line, step)) << "'/>";
            osm << "<tag k='highway' v='" << kind << "'/></way>\n";
        };
        for (int line = 0; line < kGrid; ++line) {
            street(true, line);
            street(false, line);
        }
        osm << "</osm>\n";
    }
};

Roads& TheRoads()
{
    static Roads roads;
    return roads;
}

std::vector<int> ClassNodes(const Roads& roads)
{
    ResetRoutingContext();
    return AddClassNodes(roads.points);
}

// The matrix last computed by the provider, for the router's comparison.
CDistancesArray& LastMatrix()
{
    static CDistancesArray matrix;
    return matrix;
}

// Argument 0: in process; N: N worker processes.
// A count of 0 computes in process: the worker program is then one that does not exist.
void UseWorkers(CRoutingMapAndGuide& provider, int workers)
{
    TMatrixWorkerSettings settings;
    settings.workers = std::max(workers, 1);
    settings.allowanceMilliseconds = 600000;
    provider.SetMatrixWorkerSettings(settings);
    provider.SetMatrixWorkerPath(workers == 0
                                     ? std::string("/nowhere")
                                     : std::string(TRV_PROGRAM_DIR) + "/" + kMatrixWorkerProgram);
}

void BM_RoadMatrix(benchmark::State& state)
{
    Roads& roads = TheRoads();
    if (!roads.ready) {
        state.SkipWithError("planetsplitter failed");
        return;
    }
    const int workers = static_cast<int>(state.range(0));
    const std::vector<int> nodes = ClassNodes(roads);
    CRoutingMapAndGuide provider;
    if (!provider.EspabilaMatriz((roads.folder / "data").string())) {
        state.SkipWithError("no road data");
        return;
    }
    UseWorkers(provider, workers);
    const int last = static_cast<int>(nodes.size()) - 1;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        const bool computed =
            provider.CalculateMatrix(last, nodes, LastMatrix(), trv::OleDate(46000.0), 0, 0);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (!computed)
            state.SkipWithError("the matrix failed");
    }
    const double pairs = static_cast<double>(nodes.size()) * static_cast<double>(nodes.size());
    state.counters["pairs_per_s"] =
        benchmark::Counter(pairs * state.iterations(), benchmark::Counter::kIsRate);
}

// A coordinate as the provider routes it (whole 1/100000 degrees), so both place a point alike.
double AsRouted(double degrees)
{
    return RoutingPointFromDegrees(degrees, 0.0).x / 100000.0;
}

// The router through chained waypoints: both directions of up to 49 pairs a call. Compares every
// leg with the last matrix.
void BM_CommandLineRouter(benchmark::State& state)
{
    Roads& roads = TheRoads();
    if (!roads.ready) {
        state.SkipWithError("planetsplitter failed");
        return;
    }
    TSpeedTable table;
    table.speeds.fill(80);
    ReadSpeedTable(table);
    const TEngineProfile profile = MakeRouteProfile(table, UserParameters());
    std::ostringstream base;
    base << trv::test::LibraryRouterCommand((roads.folder / "data").string(), profile);
    const int count = static_cast<int>(roads.points.size());
    long long legs = 0;
    long long compared = 0;
    long long different = 0;
    const CDistancesArray& matrix = LastMatrix();
    const bool comparable = matrix.GetNodeCount() == count;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        legs = 0;
        for (int origin = 0; origin < count; ++origin) {
            for (int first = origin + 1; first < count; first += 49) {
                const int end = std::min(count, first + 49);
                std::ostringstream command;
                command << base.str();
                command.precision(10);
                int waypoint = 1;
                std::vector<int> order;
                for (int destination = first; destination < end; ++destination) {
                    for (const int node : {origin, destination}) {
                        command << " --lon" << waypoint << "=" << AsRouted(roads.points[node].first)
                                << " --lat" << waypoint << "="
                                << AsRouted(roads.points[node].second);
                        order.push_back(node);
                        ++waypoint;
                    }
                }
                command << " --lon" << waypoint << "=" << AsRouted(roads.points[origin].first)
                        << " --lat" << waypoint << "=" << AsRouted(roads.points[origin].second);
                order.push_back(origin);
                command << " 2>/dev/null";
                FILE* pipe = ::popen(command.str().c_str(), "r");
                if (pipe == nullptr)
                    continue;
                // Waypoint lines carry the running totals (km to 0.01, minutes to 0.1).
                std::vector<std::pair<double, double>> totals;
                char line[512];
                while (std::fgets(line, sizeof line, pipe) != nullptr) {
                    if (line[0] == '#' || std::strstr(line, "Waypt") == nullptr)
                        continue;
                    std::istringstream fields(line);
                    std::string skip;
                    double km = 0.0;
                    double minutes = 0.0;
                    fields >> skip >> skip >> skip >> skip >> skip >> skip >> km >> minutes;
                    totals.emplace_back(km, minutes);
                }
                ::pclose(pipe);
                for (std::size_t leg = 1; leg < totals.size() && leg < order.size(); ++leg) {
                    ++legs;
                    // Only a call's first leg starts free: the router avoids turning back at a
                    // waypoint, so later legs are not the independent pairs the matrix holds.
                    if (!comparable || leg != 1)
                        continue;
                    // The router's leg with the start-stop correction every matrix cell gets.
                    TDistanceCell routed;
                    routed.km = static_cast<float>(totals[leg].first - totals[leg - 1].first);
                    routed.minutes =
                        static_cast<int>(std::lround(totals[leg].second - totals[leg - 1].second));
                    ApplyStartStopCorrection(routed);
                    const TDistanceCell& cell = matrix.Cell(order[leg - 1], order[leg]);
                    ++compared;
                    if (std::fabs(cell.km - routed.km) > 0.011 ||
                        std::abs(cell.minutes - routed.minutes) > 1)
                        ++different;
                }
            }
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.counters["pairs_per_s"] = benchmark::Counter(
        static_cast<double>(legs) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["compared"] = benchmark::Counter(static_cast<double>(compared));
    state.counters["different"] = benchmark::Counter(static_cast<double>(different));
}

// The real extract of the shared evaluation data, prepared once per run by our own preparation,
// and 100 places of Monaco: twenty spread over its streets, each with four neighbours within
// about 200 m.
struct ExtractRoads
{
    std::filesystem::path folder;
    std::vector<std::pair<double, double>> points;
    bool ready = false;

    ExtractRoads()
    {
        folder = std::filesystem::temp_directory_path() /
                 ("trv_bench_extract_" + std::to_string(::getpid()));
        std::string error;
        if (!PrepareRoadData(std::string(TRV_EVAL_DIR) + "/osm/monaco.osm.pbf", folder.string(),
                             true, error))
            return;
        const std::pair<double, double> spread[] = {
            {7.40468, 43.72750}, {7.41537, 43.72644}, {7.42371, 43.72794}, {7.42742, 43.73131},
            {7.40444, 43.73010}, {7.41492, 43.73085}, {7.42506, 43.73077}, {7.42969, 43.73438},
            {7.40504, 43.73566}, {7.41524, 43.73609}, {7.42540, 43.73701}, {7.41900, 43.73300},
            {7.40625, 43.74152}, {7.41487, 43.74046}, {7.42511, 43.74087}, {7.43174, 43.74285},
            {7.40443, 43.74743}, {7.41464, 43.74367}, {7.42533, 43.74557}, {7.43456, 43.74708}};
        std::mt19937 random(2026);
        std::uniform_real_distribution<double> near(-0.002, 0.002);
        for (const auto& [x, y] : spread) {
            points.emplace_back(x, y);
            for (int neighbour = 0; neighbour < 4; ++neighbour)
                points.emplace_back(x + near(random), y + near(random));
        }
        ready = true;
    }
    ~ExtractRoads()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

// Argument 0: in process; N: N worker processes. Milliseconds per pair of the 100 x 100 matrix.
void BM_ExtractMatrix(benchmark::State& state)
{
    static ExtractRoads roads;
    if (!roads.ready) {
        state.SkipWithError("no extract in " TRV_EVAL_DIR "/osm");
        return;
    }
    ResetRoutingContext();
    ResetUserParameters();
    UserParameters().VehicleType = 1;
    const std::vector<int> nodes = AddClassNodes(roads.points);
    const int workers = static_cast<int>(state.range(0));
    CRoutingMapAndGuide provider;
    if (!provider.EspabilaMatriz(roads.folder.string())) {
        state.SkipWithError("no road data");
        return;
    }
    UseWorkers(provider, workers);
    const int last = static_cast<int>(nodes.size()) - 1;
    CDistancesArray matrix;
    double seconds = 0.0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        if (!provider.CalculateMatrix(last, nodes, matrix, trv::OleDate(46000.0), 0, 0))
            state.SkipWithError("the matrix failed");
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        seconds += elapsed;
        state.SetIterationTime(elapsed);
    }
    const double pairs = static_cast<double>(nodes.size()) * static_cast<double>(nodes.size());
    state.counters["ms_per_pair"] =
        benchmark::Counter(1000.0 * seconds / (pairs * static_cast<double>(state.iterations())));
}

void ExtractWorkerCounts(benchmark::internal::Benchmark* benchmark)
{
    for (const int workers : {0, 1, 2, 4, 8})
        benchmark->Arg(workers);
}

void WorkerCounts(benchmark::internal::Benchmark* benchmark)
{
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    for (const int workers : {0, 1, 2, 4})
        benchmark->Arg(workers);
    if (cores > 4)
        benchmark->Arg(cores);
}

BENCHMARK(BM_RoadMatrix)
    ->Apply(WorkerCounts)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_CommandLineRouter)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_ExtractMatrix)
    ->Apply(ExtractWorkerCounts)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
