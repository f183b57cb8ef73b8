#include "KLV/GenTeam.h"
#include "KLV/ThreadPriority.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

// The search's loops on time on a team of 8, as on a machine where another program keeps 3 of
// 8 processors busy at normal priority: the 3 members on them run for 3 ms at a time and are
// then held off for 27 ms, wherever they are. Each iteration is about 20 us of work, as a
// decoding of 100 orders.
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMembers = 8;
constexpr int kFirstHeld = 5;
constexpr std::int64_t kIterations = 64;

// About 20 us of the processor per 6000 rounds.
constexpr int kRoundsPerUs = 300;
std::uint64_t Work(std::uint64_t seed, int rounds = 20 * kRoundsPerUs)
{
    for (int k = 0; k < rounds; ++k)
        seed = seed * 6364136223846793005u + 1442695040888963407u;
    return seed;
}

// When a member on a busy processor last got it.
struct alignas(64) TTurn
{
    Clock::time_point since{};
};

// Holds the member once it has had its processor for 3 ms; a member out of the loops for as
// long as a hold has its processor again.
void HoldOnBusyProcessor(TTurn& turn)
{
    using std::chrono::milliseconds;
    const Clock::time_point now = Clock::now();
    if (now - turn.since > milliseconds(30)) {
        turn.since = now;
    } else if (now - turn.since > milliseconds(3)) {
        std::this_thread::sleep_for(milliseconds(27));
        turn.since = Clock::now();
    }
}

// Arg: 1 with 3 members on busy processors, 0 with none.
void LoopsOnTimeWithBusyProcessors(benchmark::State& state)
{
    const bool busy = state.range(0) != 0;
    TThreadTeam team(kMembers);
    team.SetJoin(TThreadTeam::EJoin::OnTime);
    TTurn turns[kMembers];
    for (auto _ : state)
        team.For(
            TThreadTeam::ESchedule::Dynamic, kIterations, [](int) {},
            [&](std::int64_t i, int thread) {
                if (busy && thread >= kFirstHeld)
                    HoldOnBusyProcessor(turns[thread]);
                benchmark::DoNotOptimize(Work(static_cast<std::uint64_t>(i)));
            });
    state.counters["iterations/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * kIterations), benchmark::Counter::kIsRate);
}
BENCHMARK(LoopsOnTimeWithBusyProcessors)
    ->ArgName("busy")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// The first plan's shape: the calling thread works alone between short loops (one per
// placement, a few dozen trials of about 20 us). Arg gap: its serial work between loops, in us;
// busy: 1 with 3 threads at normal priority that keep processors busy while the team runs at the
// search's lower priority (the shipped "Prioridad"), as other programs on a planner's desktop;
// onTime: 1 for loops that wait only for the members on time, 0 for loops of every member.
// The team's calling thread is one of the benchmark's own, so that its lowered priority and its
// helpers end with the benchmark.
constexpr int kSearchPriority = -2;
constexpr int kStepsPerRun = 16;
constexpr std::int64_t kTrials = 32;

void SerialStepsAndShortLoops(benchmark::State& state)
{
    const int gapRounds = static_cast<int>(state.range(0)) * kRoundsPerUs;
    const bool busy = state.range(1) != 0;
    const bool onTime = state.range(2) != 0;
    std::atomic<bool> stop{false};
    std::vector<std::thread> loads;
    for (int k = 0; busy && k < 3; ++k)
        loads.emplace_back([&stop] {
            for (std::uint64_t seed = 1; !stop.load(std::memory_order_relaxed);)
                seed = Work(seed, 1000);
        });
    std::atomic<int> asked{0};
    std::atomic<int> done{0};
    std::thread caller([&] {
        SetWorkerThreadPriority(kSearchPriority);
        TThreadTeam team(kMembers);
        team.SetJoin(onTime ? TThreadTeam::EJoin::OnTime : TThreadTeam::EJoin::Every);
        std::uint64_t seed = 1;
        for (int seen = 0;;) {
            asked.wait(seen);
            seen = asked.load();
            if (seen < 0)
                return;
            for (int step = 0; step < kStepsPerRun; ++step) {
                seed = Work(seed, gapRounds);
                benchmark::DoNotOptimize(seed);
                team.For(
                    TThreadTeam::ESchedule::Dynamic, kTrials,
                    [](int) { SetWorkerThreadPriority(kSearchPriority); },
                    [](std::int64_t i, int) {
                        benchmark::DoNotOptimize(Work(static_cast<std::uint64_t>(i)));
                    });
            }
            done.fetch_add(1);
            done.notify_one();
        }
    });
    for (auto _ : state) {
        const int before = done.load();
        asked.fetch_add(1);
        asked.notify_one();
        while (done.load() == before)
            done.wait(before);
    }
    asked.store(-1);
    asked.notify_one();
    caller.join();
    stop = true;
    for (std::thread& load : loads)
        load.join();
    // Seconds per step.
    state.counters["step"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kStepsPerRun),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(SerialStepsAndShortLoops)
    ->ArgNames({"gap", "busy", "onTime"})
    ->ArgsProduct({{20, 200, 1000}, {0, 1}, {1}})
    ->Args({200, 1, 0})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

} // namespace
