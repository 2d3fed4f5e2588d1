// The 3 x 3 neighbourhood row operators: convolution with a kernel record,
// the Prewitt and Sobel gradient magnitudes, and the median. Each call
// computes target pixels (x, y) ... (x + count - 1, y) from the source's
// neighbourhoods of the same pixels and changes no other target pixel.
#pragma once
#include <cstdint>
#include "kernel/imageio.h"

constexpr int KERNEL_NAME_LEN = 20;

struct CONVKERNEL {
    char name[KERNEL_NAME_LEN];  // zero-terminated, zero-padded
    int16_t width;               // 3 in every record; the operators do not read it
    int16_t height;              // 3 in every record
    int16_t divisor;             // a positive sum is divided by it
    int16_t reserved1;
    int16_t reserved2;
    int16_t coef[9];  // row by row from the top, each row left to right
};
static_assert(sizeof(CONVKERNEL) == 48);

// The gradient operators' fixed records ("Prew  H", "Prew  V", "Sobel H",
// "Sobel V"); their divisor 1 is not applied.
extern const CONVKERNEL prewH;
extern const CONVKERNEL prewV;
extern const CONVKERNEL sobelH;
extern const CONVKERNEL sobelV;

// Pixels whose 3 x 3 window would leave the source, or that lie outside the
// target, are left as they are (reading there would leave the picture; the
// callers never ask for them). Each returns 0 (-1 was "no memory for
// the window"; these need none).
//
// Convolution: S = sum of coef[i] x window[i] in 16-bit wrapping arithmetic;
// S <= 0 gives 0, else S / divisor truncated, at most 255, low 8 bits kept
// (a negative divisor thus gives the low byte of a negative quotient). A
// divisor of 0, which would trap, is taken as 1.
int16_t ConvolveImageRow(HIMAGE source, HIMAGE target, int16_t x, int16_t y, int16_t count, const CONVKERNEL* kernel);
// Gradient magnitude sqrt(G1^2 + G2^2) truncated, at most 255.
int16_t PrewittImageRow(HIMAGE source, HIMAGE target, int16_t x, int16_t y, int16_t count);
int16_t SobelImageRow(HIMAGE source, HIMAGE target, int16_t x, int16_t y, int16_t count);
// The fifth smallest of the nine window bytes.
int16_t MedianImageRow(HIMAGE source, HIMAGE target, int16_t x, int16_t y, int16_t count);

// The four operators by the numbers the command line's filter gives them.
enum AreaOperator : int16_t { AREA_CONVOLVE = 1, AREA_PREWITT, AREA_SOBEL, AREA_MEDIAN };

// Every row of area at once: target rows area.top ... area.bottom - 1, each
// computed as the row routine of op computes columns area.left ...
// area.right - 1 of it (kernel is the convolution's; the others ignore it).
// The rows are split across threads (kernel/parallel.h; threads 0: the
// default count), which gives the same pixels as one row after another;
// source and target the same image go row by row on the caller's thread.
int16_t AreaImageRows(HIMAGE source, HIMAGE target, const IRECT& area, AreaOperator op, const CONVKERNEL* kernel,
                      int threads = 0);

// qsort ordering of unsigned bytes: -1, 0 or 1.
int ByteCompare(const void* a, const void* b);
