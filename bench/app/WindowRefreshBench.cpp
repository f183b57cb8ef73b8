// What the windows cost the search: generations per second on the sample company with the map
// and the info panel refreshed every second, against the same run with no window open. Each arm
// is a program of its own (a forked child, as the program starts: headless batch host, or the
// window under the offscreen platform), so no state carries from one arm to the next; the arms
// alternate, and the ratio of their medians is reported.

#include "../support/ProgramFolder.h"
#include "app/BatchHost.h"
#include "app/MainFrm.h"
#include "app/ProgramObjects.h"
#include "app/QtStartupUi.h"
#include "app/TrevantorApp.h"
#include "document/TrevantorDoc.h"
#include "platform/Profile.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kThreads = 8;
constexpr int kMeasuredSeconds = 15;
constexpr int kRefreshMs = 1000;

// The sample company as `make demo` lays it out, in a folder of the child's own.
fs::path MakeProgramFolder()
{
    const fs::path root = trv::bench::MakeProgramFolder("trv-refresh", kThreads);
    fs::copy(fs::path(TRV_BENCH_SOURCE_DIR) / "samples" / "Demo", root / "Demo",
             fs::copy_options::recursive);
    return root;
}

void RunEvents(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Generations per second once the search runs, over the measured seconds; -1 when it never ran.
double MeasureGenerations(CTrevantorDoc* document, bool refresh)
{
    for (int waited = 0; document != nullptr && document->EngineGeneration() < 1; waited += 100) {
        if (waited > 300000)
            return -1;
        RunEvents(100);
    }
    if (document == nullptr)
        return -1;
    QTimer refresher;
    if (refresh) {
        // What the refresh tick does, every second instead of every five.
        QObject::connect(&refresher, &QTimer::timeout, [document] {
            document->ForceRefresh();
            document->OnRefreshCustomize();
        });
        refresher.start(kRefreshMs);
    }
    const int first = document->EngineGeneration();
    const auto start = std::chrono::steady_clock::now();
    RunEvents(kMeasuredSeconds * 1000);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return (document->EngineGeneration() - first) / seconds;
}

// Hands the rate to the parent and ends the child at once: a running search is not torn down.
[[noreturn]] void Report(int pipeEnd, double rate)
{
    const ssize_t written = ::write(pipeEnd, &rate, sizeof rate);
    ::_exit(written == sizeof rate ? 0 : 1);
}

// One arm in this (child) process: the program started as `main` starts it.
void RunArm(bool windows, int pipeEnd)
{
    const fs::path root = MakeProgramFolder();
    const std::vector<std::string> words = {"/BATCH",    "/Distribuciones+Meseta", "/", "/", "/5",
                                            "/Bench.opt"};
    static int argc = 1;
    static char name[] = "bench_app";
    static char* argv[] = {name, nullptr};
    const auto done = [&root, pipeEnd](double rate) {
        std::error_code ignored;
        fs::remove_all(root, ignored);
        Report(pipeEnd, rate);
    };
    ProgramObjects objects;
    if (windows) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        QApplication application(argc, argv);
        QtStartupUi ui(objects.App());
        if (!objects.App().InitInstance(words, ui))
            std::fprintf(stderr, "the window's start ended with %d\n", objects.App().ExitCode());
        done(MeasureGenerations(objects.App().Document(), true));
    }
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        ::unsetenv(variable);
    QCoreApplication application(argc, argv);
    CBatchHost host(objects.App());
    if (const int code = host.Start(words); code != 0)
        std::fprintf(stderr, "the batch start ended with %d\n", code);
    done(MeasureGenerations(host.Document(), false));
}

// Runs one arm in a child and reads its rate back; the child ends without tearing the run down.
double ForkArm(bool windows)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        RunArm(windows, pipeEnds[1]);
        ::_exit(1);
    }
    ::close(pipeEnds[1]);
    double rate = -1;
    if (child < 0 || ::read(pipeEnds[0], &rate, sizeof rate) != sizeof rate)
        rate = -1;
    ::close(pipeEnds[0]);
    if (child > 0)
        ::waitpid(child, nullptr, 0);
    return rate;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void BM_WindowRefreshGenerations(benchmark::State& state)
{
    std::vector<double> headless;
    std::vector<double> windowed;
    for (auto _ : state) {
        for (int round = 0; round < 3; ++round) {
            headless.push_back(ForkArm(false));
            windowed.push_back(ForkArm(true));
            std::fprintf(stderr, "round %d: %.1f generations/s with no window, %.1f with\n",
                         round + 1, headless.back(), windowed.back());
        }
    }
    const double alone = Median(headless);
    const double shown = Median(windowed);
    if (alone <= 0 || shown <= 0)
        state.SkipWithError("a run did not start its search");
    state.counters["gens_per_s_no_window"] = alone;
    state.counters["gens_per_s_windows"] = shown;
    state.counters["windows_over_none"] = alone > 0 ? shown / alone : 0;
}
BENCHMARK(BM_WindowRefreshGenerations)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
