#include "KLV/GenTeam.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <thread>

// The search's loops on time on a team of 4, one member of which the system holds off its
// processor now and then, as a member sharing a processor with a program at normal priority
// is held. Each iteration is about 20 us of work, as a decoding of 100 orders.
namespace {

constexpr int kMembers = 4;
constexpr std::int64_t kIterations = 64;

// About 20 us of the processor.
std::uint64_t Work(std::uint64_t seed)
{
    for (int k = 0; k < 6000; ++k)
        seed = seed * 6364136223846793005u + 1442695040888963407u;
    return seed;
}

// Arg: the held member's hold (ms), every 8th iteration it takes; 0 holds no one.
void LoopsOnTimeWithAHeldMember(benchmark::State& state)
{
    const auto hold = std::chrono::milliseconds(state.range(0));
    TThreadTeam team(kMembers);
    team.SetJoin(TThreadTeam::EJoin::OnTime);
    int heldTaken = 0;
    for (auto _ : state)
        team.For(
            TThreadTeam::ESchedule::Dynamic, kIterations, [](int) {},
            [&](std::int64_t i, int thread) {
                if (thread == kMembers - 1 && hold.count() > 0 && ++heldTaken % 8 == 0)
                    std::this_thread::sleep_for(hold);
                benchmark::DoNotOptimize(Work(static_cast<std::uint64_t>(i)));
            });
    state.counters["iterations/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * kIterations), benchmark::Counter::kIsRate);
}
BENCHMARK(LoopsOnTimeWithAHeldMember)
    ->ArgName("hold_ms")
    ->Arg(0)
    ->Arg(10)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

} // namespace
