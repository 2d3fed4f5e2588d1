// Opening 1024 x 1024 FITS files through the reader the Open command uses
// (file read, cfitsio, mapping): a float image as telescopes write it, and a
// 16-bit one, the kind the first reader took. Times in milliseconds.
#include "kernel/fts.h"
#include "tests/reported.h"
#include "bench/timed.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace bench;

// A header of the given BITPIX, then a smooth sky with noise, big-endian.
std::vector<uint8_t> FitsFile(int bitpix)
{
    std::string h;
    // Header cards are exactly 80 characters with no line ends, so each text is padded and then
    // cut: "END" gains 77 spaces.
    auto card = [&h](const std::string& c) { h += (c + std::string(80, ' ')).substr(0, 80); };
    char line[81];
    card("SIMPLE  =                    T");
    std::snprintf(line, sizeof line, "BITPIX  = %20d", bitpix);
    card(line);
    card("NAXIS   =                    2");
    card("NAXIS1  =                 1024");
    card("NAXIS2  =                 1024");
    if (bitpix == 16) card("BZERO   =                32768");
    card("END");
    // Data starts on a 2880-byte boundary; the six or seven cards fill only 480 or 560 bytes, and
    // spaces make up the rest.
    h.resize(2880, ' ');
    std::vector<uint8_t> out(h.begin(), h.end());
    std::mt19937 rng(5);
    std::normal_distribution<float> noise(0, 3);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            float v = 1000 + 800 * std::sin(x / 90.0f) * std::cos(y / 70.0f) + noise(rng);
            if (bitpix == -32) {
                uint32_t bits;
                std::memcpy(&bits, &v, 4);
                for (int k = 3; k >= 0; --k) out.push_back((uint8_t)(bits >> (8 * k)));
            } else {
                // BITPIX 16 is signed, so flipping the top bit stores the value less 32768, which
                // BZERO adds back: 30000 is stored as -2768. The factor 30 spreads the sky over
                // about 6000 to 54000, inside 16 bits.
                uint16_t s = (uint16_t)((int)(v * 30) ^ 0x8000);
                out.push_back((uint8_t)(s >> 8));
                out.push_back((uint8_t)s);
            }
        }
    // Rounds up to whole 2880-byte records: the float file grows from 4197184 to 4199040 bytes.
    out.resize((out.size() + 2879) / 2880 * 2880, 0);
    return out;
}

void Open(benchmark::State& state, int bitpix)
{
    const std::vector<uint8_t> bytes = FitsFile(bitpix);
    char path[] = "/tmp/ordwell-bench-XXXXXX.fits";
    // The 5 is the length of ".fits", which stays while the X's are replaced in path itself, hence
    // a writable array.
    int fd = mkstemps(path, 5);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != (ssize_t)bytes.size()) {
        state.SkipWithError("cannot write the sample file");
        return;
    }
    close(fd);
    double best = 1e30;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        HIMAGE h = LoadFTS(path, 8);
        // The clock is read before DestroyImage, so best_ms leaves out freeing the image.
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        if (!h) state.SkipWithError("not read");
        DestroyImage(h);
    }
    // Every pass opens the file by name, so it is removed only after the loop.
    unlink(path);
    state.counters["best_ms"] = best;
}

void BM_FITSOpenFloat(benchmark::State& state) { Open(state, -32); }
void BM_FITSOpen16Bit(benchmark::State& state) { Open(state, 16); }

}  // namespace

BENCHMARK(BM_FITSOpenFloat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FITSOpen16Bit)->Unit(benchmark::kMillisecond);
