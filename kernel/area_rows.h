// Vector loops of the row operators, written once over a lane traits type
// T (SSE2 or AVX2) and included by each build with its own T. Everything
// here has internal linkage, so the two builds never share a function.
//
// Unpacking bytes to 16-bit lanes and packing them back both work within
// 128-bit halves, so an unpack, any lane-wise arithmetic and the matching
// pack leave every pixel in its place for either width.
#pragma once
#include "kernel/area_simd.h"

namespace {

using area_simd::ConvPlan;
using area_simd::RowArgs;

// The steps run over [x0, x1) in strides of T::N; the last one is moved
// back to end at x1 and recomputes a few pixels with the same values.
#define AREA_SWEEP(T, run, j)                          \
    for (int j = run.x0, last_ = 0; !last_; j += T::N) \
        if ((j + T::N >= run.x1 ? (j = run.x1 - T::N, last_ = 1) : 0), true)

// S / divisor for sums S > 0 and 0 otherwise, by the plan's multiply-high.
template <class T, bool one, bool negative, class V, class C>
V Quotients(V s, V magic, C shift, V low)
{
    s = T::Max16(s, T::Zero());
    if (!one) s = T::Srl16(T::Mulhi16u(s, magic), shift);
    if (negative) s = T::And(T::Sub16(T::Zero(), s), low);
    return s;
}

template <class T, bool one, bool negative>
void ConvolveRows(const RowArgs& run, const ConvPlan& plan)
{
    using V = typename T::V;
    V c[9];
    for (int i = 0; i < 9; ++i) c[i] = T::Set16(plan.coef[i]);
    const V magic = T::Set16((int16_t)plan.magic), zero = T::Zero(), low = T::Set16(0xFF);
    const auto shift = T::Count(plan.shift);
    const uint8_t *above = run.above, *middle = run.middle, *below = run.below;
    uint8_t* out = run.out;
    AREA_SWEEP(T, run, j)
    {
        V slo = zero, shi = zero;
        // pmullw keeps the low 16 bits of each product and paddw wraps:
        // exactly the 16-bit arithmetic of the rule.
#define AREA_TAP(row, i)                                  \
    {                                                     \
        const V v = T::Load(row + j - 1 + (i) % 3);       \
        slo = T::Add16(slo, T::Mullo16(T::Lo8(v), c[i])); \
        shi = T::Add16(shi, T::Mullo16(T::Hi8(v), c[i])); \
    }
        // The nine taps stand as the 3 x 3 window they read.
        // clang-format off
        AREA_TAP(above, 0) AREA_TAP(above, 1) AREA_TAP(above, 2)
        AREA_TAP(middle, 3) AREA_TAP(middle, 4) AREA_TAP(middle, 5)
        AREA_TAP(below, 6) AREA_TAP(below, 7) AREA_TAP(below, 8)
#undef AREA_TAP
        // For a positive divisor the saturating pack is the clamp at 255.
        T::Store(out + j, T::Packus16(Quotients<T, one, negative>(slo, magic, shift, low),
                                      Quotients<T, one, negative>(shi, magic, shift, low)));
        // clang-format on
    }
}

template <class T>
void ConvolveRowsFor(const RowArgs& run, const ConvPlan& plan)
{
    if (plan.one)
        plan.negative ? ConvolveRows<T, true, true>(run, plan) : ConvolveRows<T, true, false>(run, plan);
    else
        plan.negative ? ConvolveRows<T, false, true>(run, plan) : ConvolveRows<T, false, false>(run, plan);
}

// Truncated root of G1^2 + G2^2 for eight (or sixteen) gradient pairs, as
// 16-bit lanes. The sum is below 2^24, so it is exact in single precision,
// and its correctly rounded root truncates to the same integer as the
// double one: no root of an integer lies that close below an integer.
template <class T>
typename T::V Magnitudes(typename T::V g1, typename T::V g2)
{
    const typename T::V lo = T::Unlo16(g1, g2), hi = T::Unhi16(g1, g2);
    return T::Packs32(T::SqrtTrunc(T::Madd16(lo, lo)), T::SqrtTrunc(T::Madd16(hi, hi)));
}

// G1 = upper row minus lower row, G2 = left column minus right column, the
// middle taps weighted 2 by Sobel and 1 by Prewitt: the fixed records.
template <class T, bool sobel>
typename T::V Half(typename T::V a0, typename T::V a1, typename T::V a2, typename T::V b0, typename T::V b2,
                   typename T::V c0, typename T::V c1, typename T::V c2)
{
    using V = typename T::V;
    const V top = T::Add16(T::Add16(a0, a2), sobel ? T::Add16(a1, a1) : a1);
    const V bottom = T::Add16(T::Add16(c0, c2), sobel ? T::Add16(c1, c1) : c1);
    const V left = T::Add16(T::Add16(a0, c0), sobel ? T::Add16(b0, b0) : b0);
    const V right = T::Add16(T::Add16(a2, c2), sobel ? T::Add16(b2, b2) : b2);
    return Magnitudes<T>(T::Sub16(top, bottom), T::Sub16(left, right));
}

template <class T, bool sobel>
void GradientRows(const RowArgs& run)
{
    using V = typename T::V;
    const uint8_t *above = run.above, *middle = run.middle, *below = run.below;
    uint8_t* out = run.out;
    AREA_SWEEP(T, run, j)
    {
        const V a0 = T::Load(above + j - 1), a1 = T::Load(above + j), a2 = T::Load(above + j + 1);
        const V b0 = T::Load(middle + j - 1), b2 = T::Load(middle + j + 1);
        const V c0 = T::Load(below + j - 1), c1 = T::Load(below + j), c2 = T::Load(below + j + 1);
        const V lo = Half<T, sobel>(T::Lo8(a0), T::Lo8(a1), T::Lo8(a2), T::Lo8(b0), T::Lo8(b2), T::Lo8(c0), T::Lo8(c1),
                                    T::Lo8(c2));
        const V hi = Half<T, sobel>(T::Hi8(a0), T::Hi8(a1), T::Hi8(a2), T::Hi8(b0), T::Hi8(b2), T::Hi8(c0), T::Hi8(c1),
                                    T::Hi8(c2));
        // Roots are >= 0, so the saturating pack is the clamp at 255.
        T::Store(out + j, T::Packus16(lo, hi));
    }
}

template <class T>
typename T::V Med3v(typename T::V p, typename T::V q, typename T::V r)
{
    return T::MaxU8(T::MinU8(p, q), T::MinU8(T::MaxU8(p, q), r));
}

// With each column of three sorted, the median of nine is the median of
// (largest low, median of middles, smallest high).
template <class T>
void MedianRows(const RowArgs& run)
{
    using V = typename T::V;
    const uint8_t *above = run.above, *middle = run.middle, *below = run.below;
    uint8_t* out = run.out;
    AREA_SWEEP(T, run, j)
    {
#define AREA_SORT3(c)                                                                                                 \
    const V p##c = T::Load(above + j - 1 + c), q##c = T::Load(middle + j - 1 + c), r##c = T::Load(below + j - 1 + c); \
    const V s##c = T::MinU8(p##c, q##c), u##c = T::MaxU8(p##c, q##c), t##c = T::MaxU8(s##c, r##c);                    \
    const V lo##c = T::MinU8(s##c, r##c), mid##c = T::MinU8(u##c, t##c), hi##c = T::MaxU8(u##c, t##c);
        AREA_SORT3(0)
        AREA_SORT3(1)
        AREA_SORT3(2)
#undef AREA_SORT3
        const V maxLo = T::MaxU8(T::MaxU8(lo0, lo1), lo2);
        const V minHi = T::MinU8(T::MinU8(hi0, hi1), hi2);
        T::Store(out + j, Med3v<T>(maxLo, Med3v<T>(mid0, mid1, mid2), minHi));
    }
}

#undef AREA_SWEEP

}  // namespace
