// Display limits: the modes' texts, the percentiles' order statistics against
// a sort, the map's rounding and clipping against its formula, the vector
// loops over FITS floats against the plain ones, and the desktop's setting.
#include "kernel/limits.h"
#include "kernel/usr.h"
#include "tests/kernel/capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <fstream>
#include <limits>
#include <random>
#include <vector>

namespace {

// Checks the display limits by exact comparison with reference arithmetic kept here: Rule works
// out one mapped byte and Percentile one order statistic, while FindLimits and MapToLimits must
// give the same numbers. Doubles wraps a plain vector as SampleRows for these calls. The later
// tests send the same values through MapSamples as big-endian floats and as doubles, and read the
// setting from small files in a scratch directory.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

// The result is a view, as data points into v, so a temporary vector lasts only to the end of the
// expression that makes it; the calls below pass the view straight on for that reason. Only whole
// rows count: v.size() should be a multiple of width.
SampleRows Doubles(const std::vector<double>& v, int64_t width)
{
    SampleRows r;
    r.data = (const uint8_t*)v.data();
    r.width = width;
    r.height = (int64_t)v.size() / width;
    r.rowBytes = (size_t)width * sizeof(double);
    return r;
}

// The map's rule, one value at a time, as the tests in Python state it.
uint8_t Rule(double v, double lo, double hi)
{
    // Writing !(hi > lo) also catches limits that are not numbers, which hi <= lo would let
    // through.
    if (!std::isfinite(v) || !(hi > lo)) return 0;
    double range = hi - lo, m = 1;
    // For limits of -1e308 and 1e308 the difference overflows to infinity; halving every term
    // first keeps it finite and leaves the quotient the same.
    if (!std::isfinite(range)) {
        m = 0.5;
        range = hi * 0.5 - lo * 0.5;
    }
    // Adding 0.5 before floor rounds halves up, so in 0 to 255 a value of 0.5 gives 1. The clamp
    // works on the double because converting one outside uint8_t's range is undefined.
    const double q = std::floor((v * m - lo * m) * (255.0 / range) + 0.5);
    return (uint8_t)std::clamp(q, 0.0, 255.0);
}

// numpy's percentile (linear) of the finite values, by a sort.
double Percentile(std::vector<double> v, double q)
{
    // This has to come before the sort, since a NaN breaks the ordering std::sort relies on.
    v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return !std::isfinite(x); }), v.end());
    std::sort(v.begin(), v.end());
    // At least one finite value must be left, or v.size() - 1 wraps. With -2 and 3 left and q 25
    // the index is 0.25, and the result -2 + 5 * 0.25 = -0.75.
    const double index = (double)(v.size() - 1) * (q / 100);
    const double below = std::floor(index);
    size_t a = (size_t)below, b = a + 1;
    // On the last element b would be one past the end; putting both on it makes d 0.
    if (index >= (double)(v.size() - 1)) a = b = v.size() - 1;
    const double t = index - below, d = v[b] - v[a];
    // Both forms describe the same line but round differently. numpy also works from the nearer
    // end, and the test compares for equality, not closeness.
    return t >= 0.5 ? v[b] - d * (1 - t) : v[a] + d * t;
}

}  // namespace

TEST(Limits, ModesParseAndBadOnesAreRefused)
{
    struct Good {
        const char* text;
        LimitsMode mode;
        double a, b;  // percent, or lo and hi
        const char* back;
    } goods[] = {
        {"auto", LimitsMode::AUTO, 0, 0, "auto"},       {" MinMax ", LimitsMode::MINMAX, 0, 0, "minmax"},
        {"zscale", LimitsMode::ZSCALE, 0, 0, "zscale"}, {"99.5%", LimitsMode::PERCENT, 99.5, 0, "99.5%"},
        {"100%", LimitsMode::PERCENT, 100, 0, "100%"},  {"-10.5, 2e3", LimitsMode::VALUES, -10.5, 2000, "-10.5,2000"},
    };
    for (const Good& g : goods) {
        DisplayLimits l;
        ASSERT_TRUE(ParseDisplayLimits(g.text, l)) << g.text;
        EXPECT_EQ(l.mode, g.mode) << g.text;
        if (g.mode == LimitsMode::PERCENT) {
            EXPECT_EQ(l.percent, g.a) << g.text;
        }
        if (g.mode == LimitsMode::VALUES) {
            EXPECT_EQ(std::make_pair(l.lo, l.hi), std::make_pair(g.a, g.b)) << g.text;
        }
        EXPECT_EQ(DisplayLimitsText(l), g.back) << g.text;
    }
    // 5,5 and 10,2 fail because lo must be below hi, 1e999 because it overflows a double, and nan
    // and inf because limits must be finite.
    for (const char* bad : {"", "max", "zscale2", "0%", "101%", "-5%", "%", "x%", "5,5", "10,2", "1,2,3", ",", "nan,1",
                            "1,inf", "1,", "1e999,2"}) {
        DisplayLimits l{LimitsMode::ZSCALE};
        EXPECT_FALSE(ParseDisplayLimits(bad, l)) << bad;
        EXPECT_EQ(l.mode, LimitsMode::ZSCALE) << bad << ": left as it was";
    }
    DisplayLimits none;
    EXPECT_FALSE(ParseDisplayLimits(nullptr, none));
}

// The order statistics come from four counting passes over the keys of the
// doubles: duplicates, negatives, both zeros, values a ulp apart and
// not-a-numbers must all land where a sort puts them.
TEST(Limits, PercentilesAreNumpysOverTheFiniteValues)
{
    std::mt19937_64 rng(5);
    std::normal_distribution<double> sky(1000, 30);
    std::vector<std::vector<double>> frames;
    std::vector<double> v(97 * 61);
    for (double& x : v) x = sky(rng);
    // The three non-finite values must be left out of the count, while the two huge finite ones
    // must stay in it.
    v[7] = NaN, v[8] = INF, v[9] = -INF, v[10] = 1e300, v[11] = -1e300;
    frames.push_back(v);
    for (size_t i = 0; i < v.size(); ++i) v[i] = (double)(int)(i % 7) - 3;  // many equal values
    // Index 3 already holds 3 - 3 = 0, so only the sign of that zero changes.
    v[3] = -0.0;
    frames.push_back(v);
    // Even i steps from 1.0 toward 0 and odd i toward 2, and every third value is negated, so the
    // frame holds just four distinct doubles, in pairs that differ in their lowest bits.
    for (size_t i = 0; i < v.size(); ++i) v[i] = std::nextafter(1.0, 2.0 * (double)(i % 2)) * (i % 3 ? 1 : -1);
    frames.push_back(v);
    frames.push_back({42.0});
    frames.push_back({NaN, 3.0, NaN, -2.0});
    for (const auto& f : frames)
        for (double p : {100.0, 99.5, 90.0, 50.0, 1.0, 1e-3}) {
            double lo = 0, hi = 0;
            DisplayLimits l{LimitsMode::PERCENT, p};
            ASSERT_TRUE(FindLimits(l, Doubles(f, 1), lo, hi));
            // The percentage is what is kept in the middle: 99.5 cuts 0.25 from each end, giving
            // the 0.25th and 99.75th percentiles.
            const double lower = (100 - p) * 0.5;
            EXPECT_EQ(lo, Percentile(f, lower)) << f.size() << " values, " << p << "%";
            EXPECT_EQ(hi, Percentile(f, 100 - lower)) << f.size() << " values, " << p << "%";
        }
    double lo = 1, hi = 1;
    // Without a finite value there is nothing to take limits from, so both modes must report
    // failure.
    EXPECT_FALSE(FindLimits(DisplayLimits{LimitsMode::PERCENT, 50}, Doubles({NaN, INF}, 2), lo, hi));
    EXPECT_FALSE(FindLimits(DisplayLimits{LimitsMode::ZSCALE}, Doubles({NaN, -INF}, 1), lo, hi));
}

TEST(Limits, TheMapRoundsClipsAndNeverWraps)
{
    const std::vector<double> v = {-1e308, -5, 0, 0.49, 0.5, 1.5, 127.5, 254.5, 255, 1e6, NaN, INF, -INF, 1e308};
    // 100,100 is an empty range and maps everything to 0; the last two pairs have a difference too
    // large for a double.
    struct Case {
        double lo, hi;
    } cases[] = {{0, 255}, {0, 10}, {-5, 1e6}, {100, 100}, {-1e308, 1e308}, {-1.7e308, 1.7e308}};
    for (const Case& c : cases) {
        // Filling with 77 keeps a byte that was never written from passing as a mapped 0.
        std::vector<uint8_t> out(v.size(), 77);
        MapToLimits(Doubles(v, (int64_t)v.size()), c.lo, c.hi, out.data(), 0);
        for (size_t i = 0; i < v.size(); ++i)
            EXPECT_EQ(out[i], Rule(v[i], c.lo, c.hi)) << v[i] << " in " << c.lo << "," << c.hi;
    }
    // Rows go where the stride says, bottom-up for an image's block.
    std::vector<double> rows = {0, 10, 20, 30};
    uint8_t out[4] = {};
    // The first row lands at out + 2 and the stride of -2 puts the second at out: 0 and 10 become
    // 0 and 85, 20 and 30 become 170 and 255.
    MapToLimits(Doubles(rows, 2), 0, 30, out + 2, -2);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{170, 255, 0, 85}));
}

// The vector loops read FITS's big-endian floats in place (zero exponents as
// 0, as cfitsio reads them); every width, so each tail length runs, must give
// the plain loops' bytes.
TEST(Limits, FitsFloatRowsMapAsThePlainLoopsMapThem)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-50, 400);
    for (int width = 1; width <= 41; width += 4) {
        const int height = 3;
        std::vector<float> f((size_t)width * height);
        for (float& x : f) x = u(rng);
        f[0] = std::numeric_limits<float>::quiet_NaN();
        // Width 1 gives only three values, so the planted ones beyond the first need a size check.
        if (f.size() > 5) f[5] = std::numeric_limits<float>::infinity();
        if (f.size() > 9) f[9] = std::numeric_limits<float>::denorm_min() * 5;
        if (f.size() > 12) f[12] = -std::numeric_limits<float>::infinity();
        std::vector<uint8_t> big(f.size() * 4);
        std::vector<double> plain(f.size());
        for (size_t i = 0; i < f.size(); ++i) {
            const uint32_t b = std::bit_cast<uint32_t>(f[i]);
            // The top byte goes first whatever the machine's own order: 1.0f, 0x3F800000, is
            // stored as 3F 80 00 00.
            for (int k = 0; k < 4; ++k) big[i * 4 + k] = (uint8_t)(b >> (24 - 8 * k));
            plain[i] = std::fpclassify(f[i]) == FP_SUBNORMAL ? 0.0 : (double)f[i];
        }
        SampleRows fits;
        fits.data = big.data();
        fits.width = width;
        fits.height = height;
        fits.rowBytes = (size_t)width * 4;
        fits.kind = SampleKind::F32;
        fits.bigEndian = fits.underflowZero = true;
        for (const char* mode : {"minmax", "zscale", "90%", "10,200"}) {
            DisplayLimits l;
            ASSERT_TRUE(ParseDisplayLimits(mode, l));
            std::vector<uint8_t> a(f.size()), b(f.size());
            // Each side finds its own limits before mapping, so a difference in either step shows
            // up here.
            MapSamples(l, fits, a.data(), width);
            MapSamples(l, Doubles(plain, width), b.data(), width);
            EXPECT_EQ(a, b) << width << " wide, " << mode;
        }
    }
}

TEST(Limits, TheDesktopsSettingIsTheDisplaySectionsLimitsLine)
{
    // Section and key match in any case with blanks and carriage returns around them ignored, but
    // the key must match whole and stand in the right section. A bad value reports false and still
    // leaves AUTO.
    struct Case {
        const char* file;
        LimitsMode mode;
        bool sound;
    } cases[] = {
        {"header=0\n", LimitsMode::AUTO, true},
        {"header=0\n[Display]\nLimits=zscale\n", LimitsMode::ZSCALE, true},
        {"[display]\r\n  limits = 99.5%  \r\n", LimitsMode::PERCENT, true},
        {"[Other]\nLimits=zscale\n[Display]\n", LimitsMode::AUTO, true},
        {"[Display]\nLimitsX=zscale\nMaxLimits=minmax\n", LimitsMode::AUTO, true},
        {"[Display]\nLimits=sometimes\n", LimitsMode::AUTO, false},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.File("oxl.ini");
        // The unnamed stream closes at the end of this statement, so the text is on disk before it
        // is loaded; binary mode keeps the line ends as given.
        std::ofstream(path, std::ios::binary) << c.file;
        // No case expects MINMAX, so an AUTO found afterwards was set by the load and not left
        // over.
        DisplayLimits l{LimitsMode::MINMAX};
        EXPECT_EQ(LoadDisplayLimits(path.c_str(), l), c.sound) << c.file;
        EXPECT_EQ(l.mode, c.mode) << c.file;
    }
    DisplayLimits l{LimitsMode::MINMAX};
    // A missing file is no error: it counts as a file without the setting.
    EXPECT_TRUE(LoadDisplayLimits(dir.File("none.ini").c_str(), l));
    EXPECT_EQ(l.mode, LimitsMode::AUTO);
}
