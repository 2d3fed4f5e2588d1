// The 3 x 3 row operators: hand-worked fixtures, and every operator against
// the rule as written (a window read through GetImageRect, 16-bit products
// and sums, qsort with ByteCompare, double square roots, SetImagePixel) on
// random images, with runs long and short enough to take every code path.
#include "kernel/area.h"
#include "tests/test_image.h"
#include "kernel/area_simd.h"
#include "kernel/kernels.h"
#include "tests/kernel/opsutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <random>

using namespace ops_test;

namespace {

// Checks the four row operators in two ways: against results worked by hand, and against
// ReferenceRow, a slow pixel-by-pixel statement of the same rule. Apply sends an Op to its kernel
// routine, so one loop can cover all four; RowOf wraps it for the fixtures and returns one output
// row. The parameterised tests repeat the comparison with AVX2 on and off through a global switch,
// which the fixture turns on again afterwards. Images are plain handles that each test destroys
// itself.
enum Op { CONVOLVE, PREWITT, SOBEL, MEDIAN };

// Whether Apply lets the operators take their AVX2 loops (AreaPaths turns
// it off to run the SSE2 loops on a processor that has AVX2).
bool g_allowAvx2 = true;

int16_t Apply(Op op, HIMAGE s, HIMAGE t, int x, int y, int count, const CONVKERNEL* k = nullptr)
{
    const int16_t X = (int16_t)x, Y = (int16_t)y, N = (int16_t)count;
    if (!g_allowAvx2) {
        switch (op) {
        case CONVOLVE:
            return area_simd::ConvolveRow(false, s, t, X, Y, N, k);
        case PREWITT:
        case SOBEL:
            return area_simd::GradientRow(false, s, t, X, Y, N, op == SOBEL);
        default:
            return area_simd::MedianRow(false, s, t, X, Y, N);
        }
    }
    switch (op) {
    case CONVOLVE:
        return ConvolveImageRow(s, t, X, Y, N, k);
    case PREWITT:
        return PrewittImageRow(s, t, X, Y, N);
    case SOBEL:
        return SobelImageRow(s, t, X, Y, N);
    default:
        return MedianImageRow(s, t, X, Y, N);
    }
}

// The rule, pixel by pixel, through the access routines.
void ReferenceRow(Op op, HIMAGE s, HIMAGE t, int x, int y, int count, const CONVKERNEL* k)
{
    // Nothing is clipped here, so the caller must keep the run inside the border: x at least 1, x
    // + count at most width - 1, and y neither the first nor the last row.
    for (int px = x; px < x + count; ++px) {
        uint8_t w[9] = {};
        // Right and bottom are exclusive: px - 1 to px + 2 spans three columns, and three rows of
        // them fill the nine bytes of w.
        const IRECT r = {(int16_t)(px - 1), (int16_t)(y - 1), (int16_t)(px + 2), (int16_t)(y + 2)};
        GetImageRect(s, &r, w);
        int v = 0;
        if (op == CONVOLVE) {
            int16_t S = 0;
            // Each product is cut to 16 bits before it is added, and the sum is cut again after
            // each addition, so overflow wraps as in the row routines instead of widening to int.
            for (int i = 0; i < 9; ++i) S = (int16_t)(S + (int16_t)(k->coef[i] * w[i]));
            // The sign is tested before the division. A positive sum with a negative divisor
            // therefore stays negative and is not raised to 0: 10 / -3 gives -3. The divisor must
            // not be 0 here.
            v = S <= 0 ? 0 : S / k->divisor;
            if (v >= 255) v = 255;
        } else if (op == MEDIAN) {
            qsort(w, 9, 1, ByteCompare);
            // After sorting, the fifth of nine values is the median.
            v = w[4];
        } else {
            const CONVKERNEL& h = op == PREWITT ? prewH : sobelH;
            const CONVKERNEL& kk = op == PREWITT ? prewV : sobelV;
            double g1 = 0, g2 = 0;
            for (int i = 0; i < 9; ++i) {
                g1 += (int16_t)(h.coef[i] * w[i]);
                g2 += (int16_t)(kk.coef[i] * w[i]);
            }
            // The cast drops the fraction, so the magnitude is rounded down: gradients 10 and 10
            // give the square root of 200, 14.14, stored as 14.
            v = (int)std::sqrt(g1 * g1 + g2 * g2);
            if (v >= 255) v = 255;
        }
        // Only the low byte of v reaches the picture, so -3 is stored as 253.
        SetImagePixel(t, (int16_t)px, (int16_t)y, (int16_t)v);
    }
}

// Coefficients are listed row by row from the upper left, nine at most. Entries left out stay 0,
// as does the name, because k starts zeroed.
CONVKERNEL Kernel(int16_t divisor, std::initializer_list<int16_t> coef)
{
    CONVKERNEL k{};
    k.width = k.height = 3;
    k.divisor = divisor;
    int i = 0;
    for (int16_t c : coef) k.coef[i++] = c;
    return k;
}

// Runs the operator over one row of a fresh target and returns that row.
std::vector<uint8_t> RowOf(Op op, HIMAGE src, int y, const CONVKERNEL* k = nullptr)
{
    const IMAGE* s = ImageRecord(src);
    HIMAGE t = TestImage(s->width, s->height);
    EXPECT_EQ(Apply(op, src, t, 1, y, s->width - 2, k), 0);
    std::vector<uint8_t> row;
    for (int x = 1; x < s->width - 1; ++x) row.push_back(Px(t, x, y));
    DestroyImage(t);
    return row;
}

const CONVKERNEL& Named(const char* name)
{
    const int i = FindNamedKernel(name);
    EXPECT_GE(i, 0) << name;
    // ASSERT macros cannot be used in a function that returns a value, so an unknown name is
    // recorded as a failure and entry 0 stands in, which avoids indexing the table with a negative
    // number.
    return kernelTable[i < 0 ? 0 : i];
}

std::vector<uint8_t> Same(size_t n, uint8_t v) { return std::vector<uint8_t>(n, v); }

}  // namespace

// ---- Hand-worked fixtures

TEST(AreaFixture, FlatAreaGivesItsValueOrNoGradient)
{
    HIMAGE flat = Filled(40, 5, [](int, int) { return 77; });
    EXPECT_EQ(RowOf(CONVOLVE, flat, 2, &Named("Averaging")), Same(38, 77));
    EXPECT_EQ(RowOf(CONVOLVE, flat, 2, &Named("High Pass 3")), Same(38, 77));  // 16p / 16
    EXPECT_EQ(RowOf(CONVOLVE, flat, 2, &Named("Laplacian 1")), Same(38, 0));   // a zero sum
    EXPECT_EQ(RowOf(PREWITT, flat, 2), Same(38, 0));
    EXPECT_EQ(RowOf(SOBEL, flat, 2), Same(38, 0));
    EXPECT_EQ(RowOf(MEDIAN, flat, 2), Same(38, 77));
    EXPECT_EQ(RowOf(CONVOLVE, flat, 2, &kernelTable[KERNEL_USER]), Same(38, 77));  // the identity
    DestroyImage(flat);
}

TEST(AreaFixture, VerticalStepGivesPrewittSixtyAndSobelEighty)
{
    // Columns 0 ... 19 hold 0, columns 20 ... 39 hold 20; output columns 19 and 20 see the step.
    HIMAGE step = Filled(40, 5, [](int x, int) { return x < 20 ? 0 : 20; });
    std::vector<uint8_t> prewitt = Same(38, 0), sobel = Same(38, 0);
    // Indexes 18 and 19 are columns 19 and 20. The window of column 19 spans 18 to 20, so right
    // minus left is 3 x 20 = 60; Sobel doubles the middle row, giving 4 x 20 = 80. Column 18 still
    // sees only zeros.
    prewitt[18] = prewitt[19] = 60;
    sobel[18] = sobel[19] = 80;
    EXPECT_EQ(RowOf(PREWITT, step, 2), prewitt);
    EXPECT_EQ(RowOf(SOBEL, step, 2), sobel);
    // Across a step from 0 to 255 the Sobel magnitude 1020 is clamped.
    HIMAGE high = Filled(40, 5, [](int x, int) { return x < 20 ? 0 : 255; });
    EXPECT_EQ(RowOf(SOBEL, high, 2)[18], 255);
    // Prewitt reaches 3 x 255 = 765 here, so it is clamped as well.
    EXPECT_EQ(RowOf(PREWITT, high, 2)[19], 255);
    DestroyImage(step);
    DestroyImage(high);
}

TEST(AreaFixture, NegativeResponsesBecomeZero)
{
    // "Horizontal Edge" is the three pixels below minus the three above.
    HIMAGE down = Filled(20, 3, [](int, int y) { return 10 * y; });      // brighter downwards
    HIMAGE up = Filled(20, 3, [](int, int y) { return 100 - 10 * y; });  // darker downwards
    // Row 1 sees 20 below and 0 above: 3 x 20 - 0 = 60. The second image gives 3 x 80 - 3 x 100 =
    // -60, which becomes 0.
    EXPECT_EQ(RowOf(CONVOLVE, down, 1, &Named("Horizontal Edge")), Same(18, 60));
    EXPECT_EQ(RowOf(CONVOLVE, up, 1, &Named("Horizontal Edge")), Same(18, 0));
    DestroyImage(down);
    DestroyImage(up);
}

TEST(AreaFixture, SinglePeakRemovedByMedianKeptByMeanRemoval)
{
    HIMAGE peak = Filled(24, 5, [](int x, int y) { return x == 9 && y == 2 ? 255 : 0; });
    // Any window holds the peak at most once, so eight of its nine values are 0 and so is the
    // middle one.
    EXPECT_EQ(RowOf(MEDIAN, peak, 2), Same(22, 0));
    std::vector<uint8_t> mean = Same(22, 0);
    mean[8] = 255;  // 9 x 255 at the peak; -255 beside it becomes 0
    EXPECT_EQ(RowOf(CONVOLVE, peak, 2, &Named("Mean Removal")), mean);
    DestroyImage(peak);
}

TEST(AreaFixture, SixteenBitArithmeticWrapsTruncatesAndClamps)
{
    HIMAGE flat255 = Filled(30, 3, [](int, int) { return 255; });
    HIMAGE flat10 = Filled(30, 3, [](int, int) { return 10; });
    HIMAGE flat200 = Filled(30, 3, [](int, int) { return 200; });
    const struct {
        const char* what;
        HIMAGE image;
        CONVKERNEL kernel;
        uint8_t want;
    } cases[] = {
        // 9 x 200 x 255 = 459000, which is 248 modulo 65536.
        {"wrapping sum", flat255, Kernel(1, {200, 200, 200, 200, 200, 200, 200, 200, 200}), 248},
        // 9 x 15 x 255 = 34425 wraps to -31111: not positive, so 0.
        {"sum wrapping negative", flat255, Kernel(1, {15, 15, 15, 15, 15, 15, 15, 15, 15}), 0},
        // 300 x 255 = 76500 wraps to 10964 in the product itself.
        {"wrapping product", flat255, Kernel(100, {0, 0, 0, 0, 300, 0, 0, 0, 0}), 109},
        {"negative sum", flat10, Kernel(1, {-1, -1, -1, -1, 1, -1, -1, -1, -1}), 0},
        {"truncation", flat10, Kernel(3, {0, 0, 0, 0, 1, 0, 0, 0, 0}), 3},                    // 10 / 3
        {"clamping", flat200, Kernel(1, {0, 0, 0, 0, 2, 0, 0, 0, 0}), 255},                   // 400
        {"clamping after division", flat200, Kernel(2, {1, 1, 1, 0, 1, 0, 0, 0, 0}), 255},    // 800 / 2
        {"negative divisor", flat10, Kernel(-3, {0, 0, 0, 0, 1, 0, 0, 0, 0}), 253},           // -3, low byte
        {"negative divisor, larger", flat200, Kernel(-1, {0, 0, 0, 0, 2, 0, 0, 0, 0}), 112},  // -400 & 255
        {"divisor 0 taken as 1", flat10, Kernel(0, {0, 0, 0, 0, 3, 0, 0, 0, 0}), 30},
    };
    // The images are three rows high, so row 1 is the only one with a full window, and width 30
    // leaves 28 output pixels. All of them must agree, wherever in the run they are computed.
    for (const auto& c : cases) EXPECT_EQ(RowOf(CONVOLVE, c.image, 1, &c.kernel), Same(28, c.want)) << c.what;
    for (HIMAGE im : {flat255, flat10, flat200}) DestroyImage(im);
}

TEST(AreaFixture, CoefficientsLieOnTheWindowUnmirrored)
{
    // Only the upper-left neighbour is weighted: output (px) takes source (px - 1, y - 1).
    HIMAGE ramp = Filled(20, 3, [](int x, int y) { return y == 0 ? 5 * x : 0; });
    const CONVKERNEL upperLeft = Kernel(1, {1, 0, 0, 0, 0, 0, 0, 0, 0});
    const std::vector<uint8_t> row = RowOf(CONVOLVE, ramp, 1, &upperLeft);
    // Column 18 must give 5 x 17 = 85. A mirrored kernel would read the lower-right neighbour,
    // which lies in row 2 and is 0.
    for (int x = 1; x < 19; ++x) EXPECT_EQ(row[x - 1], 5 * (x - 1)) << x;
    DestroyImage(ramp);
}

// ---- Runs, limits and the rule itself

TEST(AreaRun, OnlyTheRunChangesAndNothingOutsideThePictureIsRead)
{
    HIMAGE src = Random(37, 9, 4);
    for (Op op : {CONVOLVE, PREWITT, SOBEL, MEDIAN}) {
        HIMAGE t = Filled(37, 9, [](int, int) { return 0xAB; });
        const std::vector<uint8_t> before = Block(t);
        EXPECT_EQ(Apply(op, src, t, 3, 4, 0, &kernelTable[1]), 0);
        EXPECT_EQ(Apply(op, src, t, 3, 4, -5, &kernelTable[1]), 0);
        EXPECT_EQ(Block(t), before) << "a run of 0 or less writes nothing";
        // Rows and columns whose window leaves the picture are left alone.
        for (int y : {0, 8, -3, 9, 200}) Apply(op, src, t, 1, y, 35, &kernelTable[1]);
        Apply(op, src, t, -20, 4, 21, &kernelTable[1]);  // columns -20 ... 0
        Apply(op, src, t, 36, 4, 30, &kernelTable[1]);   // columns 36 ... 65
        // Start plus count is 60000, beyond 16 bits. A run end computed in int16_t would wrap to a
        // negative column.
        Apply(op, src, t, 30000, 4, 30000, &kernelTable[1]);
        EXPECT_EQ(Block(t), before);
        // Columns 5 ... 9 of row 4 and nothing else.
        Apply(op, src, t, 5, 4, 5, &kernelTable[1]);
        const std::vector<uint8_t> after = Block(t);
        const IMAGE* r = ImageRecord(t);
        for (int y = 0; y < 9; ++y) {
            for (int x = 0; x < r->stride; ++x) {
                if (y == 4 && x >= 5 && x <= 9) continue;
                // Rows are stored bottom first, so row y of the nine starts at (8 - y) * stride.
                // Looping to stride rather than width also checks any padding bytes at the end of
                // a row.
                ASSERT_EQ(after[(size_t)(8 - y) * r->stride + x], before[(size_t)(8 - y) * r->stride + x])
                    << x << "," << y;
            }
        }
        // A run clipped on both sides computes exactly its inside pixels.
        HIMAGE u = Filled(37, 9, [](int, int) { return 0xAB; });
        // Columns -4 to 95 are asked for; clipping leaves 1 to 35, the 35 pixels given to the
        // reference.
        Apply(op, src, u, -4, 4, 100, &kernelTable[1]);
        HIMAGE ref = Filled(37, 9, [](int, int) { return 0xAB; });
        ReferenceRow(op, src, ref, 1, 4, 35, &kernelTable[1]);
        EXPECT_EQ(Block(u), Block(ref));
        for (HIMAGE im : {t, u, ref}) DestroyImage(im);
    }
    DestroyImage(src);
}

// The vector loops of both widths: the AVX2 ones where the processor has
// them, and the SSE2 ones with AVX2 switched off.
class AreaPaths : public testing::TestWithParam<bool> {
protected:
    void SetUp() override { g_allowAvx2 = GetParam(); }
    void TearDown() override { g_allowAvx2 = true; }
};
INSTANTIATE_TEST_SUITE_P(Vector, AreaPaths, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Avx2" : "Sse2"; });

TEST_P(AreaPaths, EveryOperatorEqualsTheRuleOnRandomImages)
{
    std::vector<CONVKERNEL> kernels(kernelTable.begin(), kernelTable.end());
    // The added kernels push the 16-bit arithmetic: coefficients at both ends of the range, values
    // just around the byte limits, sums that wrap, and negative divisors down to -32768.
    kernels.push_back(Kernel(-7, {3, -90, 41, 127, -128, 300, -1000, 5, 2}));
    kernels.push_back(Kernel(13, {32767, -32768, 129, 255, 256, -255, 1, 2, 3}));
    kernels.push_back(Kernel(1, {200, 200, 200, 200, 200, 200, 200, 200, 200}));
    kernels.push_back(Kernel(-32768, {-129, 129, -129, 129, -129, 129, -129, 129, -129}));
    // A fixed seed repeats the same sequence on each run, so a failing case can be reproduced.
    // Sizes, runs and the three-valued images all draw from this one generator.
    std::mt19937 rng(11);
    for (int trial = 0; trial < 12; ++trial) {
        const int w = 3 + (int)(rng() % 90), h = 3 + (int)(rng() % 6);
        // Half the images in a few values only, so medians and flat runs tie often.
        HIMAGE src = trial % 2 ? Random(w, h, trial) : Filled(w, h, [&](int, int) { return (int)(rng() % 3) * 100; });
        for (int run = 0; run < 6; ++run) {
            const int x = 1 + (int)(rng() % (w - 2));
            // The last column x + count - 1 is at most w - 2, as ReferenceRow needs. At the
            // smallest width, 3, this leaves x = 1 and count = 1.
            const int count = 1 + (int)(rng() % (w - 1 - x));
            const int y = 1 + (int)(rng() % (h - 2));
            for (Op op : {CONVOLVE, PREWITT, SOBEL, MEDIAN}) {
                for (const CONVKERNEL& k : kernels) {
                    // The reference divides by the divisor as it stands, so 0 is left to the
                    // hand-worked case.
                    if (k.divisor == 0) continue;
                    // Both targets start with the same random content, so comparing whole blocks
                    // also catches a write outside the run.
                    HIMAGE a = Random(w, h, 100 + run), b = Random(w, h, 100 + run);
                    Apply(op, src, a, x, y, count, &k);
                    ReferenceRow(op, src, b, x, y, count, &k);
                    ASSERT_EQ(Block(a), Block(b)) << "op " << op << " kernel " << k.name << " " << w << "x" << h
                                                  << " run " << x << "," << y << " +" << count;
                    DestroyImage(a);
                    DestroyImage(b);
                    // The other operators ignore the kernel, so one pass is enough for them.
                    if (op != CONVOLVE) break;
                }
            }
        }
        DestroyImage(src);
    }
}

TEST_P(AreaPaths, WholeLargeImageEqualsTheRule)
{
    HIMAGE src = Random(1024, 12, 5);
    for (Op op : {CONVOLVE, PREWITT, SOBEL, MEDIAN}) {
        HIMAGE a = TestImage(1024, 12), b = TestImage(1024, 12);
        for (int y = 1; y < 11; ++y) {
            Apply(op, src, a, 1, y, 1022, &kernelTable[9]);
            ReferenceRow(op, src, b, 1, y, 1022, &kernelTable[9]);
        }
        EXPECT_EQ(Block(a), Block(b)) << op;
        DestroyImage(a);
        DestroyImage(b);
    }
    DestroyImage(src);
}

TEST_P(AreaPaths, EveryQuotientOfEveryDivisor)
{
    // Centre weight 128 and the pixel below weight 1 give S = 128 p + q per
    // column, so rows of (p, q) pairs reach every sum 0 ... 32767.
    constexpr int kW = 1024, kRows = 33, kH = 2 * kRows + 2;
    std::vector<int> sums(kRows * (kW - 2));
    HIMAGE src = TestImage(kW, kH);
    for (int r = 0; r < kRows; ++r)
        for (int x = 1; x < kW - 1; ++x) {
            const int S = std::min(r * (kW - 2) + x - 1, 32767);
            sums[r * (kW - 2) + x - 1] = S;
            SetImagePixel(src, (int16_t)x, (int16_t)(2 * r + 1), (int16_t)(S >> 7));
            SetImagePixel(src, (int16_t)x, (int16_t)(2 * r + 2), (int16_t)(S & 127));
        }
    std::vector<int> divisors;
    for (int d = 1; d <= 700; ++d) divisors.insert(divisors.end(), {d, -d});
    for (int d : {1023, 1024, 1025, 4095, 9999, 16383, 16384, 16385, 32766, 32767, -32767, -32768})
        divisors.push_back(d);
    HIMAGE t = TestImage(kW, kH);
    for (int d : divisors) {
        const CONVKERNEL k = Kernel((int16_t)d, {0, 0, 0, 0, 128, 0, 0, 1, 0});
        for (int r = 0; r < kRows; ++r) ConvolveImageRow(src, t, 1, (int16_t)(2 * r + 1), kW - 2, &k);
        const uint8_t* p = LockImagePixels(t);
        const IMAGE* im = ImageRecord(t);
        for (int r = 0; r < kRows; ++r)
            for (int x = 1; x < kW - 1; ++x) {
                const int S = sums[r * (kW - 2) + x - 1];
                const int v = S <= 0 ? 0 : std::min(S / d, 255);
                ASSERT_EQ(p[PixelOffset(*im, x, 2 * r + 1)], (uint8_t)v) << "S " << S << " divisor " << d;
            }
        UnlockImagePixels(t);
    }
    DestroyImage(t);
    DestroyImage(src);
}

TEST(AreaRun, GradientRecordsAndByteCompare)
{
    EXPECT_STREQ(prewH.name, "Prew  H");
    EXPECT_STREQ(prewV.name, "Prew  V");
    EXPECT_STREQ(sobelH.name, "Sobel H");
    EXPECT_STREQ(sobelV.name, "Sobel V");
    for (const CONVKERNEL* k : {&prewH, &prewV, &sobelH, &sobelV}) {
        EXPECT_EQ(k->divisor, 1);
        EXPECT_EQ(k->width, 3);
        EXPECT_EQ(k->height, 3);
    }
    const uint8_t v[] = {0, 1, 127, 128, 255};
    // The values 127 and 128 show that bytes compare as unsigned; as signed chars 128 would be
    // -128 and sort first.
    for (uint8_t a : v)
        for (uint8_t b : v) EXPECT_EQ(ByteCompare(&a, &b), a < b ? -1 : a > b ? 1 : 0) << (int)a << " " << (int)b;
}
