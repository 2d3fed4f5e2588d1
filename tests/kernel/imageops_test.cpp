// What the whole-image operations report through their Status, gray tables
// as values of their own, and the histogram and the map run from several
// threads at once.
#include "kernel/frameop.h"
#include "kernel/geo.h"
#include "kernel/graytables.h"
#include "kernel/imageops.h"
#include "tests/kernel/capture.h"
#include "tests/kernel/opsutil.h"
#include "tests/test_image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace ops_test;

namespace {

// Records come, pixel blocks never do: every result fails to be made.
const KernelAllocator noBlocks{
    [](KernelHeap heap, size_t n) -> void* { return heap == HEAP_GLOBAL ? nullptr : calloc(1, n); },
    [](KernelHeap, void* p) {
        free(p);
        return true;
    }};

HIMAGE Copy(HIMAGE source)
{
    const HIMAGE h = TestDuplicate(source);
    CopyImageData(source, h);
    CopyImagePal(source, h);
    return h;
}

std::vector<PALENTRY> Lut(HIMAGE h)
{
    const IMAGE* im = ImageRecord(h);
    return std::vector<PALENTRY>(im->lut, im->lut + IMAGE_COLORS);
}

bool SameLut(HIMAGE a, HIMAGE b)
{
    return std::memcmp(ImageRecord(a)->lut, ImageRecord(b)->lut, sizeof(ImageRecord(a)->lut)) == 0;
}

bool SameTables(const GrayTables& a, const GrayTables& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// What a progress sink heard, in order.
struct Heard {
    std::vector<std::string> texts;
    const HistoProgress sink{this, [](void* c, const char* t) { ((Heard*)c)->texts.push_back(t); }, nullptr};
};

}  // namespace

// ---- Statuses

TEST(OperationStatus, EachFamilyGivesItsCodeAndNotices)
{
    ReportCapture capture;  // the fixtures' own notices, kept out of the log
    const HIMAGE src = Random(8, 6, 3);
    ImageFilter median;
    ASSERT_TRUE(ParseImageFilter("median", median));
    const struct Case {
        const char* what;
        std::function<HIMAGE(Status&)> run;
        bool noMemory;       // run with pixel blocks refused
        StatusCode code;     // of the failure
        const char* notice;  // the failure's own notice, or nullptr: only CreateImage's, if any
    } cases[] = {
        {"mirror of no image", [](Status& s) { return MirrorImage(0, s); }, false, StatusCode::BAD_ARGUMENT, nullptr},
        {"rotate by 2", [&](Status& s) { return RotateImage(src, 2, s); }, false, StatusCode::BAD_ARGUMENT, nullptr},
        {"reduce by 5", [&](Status& s) { return ReduceImage(src, 5, s); }, false, StatusCode::BAD_ARGUMENT, nullptr},
        {"scale to no width", [&](Status& s) { return ScaleImage(src, 0, 4, s); }, false, StatusCode::BAD_ARGUMENT,
         nullptr},
        {"scale-to of no image", [](Status& s) { return ScaleImageTo(0, 4, 4, false, s); }, false,
         StatusCode::BAD_ARGUMENT, nullptr},
        {"filter of no image", [&](Status& s) { return FilterImage(0, median, nullptr, s); }, false,
         StatusCode::BAD_ARGUMENT, nullptr},
        {"combine by 9", [&](Status& s) { return FrameOpImage(src, src, 9, s); }, false, StatusCode::BAD_ARGUMENT,
         nullptr},
        {"mirror", [&](Status& s) { return MirrorImage(src, s); }, true, StatusCode::NO_MEMORY, nullptr},
        {"flip", [&](Status& s) { return FlipImage(src, s); }, true, StatusCode::NO_MEMORY, nullptr},
        {"rotate", [&](Status& s) { return RotateImage(src, ROTATE_LEFT, s); }, true, StatusCode::NO_MEMORY, nullptr},
        {"reduce", [&](Status& s) { return ReduceImage(src, 1, s); }, true, StatusCode::NO_MEMORY, nullptr},
        {"scale-to", [&](Status& s) { return ScaleImageTo(src, 3, 3, true, s); }, true, StatusCode::NO_MEMORY, nullptr},
        {"filter", [&](Status& s) { return FilterImage(src, median, nullptr, s); }, true, StatusCode::NO_MEMORY,
         nullptr},
        {"combine", [&](Status& s) { return FrameOpImage(src, src, FRAME_XOR, s); }, true, StatusCode::NO_MEMORY,
         "Unable to create target image"},
    };
    for (const Case& c : cases) {
        Status st;
        const KernelAllocator* before = c.noMemory ? SetKernelAllocator(&noBlocks) : nullptr;
        const HIMAGE result = c.run(st);
        if (c.noMemory) SetKernelAllocator(before);
        EXPECT_EQ(result, 0) << c.what;
        EXPECT_EQ(st.code, c.code) << c.what << ": " << StatusName(st.code);
        if (c.notice) {
            ASSERT_NE(st.Failure(), nullptr) << c.what;
            EXPECT_EQ(st.Failure()->text, c.notice) << c.what;
            EXPECT_EQ(st.notices.back().text, c.notice) << c.what;
        }
        for (size_t i = 0; i + (c.notice ? 1 : 0) < st.notices.size(); ++i)
            EXPECT_EQ(st.notices[i].caption, "KERNEL ERROR (FBIO)") << c.what << ": " << st.notices[i].text;
        if (!c.noMemory) continue;
        // With memory the same call makes its result and says nothing.
        Status fine;
        const HIMAGE made = c.run(fine);
        EXPECT_NE(made, 0) << c.what;
        EXPECT_TRUE(fine.ok() && fine.notices.empty()) << c.what;
        DestroyImage(made);
    }
    DestroyImage(src);
}

TEST(OperationStatus, MapAndProfileNameTheFileOrThePoint)
{
    ScratchDir dir;
    // A LUT file that does not open: the reason as the code, the file named,
    // and the image as it was.
    const HIMAGE im = Random(8, 6, 4);
    const std::vector<uint8_t> pixels = Pixels(im);
    const std::vector<PALENTRY> lut = Lut(im);
    const struct {
        std::string path;
        StatusCode code;
    } luts[] = {{dir.File("none.lut"), StatusCode::NOT_FOUND}, {dir.Path().string(), StatusCode::IS_DIRECTORY}};
    for (const auto& l : luts) {
        MapRequest q;
        q.lutFile = l.path.c_str();
        q.apply = true;
        Status st;
        EXPECT_FALSE(MapImage(im, q, st)) << l.path;
        EXPECT_EQ(st.code, l.code) << l.path;
        ASSERT_EQ(st.notices.size(), 1u);
        EXPECT_EQ(st.notices[0].caption, "map");
        EXPECT_EQ(st.notices[0].text, "cannot open LUT file " + l.path);
        EXPECT_EQ(Pixels(im), pixels);
        EXPECT_EQ(std::memcmp(Lut(im).data(), lut.data(), sizeof(PALENTRY) * IMAGE_COLORS), 0);
    }

    std::vector<ProfileSample> samples;
    Status outside;
    EXPECT_FALSE(ImageProfile(im, 8, 0, 20, 0, samples, outside));
    EXPECT_EQ(outside.code, StatusCode::BAD_ARGUMENT);
    ASSERT_NE(outside.Failure(), nullptr);
    EXPECT_EQ(outside.Failure()->caption, "profile");
    EXPECT_EQ(outside.Failure()->text, "the start point 8,0 lies outside the 8 x 6 image");
    EXPECT_TRUE(samples.empty());
    Status inside;
    EXPECT_TRUE(ImageProfile(im, 2, 1, 6, 1, samples, inside));
    EXPECT_TRUE(inside.ok() && inside.notices.empty());
    EXPECT_EQ(samples.size(), 4u);
    DestroyImage(im);
}

// A whole frame's line is longer than the profiler's PROFILE_MAX samples:
// every sample is taken, to the image's edge, in either direction.
TEST(OperationStatus, ProfileTakesEverySampleOfALongLine)
{
    const struct {
        int w, h;
        long x0, y0, x1, y1;
        size_t count;
        bool vertical;
    } cases[] = {
        {3000, 2, 5, 1, INT16_MAX, 1, 2995, false},
        {2, 2500, 1, 3, 1, 2600, 2497, true},
    };
    for (const auto& c : cases) {
        Status made;
        const HIMAGE im = CreateImage((int16_t)c.w, (int16_t)c.h, made, IMAGE_SIDE_MAX);  // whole, as frames are read
        ASSERT_TRUE(made.ok());
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) SetImagePixel(im, (int16_t)x, (int16_t)y, (int16_t)((x * 7 + y * 13) & 0xFF));
        std::vector<ProfileSample> samples;
        Status st;
        ASSERT_TRUE(ImageProfile(im, c.x0, c.y0, c.x1, c.y1, samples, st));
        ASSERT_EQ(samples.size(), c.count);
        const IMAGE* r = ImageRecord(im);
        for (size_t i = 0; i < samples.size(); ++i) {
            const ProfileSample& s = samples[i];
            const int x = (int)c.x0 + (c.vertical ? 0 : (int)i), y = (int)c.y0 + (c.vertical ? (int)i : 0);
            ASSERT_EQ(s.x, x);
            ASSERT_EQ(s.y, y);
            ASSERT_EQ(s.value, Px(im, x, y)) << i;
            const PALENTRY& e = r->lut[s.value];
            ASSERT_EQ(s.brightness, (e.red + e.green + e.blue) / 3);
            ASSERT_EQ(s.hasGradient, i + 1 < samples.size());
            if (s.hasGradient) {
                ASSERT_EQ(s.gradient, samples[i + 1].brightness - s.brightness);
            }
        }
        DestroyImage(im);
    }
}

// ---- Gray tables as values

// Two sets of tables worked on in turn end as each would alone: a table kept
// by the kernel would carry one's levels, LUT or Smooth into the other.
TEST(GrayTablesValue, TwoSetsWorkedInTurnEndAsEachAlone)
{
    ScratchDir dir;
    const std::string lutPath = dir.File("red.lut");
    {
        std::ofstream out(lutPath);
        for (int k = 0; k < 256; ++k) out << k << " 0 0\n";
    }
    const HIMAGE a = Filled(300, 200, [](int x, int y) { return (x + y) & 0xFF; });
    const HIMAGE b = Random(260, 90, 9);
    // The palette manager's steps on a (stretch, LUT, inverted usage) and on b
    // (Smooth, Equal, gamma).
    auto stepsOnA = [&](GrayTables& t, int step, const HistoProgress* progress) {
        Status st;
        switch (step) {
        case 0:
            GetHistogram(a, nullptr, t, progress);
            break;
        case 1:
            t.black = 10;
            t.white = 200;
            StretchGray(t.stretch, t.black, t.white, progress);
            break;
        case 2:
            EXPECT_EQ(LoadLUT(lutPath.c_str(), t, st), 256);
            break;
        default:
            SetUsage(t.usage, 255, 0);
        }
    };
    auto stepsOnB = [&](GrayTables& t, int step, const HistoProgress* progress) {
        switch (step) {
        case 0:
            t.smooth = 1;
            GetHistogram(b, nullptr, t, progress);
            break;
        case 1:
            EqualizeGray(t.histogram, t, progress);
            break;
        case 2:
            SetGamma(b, t.gamma, 0.8f);
            break;
        default:
            break;
        }
    };
    GrayTables aloneA, aloneB;
    for (int step = 0; step < 4; ++step) stepsOnA(aloneA, step, nullptr);
    for (int step = 0; step < 4; ++step) stepsOnB(aloneB, step, nullptr);
    Heard heardA, heardB;
    GrayTables ta, tb;
    for (int step = 0; step < 4; ++step) {
        stepsOnA(ta, step, &heardA.sink);
        stepsOnB(tb, step, &heardB.sink);
    }
    EXPECT_TRUE(SameTables(ta, aloneA));
    EXPECT_TRUE(SameTables(tb, aloneB));
    EXPECT_FALSE(SameTables(ta, tb));
    EXPECT_EQ(tb.smooth, 1);
    EXPECT_EQ(ta.smooth, 0);
    // Each sink heard its own calls only.
    EXPECT_EQ(heardA.texts, (std::vector<std::string>{"Calculating image histogram...", "Done.",
                                                      "Calculating gray stretch table...", ""}));
    EXPECT_EQ(heardB.texts, (std::vector<std::string>{"Calculating image histogram...", "Done.",
                                                      "Calculating gray table for histogram equalization...", ""}));
    // And each set maps its own image by its own stages.
    uint8_t ma[HISTO_BINS], mb[HISTO_BINS];
    ComposeGray(ta, ma);
    ComposeGray(tb, mb);
    const HIMAGE ca = Copy(a), cb = Copy(b);
    ApplyPalette(ca, ta);
    ApplyPalette(cb, tb);
    for (int y = 0; y < 199; y += 7)
        for (int x = 0; x < 299; x += 5) ASSERT_EQ(Px(ca, x, y), ma[Px(a, x, y)]) << x << "," << y;
    for (int y = 0; y < 89; y += 3)
        for (int x = 0; x < 259; x += 5) ASSERT_EQ(Px(cb, x, y), mb[Px(b, x, y)]) << x << "," << y;
    for (HIMAGE h : {a, b, ca, cb}) DestroyImage(h);
}

// ---- Several threads

// Histograms and maps of different images on four threads at once give what
// they give one after the other, on frames of about a megapixel.
TEST(GrayThreads, HistogramAndMapAtOnceEqualOneAfterTheOther)
{
    constexpr int IMAGES = 4, ROUNDS = 3;
    HIMAGE source[IMAGES];
    for (int i = 0; i < IMAGES; ++i) {
        source[i] = Random(1024 - 37 * i, 1024 - 11 * i, 40 + i);
        // Half the images over their whole area, so the count runs as one block.
        if (i % 2)
            ImageRecord(source[i])->rect = IRECT{0, 0, ImageRecord(source[i])->width, ImageRecord(source[i])->height};
    }
    MapRequest q;
    q.equalize = true;
    q.gamma = true;
    q.gammaValue = 0.7f;
    q.black = 250;
    q.white = 3;
    q.apply = true;
    // One after the other.
    int32_t counts[IMAGES][HISTO_BINS], smoothed[IMAGES][HISTO_BINS];
    HIMAGE mapped[IMAGES];
    for (int i = 0; i < IMAGES; ++i) {
        ImageHistogram(source[i], nullptr, false, counts[i]);
        ImageHistogram(source[i], nullptr, true, smoothed[i]);
        mapped[i] = Copy(source[i]);
        Status st;
        ASSERT_TRUE(MapImage(mapped[i], q, st));
    }
    // At once: every image its own thread, the copies to map made beforehand.
    HIMAGE work[IMAGES][ROUNDS];
    for (int i = 0; i < IMAGES; ++i)
        for (int r = 0; r < ROUNDS; ++r) work[i][r] = Copy(source[i]);
    int32_t got[IMAGES][ROUNDS][2][HISTO_BINS];
    bool ok[IMAGES][ROUNDS];
    std::vector<std::thread> threads;
    for (int i = 0; i < IMAGES; ++i)
        threads.emplace_back([&, i] {
            for (int r = 0; r < ROUNDS; ++r) {
                ImageHistogram(source[i], nullptr, false, got[i][r][0]);
                ImageHistogram(source[i], nullptr, true, got[i][r][1]);
                Status st;
                ok[i][r] = MapImage(work[i][r], q, st) && st.notices.empty();
            }
        });
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < IMAGES; ++i) {
        for (int r = 0; r < ROUNDS; ++r) {
            EXPECT_EQ(std::memcmp(got[i][r][0], counts[i], sizeof counts[i]), 0) << i << " round " << r;
            EXPECT_EQ(std::memcmp(got[i][r][1], smoothed[i], sizeof smoothed[i]), 0) << i << " round " << r;
            EXPECT_TRUE(ok[i][r]);
            EXPECT_EQ(Block(work[i][r]), Block(mapped[i])) << i << " round " << r;
            EXPECT_TRUE(SameLut(work[i][r], mapped[i]));
            DestroyImage(work[i][r]);
        }
        DestroyImage(mapped[i]);
        DestroyImage(source[i]);
    }
}
