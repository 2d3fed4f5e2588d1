// Neighbourhood row operators. A call locks both pixel blocks once and
// computes the run 16 or 32 pixels at a time (area_rows.h), with the
// arithmetic of the single-pixel rule: 16-bit wrapping
// products and sums for the convolution, exact integer gradients, and the
// median of nine. The scalar forms below are the rule itself, used for short
// runs and checked against the vector forms pixel for pixel by the tests.
#include "kernel/area.h"

#include <algorithm>
#include <cmath>

#include "kernel/area_simd.h"
#include "kernel/parallel.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace {

struct Sse2 {
    using V = __m128i;
    static constexpr int N = area_simd::SSE2_LANES;
    static V Load(const uint8_t* p) { return _mm_loadu_si128((const __m128i*)p); }
    static void Store(uint8_t* p, V v) { _mm_storeu_si128((__m128i*)p, v); }
    static V Zero() { return _mm_setzero_si128(); }
    static V Set16(int16_t v) { return _mm_set1_epi16(v); }
    static __m128i Count(int n) { return _mm_cvtsi32_si128(n); }
    static V Lo8(V v) { return _mm_unpacklo_epi8(v, _mm_setzero_si128()); }
    static V Hi8(V v) { return _mm_unpackhi_epi8(v, _mm_setzero_si128()); }
    static V Add16(V a, V b) { return _mm_add_epi16(a, b); }
    static V Sub16(V a, V b) { return _mm_sub_epi16(a, b); }
    static V Mullo16(V a, V b) { return _mm_mullo_epi16(a, b); }
    static V Mulhi16u(V a, V b) { return _mm_mulhi_epu16(a, b); }
    static V Max16(V a, V b) { return _mm_max_epi16(a, b); }
    static V Srl16(V a, __m128i n) { return _mm_srl_epi16(a, n); }
    static V And(V a, V b) { return _mm_and_si128(a, b); }
    static V Packus16(V a, V b) { return _mm_packus_epi16(a, b); }
    static V Packs32(V a, V b) { return _mm_packs_epi32(a, b); }
    static V Unlo16(V a, V b) { return _mm_unpacklo_epi16(a, b); }
    static V Unhi16(V a, V b) { return _mm_unpackhi_epi16(a, b); }
    static V Madd16(V a, V b) { return _mm_madd_epi16(a, b); }
    static V SqrtTrunc(V n) { return _mm_cvttps_epi32(_mm_sqrt_ps(_mm_cvtepi32_ps(n))); }
    static V MinU8(V a, V b) { return _mm_min_epu8(a, b); }
    static V MaxU8(V a, V b) { return _mm_max_epu8(a, b); }
};

}  // namespace

#include "kernel/area_rows.h"
#endif

const CONVKERNEL prewH = {"Prew  H", 3, 3, 1, 0, 0, {1, 1, 1, 0, 0, 0, -1, -1, -1}};
const CONVKERNEL prewV = {"Prew  V", 3, 3, 1, 0, 0, {1, 0, -1, 1, 0, -1, 1, 0, -1}};
const CONVKERNEL sobelH = {"Sobel H", 3, 3, 1, 0, 0, {1, 2, 1, 0, 0, 0, -1, -2, -1}};
const CONVKERNEL sobelV = {"Sobel V", 3, 3, 1, 0, 0, {1, 0, -1, 2, 0, -2, 1, 0, -1}};

int ByteCompare(const void* a, const void* b)
{
    const uint8_t p = *(const uint8_t*)a, q = *(const uint8_t*)b;
    return p < q ? -1 : p > q ? 1 : 0;
}

namespace {

// One row's run, clipped to the pixels whose window lies inside the source
// and which lie inside the target; the three source rows and the target row.
// Built from records and blocks the caller resolved and locked, so the bands
// of a threaded run touch no handle.
struct Run {
    const uint8_t* above = nullptr;
    const uint8_t* middle = nullptr;
    const uint8_t* below = nullptr;
    uint8_t* out = nullptr;
    int x0 = 0, x1 = 0;  // columns x0 ... x1 - 1

    Run(const IMAGE& si, const uint8_t* sp, const IMAGE& ti, uint8_t* tp, int x, int y, int count)
    {
        if (!sp || !tp || count <= 0 || y < 1 || y > si.height - 2 || y >= ti.height) return;
        x0 = std::max(x, 1);
        x1 = std::min({x + count, si.width - 1, (int)ti.width});
        if (x0 >= x1) return;
        above = sp + PixelOffset(si, 0, y - 1);
        middle = sp + PixelOffset(si, 0, y);
        below = sp + PixelOffset(si, 0, y + 1);
        out = tp + PixelOffset(ti, 0, y);
    }
    bool Empty() const { return x0 >= x1; }
    // Window byte i (row i / 3, column i % 3) of the pixel at column px.
    uint8_t W(int i, int px) const
    {
        const uint8_t* r = i < 3 ? above : i < 6 ? middle : below;
        return r[px - 1 + i % 3];
    }
};

// Both images' records and blocks, resolved and locked once for a call.
struct Blocks {
    HIMAGE source, target;
    const IMAGE* si;
    const IMAGE* ti;
    uint8_t* sp = nullptr;
    uint8_t* tp = nullptr;

    Blocks(HIMAGE s, HIMAGE t) : source(s), target(t), si(ImageRecord(s)), ti(ImageRecord(t))
    {
        if (!si || !ti) return;
        sp = LockImagePixels(s);
        tp = LockImagePixels(t);
    }
    ~Blocks()
    {
        if (tp) UnlockImagePixels(target);
        if (sp) UnlockImagePixels(source);
    }
    bool Ok() const { return sp && tp; }
};

// Which vector loop a run takes: AVX2 where the processor has it, SSE2
// otherwise, and none for runs shorter than one step.
enum class Path { Scalar, Sse2, Avx2 };

Path PathFor(const Run& run, bool avx2)
{
    const int n = run.x1 - run.x0;
    if (avx2 && n >= area_simd::AVX2_LANES && area_simd::Avx2Available()) return Path::Avx2;
#if defined(__SSE2__)
    if (n >= area_simd::SSE2_LANES) return Path::Sse2;
#endif
    return Path::Scalar;
}

area_simd::RowArgs Args(const Run& run) { return {run.above, run.middle, run.below, run.out, run.x0, run.x1}; }

// ---- Convolution

uint8_t ConvolvePixel(const Run& run, int px, const int16_t* coef, int divisor)
{
    uint16_t s = 0;  // 16-bit two's complement, wrapping
    for (int i = 0; i < 9; ++i) s = (uint16_t)(s + (uint16_t)((uint16_t)coef[i] * run.W(i, px)));
    const int16_t S = (int16_t)s;
    if (S <= 0) return 0;
    int v = S / divisor;
    if (v >= 255) v = 255;
    return (uint8_t)v;  // the low 8 bits, also of a negative quotient
}

area_simd::ConvPlan PlanFor(const CONVKERNEL& kernel, int divisor)
{
    area_simd::ConvPlan plan{};
    for (int i = 0; i < 9; ++i) plan.coef[i] = kernel.coef[i];
    const uint32_t d = (uint32_t)(divisor < 0 ? -divisor : divisor);  // 1 ... 32768
    plan.negative = divisor < 0;
    plan.one = d == 1;
    int s = 0;
    while ((2u << s) <= d) ++s;
    if (plan.one) {
        plan.shift = 0;
    } else if ((d & (d - 1)) == 0) {  // 2^s: halve in the multiply, the rest in the shift
        plan.magic = 0x8000;
        plan.shift = s - 1;
    } else {
        plan.magic = (uint16_t)(((1ull << (16 + s)) + d - 1) / d);
        plan.shift = s;
    }
    return plan;
}

// ---- Gradient magnitude

uint8_t GradientPixel(const Run& run, int px, const CONVKERNEL& h, const CONVKERNEL& k)
{
    double g1 = 0, g2 = 0;
    for (int i = 0; i < 9; ++i) {
        g1 += (int16_t)(h.coef[i] * run.W(i, px));
        g2 += (int16_t)(k.coef[i] * run.W(i, px));
    }
    const int v = (int)std::sqrt(g1 * g1 + g2 * g2);
    return (uint8_t)(v >= 255 ? 255 : v);
}

void GradientRun(const Run& run, const CONVKERNEL& h, const CONVKERNEL& k, bool sobel, bool avx2)
{
    if (run.Empty()) return;
    switch (PathFor(run, avx2)) {
    case Path::Avx2:
        area_simd::GradientAvx2(Args(run), sobel);
        break;
#if defined(__SSE2__)
    case Path::Sse2:
        sobel ? GradientRows<Sse2, true>(Args(run)) : GradientRows<Sse2, false>(Args(run));
        break;
#endif
    default:
        for (int px = run.x0; px < run.x1; ++px) run.out[px] = GradientPixel(run, px, h, k);
    }
}

// ---- Median

inline uint8_t Med3(uint8_t p, uint8_t q, uint8_t r) { return std::max(std::min(p, q), std::min(std::max(p, q), r)); }

// With each column of three sorted, the median of nine is the median of
// (largest low, median of middles, smallest high).
uint8_t MedianPixel(const Run& run, int px)
{
    uint8_t lo[3], mid[3], hi[3];
    for (int c = 0; c < 3; ++c) {
        const uint8_t p = run.above[px - 1 + c], q = run.middle[px - 1 + c], r = run.below[px - 1 + c];
        lo[c] = std::min({p, q, r});
        hi[c] = std::max({p, q, r});
        mid[c] = Med3(p, q, r);
    }
    return Med3(std::max({lo[0], lo[1], lo[2]}), Med3(mid[0], mid[1], mid[2]), std::min({hi[0], hi[1], hi[2]}));
}

void MedianRun(const Run& run, bool avx2)
{
    if (run.Empty()) return;
    switch (PathFor(run, avx2)) {
    case Path::Avx2:
        area_simd::MedianAvx2(Args(run));
        break;
#if defined(__SSE2__)
    case Path::Sse2:
        MedianRows<Sse2>(Args(run));
        break;
#endif
    default:
        for (int px = run.x0; px < run.x1; ++px) run.out[px] = MedianPixel(run, px);
    }
}

// ---- One row of any operator

// What a row of each operator needs besides the run: the convolution's
// kernel, with its divisor (0 taken as 1, since 0 would trap) and
// its vector plan made once for all rows, and whether the AVX2 loops may run.
struct RowOperator {
    AreaOperator op;
    const CONVKERNEL* kernel = nullptr;
    bool avx2;
    int divisor = 1;
    area_simd::ConvPlan plan{};

    RowOperator(AreaOperator o, const CONVKERNEL* k, bool a) : op(o), kernel(k), avx2(a)
    {
        if (op != AREA_CONVOLVE || !kernel) return;
        divisor = kernel->divisor ? kernel->divisor : 1;
        plan = PlanFor(*kernel, divisor);
    }
    void operator()(const Run& run) const
    {
        if (run.Empty()) return;
        switch (op) {
        case AREA_CONVOLVE:
            if (!kernel) return;
            switch (PathFor(run, avx2)) {
            case Path::Avx2:
                area_simd::ConvolveAvx2(Args(run), plan);
                break;
#if defined(__SSE2__)
            case Path::Sse2:
                ConvolveRowsFor<Sse2>(Args(run), plan);
                break;
#endif
            default:
                for (int px = run.x0; px < run.x1; ++px) run.out[px] = ConvolvePixel(run, px, kernel->coef, divisor);
            }
            return;
        case AREA_PREWITT:
            return GradientRun(run, prewH, prewV, false, avx2);
        case AREA_SOBEL:
            return GradientRun(run, sobelH, sobelV, true, avx2);
        case AREA_MEDIAN:
            return MedianRun(run, avx2);
        }
    }
};

int16_t OneRow(bool avx2, HIMAGE source, HIMAGE target, int x, int y, int count, AreaOperator op,
               const CONVKERNEL* kernel)
{
    if (op == AREA_CONVOLVE && !kernel) return 0;
    Blocks b(source, target);
    if (!b.Ok()) return 0;
    RowOperator(op, kernel, avx2)(Run(*b.si, b.sp, *b.ti, b.tp, x, y, count));
    return 0;
}

}  // namespace

// ---- Operators

int16_t area_simd::ConvolveRow(bool avx2, HIMAGE source, HIMAGE target, int16_t x, int16_t y, int16_t count,
                               const CONVKERNEL* kernel)
{
    return OneRow(avx2, source, target, x, y, count, AREA_CONVOLVE, kernel);
}

int16_t area_simd::GradientRow(bool avx2, HIMAGE source, HIMAGE target, int16_t x, int16_t y, int16_t count, bool sobel)
{
    return OneRow(avx2, source, target, x, y, count, sobel ? AREA_SOBEL : AREA_PREWITT, nullptr);
}

int16_t area_simd::MedianRow(bool avx2, HIMAGE source, HIMAGE target, int16_t x, int16_t y, int16_t count)
{
    return OneRow(avx2, source, target, x, y, count, AREA_MEDIAN, nullptr);
}

int16_t ConvolveImageRow(HIMAGE source, HIMAGE target, int16_t x, int16_t y, int16_t count, const CONVKERNEL* kernel)
{
    return area_simd::ConvolveRow(true, source, target, x, y, count, kernel);
}

int16_t PrewittImageRow(HIMAGE source, HIMAGE target, int16_t x, int16_t y, int16_t count)
{
    return area_simd::GradientRow(true, source, target, x, y, count, false);
}

int16_t SobelImageRow(HIMAGE source, HIMAGE target, int16_t x, int16_t y, int16_t count)
{
    return area_simd::GradientRow(true, source, target, x, y, count, true);
}

int16_t MedianImageRow(HIMAGE source, HIMAGE target, int16_t x, int16_t y, int16_t count)
{
    return area_simd::MedianRow(true, source, target, x, y, count);
}

int16_t AreaImageRows(HIMAGE source, HIMAGE target, const IRECT& area, AreaOperator op, const CONVKERNEL* kernel,
                      int threads)
{
    if (op == AREA_CONVOLVE && !kernel) return 0;
    Blocks b(source, target);
    const int count = area.right - area.left;
    if (!b.Ok() || count <= 0 || area.bottom <= area.top) return 0;
    const RowOperator row(op, kernel, true);
    // Rows read their neighbours in the source: the same image as both would
    // have bands read rows another band is writing, so it goes row by row in
    // order on this thread, as the desktop's row-per-message runs do.
    if (source == target) threads = 1;
    ParallelRows(
        area.bottom - area.top, threads,
        [&](int64_t begin, int64_t end) {
            for (int64_t y = area.top + begin; y < area.top + end; ++y)
                row(Run(*b.si, b.sp, *b.ti, b.tp, area.left, (int)y, count));
        },
        count);
    return 0;
}
