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

// The size of a problem a benchmark builds: `full` where it is timed, `single` in the test build's
// single pass, which proves the same code runs (the full size took the sanitizers most of a
// minute).
constexpr int SinglePassSize(int full, int single)
{
#ifdef TRV_BENCH_SINGLE_PASS
    (void)full;
    return single;
#else
    (void)single;
    return full;
#endif
}

} // namespace trv::bench
