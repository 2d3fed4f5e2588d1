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
#define AREA_SWEEP(T, run, j)                                  \
    for (int j = run.x0, last_ = 0; !last_; j += T::N)         \
        if ((j + T::N >= run.x1 ? (j = run.x1 - T::N, last_ = 1) : 0), true)

template <class T, bool one, bool negative>
void ConvolveRows(const RowArgs& run, const ConvPlan& plan)
{
    using V = typename T::V;
    V c[9];
    for (int i = 0; i < 9; ++i)
        c[i] = T::Set16(plan.coef[i]);
    const V magic = T::Set16((int16_t)plan.magic), zero = T::Zero(), low = T::Set16(0xFF);
    const auto shift = T::Count(plan.shift);
    AREA_SWEEP(T, run, j) {
        V slo = zero, shi = zero;
        // pmullw keeps the low 16 bits of each product and paddw wraps:
        // exactly the 16-bit arithmetic of the rule.
#define AREA_TAP(row, i)                                        \
        {                                                       \
            const V v = T::Load(row + j - 1 + (i) % 3);         \
            slo = T::Add16(slo, T::Mullo16(T::Lo8(v), c[i]));   \
            shi = T::Add16(shi, T::Mullo16(T::Hi8(v), c[i]));   \
        }
        AREA_TAP(run.above, 0) AREA_TAP(run.above, 1) AREA_TAP(run.above, 2)
        AREA_TAP(run.middle, 3) AREA_TAP(run.middle, 4) AREA_TAP(run.middle, 5)
        AREA_TAP(run.below, 6) AREA_TAP(run.below, 7) AREA_TAP(run.below, 8)
#undef AREA_TAP
        V q[2] = {slo, shi};
        for (V& s : q) {
            s = T::Max16(s, zero);   // a sum <= 0 gives 0
            if (!one)
                s = T::Srl16(T::Mulhi16u(s, magic), shift);
            if (negative)
                s = T::And(T::Sub16(zero, s), low);
        }
        // For a positive divisor the saturating pack is the clamp at 255.
        T::Store(run.out + j, T::Packus16(q[0], q[1]));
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
void GradientRows(const RowArgs& run)
{
    using V = typename T::V;
    AREA_SWEEP(T, run, j) {
        V m[2];
        const V a0 = T::Load(run.above + j - 1), a1 = T::Load(run.above + j), a2 = T::Load(run.above + j + 1);
        const V b0 = T::Load(run.middle + j - 1), b2 = T::Load(run.middle + j + 1);
        const V c0 = T::Load(run.below + j - 1), c1 = T::Load(run.below + j), c2 = T::Load(run.below + j + 1);
        for (int h = 0; h < 2; ++h) {
#define AREA_HALF(v) (h ? T::Hi8(v) : T::Lo8(v))
            const V A0 = AREA_HALF(a0), A1 = AREA_HALF(a1), A2 = AREA_HALF(a2), B0 = AREA_HALF(b0),
                    B2 = AREA_HALF(b2), C0 = AREA_HALF(c0), C1 = AREA_HALF(c1), C2 = AREA_HALF(c2);
#undef AREA_HALF
            const V top = T::Add16(T::Add16(A0, A2), sobel ? T::Add16(A1, A1) : A1);
            const V bottom = T::Add16(T::Add16(C0, C2), sobel ? T::Add16(C1, C1) : C1);
            const V left = T::Add16(T::Add16(A0, C0), sobel ? T::Add16(B0, B0) : B0);
            const V right = T::Add16(T::Add16(A2, C2), sobel ? T::Add16(B2, B2) : B2);
            m[h] = Magnitudes<T>(T::Sub16(top, bottom), T::Sub16(left, right));
        }
        // Roots are >= 0, so the saturating pack is the clamp at 255.
        T::Store(run.out + j, T::Packus16(m[0], m[1]));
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
    AREA_SWEEP(T, run, j) {
        V lo[3], mid[3], hi[3];
        for (int c = 0; c < 3; ++c) {
            const V p = T::Load(run.above + j - 1 + c), q = T::Load(run.middle + j - 1 + c),
                    r = T::Load(run.below + j - 1 + c);
            const V s1 = T::MinU8(p, q), s2 = T::MaxU8(p, q), t = T::MaxU8(s1, r);
            lo[c] = T::MinU8(s1, r);
            mid[c] = T::MinU8(s2, t);
            hi[c] = T::MaxU8(s2, t);
        }
        const V maxLo = T::MaxU8(T::MaxU8(lo[0], lo[1]), lo[2]);
        const V minHi = T::MinU8(T::MinU8(hi[0], hi[1]), hi[2]);
        T::Store(run.out + j, Med3v<T>(maxLo, Med3v<T>(mid[0], mid[1], mid[2]), minHi));
    }
}

#undef AREA_SWEEP

}  // namespace
