// PCX decoding and encoding of 1024 x 1024 images, each timed beside a
// memcpy of the same image in the same run and reported as that multiple
// (counter "x_memcpy"). Pictures: a photograph-like one (smooth shading with
// sensor noise and flat areas, what the desktop's users open) with a colour
// table that makes decoding renumber, the same with gray tables, and random
// bytes, the worst case for run-length coding.
#include "kernel/imageio.h"
#include "tests/reported.h"
#include "tests/test_image.h"
#include "kernel/pcx.h"
#include "bench/timed.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

using namespace bench;

HIMAGE Photo()
{
    HIMAGE im = TestImage(kSide, kSide);
    std::mt19937 rng(1);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            double shade = 128 + 90 * std::sin(x / 97.0) * std::cos(y / 131.0);
            bool flat = (x / 128 + y / 128) % 5 == 0;  // a flat background patch
            int v = flat ? 20 : (int)shade + (int)(rng() % 5) - 2;
            SetImagePixel(im, (int16_t)x, (int16_t)y, (int16_t)std::clamp(v, 0, 255));
        }
    // A colour table in a brightness order of its own, so decoding renumbers.
    IMAGE* r = ImageRecord(im);
    for (int i = 0; i < 256; ++i) r->lut[i] = PALENTRY{(uint8_t)i, (uint8_t)(i * 7), (uint8_t)(255 - i), 0};
    r->color = 1;
    return im;
}

// The same picture with gray tables: a gray file, decoded without renumbering.
HIMAGE GrayPhoto()
{
    HIMAGE im = Photo();
    IMAGE* r = ImageRecord(im);
    for (int i = 0; i < 256; ++i) r->lut[i] = PALENTRY{(uint8_t)i, (uint8_t)i, (uint8_t)i, 0};
    r->color = 0;
    return im;
}

HIMAGE Noise() { return RandomImage(2); }

double MemcpyNs()
{
    static std::vector<uint8_t> from((size_t)kSide * kSide, 1), to((size_t)kSide * kSide);
    double best = 1e30;
    for (int round = 0; round < 5; ++round) {
        constexpr int reps = 40;
        const auto t0 = Clock::now();
        for (int i = 0; i < reps; ++i) {
            std::memcpy(to.data(), from.data(), from.size());
            benchmark::DoNotOptimize(to.data());
            benchmark::ClobberMemory();
        }
        best = std::min(best, std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / reps);
    }
    return best;
}

void Decode(benchmark::State& state, HIMAGE (*make)())
{
    HIMAGE im = make();
    std::vector<uint8_t> file;
    EncodePCX(im, file);
    DestroyImage(im);
    state.counters["file_bytes"] = (double)file.size();
    Timed(state, MemcpyNs, [&] { DestroyImage(DecodePCX(file.data(), file.size())); });
}

void Encode(benchmark::State& state, HIMAGE (*make)())
{
    HIMAGE im = make();
    std::vector<uint8_t> file;
    file.reserve((size_t)3 * kSide * kSide);
    Timed(state, MemcpyNs, [&] {
        EncodePCX(im, file);
        benchmark::DoNotOptimize(file.data());
    });
    DestroyImage(im);
}

void BM_PCXDecodePhoto(benchmark::State& state) { Decode(state, Photo); }
void BM_PCXDecodeGrayPhoto(benchmark::State& state) { Decode(state, GrayPhoto); }
void BM_PCXDecodeNoise(benchmark::State& state) { Decode(state, Noise); }
void BM_PCXEncodePhoto(benchmark::State& state) { Encode(state, Photo); }
void BM_PCXEncodeNoise(benchmark::State& state) { Encode(state, Noise); }

}  // namespace

BENCHMARK(BM_PCXDecodePhoto);
BENCHMARK(BM_PCXDecodeGrayPhoto);
BENCHMARK(BM_PCXDecodeNoise);
BENCHMARK(BM_PCXEncodePhoto);
BENCHMARK(BM_PCXEncodeNoise);
