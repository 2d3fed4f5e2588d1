// The row operators' vector loops built for AVX2, 32 pixels a step; area.cpp
// calls them when the processor has AVX2. Only GCC builds them (clang builds
// get the SSE2 loops), and nothing from the standard library is included
// after the target switch, so no shared inline function is built for AVX2.
#include "kernel/area_simd.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#pragma GCC target("avx2")
#include <immintrin.h>

namespace {

struct Avx2 {
    using V = __m256i;
    static constexpr int N = area_simd::AVX2_LANES;
    static V Load(const uint8_t* p) { return _mm256_loadu_si256((const __m256i*)p); }
    static void Store(uint8_t* p, V v) { _mm256_storeu_si256((__m256i*)p, v); }
    static V Zero() { return _mm256_setzero_si256(); }
    static V Set16(int16_t v) { return _mm256_set1_epi16(v); }
    static __m128i Count(int n) { return _mm_cvtsi32_si128(n); }
    static V Lo8(V v) { return _mm256_unpacklo_epi8(v, _mm256_setzero_si256()); }
    static V Hi8(V v) { return _mm256_unpackhi_epi8(v, _mm256_setzero_si256()); }
    static V Add16(V a, V b) { return _mm256_add_epi16(a, b); }
    static V Sub16(V a, V b) { return _mm256_sub_epi16(a, b); }
    static V Mullo16(V a, V b) { return _mm256_mullo_epi16(a, b); }
    static V Mulhi16u(V a, V b) { return _mm256_mulhi_epu16(a, b); }
    static V Max16(V a, V b) { return _mm256_max_epi16(a, b); }
    static V Srl16(V a, __m128i n) { return _mm256_srl_epi16(a, n); }
    static V And(V a, V b) { return _mm256_and_si256(a, b); }
    static V Packus16(V a, V b) { return _mm256_packus_epi16(a, b); }
    static V Packs32(V a, V b) { return _mm256_packs_epi32(a, b); }
    static V Unlo16(V a, V b) { return _mm256_unpacklo_epi16(a, b); }
    static V Unhi16(V a, V b) { return _mm256_unpackhi_epi16(a, b); }
    static V Madd16(V a, V b) { return _mm256_madd_epi16(a, b); }
    static V SqrtTrunc(V n) { return _mm256_cvttps_epi32(_mm256_sqrt_ps(_mm256_cvtepi32_ps(n))); }
    static V MinU8(V a, V b) { return _mm256_min_epu8(a, b); }
    static V MaxU8(V a, V b) { return _mm256_max_epu8(a, b); }
};

}  // namespace

#include "kernel/area_rows.h"

namespace area_simd {

bool Avx2Available()
{
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}

void ConvolveAvx2(const RowArgs& run, const ConvPlan& plan) { ConvolveRowsFor<Avx2>(run, plan); }

void GradientAvx2(const RowArgs& run, bool sobel)
{
    sobel ? GradientRows<Avx2, true>(run) : GradientRows<Avx2, false>(run);
}

void MedianAvx2(const RowArgs& run) { MedianRows<Avx2>(run); }

}  // namespace area_simd

#else

namespace area_simd {
bool Avx2Available() { return false; }
void ConvolveAvx2(const RowArgs&, const ConvPlan&) {}
void GradientAvx2(const RowArgs&, bool) {}
void MedianAvx2(const RowArgs&) {}
}  // namespace area_simd

#endif
