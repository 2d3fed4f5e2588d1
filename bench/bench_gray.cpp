// Gray tables: the histogram and the palette application over a 1024 x 1024
// image, timed beside a memcpy of the same image in the same run. The pixels
// are noise, the worst case for a histogram (no run of equal values helps).
// Wall time throughout.
#include "kernel/graytables.h"
#include "tests/test_image.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int16_t SIDE = 1024;

HIMAGE NoiseImage()
{
    HIMAGE h = TestImage(SIDE, SIDE);
    IMAGE* im = ImageRecord(h);
    std::mt19937 rng(7);
    uint8_t* block = LockImagePixels(h);
    for (int32_t i = 0; i < (int32_t)SIDE * SIDE; ++i) block[i] = (uint8_t)rng();
    UnlockImagePixels(h);
    im->rect = IRECT{0, 0, SIDE, SIDE};  // Select All
    return h;
}

void BM_GrayMemcpy(benchmark::State& state)
{
    std::vector<uint8_t> a((size_t)SIDE * SIDE, 1), b(a.size());
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)a.size());
}
BENCHMARK(BM_GrayMemcpy)->UseRealTime();

void BM_GetHistogram(benchmark::State& state)
{
    HIMAGE h = NoiseImage();
    GrayTables tables;
    for (auto _ : state) {
        GetHistogram(h, nullptr, tables);
        benchmark::DoNotOptimize(tables.histogram);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * SIDE * SIDE);
    DestroyImage(h);
}
BENCHMARK(BM_GetHistogram)->UseRealTime();

void BM_ApplyPalette(benchmark::State& state)
{
    HIMAGE h = NoiseImage();
    GrayTables tables;
    SetUsage(tables.usage, 255, 0);
    for (auto _ : state) {
        ApplyPalette(h, tables);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * SIDE * SIDE);
    DestroyImage(h);
}
BENCHMARK(BM_ApplyPalette)->UseRealTime();

// The palette manager's Equalize then Apply: the histogram is counted first,
// as the manager does on opening, and the table built from it each time.
void BM_EqualizeGrayPlusApplyPalette(benchmark::State& state)
{
    HIMAGE h = NoiseImage();
    GrayTables tables;
    GetHistogram(h, nullptr, tables);
    for (auto _ : state) {
        EqualizeGray(tables.histogram, tables);
        ApplyPalette(h, tables);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * SIDE * SIDE);
    DestroyImage(h);
}
BENCHMARK(BM_EqualizeGrayPlusApplyPalette)->UseRealTime();

}  // namespace
