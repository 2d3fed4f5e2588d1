// The profiler's plot: where the scan line, the brightness curve and the
// gradient go for a line, with the axis rule the rubber band uses.
#include "modules/profiler.h"

#include <gtest/gtest.h>

#include "tests/kernel/opsutil.h"

#include <algorithm>
#include <functional>

namespace {

using ops_test::Filled;

// Holds, samples and plots as the second click does.
PROFILEPLOT Plot(HIMAGE im, int x0, int y0, int x1, int y1)
{
    // The axis rule moves the end point in place, so sampling and plotting must both use ex and
    // ey; the raw end could be off the line that was sampled.
    int16_t ex = (int16_t)x1, ey = (int16_t)y1;
    HoldProfileAxis((int16_t)x0, (int16_t)y0, &ex, &ey);
    // Static keeps the buffer off the stack. Each call fills the same one, so Plot must not run in
    // two threads at once.
    static PROFILE profile;
    GetProfile(im, (int16_t)x0, (int16_t)y0, ex, ey, &profile);
    PROFILEPLOT plot;
    const IMAGE* r = ImageRecord(im);
    // The image size decides on which side of the line the brightness curve goes.
    ProfilePlot(profile, ex, ey, r->width, r->height, &plot);
    return plot;
}

// Both ends are inclusive.
struct Span {
    int lo, hi;
};
// Starts from the first point, so p must hold at least one even though n is only looked at in the
// loop.
Span YSpan(const POINT* p, int n)
{
    Span s{p[0].y, p[0].y};
    for (int i = 0; i < n; ++i) s = Span{std::min(s.lo, p[i].y), std::max(s.hi, p[i].y)};
    return s;
}
Span XSpan(const POINT* p, int n)
{
    Span s{p[0].x, p[0].x};
    for (int i = 0; i < n; ++i) s = Span{std::min(s.lo, p[i].x), std::max(s.hi, p[i].x)};
    return s;
}

}  // namespace

TEST(ProfilerAxis, ThirtyByTenIsHorizontalTenByThirtyVertical)
{
    HIMAGE im = Filled(100, 100, [](int x, int) { return x; });
    // 30 across against 10 down holds the line horizontal, so the end returns to row 20. Its 30
    // samples give 30 points: a starting point and one for each sample but the last.
    PROFILEPLOT h = Plot(im, 20, 20, 50, 30);
    ASSERT_TRUE(h.plotted);
    EXPECT_EQ(h.scan[1].x, 50);
    EXPECT_EQ(h.scan[1].y, 20);
    EXPECT_EQ(h.brightnessCount, 30);
    PROFILEPLOT v = Plot(im, 20, 20, 30, 50);
    ASSERT_TRUE(v.plotted);
    EXPECT_EQ(v.scan[1].x, 20);
    EXPECT_EQ(v.scan[1].y, 50);
    EXPECT_EQ(v.brightnessCount, 30);
    DestroyImage(im);
}

TEST(ProfilerPlot, HorizontalCurveBelowInUpperHalfAboveInLower)
{
    // Brightness 0 ... 255 along each row, so the curve spans its 128 rows.
    HIMAGE im = Filled(640, 480, [](int x, int) { return x * 255 / 299 > 255 ? 255 : x * 255 / 299; });
    // The curve covers half the brightness over 128 rows. The last drawn sample, 298, has value
    // 254 and so rises 127: from base 10 + 128 = 138 up to 11, or from base 400 up to 273. Row
    // 240, exactly half the height, still has its curve below.
    struct {
        int y0;
        Span want;
    } cases[] = {{10, {11, 138}}, {400, {273, 400}}, {240, {241, 368}}, {241, {114, 241}}};
    for (const auto& c : cases) {
        PROFILEPLOT p = Plot(im, 0, c.y0, 300, c.y0);
        ASSERT_TRUE(p.plotted);
        Span s = YSpan(p.brightness, p.brightnessCount);
        EXPECT_EQ(s.lo, c.want.lo) << "y0 " << c.y0;
        EXPECT_EQ(s.hi, c.want.hi) << "y0 " << c.y0;
    }
    DestroyImage(im);
}

TEST(ProfilerPlot, VerticalCurveRightInLeftHalfLeftFromTheMiddleOn)
{
    HIMAGE im = Filled(640, 480, [](int, int y) { return y * 255 / 299 > 255 ? 255 : y * 255 / 299; });
    struct {
        int x0;
        // Here the middle goes the other way: column 320, half the width, already has its curve on
        // the left, from 320 - 128 = 192 to 319.
        Span want;
    } cases[] = {{319, {319, 446}}, {320, {192, 319}}};
    for (const auto& c : cases) {
        PROFILEPLOT p = Plot(im, c.x0, 0, c.x0, 300);
        ASSERT_TRUE(p.plotted);
        Span s = XSpan(p.brightness, p.brightnessCount);
        EXPECT_EQ(s.lo, c.want.lo) << "x0 " << c.x0;
        EXPECT_EQ(s.hi, c.want.hi) << "x0 " << c.x0;
        EXPECT_EQ(p.brightness[p.brightnessCount - 1].y, 298);  // the last sample only feeds the gradient
    }
    DestroyImage(im);
}

TEST(ProfilerPlot, GradientIsTheForwardDifferenceAroundTheLine)
{
    HIMAGE flat = Filled(50, 50, [](int, int) { return 90; });
    PROFILEPLOT p = Plot(flat, 5, 7, 40, 7);
    for (int i = 0; i < p.gradientCount; ++i) EXPECT_EQ(p.gradient[i].y, 7) << i;
    DestroyImage(flat);

    // 10, 30, 25, 25, ...: steps +20, -5, 0: upward where brightness rises.
    HIMAGE im = Filled(50, 50, [](int x, int) { return x == 0 ? 10 : x == 1 ? 30 : 25; });
    p = Plot(im, 0, 20, 10, 20);
    // Ten samples have nine differences, and the starting point makes ten. Stopping here on a
    // mismatch protects the indexed reads below.
    ASSERT_EQ(p.gradientCount, 10);
    EXPECT_EQ(p.gradient[0].x, 0);
    EXPECT_EQ(p.gradient[0].y, 0);   // moved to 20 - 20
    EXPECT_EQ(p.gradient[1].y, 0);   // i = 0
    EXPECT_EQ(p.gradient[2].y, 25);  // i = 1: 20 - (-5)
    EXPECT_EQ(p.gradient[2].x, 1);
    EXPECT_EQ(p.gradient[3].y, 20);
    // Brightness: base 148, halves truncated; moved to the first sample.
    EXPECT_EQ(p.brightness[0].y, 148 - 5);
    // Index 2 is sample 1, because index 0 repeats the first sample as the starting point: 30 / 2
    // = 15.
    EXPECT_EQ(p.brightness[2].y, 148 - 15);
    p = Plot(im, 10, 0, 10, 10);  // vertical: flat column, gradient on the line
    for (int i = 0; i < p.gradientCount; ++i) EXPECT_EQ(p.gradient[i].x, 10);
    DestroyImage(im);
}

TEST(ProfilerPlot, RedDisplayTableGivesBrightness85)
{
    HIMAGE im = Filled(64, 64, [](int x, int) { return x * 3; });
    IMAGE* r = ImageRecord(im);
    // The curve follows the displayed colour, not the pixel value. Every entry is pure red, (255 +
    // 0 + 0) / 3 = 85, so the curve is flat at 85 / 2 = 42 above the base 10 + 128 although the
    // pixels vary.
    for (auto& e : r->lut) e = PALENTRY{255, 0, 0, 0};
    PROFILEPLOT p = Plot(im, 0, 10, 60, 10);
    for (int i = 0; i < p.brightnessCount; ++i) EXPECT_EQ(p.brightness[i].y, 138 - 42);
    DestroyImage(im);
}

TEST(ProfilerPlot, LeftUpAndEmptyLinesPlotNothingLengthOneOnlyTheScanLine)
{
    HIMAGE im = Filled(50, 50, [](int x, int) { return x; });
    EXPECT_FALSE(Plot(im, 30, 30, 10, 30).plotted);  // left
    EXPECT_FALSE(Plot(im, 30, 30, 30, 10).plotted);  // up
    EXPECT_FALSE(Plot(im, 30, 30, 30, 30).plotted);  // nowhere
    EXPECT_FALSE(Plot(im, 30, 30, 20, 25).plotted);  // dx -10 >= dy -5 fails: vertical, upward
    // One sample has no successor to form a difference with, so both curves stay empty while the
    // scan line is still drawn.
    PROFILEPLOT one = Plot(im, 30, 30, 31, 30);
    EXPECT_TRUE(one.plotted);
    EXPECT_EQ(one.brightnessCount, 0);
    EXPECT_EQ(one.gradientCount, 0);
    DestroyImage(im);
}

TEST(ProfilerText, Coordinates)
{
    char text[80];
    ProfileCoordinates(text, sizeof text, POINT{12, 345});
    // The comparison is exact, including the two blanks before y.
    EXPECT_STREQ(text, "Coordinates: x:12  y:345");
}
