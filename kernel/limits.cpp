// Display limits: the parser, the limits each mode finds, and the linear
// map with clipping that every wide-sample reader shares.
//
// Sections:
//   Parsing
//   Reading rows
//   Order statistics (P%)
//   zscale
//   The map
#include "kernel/limits.h"

#include "kernel/limits_simd.h"
#include "kernel/parallel.h"
#include "kernel/refuse.h"
#include "kernel/truecolour.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <strings.h>
#include <type_traits>
#include <vector>

const char* const LIMITS_FORMS = "limits are auto, minmax, zscale, P% (0 < P <= 100) or LO,HI (LO below HI)";

// ---- Parsing

namespace {

// A finite number filling [from, to) whole, blanks at its ends allowed.
bool WholeNumber(const char* from, const char* to, double& v)
{
    while (from < to && std::isspace((unsigned char)*from)) ++from;
    while (to > from && std::isspace((unsigned char)to[-1])) --to;
    if (from == to) return false;
    const std::string text(from, to);
    char* end = nullptr;
    v = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() && std::isfinite(v);
}

}  // namespace

bool ParseDisplayLimits(const char* text, DisplayLimits& out)
{
    if (!text) return false;
    const char* from = text;
    const char* to = text + std::strlen(text);
    while (from < to && std::isspace((unsigned char)*from)) ++from;
    while (to > from && std::isspace((unsigned char)to[-1])) --to;
    const std::string word(from, to);
    DisplayLimits l;
    if (strcasecmp(word.c_str(), "auto") == 0) {
        l.mode = LimitsMode::AUTO;
    } else if (strcasecmp(word.c_str(), "minmax") == 0) {
        l.mode = LimitsMode::MINMAX;
    } else if (strcasecmp(word.c_str(), "zscale") == 0) {
        l.mode = LimitsMode::ZSCALE;
    } else if (!word.empty() && word.back() == '%') {
        double p = 0;
        if (!WholeNumber(word.c_str(), word.c_str() + word.size() - 1, p) || !(p > 0 && p <= 100)) return false;
        l.mode = LimitsMode::PERCENT;
        l.percent = p;
    } else {
        const size_t comma = word.find(',');
        if (comma == std::string::npos || word.find(',', comma + 1) != std::string::npos) return false;
        double lo = 0, hi = 0;
        if (!WholeNumber(word.c_str(), word.c_str() + comma, lo) ||
            !WholeNumber(word.c_str() + comma + 1, word.c_str() + word.size(), hi) || !(lo < hi))
            return false;
        l.mode = LimitsMode::VALUES;
        l.lo = lo;
        l.hi = hi;
    }
    out = l;
    return true;
}

std::string DisplayLimitsText(const DisplayLimits& limits)
{
    char text[80];
    switch (limits.mode) {
    case LimitsMode::AUTO:
        return "auto";
    case LimitsMode::MINMAX:
        return "minmax";
    case LimitsMode::ZSCALE:
        return "zscale";
    case LimitsMode::PERCENT:
        std::snprintf(text, sizeof text, "%.17g%%", limits.percent);
        return text;
    case LimitsMode::VALUES:
        std::snprintf(text, sizeof text, "%.17g,%.17g", limits.lo, limits.hi);
        return text;
    }
    return "auto";
}

// ---- Reading rows

namespace {

template <class T>
T Load(const uint8_t* p, bool bigEndian)
{
    using U = std::conditional_t<
        sizeof(T) == 1, uint8_t,
        std::conditional_t<sizeof(T) == 2, uint16_t, std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>;
    U u;
    std::memcpy(&u, p, sizeof u);
    if (bigEndian != (std::endian::native == std::endian::big)) {
        if constexpr (sizeof(U) == 2) u = __builtin_bswap16(u);
        if constexpr (sizeof(U) == 4) u = __builtin_bswap32(u);
        if constexpr (sizeof(U) == 8) u = __builtin_bswap64(u);
    }
    return std::bit_cast<T>(u);
}

// A float with a zero exponent (a zero or a denormal) as 0.
template <class T>
T Underflow(T v)
{
    if constexpr (std::is_floating_point_v<T>) return std::fpclassify(v) == FP_SUBNORMAL ? T(0) : v;
    return v;
}

template <class T, bool BIG>
void Convert(const uint8_t* p, int64_t n, double scale, double zero, bool underflow, double* out)
{
    if constexpr (std::is_floating_point_v<T>)
        if (underflow) {
            for (int64_t i = 0; i < n; ++i) out[i] = (double)Underflow(Load<T>(p + i * sizeof(T), BIG)) * scale + zero;
            return;
        }
    if (scale == 1 && zero == 0) {
        for (int64_t i = 0; i < n; ++i) out[i] = (double)Load<T>(p + i * sizeof(T), BIG);
    } else {
        for (int64_t i = 0; i < n; ++i) out[i] = (double)Load<T>(p + i * sizeof(T), BIG) * scale + zero;
    }
}

template <bool BIG>
void ConvertKind(SampleKind kind, const uint8_t* p, int64_t n, double scale, double zero, bool u, double* out)
{
    switch (kind) {
    case SampleKind::U8:
        return Convert<uint8_t, BIG>(p, n, scale, zero, u, out);
    case SampleKind::U16:
        return Convert<uint16_t, BIG>(p, n, scale, zero, u, out);
    case SampleKind::I16:
        return Convert<int16_t, BIG>(p, n, scale, zero, u, out);
    case SampleKind::I32:
        return Convert<int32_t, BIG>(p, n, scale, zero, u, out);
    case SampleKind::I64:
        return Convert<int64_t, BIG>(p, n, scale, zero, u, out);
    case SampleKind::F32:
        return Convert<float, BIG>(p, n, scale, zero, u, out);
    case SampleKind::F64:
        return Convert<double, BIG>(p, n, scale, zero, u, out);
    }
}

bool Finite(double v) { return v - v == 0; }

size_t SampleBytes(SampleKind kind)
{
    switch (kind) {
    case SampleKind::U8:
        return 1;
    case SampleKind::U16:
    case SampleKind::I16:
        return 2;
    case SampleKind::I32:
    case SampleKind::F32:
        return 4;
    case SampleKind::I64:
    case SampleKind::F64:
        return 8;
    }
    return 8;
}

// Calls f(row values, width) for rows [from, to), one row buffer for all.
template <class F>
void EachRow(const SampleRows& s, int64_t from, int64_t to, F&& f)
{
    std::vector<double> row((size_t)std::max<int64_t>(s.width, 0));
    for (int64_t y = from; y < to; ++y) {
        SampleRowValues(s, y, row.data());
        f(row.data(), s.width);
    }
}

// FITS's own floats, unscaled, on a processor the vector loops run on.
bool FitsFloats(const SampleRows& s)
{
    return s.kind == SampleKind::F32 && s.bigEndian && s.underflowZero && s.scale == 1 && s.zero == 0 &&
           limits_simd::Available();
}

// Bands of rows for the passes that can split, as the other whole-frame
// operators take them: each band writes only its own rows or its own part.
int Bands(const SampleRows& s) { return ParallelBands(s.height, 0, s.width); }

// f(band, first row, end row) for each band, side by side.
template <class F>
void InBands(const SampleRows& s, int bands, F&& f)
{
    ParallelJobs(bands, [&](int i) { f(i, BandStart(s.height, bands, i), BandStart(s.height, bands, i + 1)); });
}

void MinMax(const SampleRows& s, double& lo, double& hi)
{
    const int bands = Bands(s);
    std::vector<double> los((size_t)bands, std::numeric_limits<double>::infinity());
    std::vector<double> his((size_t)bands, -std::numeric_limits<double>::infinity());
    InBands(s, bands, [&](int band, int64_t from, int64_t to) {
        if (FitsFloats(s)) {
            float l = std::numeric_limits<float>::infinity(), h = -l;
            for (int64_t y = from; y < to; ++y)
                limits_simd::MinMaxF32BE(s.data + (size_t)y * s.rowBytes, s.width, l, h);
            los[(size_t)band] = l;
            his[(size_t)band] = h;
            return;
        }
        double l = los[(size_t)band], h = his[(size_t)band];
        EachRow(s, from, to, [&](const double* v, int64_t n) {
            for (int64_t i = 0; i < n; ++i) {
                const double x = Finite(v[i]) ? v[i] : l;
                l = x < l ? x : l;
                const double y = Finite(v[i]) ? v[i] : h;
                h = y > h ? y : h;
            }
        });
        los[(size_t)band] = l;
        his[(size_t)band] = h;
    });
    lo = *std::min_element(los.begin(), los.end());
    hi = *std::max_element(his.begin(), his.end());
}

uint64_t CountFinite(const SampleRows& s)
{
    uint64_t n = 0;
    if (FitsFloats(s)) {
        for (int64_t y = 0; y < s.height; ++y)
            n += (uint64_t)limits_simd::CountFiniteF32BE(s.data + (size_t)y * s.rowBytes, s.width);
        return n;
    }
    EachRow(s, 0, s.height, [&](const double* v, int64_t w) {
        for (int64_t i = 0; i < w; ++i) n += Finite(v[i]);
    });
    return n;
}

}  // namespace

void SampleRowValues(const SampleRows& s, int64_t y, double* out)
{
    const uint8_t* p = s.data + (size_t)y * s.rowBytes;
    if (s.bigEndian)
        ConvertKind<true>(s.kind, p, s.width, s.scale, s.zero, s.underflowZero, out);
    else
        ConvertKind<false>(s.kind, p, s.width, s.scale, s.zero, s.underflowZero, out);
}

// ---- Order statistics (P%)

namespace {

// Samples that are 32-bit floats as they stand: numpy keeps their type in
// the steps of its percentile and median, so the limits take it there too.
bool Single(const SampleRows& s) { return s.kind == SampleKind::F32 && s.scale == 1 && s.zero == 0; }

// A key whose unsigned order is the order of the finite doubles.
uint64_t OrderKey(double v)
{
    const uint64_t b = std::bit_cast<uint64_t>(v);
    return b >> 63 ? ~b : b | (1ull << 63);
}

double FromOrderKey(uint64_t k) { return std::bit_cast<double>(k >> 63 ? k & ~(1ull << 63) : ~k); }

// The finite values of rank ranks[i] (0 the smallest), exactly, in four
// passes of 16 bits of the key each: nothing is copied or sorted, so a frame
// of any size needs only the counters.
std::vector<double> OrderStatistics(const SampleRows& s, const std::vector<uint64_t>& ranks)
{
    struct Target {
        uint64_t rank, prefix = 0, below = 0;
        std::vector<uint64_t> counts;
    };
    std::vector<Target> targets;
    for (uint64_t r : ranks) {
        bool seen = false;
        for (const Target& t : targets) seen |= t.rank == r;
        if (!seen) targets.push_back(Target{r, 0, 0, {}});
    }
    for (int pass = 0; pass < 4; ++pass) {
        const int shift = 48 - 16 * pass;
        const uint64_t high = pass == 0 ? 0 : ~0ull << (shift + 16);
        for (Target& t : targets) t.counts.assign(65536, 0);
        EachRow(s, 0, s.height, [&](const double* v, int64_t n) {
            for (int64_t i = 0; i < n; ++i) {
                if (!Finite(v[i])) continue;
                const uint64_t k = OrderKey(v[i]);
                for (Target& t : targets)
                    if ((k & high) == t.prefix) ++t.counts[(k >> shift) & 0xFFFF];
            }
        });
        for (Target& t : targets) {
            const uint64_t wanted = t.rank - t.below;
            uint64_t before = 0;
            size_t digit = 0;
            while (digit < 65535 && before + t.counts[digit] <= wanted) before += t.counts[digit++];
            t.below += before;
            t.prefix |= (uint64_t)digit << shift;
        }
    }
    std::vector<double> out;
    for (uint64_t r : ranks)
        for (const Target& t : targets)
            if (t.rank == r) out.push_back(FromOrderKey(t.prefix));
    return out;
}

// numpy's percentile with linear interpolation, q in percent, over the n
// finite values: the virtual index (n - 1) x q / 100 between the values
// below and above it, interpolated from the nearer end as numpy does.
void Percentiles(const SampleRows& s, uint64_t n, double qlo, double qhi, double& lo, double& hi)
{
    const bool single = Single(s);
    const double qs[2] = {qlo / 100, qhi / 100};
    std::vector<uint64_t> ranks;
    double gamma[2];
    for (double q : qs) {
        const double index = (double)(n - 1) * q;
        double below = std::floor(index);
        uint64_t a = (uint64_t)below, b = a + 1;
        if (index >= (double)(n - 1)) a = b = n - 1;
        gamma[ranks.size() / 2] = index - below;
        ranks.push_back(a);
        ranks.push_back(b);
    }
    const std::vector<double> v = OrderStatistics(s, ranks);
    double out[2];
    for (int i = 0; i < 2; ++i) {
        const double a = v[(size_t)2 * i], b = v[(size_t)2 * i + 1], t = gamma[i];
        // numpy takes the difference in the samples' own type.
        const double diff = single ? (double)((float)b - (float)a) : b - a;
        out[i] = t >= 0.5 ? b - diff * (1 - t) : a + diff * t;
    }
    lo = out[0];
    hi = out[1];
}

// ---- zscale

// The IRAF zscale of the finite values: a line fitted to the sorted samples
// with k-sigma rejection, its slope divided by the contrast around the
// median, kept within the samples' range.
void ZScale(const SampleRows& s, uint64_t n, double& lo, double& hi)
{
    constexpr int64_t SAMPLES = 1000, MIN_PIXELS = 5, ITERATIONS = 5;
    constexpr double CONTRAST = 0.25, MAX_REJECT = 0.5, KREJ = 2.5;
    // Every stride-th finite value in row order, the first SAMPLES of them.
    const int64_t stride = (int64_t)std::max(1.0, (double)n / (double)SAMPLES);
    std::vector<double> samples;
    samples.reserve(SAMPLES);
    if (n == (uint64_t)s.width * (uint64_t)s.height) {
        // Every value finite: the samples are every stride-th value in place.
        SampleRows one = s;
        one.width = 1;
        for (uint64_t at = 0; at < n && (int64_t)samples.size() < SAMPLES; at += (uint64_t)stride) {
            const uint64_t y = at / (uint64_t)s.width, x = at % (uint64_t)s.width;
            one.data = s.data + (size_t)y * s.rowBytes + (size_t)x * SampleBytes(s.kind);
            double v = 0;
            SampleRowValues(one, 0, &v);
            samples.push_back(v);
        }
    } else {
        uint64_t index = 0;
        EachRow(s, 0, s.height, [&](const double* v, int64_t w) {
            for (int64_t i = 0; i < w && (int64_t)samples.size() < SAMPLES; ++i) {
                if (!Finite(v[i])) continue;
                if (index++ % (uint64_t)stride == 0) samples.push_back(v[i]);
            }
        });
    }
    std::sort(samples.begin(), samples.end());
    const int64_t npix = (int64_t)samples.size();
    lo = samples.front();
    hi = samples.back();
    const int64_t minpix = std::max(MIN_PIXELS, (int64_t)((double)npix * MAX_REJECT));
    int64_t good = npix, lastGood = npix + 1;
    std::vector<uint8_t> bad((size_t)npix, 0), grown((size_t)npix, 0);
    const int64_t ngrow = std::max<int64_t>(1, (int64_t)((double)npix * 0.01));
    std::vector<double> flat((size_t)npix);
    double slope = 0;
    for (int64_t it = 0; it < ITERATIONS; ++it) {
        if (good >= lastGood || good < minpix) break;
        // Least squares through the good samples (x their place in the order).
        double sx = 0, sy = 0, m = 0;
        for (int64_t i = 0; i < npix; ++i)
            if (!bad[(size_t)i]) {
                sx += (double)i;
                sy += samples[(size_t)i];
                ++m;
            }
        const double mx = sx / m, my = sy / m;
        double sxy = 0, sxx = 0;
        for (int64_t i = 0; i < npix; ++i)
            if (!bad[(size_t)i]) {
                const double dx = (double)i - mx;
                sxy += dx * (samples[(size_t)i] - my);
                sxx += dx * dx;
            }
        slope = sxx > 0 ? sxy / sxx : 0;
        const double intercept = my - slope * mx;
        for (int64_t i = 0; i < npix; ++i) flat[(size_t)i] = samples[(size_t)i] - (slope * (double)i + intercept);
        // The population deviation of the good residuals.
        double mean = 0;
        for (int64_t i = 0; i < npix; ++i)
            if (!bad[(size_t)i]) mean += flat[(size_t)i];
        mean /= m;
        double var = 0;
        for (int64_t i = 0; i < npix; ++i)
            if (!bad[(size_t)i]) var += (flat[(size_t)i] - mean) * (flat[(size_t)i] - mean);
        const double threshold = KREJ * std::sqrt(var / m);
        for (int64_t i = 0; i < npix; ++i)
            if (flat[(size_t)i] < -threshold || flat[(size_t)i] > threshold) bad[(size_t)i] = 1;
        // Each rejected sample takes its neighbours with it: ngrow wide,
        // ngrow / 2 of them before it (numpy's convolve, mode "same").
        for (int64_t i = 0; i < npix; ++i) {
            uint8_t any = 0;
            for (int64_t j = i - ngrow / 2; j <= i + (ngrow - 1 - ngrow / 2); ++j)
                if (j >= 0 && j < npix) any |= bad[(size_t)j];
            grown[(size_t)i] = any;
        }
        bad.swap(grown);
        lastGood = good;
        good = std::count(bad.begin(), bad.end(), 0);
    }
    if (good < minpix) return;
    slope /= CONTRAST;
    const int64_t centre = (npix - 1) / 2;
    // numpy's median of float32 samples is a float32 mean: their sum rounded
    // to a float, halved; of any other kind a double mean.
    const double a = samples[(size_t)(npix / 2 - (npix % 2 ? 0 : 1))], b = samples[(size_t)(npix / 2)];
    const double median = npix % 2 ? b : Single(s) ? (double)(float)((double)((float)a + (float)b) / 2) : (a + b) / 2;
    lo = std::max(lo, median - (double)(centre - 1) * slope);
    hi = std::min(hi, median + (double)(npix - centre) * slope);
}

}  // namespace

bool FindLimits(const DisplayLimits& limits, const SampleRows& s, double& lo, double& hi)
{
    lo = hi = 0;
    if (s.width <= 0 || s.height <= 0) return false;
    switch (limits.mode) {
    case LimitsMode::VALUES:
        lo = limits.lo;
        hi = limits.hi;
        return true;
    case LimitsMode::AUTO:
    case LimitsMode::MINMAX:
        MinMax(s, lo, hi);
        if (!(lo <= hi)) lo = hi = 0;
        return lo <= hi && Finite(lo);
    case LimitsMode::ZSCALE:
    case LimitsMode::PERCENT:
        break;
    }
    const uint64_t n = CountFinite(s);
    if (n == 0) return false;
    if (limits.mode == LimitsMode::ZSCALE) {
        ZScale(s, n, lo, hi);
    } else {
        const double lower = (100 - limits.percent) * 0.5;
        Percentiles(s, n, lower, 100 - lower, lo, hi);
    }
    return true;
}

// ---- The map

namespace {

// One row: t = (v x m - lo x m) x scale + 0.5 (m is 1, or 0.5 for a span
// past a double's range), floor(t) clipped to 0-255; for t >= 0 the
// truncation is the floor, so the loop has no branch and vectorizes.
void MapRow(const double* v, int64_t n, double m, double lom, double scale, uint8_t* out)
{
    for (int64_t i = 0; i < n; ++i) {
        double t = (v[i] * m - lom) * scale + 0.5;
        t = Finite(v[i]) ? t : 0.0;
        t = t > 0.0 ? t : 0.0;
        t = t < 255.0 ? t : 255.0;
        out[i] = (uint8_t)(int32_t)t;
    }
}

}  // namespace

void MapToLimits(const SampleRows& s, double lo, double hi, uint8_t* out, ptrdiff_t outStride)
{
    if (s.width <= 0 || s.height <= 0) return;
    double range = hi - lo;
    // A range wider than a double holds is mapped at half scale.
    const double m = Finite(range) ? 1.0 : 0.5;
    if (!Finite(range)) range = hi * 0.5 - lo * 0.5;
    const double scale = range > 0 && Finite(lo) ? 255.0 / range : 0.0;
    if (!(scale > 0)) {
        for (int64_t y = 0; y < s.height; ++y) std::memset(out + y * outStride, 0, (size_t)s.width);
        return;
    }
    const double lom = lo * m;
    InBands(s, Bands(s), [&](int, int64_t from, int64_t to) {
        if (FitsFloats(s)) {
            for (int64_t y = from; y < to; ++y)
                limits_simd::MapF32BE(s.data + (size_t)y * s.rowBytes, s.width, m, lom, scale, out + y * outStride);
            return;
        }
        EachRow(s, from, to, [&, y = from](const double* v, int64_t n) mutable {
            MapRow(v, n, m, lom, scale, out + y++ * outStride);
        });
    });
}

void MapSamples(const DisplayLimits& limits, const SampleRows& rows, uint8_t* out, ptrdiff_t outStride)
{
    double lo = 0, hi = 0;
    if (!FindLimits(limits, rows, lo, hi)) lo = hi = 0;
    MapToLimits(rows, lo, hi, out, outStride);
}

// ---- An image of samples

HIMAGE SamplesToImage(const SampleRows& s, const DisplayLimits& limits, Status& status)
{
    if (s.width < 1 || s.height < 1 || s.width > IMAGE_SIDE_MAX || s.height > IMAGE_SIDE_MAX)
        return Refuse(status, "An image has 1 to 32767 rows and columns", StatusCode::BAD_ARGUMENT);
    HIMAGE h = CreateImage((int16_t)s.width, (int16_t)s.height, status, IMAGE_SIDE_MAX);
    if (!h) return 0;
    IMAGE* im = ImageRecord(h);
    uint8_t* block = LockImagePixels(h);
    if (!block) return h;
    uint8_t* top = block + PixelOffset(*im, 0, 0);
    const ptrdiff_t stride = -(ptrdiff_t)im->stride;
    const bool sixteen = s.kind == SampleKind::U16 || s.kind == SampleKind::I16;
    if (s.kind == SampleKind::U8) {
        for (int64_t y = 0; y < s.height; ++y)
            std::memcpy(top + y * stride, s.data + (size_t)y * s.rowBytes, (size_t)s.width);
    } else if (sixteen && limits.mode == LimitsMode::AUTO) {
        // The high byte of the 16-bit pattern, whichever its sign.
        for (int64_t y = 0; y < s.height; ++y) {
            const uint8_t* row = s.data + (size_t)y * s.rowBytes;
            uint8_t* out = top + y * stride;
            for (int64_t x = 0; x < s.width; ++x) out[x] = (uint8_t)(Load<uint16_t>(row + 2 * x, s.bigEndian) >> 8);
        }
    } else {
        MapSamples(limits.mode == LimitsMode::AUTO ? DisplayLimits{LimitsMode::MINMAX} : limits, s, top, stride);
    }
    UnlockImagePixels(h);
    if (s.kind == SampleKind::F32 || s.kind == SampleKind::F64) {
        ReaderWarning(status, "float samples reduced to 8 bits");
    } else if (s.kind != SampleKind::U8) {
        const int bits = sixteen ? 16 : s.kind == SampleKind::I32 ? 32 : 64;
        ReaderWarning(status, (std::to_string(bits) + "-bit samples reduced to 8 bits").c_str());
    }
    return h;
}
