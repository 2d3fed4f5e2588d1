// The vector bodies of the 3 x 3 row operators, shared by the SSE2 build of
// area.cpp and the AVX2 build of area_avx2.cpp (chosen at run time). Only
// the row operators use this header.
#pragma once
#include <cstdint>

#include "kernel/imageio.h"

struct CONVKERNEL;

namespace area_simd {

// One row segment: the three source rows around it, the target row, and
// the columns x0 ... x1 - 1 to compute. Every window lies inside the source.
struct RowArgs {
    const uint8_t* above;
    const uint8_t* middle;
    const uint8_t* below;
    uint8_t* out;
    int x0, x1;
};

// A convolution's coefficients and its divisor as a multiply-high and shift:
// for 1 <= S < 2^15, S / |divisor| = ((S x magic) >> 16) >> shift exactly,
// with shift = floor(log2 |divisor|) and magic = ceil(2^(16 + shift) / |divisor|)
// (a power of two 2^s uses magic 2^15 and shift s - 1).
struct ConvPlan {
    int16_t coef[9];
    bool one;       // |divisor| = 1: no division
    bool negative;  // divisor < 0: the low byte of the negative quotient
    uint16_t magic;
    int shift;
};

// Lanes per step of each build; runs shorter than that go pixel by pixel.
constexpr int SSE2_LANES = 16;
constexpr int AVX2_LANES = 32;

// Whether the processor has AVX2: found once, then a constant.
bool Avx2Available();
// The row operators with the AVX2 loops allowed or not. The public operators
// (kernel/area.h) allow them where the processor has them; tests also run
// these with avx2 false, to check the SSE2 loops on such machines.
int16_t ConvolveRow(bool avx2, HIMAGE source, HIMAGE target, int16_t x, int16_t y, int16_t count,
                    const CONVKERNEL* kernel);
int16_t GradientRow(bool avx2, HIMAGE source, HIMAGE target, int16_t x, int16_t y, int16_t count, bool sobel);
int16_t MedianRow(bool avx2, HIMAGE source, HIMAGE target, int16_t x, int16_t y, int16_t count);
void ConvolveAvx2(const RowArgs& run, const ConvPlan& plan);
void GradientAvx2(const RowArgs& run, bool sobel);
void MedianAvx2(const RowArgs& run);

}  // namespace area_simd
