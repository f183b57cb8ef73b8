#pragma once

// A fuzz target's entry point, `TRV_FUZZ_TARGET(name) { ... data, size ... }`: libFuzzer's own in
// the fuzzing build (one program per target); in the replay program, where the targets share
// unity batches, a function named after the target, which FuzzReplayTargets.cpp lists.

#include <cstddef>
#include <cstdint>

#ifdef TRV_FUZZ_REPLAY
#define TRV_FUZZ_TARGET(name)                                                                      \
    extern "C" int trv_fuzz_replay_##name(const std::uint8_t* data, std::size_t size)
#else
#define TRV_FUZZ_TARGET(name)                                                                      \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
#endif
