// The display limits' float loops built for AVX2, eight samples a step. Only
// GCC builds them (other builds run limits.cpp's plain loops), and nothing
// from the standard library is included after the target switch, so no
// shared inline function is built for AVX2.
#include "kernel/area_simd.h"
#include "kernel/limits_simd.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#pragma GCC target("avx2")
#include <immintrin.h>

namespace {

// Eight big-endian floats in the machine's order, zero exponents as +0;
// nonfinite is all ones where the exponent is all ones.
inline __m256 Load8(const uint8_t* p, __m256i& nonfinite)
{
    // The byte shuffle works inside each 128-bit half, so the same 16 indices appear twice. Each
    // group of four is reversed, which turns big-endian words into the machine's order.
    const __m256i swap = _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12, 3, 2, 1, 0, 7, 6, 5, 4,
                                          11, 10, 9, 8, 15, 14, 13, 12);
    const __m256i exponent = _mm256_set1_epi32(0x7F800000);
    __m256i x = _mm256_shuffle_epi8(_mm256_loadu_si256((const __m256i*)p), swap);
    const __m256i e = _mm256_and_si256(x, exponent);
    // Clears the whole word, sign included, where the exponent is zero, so -0 and denormals both
    // become +0.
    x = _mm256_andnot_si256(_mm256_cmpeq_epi32(e, _mm256_setzero_si256()), x);
    nonfinite = _mm256_cmpeq_epi32(e, exponent);
    return _mm256_castsi256_ps(x);
}

// One float as Load8 reads it; false for not-a-number and infinities.
inline bool Load1(const uint8_t* p, float& v)
{
    // Built byte by byte, so p needs no alignment: 3F 80 00 00 becomes 0x3F800000, which is 1.0.
    uint32_t u = (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
    if ((u & 0x7F800000u) == 0x7F800000u) return false;
    if ((u & 0x7F800000u) == 0) u = 0;
    __builtin_memcpy(&v, &u, 4);
    return true;
}

// Clips before converting, so the integer cast stays in range and its truncation equals floor.
// With m 1, lom 10 and scale 25.5 (limits 10 to 20), v = 15 gives 5 x 25.5 + 0.5 = 128.
inline uint8_t Map1(double v, double m, double lom, double scale)
{
    double t = (v * m - lom) * scale + 0.5;
    t = t > 0.0 ? t : 0.0;
    t = t < 255.0 ? t : 255.0;
    return (uint8_t)(int32_t)t;
}

}  // namespace

namespace limits_simd {

bool Available() { return area_simd::Avx2Available(); }

// Widens the range the caller passes in rather than starting a new one, so successive rows can be
// folded into the same lo and hi. Without a finite sample both stay as they were.
void MinMaxF32BE(const uint8_t* p, int64_t n, float& lo, float& hi)
{
    const __m256 inf = _mm256_set1_ps(__builtin_inff()), minf = _mm256_set1_ps(-__builtin_inff());
    __m256 l = inf, h = minf;
    int64_t i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i bad;
        const __m256 v = Load8(p + i * 4, bad);
        const __m256 m = _mm256_castsi256_ps(bad);
        // A nonfinite sample is replaced by +inf for the minimum and by -inf for the maximum, the
        // values that cannot win either comparison.
        l = _mm256_min_ps(l, _mm256_blendv_ps(v, inf, m));
        h = _mm256_max_ps(h, _mm256_blendv_ps(v, minf, m));
    }
    float ls[8], hs[8];
    _mm256_storeu_ps(ls, l);
    _mm256_storeu_ps(hs, h);
    for (int k = 0; k < 8; ++k) {
        lo = ls[k] < lo ? ls[k] : lo;
        hi = hs[k] > hi ? hs[k] : hi;
    }
    for (; i < n; ++i) {
        float v;
        if (!Load1(p + i * 4, v)) continue;
        lo = v < lo ? v : lo;
        hi = v > hi ? v : hi;
    }
}

int64_t CountFiniteF32BE(const uint8_t* p, int64_t n)
{
    int64_t count = 0, i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i bad;
        Load8(p + i * 4, bad);
        // The sign bit of each mask lane becomes one bit, so the set bits count the nonfinite
        // samples: two of them in a step add 8 - 2 = 6.
        count += 8 - __builtin_popcount((unsigned)_mm256_movemask_ps(_mm256_castsi256_ps(bad)));
    }
    for (; i < n; ++i) {
        float v;
        count += Load1(p + i * 4, v);
    }
    return count;
}

void MapF32BE(const uint8_t* p, int64_t n, double m, double lom, double scale, uint8_t* out)
{
    const __m256d vm = _mm256_set1_pd(m), vlom = _mm256_set1_pd(lom), vscale = _mm256_set1_pd(scale);
    const __m256d half = _mm256_set1_pd(0.5), zero = _mm256_setzero_pd(), top = _mm256_set1_pd(255.0);
    int64_t i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i bad;
        const __m256 v = Load8(p + i * 4, bad);
        __m128i q[2];
        for (int k = 0; k < 2; ++k) {
            // A 256-bit register holds only four doubles, so the eight floats are widened in two
            // halves, the low one first.
            const __m256d d = _mm256_cvtps_pd(k ? _mm256_extractf128_ps(v, 1) : _mm256_castps256_ps128(v));
            // Keeps Map1's order of operations, so a sample maps alike in a full step and in the
            // tail.
            __m256d t = _mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(_mm256_mul_pd(d, vm), vlom), vscale), half);
            t = _mm256_min_pd(_mm256_max_pd(t, zero), top);
            q[k] = _mm256_cvttpd_epi32(t);
        }
        // After clipping the values fit 16 bits, so packing loses nothing. The masks are narrowed
        // the same way, all ones staying all ones, and then blank the nonfinite samples to 0.
        const __m128i words = _mm_packs_epi32(q[0], q[1]);
        const __m128i masks = _mm_packs_epi32(_mm256_castsi256_si128(bad), _mm256_extracti128_si256(bad, 1));
        const __m128i bytes = _mm_andnot_si128(_mm_packs_epi16(masks, masks), _mm_packus_epi16(words, words));
        // Stores just the low eight bytes, one per sample, so nothing is written past out + n.
        _mm_storel_epi64((__m128i*)(out + i), bytes);
    }
    for (; i < n; ++i) {
        float v;
        out[i] = Load1(p + i * 4, v) ? Map1((double)v, m, lom, scale) : 0;
    }
}

}  // namespace limits_simd

#else

namespace limits_simd {
// False tells callers to keep to the plain loops; the bodies below compute nothing.
bool Available() { return false; }
void MinMaxF32BE(const uint8_t*, int64_t, float&, float&) {}
int64_t CountFiniteF32BE(const uint8_t*, int64_t) { return 0; }
void MapF32BE(const uint8_t*, int64_t, double, double, double, uint8_t*) {}
}  // namespace limits_simd

#endif
