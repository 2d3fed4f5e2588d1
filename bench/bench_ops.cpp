// The operators on 1024 x 1024 images. Each benchmark also times a memcpy of
// the same image right after its own loop, in the same run, and reports its
// fastest call as a multiple of the fastest copy (counter "x_memcpy"), so a
// stray interruption of either side does not count.
#include "kernel/area.h"
#include "tests/test_image.h"
#include "kernel/frameop.h"
#include "kernel/geo.h"
#include "kernel/imageio.h"
#include "kernel/kernels.h"
#include "bench/timed.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

namespace {

using namespace bench;

struct Images {
    HIMAGE a = RandomImage(1), b = RandomImage(2), target = TestImage(kSide, kSide);
};

Images& Shared()
{
    static Images images;
    return images;
}

// The fastest of a few hundred copies of one image between two buffers,
// measured the way Timed measures a routine: one call at a time.
double MemcpyNs()
{
    static std::vector<uint8_t> from((size_t)kSide * kSide, 1), to((size_t)kSide * kSide);
    double best = 1e30;
    for (int i = 0; i < 300; ++i) {
        const auto t0 = Clock::now();
        memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        best = std::min(best, std::chrono::duration<double, std::nano>(Clock::now() - t0).count());
    }
    return best;
}

// One operator over the whole image, border excluded, as the convolution
// tool runs it: one call per row.
template <typename Row>
void WholeImage(benchmark::State& state, Row row)
{
    Images& im = Shared();
    Timed(state, MemcpyNs, [&] {
        for (int16_t y = 1; y < kSide - 1; ++y) row(im.a, im.target, y);
    });
}

void BM_Memcpy(benchmark::State& state)
{
    static std::vector<uint8_t> from((size_t)kSide * kSide, 1), to((size_t)kSide * kSide);
    Timed(state, MemcpyNs, [] {
        memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
    });
}

void BM_ConvolveGaussian(benchmark::State& state)
{
    const CONVKERNEL* k = &kernelTable[FindNamedKernel("gaussian")];
    WholeImage(state, [k](HIMAGE s, HIMAGE t, int16_t y) { ConvolveImageRow(s, t, 1, y, kSide - 2, k); });
}

void BM_ConvolveMeanRemoval(benchmark::State& state)
{
    const CONVKERNEL* k = &kernelTable[FindNamedKernel("mean removal")];
    WholeImage(state, [k](HIMAGE s, HIMAGE t, int16_t y) { ConvolveImageRow(s, t, 1, y, kSide - 2, k); });
}

void BM_Prewitt(benchmark::State& state)
{
    WholeImage(state, [](HIMAGE s, HIMAGE t, int16_t y) { PrewittImageRow(s, t, 1, y, kSide - 2); });
}

void BM_Sobel(benchmark::State& state)
{
    WholeImage(state, [](HIMAGE s, HIMAGE t, int16_t y) { SobelImageRow(s, t, 1, y, kSide - 2); });
}

void BM_Median(benchmark::State& state)
{
    WholeImage(state, [](HIMAGE s, HIMAGE t, int16_t y) { MedianImageRow(s, t, 1, y, kSide - 2); });
}

// Transforms make and free their result each time, as a command does.
template <typename Make>  // HIMAGE make(HIMAGE source, Status& status)
void Transform(benchmark::State& state, Make make)
{
    Images& im = Shared();
    Timed(state, MemcpyNs, [&] {
        Status status;
        DestroyImage(make(im.a, status));
    });
}

void BM_Mirror(benchmark::State& state)
{
    Transform(state, [](HIMAGE s, Status& st) { return MirrorImage(s, st); });
}
void BM_Flip(benchmark::State& state)
{
    Transform(state, [](HIMAGE s, Status& st) { return FlipImage(s, st); });
}
void BM_RotateLeft(benchmark::State& state)
{
    Transform(state, [](HIMAGE s, Status& st) { return RotateImage(s, ROTATE_LEFT, st); });
}
void BM_RotateRight(benchmark::State& state)
{
    Transform(state, [](HIMAGE s, Status& st) { return RotateImage(s, ROTATE_RIGHT, st); });
}
void BM_Scale1000(benchmark::State& state)
{
    Transform(state, [](HIMAGE s, Status& st) { return ScaleImage(s, 1000, 1000, st); });
}

void BM_CombineAdd(benchmark::State& state)
{
    Images& im = Shared();
    Timed(state, MemcpyNs, [&] {
        Status status;
        DestroyImage(FrameOpImage(im.a, im.b, FRAME_ADD, status));
    });
}

void BM_CombineMin(benchmark::State& state)
{
    Images& im = Shared();
    Timed(state, MemcpyNs, [&] {
        Status status;
        DestroyImage(FrameOpImage(im.a, im.b, FRAME_MIN, status));
    });
}

}  // namespace

BENCHMARK(BM_Memcpy);
BENCHMARK(BM_ConvolveGaussian);
BENCHMARK(BM_ConvolveMeanRemoval);
BENCHMARK(BM_Prewitt);
BENCHMARK(BM_Sobel);
BENCHMARK(BM_Median);
BENCHMARK(BM_Mirror);
BENCHMARK(BM_Flip);
BENCHMARK(BM_RotateLeft);
BENCHMARK(BM_RotateRight);
BENCHMARK(BM_Scale1000);
BENCHMARK(BM_CombineAdd);
BENCHMARK(BM_CombineMin);
