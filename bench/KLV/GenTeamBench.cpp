#include "KLV/GenTeam.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <thread>

// The search's loops on time on a team of 8, as on a machine where another program keeps 3 of
// 8 processors busy at normal priority: the 3 members on them run for 3 ms at a time and are
// then held off for 27 ms, wherever they are. Each iteration is about 20 us of work, as a
// decoding of 100 orders.
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMembers = 8;
constexpr int kFirstHeld = 5;
constexpr std::int64_t kIterations = 64;

// About 20 us of the processor.
std::uint64_t Work(std::uint64_t seed)
{
    for (int k = 0; k < 6000; ++k)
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

} // namespace
