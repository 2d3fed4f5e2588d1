// Neighbourhood row operators. The original read each 3 x 3 window through
// three locked row reads and wrote each result through the single-pixel
// routine; here a call locks both blocks once and computes the run sixteen
// or eight pixels at a time, with the same arithmetic: 16-bit wrapping
// products and sums for the convolution, exact integer gradients, and the
// median of nine. The scalar forms below are the rule itself; the vector
// forms are checked against them pixel for pixel.
#include "kernel/area.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

const CONVKERNEL _prewH = {"Prew  H", 3, 3, 1, 0, 0, {1, 1, 1, 0, 0, 0, -1, -1, -1}};
const CONVKERNEL _prewV = {"Prew  V", 3, 3, 1, 0, 0, {1, 0, -1, 1, 0, -1, 1, 0, -1}};
const CONVKERNEL _sobelH = {"Sobel H", 3, 3, 1, 0, 0, {1, 2, 1, 0, 0, 0, -1, -2, -1}};
const CONVKERNEL _sobelV = {"Sobel V", 3, 3, 1, 0, 0, {1, 0, -1, 2, 0, -2, 1, 0, -1}};

int ByteCompare(const void* a, const void* b)
{
    const uint8_t p = *(const uint8_t*)a, q = *(const uint8_t*)b;
    return p < q ? -1 : p > q ? 1 : 0;
}

namespace {

// One call's run, clipped to the pixels whose window lies inside the source
// and which lie inside the target; the three source rows and the target row.
struct Run {
    HIMAGE source, target;
    uint8_t* sp = nullptr;
    uint8_t* tp = nullptr;
    const uint8_t* above = nullptr;
    const uint8_t* middle = nullptr;
    const uint8_t* below = nullptr;
    uint8_t* out = nullptr;
    int x0 = 0, x1 = 0;   // columns x0 ... x1 - 1

    Run(HIMAGE s, HIMAGE t, int x, int y, int count) : source(s), target(t)
    {
        const IMAGE* si = ImageRecord(s);
        const IMAGE* ti = ImageRecord(t);
        if (!si || !ti || count <= 0 || y < 1 || y > si->height - 2 || y >= ti->height)
            return;
        x0 = std::max(x, 1);
        x1 = std::min({x + count, si->width - 1, (int)ti->width});
        if (x0 >= x1)
            return;
        sp = LockImagePixels(s);
        tp = LockImagePixels(t);
        if (!sp || !tp) {
            x1 = x0;
            return;
        }
        above = sp + PixelOffset(*si, 0, y - 1);
        middle = sp + PixelOffset(*si, 0, y);
        below = sp + PixelOffset(*si, 0, y + 1);
        out = tp + PixelOffset(*ti, 0, y);
    }
    ~Run()
    {
        if (tp)
            UnlockImagePixels(target);
        if (sp)
            UnlockImagePixels(source);
    }
    bool Empty() const { return x0 >= x1; }
    // Window byte i (row i / 3, column i % 3) of the pixel at column px.
    uint8_t W(int i, int px) const
    {
        const uint8_t* r = i < 3 ? above : i < 6 ? middle : below;
        return r[px - 1 + i % 3];
    }
};

// The vector loops run over [x0, x1) in steps of `lanes`; the last step is
// moved back to end at x1, recomputing a few pixels with the same values,
// so no scalar tail is needed once the run is at least one step long.
template <int lanes, typename Step>
void Sweep(const Run& run, Step step)
{
    for (int j = run.x0;; j += lanes) {
        if (j + lanes > run.x1)
            j = run.x1 - lanes;
        step(j);
        if (j + lanes >= run.x1)
            break;
    }
}

// ---- Convolution

uint8_t ConvolvePixel(const Run& run, int px, const int16_t* coef, int divisor)
{
    uint16_t s = 0;   // 16-bit two's complement, wrapping
    for (int i = 0; i < 9; ++i)
        s = (uint16_t)(s + (uint16_t)((uint16_t)coef[i] * run.W(i, px)));
    const int16_t S = (int16_t)s;
    if (S <= 0)
        return 0;
    int v = S / divisor;
    if (v >= 255)
        v = 255;
    return (uint8_t)v;   // the low 8 bits, also of a negative quotient
}

#if defined(__SSE2__)
inline __m128i Load8(const uint8_t* p)
{
    return _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i*)p), _mm_setzero_si128());
}

inline __m128i Load16(const uint8_t* p)
{
    return _mm_loadu_si128((const __m128i*)p);
}

// Four signed 32-bit quotients S / divisor for S > 0, else 0, at most 255
// and cut to their low byte. S is below 2^24 and the divisor a 16-bit
// integer, so the single-precision quotient, truncated, is the integer
// quotient: its rounding error stays below the distance to the next integer.
inline __m128i Quotient4(__m128i s32, __m128 divisor, bool one)
{
    __m128i q = one ? s32 : _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(s32), divisor));
    const __m128i positive = _mm_cmpgt_epi32(s32, _mm_setzero_si128());
    const __m128i big = _mm_cmpgt_epi32(q, _mm_set1_epi32(254));
    q = _mm_or_si128(_mm_and_si128(big, _mm_set1_epi32(255)), _mm_andnot_si128(big, q));
    return _mm_and_si128(_mm_and_si128(q, positive), _mm_set1_epi32(0xFF));
}
#endif

// ---- Gradient magnitude: G1 from the rows above and below, G2 from the
// columns left and right; `centre` weights their middle taps (1 Prewitt,
// 2 Sobel), which is what the fixed records hold.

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

int16_t GradientRow(HIMAGE source, HIMAGE target, int x, int y, int count, const CONVKERNEL& h,
                    const CONVKERNEL& k, int centre)
{
    Run run(source, target, x, y, count);
    if (run.Empty())
        return 0;
#if defined(__SSE2__)
    if (run.x1 - run.x0 >= 8) {
        const bool sobel = centre == 2;
        Sweep<8>(run, [&](int j) {
            const __m128i a0 = Load8(run.above + j - 1), a1 = Load8(run.above + j), a2 = Load8(run.above + j + 1);
            const __m128i b0 = Load8(run.middle + j - 1), b2 = Load8(run.middle + j + 1);
            const __m128i c0 = Load8(run.below + j - 1), c1 = Load8(run.below + j), c2 = Load8(run.below + j + 1);
            __m128i top = _mm_add_epi16(a0, a2), bottom = _mm_add_epi16(c0, c2);
            __m128i left = _mm_add_epi16(a0, c0), right = _mm_add_epi16(a2, c2);
            top = _mm_add_epi16(top, sobel ? _mm_slli_epi16(a1, 1) : a1);
            bottom = _mm_add_epi16(bottom, sobel ? _mm_slli_epi16(c1, 1) : c1);
            left = _mm_add_epi16(left, sobel ? _mm_slli_epi16(b0, 1) : b0);
            right = _mm_add_epi16(right, sobel ? _mm_slli_epi16(b2, 1) : b2);
            const __m128i g1 = _mm_sub_epi16(top, bottom), g2 = _mm_sub_epi16(left, right);
            // G1^2 + G2^2 in 32 bits, below 2^24, so its single-precision root
            // truncates to the same integer as the double one.
            const __m128i lo = _mm_unpacklo_epi16(g1, g2), hi = _mm_unpackhi_epi16(g1, g2);
            const __m128i mlo = _mm_cvttps_epi32(_mm_sqrt_ps(_mm_cvtepi32_ps(_mm_madd_epi16(lo, lo))));
            const __m128i mhi = _mm_cvttps_epi32(_mm_sqrt_ps(_mm_cvtepi32_ps(_mm_madd_epi16(hi, hi))));
            // Both are >= 0, so the saturating packs are the clamp at 255.
            const __m128i v = _mm_packus_epi16(_mm_packs_epi32(mlo, mhi), _mm_setzero_si128());
            _mm_storel_epi64((__m128i*)(run.out + j), v);
        });
        return 0;
    }
#else
    (void)centre;
#endif
    for (int px = run.x0; px < run.x1; ++px)
        run.out[px] = GradientPixel(run, px, h, k);
    return 0;
}

// ---- Median: sorting each column of three, the median of nine is the
// median of (largest low, median of middles, smallest high).

inline uint8_t Med3(uint8_t p, uint8_t q, uint8_t r)
{
    return std::max(std::min(p, q), std::min(std::max(p, q), r));
}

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

#if defined(__SSE2__)
inline __m128i Med3v(__m128i p, __m128i q, __m128i r)
{
    return _mm_max_epu8(_mm_min_epu8(p, q), _mm_min_epu8(_mm_max_epu8(p, q), r));
}

struct Sorted3 {
    __m128i lo, mid, hi;
};

inline Sorted3 SortColumns(const uint8_t* a, const uint8_t* b, const uint8_t* c)
{
    const __m128i p = Load16(a), q = Load16(b), r = Load16(c);
    const __m128i s1 = _mm_min_epu8(p, q), s2 = _mm_max_epu8(p, q);
    const __m128i t = _mm_max_epu8(s1, r);
    return {_mm_min_epu8(s1, r), _mm_min_epu8(s2, t), _mm_max_epu8(s2, t)};
}
#endif

}  // namespace

// ---- Operators

int16_t ConvolveImageRow(HIMAGE source, HIMAGE target, int16_t x, int16_t y, int16_t count,
                         const CONVKERNEL* kernel)
{
    if (!kernel)
        return 0;
    Run run(source, target, x, y, count);
    if (run.Empty())
        return 0;
    const int divisor = kernel->divisor ? kernel->divisor : 1;   // the original would trap on 0
#if defined(__SSE2__)
    if (run.x1 - run.x0 >= 8) {
        __m128i coef[9];
        for (int i = 0; i < 9; ++i)
            coef[i] = _mm_set1_epi16(kernel->coef[i]);
        const __m128 fdiv = _mm_set1_ps((float)divisor);
        const bool one = divisor == 1;
        const uint8_t* rows[3] = {run.above, run.middle, run.below};
        Sweep<8>(run, [&](int j) {
            // pmullw keeps the low 16 bits of each product and paddw wraps:
            // exactly the 16-bit arithmetic of the rule.
            __m128i s = _mm_setzero_si128();
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    s = _mm_add_epi16(s, _mm_mullo_epi16(Load8(rows[r] + j - 1 + c), coef[3 * r + c]));
            const __m128i lo = _mm_srai_epi32(_mm_unpacklo_epi16(s, s), 16);
            const __m128i hi = _mm_srai_epi32(_mm_unpackhi_epi16(s, s), 16);
            const __m128i q = _mm_packs_epi32(Quotient4(lo, fdiv, one), Quotient4(hi, fdiv, one));
            _mm_storel_epi64((__m128i*)(run.out + j), _mm_packus_epi16(q, _mm_setzero_si128()));
        });
        return 0;
    }
#endif
    for (int px = run.x0; px < run.x1; ++px)
        run.out[px] = ConvolvePixel(run, px, kernel->coef, divisor);
    return 0;
}

int16_t PrewittImageRow(HIMAGE source, HIMAGE target, int16_t x, int16_t y, int16_t count)
{
    return GradientRow(source, target, x, y, count, _prewH, _prewV, 1);
}

int16_t SobelImageRow(HIMAGE source, HIMAGE target, int16_t x, int16_t y, int16_t count)
{
    return GradientRow(source, target, x, y, count, _sobelH, _sobelV, 2);
}

int16_t MedianImageRow(HIMAGE source, HIMAGE target, int16_t x, int16_t y, int16_t count)
{
    Run run(source, target, x, y, count);
    if (run.Empty())
        return 0;
#if defined(__SSE2__)
    if (run.x1 - run.x0 >= 16) {
        Sweep<16>(run, [&](int j) {
            const Sorted3 l = SortColumns(run.above + j - 1, run.middle + j - 1, run.below + j - 1);
            const Sorted3 m = SortColumns(run.above + j, run.middle + j, run.below + j);
            const Sorted3 r = SortColumns(run.above + j + 1, run.middle + j + 1, run.below + j + 1);
            const __m128i maxLo = _mm_max_epu8(_mm_max_epu8(l.lo, m.lo), r.lo);
            const __m128i minHi = _mm_min_epu8(_mm_min_epu8(l.hi, m.hi), r.hi);
            const __m128i medMid = Med3v(l.mid, m.mid, r.mid);
            _mm_storeu_si128((__m128i*)(run.out + j), Med3v(maxLo, medMid, minHi));
        });
        return 0;
    }
#endif
    for (int px = run.x0; px < run.x1; ++px)
        run.out[px] = MedianPixel(run, px);
    return 0;
}
