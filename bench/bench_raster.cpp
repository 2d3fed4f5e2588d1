// Opening 1024 x 1024 raster files from memory: the 8-bit paths that read
// as they always did (gray and palette PNG, 8-bit P5 PGM), and true colour,
// brought to 256 colours by quantization (a photograph-like RGB PNG and the
// same as a PPM) or kept gray (an RGB PNG whose pixels are all gray).
// Reported in milliseconds per open.
#include "kernel/imageio.h"
#include "tests/reported.h"
#include "tests/test_image.h"
#include "kernel/pgm.h"
#include "kernel/png.h"
#include "bench/timed.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

using namespace bench;

// Smooth fields of brightness and hue under a fine grain, as in a photograph.
std::vector<uint32_t> PhotoPixels(bool gray)
{
    std::vector<uint32_t> px((size_t)kSide * kSide);
    std::mt19937 rng(3);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            double u = x / (double)kSide, v = y / (double)kSide;
            double light = 120 + 90 * std::sin(5 * u + 3 * v * v) * std::cos(2 * v - u);
            double warm = gray ? 0 : 40 * std::sin(3 * u + 1), green = gray ? 0 : 30 * std::cos(4 * v - 2 * u);
            int grain = (int)(rng() % 7) - 3;
            auto c = [&](double s) { return (uint32_t)std::clamp((int)std::lround(s) + grain, 0, 255); };
            px[(size_t)y * kSide + x] =
                c(light + warm) << 16 | c(light + green - warm / 3) << 8 | c(light - warm - green / 2);
        }
    return px;
}

// The 8-bit picture the gray and palette files hold: the photograph's brightness.
HIMAGE PhotoImage(bool colour)
{
    std::vector<uint32_t> px = PhotoPixels(true);
    HIMAGE im = TestImage(kSide, kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            SetImagePixel(im, (int16_t)x, (int16_t)y, (int16_t)(px[(size_t)y * kSide + x] & 0xFF));
    if (colour) {
        IMAGE* r = ImageRecord(im);
        for (int i = 0; i < 256; ++i) r->lut[i] = PALENTRY{(uint8_t)i, (uint8_t)(i * 7), (uint8_t)(255 - i), 0};
        r->color = 1;
    }
    return im;
}

void Open(benchmark::State& state, const std::vector<uint8_t>& file, HIMAGE (*decode)(const uint8_t*, size_t))
{
    double best = 1e30;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        HIMAGE h = decode(file.data(), file.size());
        benchmark::DoNotOptimize(h);
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        DestroyImage(h);
    }
    state.counters["best_ms"] = best;
    state.counters["file_bytes"] = (double)file.size();
}

std::vector<uint8_t> RGBPNG(bool gray)
{
    std::vector<uint8_t> file;
    EncodeRGBPNG(kSide, kSide, PhotoPixels(gray).data(), file);
    return file;
}

void BM_OpenPNGRGBPhoto(benchmark::State& state) { Open(state, RGBPNG(false), DecodePNG); }
void BM_OpenPNGRGBGray(benchmark::State& state) { Open(state, RGBPNG(true), DecodePNG); }

void BM_OpenPPMPhoto(benchmark::State& state)
{
    std::vector<uint32_t> px = PhotoPixels(false);
    std::string header = "P6\n1024 1024\n255\n";
    std::vector<uint8_t> file(header.begin(), header.end());
    for (uint32_t p : px) file.insert(file.end(), {(uint8_t)(p >> 16), (uint8_t)(p >> 8), (uint8_t)p});
    Open(state, file, DecodePGM);
}

// The 8-bit picture in a file of our own writer's.
void OpenWritten(benchmark::State& state, bool colour, bool (*encode)(HIMAGE, std::vector<uint8_t>&),
                 HIMAGE (*decode)(const uint8_t*, size_t))
{
    HIMAGE im = PhotoImage(colour);
    std::vector<uint8_t> file;
    encode(im, file);
    DestroyImage(im);
    Open(state, file, decode);
}

void BM_OpenPNGPalette8(benchmark::State& state) { OpenWritten(state, true, EncodePNG, DecodePNG); }

// An 8-bit gray file, as other programs write them (libpng's simplified writer).
void BM_OpenPNGGray8(benchmark::State& state)
{
    std::vector<uint32_t> px = PhotoPixels(true);
    std::vector<uint8_t> gray(px.size());
    for (size_t i = 0; i < px.size(); ++i) gray[i] = (uint8_t)px[i];
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = image.height = kSide;
    image.format = PNG_FORMAT_GRAY;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, gray.data(), 0, nullptr);
    std::vector<uint8_t> file(size);
    if (!png_image_write_to_memory(&image, file.data(), &size, 0, gray.data(), 0, nullptr))
        state.SkipWithError("no gray PNG");
    file.resize(size);
    Open(state, file, DecodePNG);
}

void BM_OpenPGM8(benchmark::State& state) { OpenWritten(state, false, EncodePGM, DecodePGM); }

}  // namespace

BENCHMARK(BM_OpenPNGRGBPhoto)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenPNGRGBGray)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenPPMPhoto)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenPNGPalette8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenPNGGray8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenPGM8)->Unit(benchmark::kMillisecond);
