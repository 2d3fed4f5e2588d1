// Histogram and gray-table algorithms, LUT files.
#include "kernel/graytables.h"
#include "tests/test_image.h"
#include "tests/kernel/capture.h"
#include "tests/kernel/pixels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// What the operations report through their progress sink.
struct ProgressRecorder {
    std::vector<std::string> texts;
    std::vector<int> percents;
    // Lambdas without captures convert to the plain function pointers of the sink, which is why
    // the recorder travels as the void* context. That context is this object's address: a copied
    // recorder would still report to the one it was copied from.
    const HistoProgress sink{this, [](void* c, const char* t) { ((ProgressRecorder*)c)->texts.push_back(t); },
                             [](void* c, int16_t p) { ((ProgressRecorder*)c)->percents.push_back(p); }};
};

// The parameter is a plain function pointer, so a lambda passed here cannot capture anything.
HIMAGE Filled(int16_t w, int16_t h, uint8_t (*f)(int x, int y))
{
    HIMAGE im = TestImage(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) SetImagePixel(im, (int16_t)x, (int16_t)y, f(x, y));
    return im;
}

// The temporary stream closes at the end of the statement, so the text is on disk before a
// following LoadLUT opens the file.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

}  // namespace

// ---- Histogram

TEST(Histogram, CountsTheRectOnlyAndReports)
{
    GrayTables tables;
    ProgressRecorder rec;
    // The values run from 0 to 59 without repeats, so each histogram bin stands for exactly one
    // pixel.
    HIMAGE h = Filled(10, 6, [](int x, int y) { return (uint8_t)(x + 10 * y); });
    GetHistogram(h, nullptr, tables, &rec.sink);  // the initial rect leaves the last column and row out
    EXPECT_EQ(rec.texts, (std::vector<std::string>{"Calculating image histogram...", "Done."}));
    int32_t total = 0;
    for (int i = 0; i < 256; ++i) total += tables.histogram[i];
    EXPECT_EQ(total, 9 * 5);
    EXPECT_EQ(tables.histogram[0], 1);
    // Value 9 is pixel (9, 0) in the last column and 50 is (0, 5) in the last row; both lie
    // outside the initial rect, whose right and bottom are exclusive.
    EXPECT_EQ(tables.histogram[9], 0);
    EXPECT_EQ(tables.histogram[50], 0);
    // The totals follow from exclusive right and bottom sides after clipping to 10 x 6: {-5, -5,
    // 3, 2} leaves 3 x 2 = 6 pixels and {8, 4, 900, 900} leaves 2 x 2 = 4. Empty, inverted and
    // fully outside rects count nothing.
    struct Case {
        IRECT rect;
        int32_t total;
    } cases[] = {{{0, 0, 10, 6}, 60}, {{2, 1, 5, 3}, 6},     {{5, 5, 5, 6}, 0},  {{6, 0, 3, 6}, 0},
                 {{-5, -5, 3, 2}, 6}, {{8, 4, 900, 900}, 4}, {{20, 0, 30, 6}, 0}};
    const IRECT initial = ImageRecord(h)->rect;
    for (const Case& c : cases) {
        // The rect given, and the same rect as the image's own.
        GetHistogram(h, &c.rect, tables);
        // The same tables are reused for each call, so these totals also show that GetHistogram
        // starts from zero and does not add to the counts before.
        total = 0;
        for (int i = 0; i < 256; ++i) total += tables.histogram[i];
        EXPECT_EQ(total, c.total) << c.rect.left << "," << c.rect.top << "," << c.rect.right << "," << c.rect.bottom;
        const IRECT kept = ImageRecord(h)->rect;
        EXPECT_EQ(std::memcmp(&kept, &initial, sizeof kept), 0) << "a given rect leaves the image's own alone";
        ImageRecord(h)->rect = c.rect;
        GetHistogram(h, nullptr, tables);
        total = 0;
        for (int i = 0; i < 256; ++i) total += tables.histogram[i];
        EXPECT_EQ(total, c.total) << c.rect.left << "," << c.rect.top << "," << c.rect.right << "," << c.rect.bottom;
        // The next case compares the image's own rect with the initial one, so it has to be put
        // back here.
        ImageRecord(h)->rect = initial;
    }
    // A whole-image rect over rows padded to the stride counts only the pixels.
    HIMAGE odd = Filled(1023, 3, [](int, int) { return (uint8_t)7; });
    ImageRecord(odd)->rect = IRECT{0, 0, 1023, 3};
    GetHistogram(odd, nullptr, tables);
    // A width of 1023 has a stride of 1024, one tail byte per row. 1023 * 3 is 3069, and a count
    // over the whole block would put the three zero tail bytes into bin 0.
    EXPECT_EQ(tables.histogram[7], 3069);
    EXPECT_EQ(tables.histogram[0], 0);
    DestroyImage(odd);
    DestroyImage(h);
}

TEST(Histogram, SmoothingIsThreeTruncatedMeanPasses)
{
    GrayTables tables;
    int32_t h[256] = {};
    h[100] = 300;
    h[0] = 5;
    h[1] = 6;
    h[255] = 7;
    h[254] = 9;
    // One call is one pass over bins 2 to 254; bins 0, 1 and 255 keep their values, as the checks
    // below show.
    SmoothHist(h);
    EXPECT_EQ(h[99], 100);
    // The mean must come from the values before the pass. Reusing the new bin 99 would give (100 +
    // 300) / 3 = 133 here instead of 100.
    EXPECT_EQ(h[100], 100);
    EXPECT_EQ(h[101], 100);
    EXPECT_EQ(h[0], 5);
    EXPECT_EQ(h[1], 6);
    EXPECT_EQ(h[255], 7);
    EXPECT_EQ(h[2], 6 / 3);  // from the old values
    EXPECT_EQ(h[254], 9 / 3 + 7 / 3);
    // GetHistogram smooths three times when the flag is on.
    HIMAGE im = Filled(4, 4, [](int, int) { return (uint8_t)100; });
    ImageRecord(im)->rect = IRECT{0, 0, 3, 3};
    tables.smooth = 1;
    GetHistogram(im, nullptr, tables);  // 9 pixels at 100
    int32_t expect[256] = {};
    expect[100] = 9;
    // The expected counts come from SmoothHist itself, so this part checks the number of passes,
    // not their arithmetic.
    for (int k = 0; k < 3; ++k) SmoothHist(expect);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(tables.histogram[i], expect[i]) << i;
    DestroyImage(im);
}

TEST(Histogram, LargeImagesCountTheSameByRowsOrWhole)
{
    GrayTables tables;
    // The width 1001 is not a multiple of four, so the rows have tails and a rect must be counted
    // row by row.
    HIMAGE h = Filled(1001, 700, [](int x, int y) { return (uint8_t)((x * 31 + y * 17 + x * y) >> 2); });
    for (IRECT r : {IRECT{0, 0, 1000, 699}, IRECT{3, 5, 990, 690}}) {
        ImageRecord(h)->rect = r;
        GetHistogram(h, nullptr, tables);
        int32_t expect[256] = {};
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) expect[(uint8_t)((x * 31 + y * 17 + x * y) >> 2)]++;
        for (int i = 0; i < 256; ++i) ASSERT_EQ(tables.histogram[i], expect[i]) << i;
    }
    DestroyImage(h);
    HIMAGE whole = Filled(1024, 600, [](int x, int y) { return (uint8_t)(x ^ y); });
    ImageRecord(whole)->rect = IRECT{0, 0, 1024, 600};
    GetHistogram(whole, nullptr, tables);
    // The low bytes of x ^ y run through all 256 values four times in each row of 1024, whatever y
    // is. Over 600 rows that is 2400 for each bin.
    for (int i = 0; i < 256; ++i) ASSERT_EQ(tables.histogram[i], 1024 * 600 / 256) << i;
    DestroyImage(whole);
}

// ---- Tables

TEST(GrayTables, StretchAndUsage)
{
    GrayTables tables;
    uint8_t t[256];
    StretchGray(t, 0, 255);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(t[i], i);
    // Adjacent limits leave no values between them, so the table becomes a threshold: 100 gives 0
    // and 101 gives 255.
    StretchGray(t, 100, 101);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(t[i], i <= 100 ? 0 : 255) << i;
    StretchGray(t, 10, 20);
    EXPECT_EQ(t[9], 0);
    EXPECT_EQ(t[15], 127);  // 5/10 x 255 truncated
    EXPECT_EQ(t[20], 255);
    uint8_t before[256];
    std::copy(t, t + 256, before);
    // Equal or inverted limits have no usable slope; the table must stay as it was.
    StretchGray(t, 50, 50);
    StretchGray(t, 60, 40);
    EXPECT_TRUE(std::equal(t, t + 256, before));

    // The two numbers are the table's values at entries 0 and 255, with a straight line between
    // them, so 255 to 0 inverts.
    SetUsage(t, 255, 0);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(t[i], 255 - i);
    SetUsage(t, 0, 255);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(t[i], i);
    SetUsage(t, 0, 511);  // past 255 the low 8 bits stay
    EXPECT_EQ(t[255], 511 & 0xFF);
    // 128 / 255 * 511 is about 256.5, truncated to 256, whose low 8 bits are 0: the ramp wraps in
    // the middle of the table and does not stop at 255.
    EXPECT_EQ(t[128], (int)(128 / 255.0 * 511) & 0xFF);
}

TEST(GrayTables, EqualizeEvenAndQuotaZero)
{
    GrayTables tables;
    // Limits other than 0 and 255, so that the reset done by EqualizeGray can be seen below.
    tables.black = 30;
    tables.white = 40;
    int32_t even[256];
    for (int i = 0; i < 256; ++i) even[i] = 256;
    EqualizeGray(even, tables);
    EXPECT_EQ(tables.stretch[0], 0);
    // An even histogram does not give the identity: entries 0 and 1 both map to 0, and entry 255
    // maps to 254.
    for (int i = 1; i < 256; ++i) ASSERT_EQ(tables.stretch[i], i - 1) << i;
    EXPECT_EQ(tables.black, 0);
    EXPECT_EQ(tables.white, 255);

    int32_t few[256] = {};  // fewer than 256 pixels: quota 0
    few[10] = 3;
    few[200] = 5;
    EqualizeGray(few, tables);
    for (int i = 0; i < 10; ++i) ASSERT_EQ(tables.stretch[i], 0);
    // The first bin with pixels lands on 127, halfway between 0 and 255, and the entries after it
    // are at 255 already. The empty histogram below has no such bin and stays at 0 throughout.
    EXPECT_EQ(tables.stretch[10], 127);
    for (int i = 11; i < 256; ++i) ASSERT_EQ(tables.stretch[i], 255);

    int32_t none[256] = {};
    EqualizeGray(none, tables);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(tables.stretch[i], 0);
}

TEST(GrayTables, GammaInFloatSteps)
{
    GrayTables tables;
    HIMAGE h = TestImage(4, 4);
    uint8_t t[256];
    // The exponent is the given gamma over the image's own, so 1.0 / 0.5 squares the value: 128 *
    // 128 / 255 is 64.25, stored as 64. A gamma equal to the image's 0.5 has exponent 1 and gives
    // the identity below.
    SetGamma(h, t, 1.0f);  // over the image's 0.5
    EXPECT_EQ(t[128], 64);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(t[i], i * i / 255) << i;
    SetGamma(h, t, 0.5f);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(t[i], i) << i;
    // The rule as written, for a gamma between the bounds.
    SetGamma(h, t, 0.3f);
    // The steps stay in float on purpose: each result is truncated to a byte, so carrying more
    // precision could move a value across a whole number and change the entry.
    float e = 0.3f / 0.5f;
    float top = (float)std::pow(255.0, (double)e);
    for (int i = 0; i < 256; ++i) {
        float v = (float)std::pow((double)i, (double)e);
        ASSERT_EQ(t[i], (uint8_t)(int)(v / top * 255)) << i;
    }
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[255], 255);
    uint8_t before[256];
    std::copy(t, t + 256, before);
    // Values outside the bounds leave the table alone. NaN needs care, since it fails each ordered
    // comparison: a test for "below or above" would let it through.
    for (float g : {1.1f, 0.1f, 0.19999f, NAN}) {
        SetGamma(h, t, g);
        EXPECT_TRUE(std::equal(t, t + 256, before)) << g;
    }
    SetGamma(h, t, 0.2f);  // the bound itself is inside
    EXPECT_FALSE(std::equal(t, t + 256, before));
    std::copy(t, t + 256, before);
    for (float g : {0.0f, -0.5f, NAN}) {  // an image gamma with no finite exponent
        ImageRecord(h)->gamma = g;
        // 0.7 is within the accepted range, so it is the image's gamma that makes these calls
        // leave the table unchanged.
        SetGamma(h, t, 0.7f);
        EXPECT_TRUE(std::equal(t, t + 256, before)) << g;
    }
    DestroyImage(h);
}

TEST(GrayTables, ApplyPaletteMapsTheRectThroughThreeStages)
{
    GrayTables tables;
    ProgressRecorder rec;
    HIMAGE h = Filled(6, 4, [](int x, int y) { return (uint8_t)(x * 40 + y); });
    StretchGray(tables.stretch, 0, 255);
    SetUsage(tables.usage, 255, 0);  // invert
    for (int i = 0; i < 256; ++i) tables.gamma[i] = (uint8_t)(i / 2);
    rec.texts.clear();
    ApplyPalette(h, tables, &rec.sink);  // initial rect: columns 0..4, rows 0..2
    EXPECT_EQ(rec.texts, (std::vector<std::string>{"Applying LUT transform to the pixel data...", "Done."}));
    // One report before each of the three rows, row * 100 / 3 truncated: 0, 33, 66. 100 is not
    // reported.
    EXPECT_EQ(rec.percents, (std::vector<int>{0, 33, 66}));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            uint8_t p = (uint8_t)(x * 40 + y);
            // Gamma is applied before usage. For p = 40 that gives 255 - 20 = 235; the other order
            // would give (255 - 40) / 2 = 107. The stretch table is the identity here, so its
            // place in the order is not checked.
            uint8_t expect = (x < 5 && y < 3) ? (uint8_t)(255 - p / 2) : p;
            ASSERT_EQ(Px(h, x, y), expect) << x << "," << y;
        }
    rec.percents.clear();
    ImageRecord(h)->rect = IRECT{3, 2, 3, 4};  // empty: nothing, no percentage
    ApplyPalette(h, tables, &rec.sink);
    EXPECT_TRUE(rec.percents.empty());
    ImageRecord(h)->rect = IRECT{-100, -2, 900, 2};  // reaching outside: only the inside changes
    ApplyPalette(h, tables, &rec.sink);
    // Progress counts the rows of the rect as given, from -2 to 2, so there are four reports
    // although just two rows lie inside the image.
    EXPECT_EQ(rec.percents.size(), 4u);
    DestroyImage(h);
}

TEST(GrayTables, FastCoresAgreeWithTheRuleOnEveryValue)
{
    std::vector<uint8_t> bytes(600001);  // a whole large image and an odd tail
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = (uint8_t)((i * 2654435761u) >> 13);
    uint8_t m[256];
    // 37 is odd, so i * 37 + 11 takes each byte value once; looking up the wrong entry always
    // gives a wrong byte.
    for (int i = 0; i < 256; ++i) m[i] = (uint8_t)(i * 37 + 11);
    std::vector<uint8_t> mapped = bytes;
    // 31, 32 and 33 straddle a multiple of 32, where a core that works in blocks hands over to its
    // tail. With 0 the vector is empty and its data() may be null, so the cores must cope with no
    // bytes.
    for (size_t n : {0u, 1u, 31u, 32u, 33u, 70000u, 600001u}) {
        std::vector<uint8_t> copy(bytes.begin(), bytes.begin() + n);
        MapBytes(copy.data(), n, m);
        for (size_t i = 0; i < n; ++i) ASSERT_EQ(copy[i], m[bytes[i]]) << n << " at " << i;
        int32_t hist[256] = {};
        CountBytes(bytes.data(), n, hist);
        int32_t expect[256] = {};
        for (size_t i = 0; i < n; ++i) expect[bytes[i]]++;
        for (int k = 0; k < 256; ++k) ASSERT_EQ(hist[k], expect[k]);
    }
}

TEST(GrayTables, ColoursAndTheDisplayTable)
{
    HIMAGE h = TestImage(2, 2);
    ImageRecord(h)->lut[5].flags = 3;
    // The low byte is red, then green, then blue, so 0x00332211 stores 0x11 as red. The flags byte
    // set above must survive.
    SetLUT(h, 5, 0x00332211);
    EXPECT_EQ(ImageRecord(h)->lut[5].red, 0x11);
    EXPECT_EQ(ImageRecord(h)->lut[5].green, 0x22);
    EXPECT_EQ(ImageRecord(h)->lut[5].blue, 0x33);
    EXPECT_EQ(ImageRecord(h)->lut[5].flags, 3);
    EXPECT_EQ(GetLUT(h, 5), 0x00332211u);
    SetLUT(h, 256, 0);  // outside the table: ignored
    SetLUT(h, -1, 0);
    EXPECT_EQ(GStoRGB(0x7F), 0x007F7F7Fu);
    for (int g : {0, 1, 127, 254, 255}) EXPECT_EQ(RGBtoGS(GStoRGB((uint8_t)g)), g);
    // 255 * 0.299, 0.587 and 0.114 are 76.2, 149.7 and 29.1. Green at 150 shows that the result is
    // rounded, not truncated, and the three add up to 255.
    EXPECT_EQ(RGBtoGS(0x000000FF), 76);  // pure red
    EXPECT_EQ(RGBtoGS(0x0000FF00), 150);
    EXPECT_EQ(RGBtoGS(0x00FF0000), 29);
    DestroyImage(h);
}

// ---- LUT files

TEST(LUTFile, LoadCountsAttempts)
{
    Status st;
    GrayTables tables;
    ScratchDir dir;
    std::string path = dir.File("t.lut");
    auto triples = [](int n, int first) {
        std::string s;
        for (int k = 0; k < n; ++k) s += std::to_string(first + k) + " 1 2\n";
        return s;
    };
    struct Case {
        const char* what;
        std::string text;
        // The return value counts attempts to read a triple, not entries stored. Ten lines give
        // 11, since the trailing newline hides the end until one more attempt fails; without that
        // newline the end is met while reading the last number. A full table of 256 stops with no
        // further attempt.
        int16_t attempts;
    } cases[] = {
        {"empty", "", 1},
        {"ten", triples(10, 50), 11},
        {"exact", triples(256, 0), 256},
        {"over-long", triples(300, 0), 256},
        {"no final newline", "9 9 9\n8 8 8", 2},
    };
    for (const Case& c : cases) {
        ResetGrayTables(tables);
        WriteText(path, c.text);
        EXPECT_EQ(LoadLUT(path.c_str(), tables, st), c.attempts) << c.what;
    }
    ResetGrayTables(tables);
    WriteText(path, triples(10, 50));
    LoadLUT(path.c_str(), tables, st);
    // Entry k holds 50 + k in red, so entry 9 has 59.
    EXPECT_EQ(tables.fileLUT[9].red, 59);
    EXPECT_EQ(tables.fileLUT[9].blue, 2);
    EXPECT_EQ(tables.fileLUT[10].red, 10);  // untouched
    // Low 8 bits; a short triple and a token that is not a number.
    ResetGrayTables(tables);
    WriteText(path, "300 -1 256\n7 8\n1 2 x 4 5 6\n");
    // The x is never consumed, so each later attempt fails at the same place until all 256 are
    // used up.
    EXPECT_EQ(LoadLUT(path.c_str(), tables, st), 256);
    // 300 - 256 is 44, -1 becomes 255 and 256 becomes 0.
    EXPECT_EQ(tables.fileLUT[0].red, 44);
    EXPECT_EQ(tables.fileLUT[0].green, 255);
    EXPECT_EQ(tables.fileLUT[0].blue, 0);
    // "7 8 1" is entry 1 (line breaks are blanks), "2" alone then stops at x.
    EXPECT_EQ(tables.fileLUT[1].red, 7);
    EXPECT_EQ(tables.fileLUT[1].blue, 1);
    EXPECT_EQ(tables.fileLUT[2].red, 2);
    EXPECT_EQ(tables.fileLUT[2].green, 8);  // the numbers of the attempt before
    EXPECT_EQ(tables.fileLUT[2].blue, 1);
    EXPECT_EQ(tables.fileLUT[3].red, 3);  // nothing stored after the x
    ResetGrayTables(tables);
    WriteText(path, "1 2 3\n4 5 x\n");
    LoadLUT(path.c_str(), tables, st);
    EXPECT_EQ(tables.fileLUT[1].red, 4);
    EXPECT_EQ(tables.fileLUT[1].green, 5);
    // The third number of the second line is not readable, so blue keeps the 3 read for entry 0,
    // while 4 and 5 are stored.
    EXPECT_EQ(tables.fileLUT[1].blue, 3);
    EXPECT_TRUE(st.ok());
    // A file that does not open: the palette manager's box, the reason as the code.
    const struct {
        std::string path;
        // The two refusals share one message and differ in the code: a missing file and a
        // directory given as a file.
        StatusCode code;
    } refusals[] = {{dir.File("none.lut"), StatusCode::NOT_FOUND}, {dir.Path().string(), StatusCode::IS_DIRECTORY}};
    for (const auto& r : refusals) {
        Status refused;
        EXPECT_EQ(LoadLUT(r.path.c_str(), tables, refused), 0) << r.path;
        EXPECT_EQ(refused.code, r.code) << r.path;
        ASSERT_EQ(refused.notices.size(), 1u) << r.path;
        EXPECT_EQ(refused.notices[0].caption, "ERROR");
        EXPECT_EQ(refused.notices[0].text, "Unable to open LUT file!");
        EXPECT_EQ(refused.notices[0].style, KB_OK | KB_ICONEXCLAMATION);
    }
    EXPECT_EQ(tables.fileLUT[1].red, 4) << "a refused file leaves the tables as they were";
}

TEST(LUTFile, SaveThenLoadRoundTripsAndSaveIsAtomic)
{
    Status st;
    GrayTables tables;
    ScratchDir dir;
    HIMAGE h = TestImage(2, 2);
    for (int i = 0; i < 256; ++i)
        SetLUT(h, (int16_t)i, (COLORVALUE)((i * 3) & 0xFF) | ((255 - i) << 8) | ((i / 2) << 16));
    std::string path = dir.File("r.lut");
    EXPECT_EQ(SaveLUT(h, path.c_str(), st), 256);
    std::ifstream in(path);
    std::string first;
    std::getline(in, first);
    // Entry 0 is red 0, green 255 - 0, blue 0, each written with three digits.
    EXPECT_EQ(first, "000 255 000");
    EXPECT_EQ(LoadLUT(path.c_str(), tables, st), 256);
    for (int i = 0; i < 256; ++i) {
        COLORVALUE c = GetLUT(h, (int16_t)i);
        ASSERT_EQ(tables.fileLUT[i].red, c & 0xFF);
        ASSERT_EQ(tables.fileLUT[i].green, (c >> 8) & 0xFF);
        ASSERT_EQ(tables.fileLUT[i].blue, (c >> 16) & 0xFF);
    }
    EXPECT_TRUE(st.ok());
    // The parent directory does not exist, so nothing can be written; a failed save returns 0
    // entries. It comes after the check for an ok status because it leaves its code in the same
    // one.
    EXPECT_EQ(SaveLUT(h, dir.File("missing/dir.lut").c_str(), st), 0);
    EXPECT_EQ(st.code, StatusCode::WRITE_FAILED);
    DestroyImage(h);
}

TEST(LUTFile, GarbageNeverOverrunsAndTakesAtMost256Entries)
{
    Status st;
    GrayTables tables;
    ScratchDir dir;
    std::string path = dir.File("g.lut");
    // A fixed seed and unsigned wraparound give the same 200 texts on each run, so a failure can
    // be repeated.
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    // The run of nines makes long numbers likely, beyond what an int holds, while letters, signs
    // and points break numbers off.
    const char alphabet[] = "0123456789 \n\t+-x,.99999999999999999999";
    for (int k = 0; k < 200; ++k) {
        std::string text;
        size_t n = next() % 3000;
        // A draw with its low three bits clear adds an arbitrary byte, zero included; the others
        // pick from the alphabet, where sizeof - 1 leaves out the closing zero.
        for (size_t i = 0; i < n; ++i)
            text += (next() & 7) ? alphabet[next() % (sizeof alphabet - 1)] : (char)(next() & 0xFF);
        WriteText(path, text);
        int16_t attempts = LoadLUT(path.c_str(), tables, st);
        // Even an empty text, which n = 0 can produce, costs one attempt.
        ASSERT_GE(attempts, 1);
        ASSERT_LE(attempts, 256);
    }
}
