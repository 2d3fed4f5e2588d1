// Histogram and gray-table algorithms over a caller's GrayTables.
//
// Sections:
//   Counting in bands
//   Histogram
//   The three stages
//   Colours
//   LUT files
#include "kernel/graytables.h"
#include "kernel/inputfile.h"

#include "kernel/parallel.h"
#include "kernel/safesave.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define HISTO_X86 1
#endif

namespace {

void ShowText(const HistoProgress* progress, const char* text)
{
    if (progress && progress->text) progress->text(progress->context, text);
}

void ShowPercent(const HistoProgress* progress, int16_t percent)
{
    if (progress && progress->percent) progress->percent(progress->context, percent);
}

// The visited part of a rectangle: its edges clipped to the image, so a rect
// that reaches outside (a damaged file's offsets, a typed --rect) touches no
// memory outside the block. Right and bottom exclusive.
struct Span {
    int left, top, right, bottom;
    bool Empty() const { return right <= left || bottom <= top; }
};

Span Clip(const IMAGE& im, const IRECT& r)
{
    Span s{r.left, r.top, r.right, r.bottom};
    if (s.left < 0) s.left = 0;
    if (s.top < 0) s.top = 0;
    if (s.right > im.width) s.right = im.width;
    if (s.bottom > im.height) s.bottom = im.height;
    return s;
}

// Four sub-tables so consecutive equal pixels do not wait on one counter.
struct Counters {
    uint32_t t[4][HISTO_BINS];
};

// The bytes are taken eight at a time into a register: the counters are
// stores a byte pointer could alias, so reading p[i] after each would reload.
void Count(const uint8_t* p, size_t n, Counters& c)
{
    uint32_t(*t)[HISTO_BINS] = c.t;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        t[0][w & 0xFF]++;
        t[1][(w >> 8) & 0xFF]++;
        t[2][(w >> 16) & 0xFF]++;
        t[3][(w >> 24) & 0xFF]++;
        t[0][(w >> 32) & 0xFF]++;
        t[1][(w >> 40) & 0xFF]++;
        t[2][(w >> 48) & 0xFF]++;
        t[3][w >> 56]++;
    }
    for (; i < n; ++i) t[0][p[i]]++;
}

// ---- Counting in bands
//
// Counting is bound by one counter update per pixel (about a cycle each), so
// a large area is counted in bands of rows at once (kernel/parallel.h), each
// band into counters of its own, added up in band order afterwards.

void AddCounters(const Counters& part, Counters& c)
{
    for (int t = 0; t < 4; ++t)
        for (int k = 0; k < HISTO_BINS; ++k) c.t[t][k] += part.t[t][k];
}

// Rows top ... bottom - 1 of a block, n bytes each from column left, added to c.
void CountRows(const uint8_t* block, const IMAGE& im, int left, int top, int bottom, size_t n, int threads, Counters& c)
{
    const int64_t rows = bottom - top;
    const int bands = ParallelBands(rows, threads, (int64_t)n);
    std::vector<Counters> parts((size_t)bands);  // zero
    ParallelJobs(bands, [&](int i) {
        for (int64_t y = top + BandStart(rows, bands, i); y < top + BandStart(rows, bands, i + 1); ++y)
            Count(block + PixelOffset(im, left, (int)y), n, parts[(size_t)i]);
    });
    for (const Counters& part : parts) AddCounters(part, c);
}

// A run of bytes is taken as rows of this many for the bands.
constexpr size_t BYTE_ROW = 64 * 1024;

void MapScalar(uint8_t* p, size_t n, const uint8_t* m)
{
    for (size_t i = 0; i < n; ++i) p[i] = m[p[i]];
}

#ifdef HISTO_X86
// 256-entry table look-up 32 bytes at a time: sixteen 16-entry shuffles, each
// answering only for the bytes whose high nibble selects it.
__attribute__((target("avx2"))) void MapAVX2(uint8_t* p, size_t n, const uint8_t* m)
{
    __m256i t[16];
    for (int j = 0; j < 16; ++j) t[j] = _mm256_broadcastsi128_si256(_mm_loadu_si128((const __m128i*)(m + 16 * j)));
    const __m256i low4 = _mm256_set1_epi8(0x0F);
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        __m256i v = _mm256_loadu_si256((const __m256i*)(p + i));
        __m256i lo = _mm256_and_si256(v, low4);
        __m256i hi = _mm256_and_si256(_mm256_srli_epi16(v, 4), low4);
        __m256i r = _mm256_shuffle_epi8(t[0], lo);
#define HISTO_STEP(j) \
    r = _mm256_blendv_epi8(r, _mm256_shuffle_epi8(t[j], lo), _mm256_cmpeq_epi8(hi, _mm256_set1_epi8(j)));
        // The fifteen steps, one statement each.
        // clang-format off
        HISTO_STEP(1) HISTO_STEP(2) HISTO_STEP(3) HISTO_STEP(4) HISTO_STEP(5) HISTO_STEP(6) HISTO_STEP(7)
        HISTO_STEP(8) HISTO_STEP(9) HISTO_STEP(10) HISTO_STEP(11) HISTO_STEP(12) HISTO_STEP(13) HISTO_STEP(14)
        HISTO_STEP(15)
#undef HISTO_STEP
        _mm256_storeu_si256((__m256i*)(p + i), r);
        // clang-format on
    }
    MapScalar(p + i, n - i, m);
}

bool HaveAVX2()
{
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}
#endif

void MapRun(uint8_t* p, size_t n, const uint8_t* m)
{
#ifdef HISTO_X86
    if (HaveAVX2()) {
        MapAVX2(p, n, m);
        return;
    }
#endif
    MapScalar(p, n, m);
}

}  // namespace

void CountBytes(const uint8_t* bytes, size_t n, int32_t* hist, int threads)
{
    const int64_t rows = (int64_t)((n + BYTE_ROW - 1) / BYTE_ROW);
    const int bands = ParallelBands(rows, threads, (int64_t)BYTE_ROW);
    std::vector<Counters> parts((size_t)bands);  // zero
    ParallelJobs(bands, [&](int i) {
        const size_t from = (size_t)BandStart(rows, bands, i) * BYTE_ROW;
        const size_t to = std::min(n, (size_t)BandStart(rows, bands, i + 1) * BYTE_ROW);
        Count(bytes + from, to - from, parts[(size_t)i]);
    });
    Counters c{};
    for (const Counters& part : parts) AddCounters(part, c);
    for (int k = 0; k < HISTO_BINS; ++k) hist[k] += (int32_t)(c.t[0][k] + c.t[1][k] + c.t[2][k] + c.t[3][k]);
}

void MapBytes(uint8_t* bytes, size_t n, const uint8_t* mapping, int threads)
{
    ParallelRows((int64_t)((n + BYTE_ROW - 1) / BYTE_ROW), threads,
                 [&](int64_t begin, int64_t end) {
                     const size_t from = (size_t)begin * BYTE_ROW, to = std::min(n, (size_t)end * BYTE_ROW);
                     MapRun(bytes + from, to - from, mapping);
                 },
                 (int64_t)BYTE_ROW);
}

void ResetGrayTables(GrayTables& t)
{
    for (int i = 0; i < HISTO_BINS; ++i) {
        t.histogram[i] = 0;
        t.stretch[i] = t.gamma[i] = t.usage[i] = (uint8_t)i;
        t.fileLUT[i] = RGBENTRY{(uint8_t)i, (uint8_t)i, (uint8_t)i};
    }
    t.smooth = 0;
    t.black = 0;
    t.white = 255;
}

// ---- Histogram

int16_t GetHistogram(HIMAGE image, const IRECT* rect, GrayTables& tables, const HistoProgress* progress, int threads)
{
    ShowText(progress, "Calculating image histogram...");
    int32_t* histogram = tables.histogram;
    for (int i = 0; i < HISTO_BINS; ++i) histogram[i] = 0;
    IMAGE* im = ImageRecord(image);
    if (im) {
        Span s = Clip(*im, rect ? *rect : im->rect);
        uint8_t* block = s.Empty() ? nullptr : LockImagePixels(image);
        if (block) {
            Counters c{};
            CountRows(block, *im, s.left, s.top, s.bottom, (size_t)(s.right - s.left), threads, c);
            UnlockImagePixels(image);
            for (int k = 0; k < HISTO_BINS; ++k)
                histogram[k] = (int32_t)(c.t[0][k] + c.t[1][k] + c.t[2][k] + c.t[3][k]);
        }
    }
    if (tables.smooth) {
        SmoothHist(histogram);
        SmoothHist(histogram);
        SmoothHist(histogram);
    }
    ShowText(progress, "Done.");
    return 0;
}

void SmoothHist(int32_t* histogram)
{
    int32_t scratch[HISTO_BINS];
    std::memcpy(scratch, histogram, sizeof scratch);
    for (int i = 2; i <= 254; ++i) scratch[i] = histogram[i - 1] / 3 + histogram[i] / 3 + histogram[i + 1] / 3;
    std::memcpy(histogram, scratch, sizeof scratch);
}

// ---- The three stages

void StretchGray(uint8_t* table, int16_t low, int16_t high, const HistoProgress* progress)
{
    ShowText(progress, "Calculating gray stretch table...");
    if (high <= low) return;
    // Written for every index whatever the levels, so no table cell outside 0..255 is touched.
    for (int i = 0; i < HISTO_BINS; ++i) {
        if (i < low)
            table[i] = 0;
        else if (i < high)
            table[i] = (uint8_t)(int)((double)(i - low) / (double)(high - low) * 255);
        else
            table[i] = 255;
    }
    ShowText(progress, "");
}

void EqualizeGray(const int32_t* histogram, GrayTables& tables, const HistoProgress* progress)
{
    ShowText(progress, "Calculating gray table for histogram equalization...");
    tables.black = 0;
    tables.white = 255;
    int32_t total = 0;
    for (int i = 0; i < HISTO_BINS; ++i) total += histogram[i];
    int32_t quota = total / 256;
    int32_t level = 0, carry = 0;
    for (int i = 0; i < HISTO_BINS; ++i) {
        int32_t start = level;
        carry += histogram[i];
        while (carry > quota && level < 255) {
            carry -= quota;
            ++level;
        }
        tables.stretch[i] = (uint8_t)((start + level) / 2);
    }
    ShowText(progress, "");
}

void SetGamma(HIMAGE image, uint8_t* table, float gamma)
{
    if ((double)gamma > 1.0 || (double)gamma < 0.2) return;
    IMAGE* im = ImageRecord(image);
    if (!im) return;
    // An image gamma of 0 (or anything not positive) gives no finite exponent:
    // the table is left as it was.
    if (!(im->gamma > 0.0f)) return;
    float e = gamma / im->gamma;
    if (!std::isfinite(e) || !(e > 0.0f)) return;
    float top = (float)std::pow(255.0, (double)e);
    if (!std::isfinite(top) || !(top > 0.0f)) return;
    for (int i = 0; i < HISTO_BINS; ++i) {
        float v = (float)std::pow((double)i, (double)e);
        float q = v / top * 255;
        table[i] = (uint8_t)(int)(q > 255.0f ? 255.0f : q);
    }
}

void SetUsage(uint8_t* table, int16_t black, int16_t white)
{
    for (int i = 0; i < HISTO_BINS; ++i) table[i] = (uint8_t)((int)((double)i / 255 * (white - black) + black) & 0xFF);
}

void ComposeGray(const GrayTables& t, uint8_t* mapping)
{
    for (int p = 0; p < HISTO_BINS; ++p) mapping[p] = t.usage[t.gamma[t.stretch[p]]];
}

void ApplyPalette(HIMAGE image, const GrayTables& tables, const HistoProgress* progress, int threads)
{
    ShowText(progress, "Applying LUT transform to the pixel data...");
    IMAGE* im = ImageRecord(image);
    if (im) {
        const IRECT r = im->rect;
        if (r.right - r.left > 0 && r.bottom > r.top) {
            uint8_t mapping[HISTO_BINS];
            ComposeGray(tables, mapping);
            Span s = Clip(*im, r);
            uint8_t* block = s.Empty() ? nullptr : LockImagePixels(image);
            // The rect's rows report their percentages in order, as a run row
            // by row did (one without pixels stopped at the first row it
            // would map), then the bands map the rows inside the image.
            const int32_t rows = r.bottom - r.top;
            const int32_t reported = block || s.Empty() ? r.bottom : s.top + 1;
            for (int32_t y = r.top; y < reported; ++y) ShowPercent(progress, (int16_t)((y - r.top) * 100 / rows));
            if (block) {
                const size_t n = (size_t)(s.right - s.left);
                ParallelRows(
                    s.bottom - s.top, threads,
                    [&](int64_t begin, int64_t end) {
                        for (int64_t y = s.top + begin; y < s.top + end; ++y)
                            MapRun(block + PixelOffset(*im, s.left, (int)y), n, mapping);
                    },
                    (int64_t)n);
                UnlockImagePixels(image);
            }
        }
    }
    ShowText(progress, "Done.");
}

// ---- Colours

// Luma with the television weights (ITU-R BT.601): 0.299 red, 0.587 green,
// 0.114 blue, rounded, so a gray colour gives its own value back.
uint8_t RGBtoGS(COLORVALUE colour)
{
    uint32_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    return (uint8_t)((299 * r + 587 * g + 114 * b + 500) / 1000);
}

COLORVALUE GStoRGB(uint8_t gray) { return (COLORVALUE)gray | ((COLORVALUE)gray << 8) | ((COLORVALUE)gray << 16); }

// The index is not limited by the callers' contract alone: one outside 0..255
// is ignored rather than written past the table.
void SetLUT(HIMAGE image, int16_t index, COLORVALUE colour)
{
    IMAGE* im = ImageRecord(image);
    if (!im || index < 0 || index >= IMAGE_COLORS) return;
    im->lut[index].red = (uint8_t)(colour & 0xFF);
    im->lut[index].green = (uint8_t)((colour >> 8) & 0xFF);
    im->lut[index].blue = (uint8_t)((colour >> 16) & 0xFF);
}

COLORVALUE GetLUT(HIMAGE image, int16_t index)
{
    IMAGE* im = ImageRecord(image);
    if (!im || index < 0 || index >= IMAGE_COLORS) return 0;
    const PALENTRY& e = im->lut[index];
    return (COLORVALUE)e.red | ((COLORVALUE)e.green << 8) | ((COLORVALUE)e.blue << 16);
}

// ---- LUT files

namespace {

// One "%d" of the scan, over a stream: blanks skipped, optional sign, digits.
// Returns 1 when a number was converted, 0 on a token that is not one (its
// first character stays unread, as the scanner leaves it), -1 at the end.
int ScanNumber(FILE* f, int32_t* value)
{
    int c;
    do c = std::getc(f);
    while (c != EOF && std::isspace(c));
    if (c == EOF) return -1;
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        c = std::getc(f);
        if (c == EOF) return -1;
    }
    if (!std::isdigit(c)) {
        std::ungetc(c, f);
        return 0;
    }
    uint32_t v = 0;  // modulo 2^32: only the low 8 bits are kept
    while (c != EOF && std::isdigit(c)) {
        v = v * 10u + (uint32_t)(c - '0');
        c = std::getc(f);
    }
    if (c != EOF) std::ungetc(c, f);
    *value = (int32_t)(negative ? 0u - v : v);
    return 1;
}

}  // namespace

int16_t LoadLUT(const char* path, GrayTables& tables, Status& status)
{
    errno = ENOENT;
    FILE* f = path ? OpenRegularStream(path, "r") : nullptr;
    if (!f) {
        status.Fail(OpenFailureCode(errno), "ERROR", "Unable to open LUT file!", KB_OK | KB_ICONEXCLAMATION);
        return 0;
    }
    int16_t attempts = 0;
    bool atEnd = false;
    // The three numbers live across attempts: a triple cut short stores what
    // it converted, and the rest of its entry takes the numbers of the
    // attempt before it.
    int32_t v[3] = {0, 0, 0};
    bool held[3] = {false, false, false};
    while (attempts < 256 && !atEnd) {
        int converted = 0;
        while (converted < 3) {
            int r = ScanNumber(f, &v[converted]);
            if (r <= 0) break;
            ++converted;
        }
        atEnd = std::feof(f) || std::ferror(f);
        if (converted > 0) {
            RGBENTRY& e = tables.fileLUT[attempts];
            uint8_t* component[3] = {&e.red, &e.green, &e.blue};
            for (int k = 0; k < 3; ++k) {
                held[k] = held[k] || k < converted;
                if (held[k]) *component[k] = (uint8_t)(v[k] & 0xFF);
            }
        }
        ++attempts;
    }
    std::fclose(f);
    return attempts;
}

int16_t SaveLUT(HIMAGE image, const char* path, Status& status)
{
    IMAGE* im = ImageRecord(image);
    if (!im) return status.Fail(StatusCode::BAD_ARGUMENT), 0;
    SafeFile out;
    if (!out.Open(path, status)) return status.Fail(StatusCode::WRITE_FAILED), 0;
    int16_t lines = 0;
    for (int k = 0; k < IMAGE_COLORS; ++k) {
        ++lines;
        if (std::fprintf(out.Stream(), "%03d %03d %03d\n", im->lut[k].red, im->lut[k].green, im->lut[k].blue) < 0) {
            out.Fail();
            break;
        }
    }
    // Written beside the old file and renamed over it only when whole.
    // Commit adds "Unable to write output file!" when it fails.
    if (!out.Commit(status)) {
        return 0;
    }
    return lines;
}
