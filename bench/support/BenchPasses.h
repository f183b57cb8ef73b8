#pragma once

#include <benchmark/benchmark.h>

namespace trv::bench {

// A benchmark that fixes its own count of iterations or repetitions takes it from here. The test
// build (TRV_BENCH_SINGLE_PASS) runs every benchmark once, to prove the program still runs; there
// a count of several is one, as its timings mean nothing under the sanitizers.
constexpr benchmark::IterationCount FixedIterations(benchmark::IterationCount count)
{
#ifdef TRV_BENCH_SINGLE_PASS
    (void)count;
    return 1;
#else
    return count;
#endif
}

constexpr int FixedRepetitions(int count)
{
#ifdef TRV_BENCH_SINGLE_PASS
    (void)count;
    return 1;
#else
    return count;
#endif
}

} // namespace trv::bench
