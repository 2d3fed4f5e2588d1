// web_speed.cpp: the operations the browser edition is measured by, built
// twice by bench/web_speed.sh (natively, and with emcc into a page) and
// timed the same way in both: the convolution tool's median over a
// 1024 x 1024 image, and decoding a 1024 x 1024 PNG from memory. Prints
// `NAME VALUE` lines: each one's milliseconds, and checksums of the results,
// which must be the same in both builds.
#include "kernel/imageio.h"
#include "kernel/imageops.h"
#include "kernel/png.h"
#include "kernel/status.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>
#include <sys/stat.h>

namespace {

constexpr int16_t kSide = 1024;
constexpr int kRuns = 7;

double NowMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Milliseconds a run takes: the best of kRuns samples, each of as many runs
// as fill at least 20 ms, so a browser's coarse clock (0.1 ms steps) does
// not decide the figure; the best is the one least disturbed by whatever
// else the machine runs.
template <typename Run>
double Best(Run run)
{
    const auto sample = [&](int reps) {
        const double start = NowMs();
        for (int i = 0; i < reps; ++i) run();
        return NowMs() - start;
    };
    int reps = 1;
    for (double took = sample(reps); took < 20; took = sample(reps))
        reps = took <= 0 ? reps * 10 : std::max(reps + 1, (int)(reps * 25 / took));
    double best = 1e300;
    for (int k = 0; k < kRuns; ++k) best = std::min(best, sample(reps) / reps);
    return best;
}

// The pixels of an image, summed with their places: the page's results and
// the native ones must agree.
uint64_t Checksum(HIMAGE image)
{
    const IMAGE* im = ImageRecord(image);
    const uint8_t* pixels = im ? LockImagePixels(image) : nullptr;
    if (!pixels) return 0;
    uint64_t sum = 0;
    for (int y = 0; y < im->height; ++y)
        for (int x = 0; x < im->width; ++x) sum = sum * 1000003u + pixels[PixelOffset(*im, x, y)];
    UnlockImagePixels(image);
    return sum;
}

// A picture with smooth parts and edges, so neither the median's sort nor
// the PNG's filters meet only one case.
HIMAGE MakeImage(Status& status)
{
    HIMAGE image = CreateImage(kSide, kSide, status);
    if (!image) return 0;
    uint8_t* pixels = LockImagePixels(image);
    const IMAGE* im = ImageRecord(image);
    uint32_t noise = 12345;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            noise = noise * 1103515245u + 12345u;
            const int ring = ((x - 512) * (x - 512) + (y - 512) * (y - 512)) / 4096 & 1;
            pixels[PixelOffset(*im, x, y)] = (uint8_t)((ring ? x / 4 : 255 - y / 4) + (noise >> 29));
        }
    UnlockImagePixels(image);
    return image;
}

}  // namespace

int main(int argc, char** argv)
{
    // The thread count for the median (1 unless given): the page has one.
    const int threads = argc > 1 ? std::atoi(argv[1]) : 1;
    // The page's C library starts with a file mask of 0777, which would write
    // the PNG below with no permissions (app/web/main.cpp does the same).
    umask(022);
    Status status;
    HIMAGE image = MakeImage(status);
    if (!image) {
        std::fprintf(stderr, "web_speed: no 1024 x 1024 image\n");
        return 1;
    }
    ImageFilter median;
    median.type = FILTER_MEDIAN;
    const double medianMs = Best([&] {
        Status s;
        DestroyImage(FilterImage(image, median, nullptr, s, threads));
    });
    Status once;
    HIMAGE filtered = FilterImage(image, median, nullptr, once, threads);
    const uint64_t medianSum = Checksum(filtered);
    DestroyImage(filtered);
    const char* path = "web_speed.png";
    if (SavePNG(image, path, status) != 0) {
        std::fprintf(stderr, "web_speed: cannot write %s\n", path);
        return 1;
    }
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path);
    const double decodeMs = Best([&] {
        Status s;
        DestroyImage(DecodePNG(png.data(), png.size(), s));
    });
    HIMAGE decoded = DecodePNG(png.data(), png.size(), once);
    const uint64_t decodedSum = Checksum(decoded);
    DestroyImage(decoded);
    DestroyImage(image);
    std::printf(
        "median_1024_ms %.2f\npng_decode_1024_ms %.2f\nmedian_checksum %llu\npng_checksum %llu\npng_bytes %zu\n",
        medianMs, decodeMs, (unsigned long long)medianSum, (unsigned long long)decodedSum, png.size());
    return 0;
}
