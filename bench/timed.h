// What the image benches share: 1024 x 1024 noise, and a routine's fastest
// call reported beside a copy of the same image timed in the same run
// (counter "x_memcpy").
#pragma once
#include "kernel/imageio.h"
#include "tests/test_image.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>

namespace bench {

constexpr int16_t kSide = 1024;
using Clock = std::chrono::steady_clock;

inline HIMAGE RandomImage(unsigned seed)
{
    HIMAGE im = TestImage(kSide, kSide);
    uint8_t* p = LockImagePixels(im);
    std::mt19937 rng(seed);
    for (size_t i = 0; i < (size_t)kSide * kSide; ++i) p[i] = (uint8_t)(rng() >> 24);
    UnlockImagePixels(im);
    return im;
}

// copyNs: the copy's time, measured in the way the caller's routines are
// best compared with.
template <typename Fn>
void Timed(benchmark::State& state, double (*copyNs)(), Fn fn)
{
    double best = 1e30;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        fn();
        benchmark::ClobberMemory();
        best = std::min(best, std::chrono::duration<double, std::nano>(Clock::now() - t0).count());
    }
    state.counters["x_memcpy"] = best / copyNs();
    state.SetBytesProcessed((int64_t)state.iterations() * kSide * kSide);
}

}  // namespace bench
