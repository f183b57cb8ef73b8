// A company with thousands of orders planned by the program as a user runs it: the sample company
// grown to 1,000, 5,000, 20,000 and 50,000 orders (tests/support/ScaledCompany.h: a vehicle for
// about every 15 orders, four depots), planned headless on straight lines with 8 threads for a
// running time, each size in a forked child of its own so that its peak memory is its own. The
// counters give each step's seconds (orders, fleet, distances, order tables, problem, first
// plan: import_to_first_plan_s adds them; clustering_s is the first plan's clustering and
// clustering_extra_MB its peak over the resident size at its start), the search's seconds from its
// start (the engine's start included) and how far past its running time it ended, the rejection
// passes' seconds and cells (in whole passes' worth), the matrix's size and the peak resident size,
// and the seconds from the search's end to the close (the save) with the resident size at the
// close. placements, trials, widenings and widening_trials count what the run's insertions tried
// (TInsertionCounts): figures that a loaded machine leaves as they are. A size whose matrix the
// machine's free memory would not hold is skipped.
// BM_LargeCompanyClustering ends each run after the clustering, for that step alone.

#include "../support/BenchPasses.h"
#include "../support/ListHash.h"
#include "../support/ProgramFolder.h"
#include "KLV/Translate.h"
#include "ScaledCompany.h"
#include "app/BatchHost.h"
#include "app/ProgramObjects.h"
#include "app/TrevantorApp.h"
#include "document/BatchRun.h"
#include "document/TrevantorDoc.h"
#include "model/ModelContext.h"
#include "model/Rejections.h"
#include "optimiser/CheapestInsertion.h"
#include "optimiser/OrderClustering.h"
#include "platform/Profile.h"
#include "platform/Progress.h"
#include "routing/DistancesArray.h"
#include "routing/RoutingContext.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace large_company {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kThreads = 8;
constexpr unsigned kCloseCommand = 57602;
// A cell: km as a float and minutes as an int.
constexpr double kCellBytes = 8;

// What a child measured, handed to the parent through a pipe.
struct TRunFigures
{
    std::array<double, kRunPhaseCount> phaseSeconds{};
    double importToFirstPlanSeconds = 0;
    double searchSeconds = 0;
    double runningSeconds = 0;
    // From the running time's end to its stop being asked, and from then to the search's end.
    double stopLateSeconds = 0;
    double stopWaitSeconds = 0;
    double matrixBytes = 0;
    // From the search's end (the running time's stop) to the close: the save and what runs
    // before the close is handled.
    double saveToCloseSeconds = 0;
    double residentAtCloseBytes = 0;
    // Every rejection pass of the run, and the cells they computed in whole passes' worth.
    double rejectionSeconds = 0;
    double rejectionWholePasses = 0;
    // From the clustering's caption to the insertion's start, and the processor time of all
    // threads in it.
    double clusteringSeconds = 0;
    double clusteringCpuSeconds = 0;
    // The resident size as the clustering starts, the peak before it and the peak during it.
    double residentBeforeClusteringBytes = 0;
    double peakBeforeClusteringBytes = 0;
    double clusteringPeakBytes = 0;
    // What the first plan's insertion tried (TInsertionCounts).
    TInsertionCounts insertion;
    // A hash of the clustered list, when the run clusters again for it.
    double listHash = 0;
    int nodes = 0;
    int startOverran = 0;
    // The orders the first plan's insertion, cut short, put on the vehicles untried.
    int firstPlanUntried = 0;
    int exitCode = -1;
};

double Seconds(Clock::duration span)
{
    return std::chrono::duration<double>(span).count();
}

// A size of this process from /proc/self/status ("VmRSS:" now, "VmHWM:" its peak), in bytes; 0
// when unknown.
double StatusBytes(std::string_view key)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(key))
            return std::stod(line.substr(key.size())) * 1024;
    return 0;
}

// The resident size of this process now, in bytes; 0 when unknown.
double ResidentBytes()
{
    return StatusBytes("VmRSS:");
}

// Each phase's seconds, from its start to the next one's (the last one's to lastEnd).
void ReadPhaseSeconds(const CTrevantorDoc& document, Clock::time_point lastEnd,
                      TRunFigures& figures)
{
    const CTrevantorDoc::TRunPhaseStarts& starts = document.GetRunPhaseStarts();
    for (int phase = 0; phase < kRunPhaseCount; ++phase) {
        const Clock::time_point from = starts[static_cast<std::size_t>(phase)];
        const Clock::time_point to =
            phase + 1 < kRunPhaseCount ? starts[static_cast<std::size_t>(phase + 1)] : lastEnd;
        if (from != Clock::time_point() && to != Clock::time_point())
            figures.phaseSeconds[static_cast<std::size_t>(phase)] = Seconds(to - from);
    }
}

// The figures of the run, read as the program closes (the close empties the plan).
void ReadFigures(const CTrevantorDoc& document, TRunFigures& figures)
{
    figures.residentAtCloseBytes = ResidentBytes();
    const CTrevantorDoc::TRunPhaseStarts& starts = document.GetRunPhaseStarts();
    const CTrevantorDoc::TBatchRunEnd& end = document.GetBatchRunEnd();
    ReadPhaseSeconds(document, end.searchEnd, figures);
    const Clock::time_point first = starts[static_cast<std::size_t>(ERunPhase::ImportOrders)];
    const Clock::time_point search = starts[static_cast<std::size_t>(ERunPhase::Search)];
    figures.importToFirstPlanSeconds = Seconds(search - first);
    figures.searchSeconds = Seconds(end.searchEnd - end.searchStart);
    if (end.stopAsked != Clock::time_point()) {
        figures.stopWaitSeconds = Seconds(end.searchEnd - end.stopAsked);
        if (const auto deadline = document.BatchRunDeadline())
            figures.stopLateSeconds = Seconds(end.stopAsked - *deadline);
    }
    if (end.searchEnd != Clock::time_point())
        figures.saveToCloseSeconds = Seconds(Clock::now() - end.searchEnd);
    figures.startOverran = end.startOverran ? 1 : 0;
    figures.firstPlanUntried = LastConstructionEnd().untried;
    figures.insertion = InsertionCounts();
    const CRejections& rejections = ModelContext().rejectionModel;
    figures.rejectionSeconds = rejections.GetPassSeconds();
    const double cells = static_cast<double>(rejections.GetOrderCount()) * rejections.GetRowCount();
    if (cells > 0)
        figures.rejectionWholePasses = static_cast<double>(rejections.GetComputedCells()) / cells;
    for (const auto& matrix : RoutingContext().matrices)
        if (matrix) {
            figures.matrixBytes += static_cast<double>(matrix->GetCellCount()) * kCellBytes;
            figures.nodes = std::max(figures.nodes, matrix->GetNodeCount());
        }
}

// The headless frame, reading the figures before the close empties the plan.
class CMeasuringFrame : public CHeadlessFrame
{
  public:
    CMeasuringFrame(CTrevantorDoc& document, TRunFigures& figures)
        : CHeadlessFrame(document), m_document(document), m_figures(figures)
    {
    }
    void OnMainWindowCommand(unsigned id) override
    {
        if (id == kCloseCommand && !IsClosed())
            ReadFigures(m_document, m_figures);
        CHeadlessFrame::OnMainWindowCommand(id);
    }

  private:
    CTrevantorDoc& m_document;
    TRunFigures& m_figures;
};

class CMeasuringHost : public CBatchHost
{
  public:
    CMeasuringHost(CTrevantorApp& app, TRunFigures& figures) : CBatchHost(app), m_figures(figures)
    {
    }
    std::unique_ptr<MainFrame> CreateMainFrame(CTrevantorDoc& document) override
    {
        return std::make_unique<CMeasuringFrame>(document, m_figures);
    }

  private:
    TRunFigures& m_figures;
};

// The processor seconds of every thread of this process so far.
double ProcessCpuSeconds()
{
    struct rusage usage
    {
    };
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The orders clustered again as the insertion's clustering did, for the list's hash. Not inlined,
// so that a profiler can count this clustering alone.
[[gnu::noinline]] double HashOfClusteredList(int threads)
{
    std::vector<int> list;
    COrderClustering(threads, 0).ClusterOrders(list, false);
    return ListHash(list);
}

// Times the clustering from its caption to the insertion's start. With stopAfterClustering the
// child clusters again for the list's hash (hashThreads > 0), hands its figures over and ends
// there.
class CClusteringWatch : public trv::Progress, public ICheapestObserver
{
  public:
    struct TStop
    {
        bool stopAfterClustering = false;
        int hashThreads = 0;
        int pipeEnd = -1;
        fs::path root; // removed before the child ends
    };
    CClusteringWatch(TRunFigures& figures, TStop stop) : m_figures(figures), m_stop(std::move(stop))
    {
        m_previousProgress = trv::InstallProgress(this);
        m_previousObserver = InstallCheapestObserver(this);
    }
    ~CClusteringWatch() override
    {
        InstallCheapestObserver(m_previousObserver);
        trv::InstallProgress(m_previousProgress);
    }
    CClusteringWatch(const CClusteringWatch&) = delete;
    CClusteringWatch& operator=(const CClusteringWatch&) = delete;

    void SetCaption(std::string_view caption) override
    {
        // Translated here: the program's dictionary is read after the watch is installed.
        if (m_start == Clock::time_point() &&
            caption == Translate("Clustering Orders By Distance")) {
            m_start = Clock::now();
            m_startCpu = ProcessCpuSeconds();
            // The peak starts again here, so that the clustering's own is read at its end.
            m_figures.residentBeforeClusteringBytes = ResidentBytes();
            m_figures.peakBeforeClusteringBytes = StatusBytes("VmHWM:");
            std::ofstream("/proc/self/clear_refs") << "5";
        }
    }
    void OnStart(int, int) override
    {
        if (m_start == Clock::time_point() || m_figures.clusteringSeconds > 0)
            return;
        m_figures.clusteringSeconds = Seconds(Clock::now() - m_start);
        m_figures.clusteringCpuSeconds = ProcessCpuSeconds() - m_startCpu;
        m_figures.clusteringPeakBytes = StatusBytes("VmHWM:");
        if (!m_stop.stopAfterClustering)
            return;
        // The phases before the first plan's, which the clustering is part of.
        if (const CTrevantorDoc* document = m_host != nullptr ? m_host->Document() : nullptr)
            ReadPhaseSeconds(*document, Clock::time_point(), m_figures);
        if (m_stop.hashThreads > 0)
            m_figures.listHash = HashOfClusteredList(m_stop.hashThreads);
        m_figures.exitCode = 0;
        std::error_code ignored;
        fs::remove_all(m_stop.root, ignored);
        const ssize_t written = ::write(m_stop.pipeEnd, &m_figures, sizeof m_figures);
        ::_exit(written == sizeof m_figures ? 0 : 1);
    }
    // The host whose document's phases a run ended after the clustering reports.
    void SetHost(const CBatchHost* host) { m_host = host; }
    void OnProgress(int, double) override {}
    void OnEnd() override {}
    bool EndProcess() const override { return false; }
    bool Cancelled() const override { return false; }

  private:
    TRunFigures& m_figures;
    TStop m_stop;
    Clock::time_point m_start;
    double m_startCpu = 0;
    trv::Progress* m_previousProgress = nullptr;
    ICheapestObserver* m_previousObserver = nullptr;
    const CBatchHost* m_host = nullptr;
};

// The program's files, the sample's program files and the grown company, as `make demo` lays
// them out, in a folder of the child's own.
fs::path MakeProgramFolder(int orders, int threads)
{
    const fs::path root = trv::bench::MakeProgramFolder("trv-large", threads);
    trv::test::WriteScaledCompany(fs::path(TRV_BENCH_SOURCE_DIR) / "samples" / "Demo",
                                  root / "Demo", orders);
    return root;
}

// What a child runs: orders planned on threads for runningSeconds (0: for runEnd, a count of
// generations), or only up to the clustering's end; the clustering again on hashThreads for the
// list's hash (0: not).
struct TRunRequest
{
    int orders = 0;
    double runningSeconds = 0;
    std::string runEnd;
    int threads = kThreads;
    bool stopAfterClustering = false;
    int hashThreads = 0;
    // The plan file at the run's end: at 20,000 orders that save takes minutes.
    bool savesPlan = true;
};

// One run in this (child) process, as `main` runs a batch; the figures go to the pipe.
[[noreturn]] void RunChild(const TRunRequest& request, int pipeEnd)
{
    const fs::path root = MakeProgramFolder(request.orders, request.threads);
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        ::unsetenv(variable);
    static int argc = 1;
    static char name[] = "bench_app";
    static char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    TRunFigures figures;
    figures.runningSeconds = request.runningSeconds;
    {
        CClusteringWatch watch(figures,
                               {request.stopAfterClustering, request.hashThreads, pipeEnd, root});
        ProgramObjects objects;
        CMeasuringHost host(objects.App(), figures);
        watch.SetHost(&host);
        std::vector<std::string> words = {"/BATCH", "/Distribuciones+Meseta", "/", "/",
                                          "/" + request.runEnd};
        if (request.savesPlan)
            words.push_back("/Large.opt");
        figures.exitCode = host.Start(words);
        if (figures.exitCode == 0 && !host.IsClosed())
            figures.exitCode = host.Exec();
        std::error_code ignored;
        fs::remove_all(root, ignored);
        const ssize_t written = ::write(pipeEnd, &figures, sizeof figures);
        // A child ends at once: nothing of the run needs tearing down.
        ::_exit(written == sizeof figures ? 0 : 1);
    }
}

// Free memory as the kernel estimates it, in bytes; 0 when unknown.
double AvailableBytes()
{
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    double kilobytes = 0;
    std::string unit;
    while (meminfo >> key >> kilobytes >> unit)
        if (key == "MemAvailable:")
            return kilobytes * 1024;
    return 0;
}

// About 0.7 customers an order, as the sample: the matrix those nodes need.
double ExpectedMatrixBytes(int orders)
{
    const double nodes = 0.7 * orders;
    return nodes * nodes * kCellBytes;
}

// The run the request asks for, its figures as counters.
void RunLargeCompany(benchmark::State& state, const TRunRequest& request)
{
    const double needed = 1.3 * ExpectedMatrixBytes(request.orders);
    if (const double available = AvailableBytes(); available > 0 && available < needed) {
        state.SkipWithError(("needs about " + std::to_string(static_cast<long>(needed / 1e6)) +
                             " MB free, the machine has " +
                             std::to_string(static_cast<long>(available / 1e6)) + " MB")
                                .c_str());
        return;
    }
    TRunFigures figures;
    long peakKilobytes = 0;
    for (auto _ : state) {
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipeEnds[0]);
            RunChild(request, pipeEnds[1]);
        }
        ::close(pipeEnds[1]);
        const bool read = child > 0 && ::read(pipeEnds[0], &figures, sizeof figures) ==
                                           static_cast<ssize_t>(sizeof figures);
        ::close(pipeEnds[0]);
        struct rusage usage
        {
        };
        int status = 0;
        if (child > 0)
            ::wait4(child, &status, 0, &usage);
        peakKilobytes = usage.ru_maxrss;
        // A run that saves no plan file ends with the code that says so.
        const int expected = request.savesPlan ? 0 : kBatchExitPlanNotSaved;
        if (!read || figures.exitCode != expected) {
            state.SkipWithError(("the run ended with " + std::to_string(figures.exitCode)).c_str());
            return;
        }
    }
    // The clustering started the peak again: the one before it may have been higher.
    const double peakBytes =
        std::max(static_cast<double>(peakKilobytes) * 1024, figures.peakBeforeClusteringBytes);
    state.counters["clustering_s"] = figures.clusteringSeconds;
    state.counters["clustering_cpu_s"] = figures.clusteringCpuSeconds;
    if (figures.clusteringPeakBytes > 0)
        state.counters["clustering_extra_MB"] =
            (figures.clusteringPeakBytes - figures.residentBeforeClusteringBytes) / 1e6;
    state.counters["peak_MB"] = peakBytes / 1e6;
    static constexpr std::array<const char*, kRunPhaseCount> kNames = {
        "orders_s",  "fleet_s",      "distances_s",   "order_tables_s",
        "problem_s", "first_plan_s", "search_phase_s"};
    if (request.stopAfterClustering) {
        // The phases before the first plan's.
        for (int phase = 0; phase < static_cast<int>(ERunPhase::FirstPlan); ++phase)
            state.counters[kNames[static_cast<std::size_t>(phase)]] =
                figures.phaseSeconds[static_cast<std::size_t>(phase)];
        state.counters["threads"] = request.threads;
        if (request.hashThreads > 0)
            state.counters["listHash"] = figures.listHash;
        return;
    }
    for (int phase = 0; phase < kRunPhaseCount; ++phase)
        state.counters[kNames[static_cast<std::size_t>(phase)]] =
            figures.phaseSeconds[static_cast<std::size_t>(phase)];
    state.counters["import_to_first_plan_s"] = figures.importToFirstPlanSeconds;
    state.counters["search_s"] = figures.searchSeconds;
    if (request.runningSeconds > 0)
        state.counters["past_running_time_s"] = figures.searchSeconds - figures.runningSeconds;
    state.counters["stop_late_s"] = figures.stopLateSeconds;
    state.counters["stop_wait_s"] = figures.stopWaitSeconds;
    state.counters["start_overran"] = figures.startOverran;
    state.counters["first_plan_untried"] = figures.firstPlanUntried;
    state.counters["placements"] = static_cast<double>(figures.insertion.placements);
    state.counters["trials"] = static_cast<double>(figures.insertion.trials);
    state.counters["widenings"] = static_cast<double>(figures.insertion.widenings);
    state.counters["widening_trials"] = static_cast<double>(figures.insertion.wideningTrials);
    state.counters["rejection_s"] = figures.rejectionSeconds;
    state.counters["rejection_whole_passes"] = figures.rejectionWholePasses;
    state.counters["nodes"] = figures.nodes;
    state.counters["matrix_MB"] = figures.matrixBytes / 1e6;
    state.counters["save_to_close_s"] = figures.saveToCloseSeconds;
    state.counters["resident_at_close_MB"] = figures.residentAtCloseBytes / 1e6;
    state.counters["peak_over_matrix"] =
        figures.matrixBytes > 0 ? peakBytes / figures.matrixBytes : 0;
}

void BM_LargeCompanyRun(benchmark::State& state)
{
    const double runningSeconds = static_cast<double>(state.range(1));
    RunLargeCompany(state, {.orders = static_cast<int>(state.range(0)),
                            .runningSeconds = runningSeconds,
                            .runEnd = std::to_string(runningSeconds / 60.0)});
}

// The same run without the plan file: at 20,000 orders that save takes minutes, while what is
// measured here is how far past its running time the search ends.
void BM_LargeCompanyRunUnsaved(benchmark::State& state)
{
    const double runningSeconds = static_cast<double>(state.range(1));
    RunLargeCompany(state, {.orders = static_cast<int>(state.range(0)),
                            .runningSeconds = runningSeconds,
                            .runEnd = std::to_string(runningSeconds / 60.0),
                            .savesPlan = false});
}

// One generation instead of a running time: the first plan is not cut short to keep one, so its
// step times the insertion of every order, up to the insertion's own limit ("CheapestTime", 300 s
// by default: first_plan_untried counts the orders a cut there left). The plan file of 50,000
// orders holds a matrix past the zip's 4 GiB, so that size is not saved.
void BM_LargeCompanyFirstPlan(benchmark::State& state)
{
    const auto orders = static_cast<int>(state.range(0));
    RunLargeCompany(state, {.orders = orders, .runEnd = "G1", .savesPlan = orders < 50000});
}

// The clustering alone, the program on the given threads; up to 5,000 orders the child clusters
// again on those threads for the list's hash, to compare two builds.
void BM_LargeCompanyClustering(benchmark::State& state)
{
    const auto orders = static_cast<int>(state.range(0));
    const auto threads = static_cast<int>(state.range(1));
    RunLargeCompany(state, {.orders = orders,
                            .runEnd = "G1",
                            .threads = threads,
                            .stopAfterClustering = true,
                            .hashThreads = orders <= 5000 ? threads : 0});
}

} // namespace large_company

// Orders, running time in seconds: 30 s where the first plan should take at most 15 s, else
// room for the first plan's own bound (60 s at 20,000, 5 min at 50,000) and the search after it.
// The test build's single pass plans 200 orders for 3 s.
BENCHMARK(large_company::BM_LargeCompanyRun)
    ->ArgNames({"orders", "running_s"})
    ->Args({trv::bench::SinglePassSize(1000, 200), trv::bench::SinglePassSize(30, 3)})
#ifndef TRV_BENCH_SINGLE_PASS
    ->Args({5000, 30})
    ->Args({20000, 90})
    ->Args({50000, 360})
#endif
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// Running times shorter than the start at 20,000 orders: the start overruns them. Then runs
// whose search starts and is stopped within a generation: 5,000 orders for 60 s (on a busy
// machine the first plan takes that long: 120 s), and 20,000 for long enough that the first plan
// completes.
#ifndef TRV_BENCH_SINGLE_PASS
BENCHMARK(large_company::BM_LargeCompanyRunUnsaved)
    ->ArgNames({"orders", "running_s"})
    ->Args({20000, 30})
    ->Args({20000, 90})
    ->Args({5000, 60})
    ->Args({5000, 120})
    ->Args({20000, 600})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
#endif

BENCHMARK(large_company::BM_LargeCompanyFirstPlan)
    ->ArgNames({"orders"})
    ->Arg(trv::bench::SinglePassSize(1000, 200))
#ifndef TRV_BENCH_SINGLE_PASS
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(50000)
#endif
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

BENCHMARK(large_company::BM_LargeCompanyClustering)
    ->ArgNames({"orders", "threads"})
    ->Args({trv::bench::SinglePassSize(1000, 200), 8})
#ifndef TRV_BENCH_SINGLE_PASS
    ->Args({1000, 1})
    ->Args({5000, 8})
    ->Args({5000, 1})
    ->Args({10000, 8})
    ->Args({20000, 8})
#endif
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
