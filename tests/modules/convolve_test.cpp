// The convolution tool's run without its dialog: the processing rectangle,
// the border frame, the rect bookkeeping, the percentages, the user kernel.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/win16.h"
#include "tests/box_lines.h"
#include "tests/test_image.h"
#include "modules/convolve.h"

namespace {

HIMAGE Random(int w, int h, unsigned seed)
{
    std::mt19937 rng(seed);
    HIMAGE im = TestImage((int16_t)w, (int16_t)h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) SetImagePixel(im, (int16_t)x, (int16_t)y, (int16_t)(rng() & 0xFF));
    return im;
}

uint8_t Px(HIMAGE im, int x, int y)
{
    uint8_t v = 0;
    GetImagePixel(im, (int16_t)x, (int16_t)y, &v);
    return v;
}

// Sorts the nine values of the 3 x 3 neighbourhood and takes the fifth. The pixel must not lie on
// the border, so callers ask only for inside pixels.
uint8_t Median(HIMAGE im, int x, int y)
{
    std::vector<uint8_t> w;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) w.push_back(Px(im, x + dx, y + dy));
    std::sort(w.begin(), w.end());
    return w[4];
}

// Sits in the unnamed namespace, where googletest's templates would not find it for a global type;
// hence the tests write EXPECT_TRUE(a == b) instead of EXPECT_EQ.
bool operator==(const IRECT& a, const IRECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

TEST(ConvolveArea, CutsToTheInnerFrame)
{
    struct Case {
        IRECT rect;
        int16_t w, h;
        IRECT want;
    };
    // Right and bottom are exclusive. In 10 x 8 the limits are 1 to 9 and 1 to 7, so {5, 0, 20, 3}
    // has its top raised to 1 and its right cut to 9. Whatever has no pixel left becomes all
    // zeros, not a rect with crossed edges.
    const Case cases[] = {
        {{0, 0, 9, 7}, 10, 8, {1, 1, 9, 7}},   // a new image's rect: columns 1-8, rows 1-6
        {{0, 0, 10, 8}, 10, 8, {1, 1, 9, 7}},  // Select All
        {{3, 2, 6, 5}, 10, 8, {3, 2, 6, 5}},   // a dragged rect inside stays
        {{5, 0, 20, 3}, 10, 8, {5, 1, 9, 3}},  // partly on the frame and outside
        {{0, 0, 1, 8}, 10, 8, {0, 0, 0, 0}},   // wholly on the left frame column
        {{0, 7, 10, 8}, 10, 8, {0, 0, 0, 0}},  // wholly on the bottom frame row
        {{6, 5, 2, 1}, 10, 8, {0, 0, 0, 0}},   // dragged to the left and upwards
        {{0, 0, 2, 10}, 2, 10, {0, 0, 0, 0}},  // too narrow to have an inside
        {{0, 0, 10, 2}, 10, 2, {0, 0, 0, 0}},  // too low
        {{0, 0, 3, 3}, 3, 3, {1, 1, 2, 2}},    // one pixel
    };
    for (const Case& c : cases) {
        const IRECT got = ConvolveArea(c.rect, c.w, c.h);
        EXPECT_TRUE(got == c.want) << c.rect.left << "," << c.rect.top << "," << c.rect.right << "," << c.rect.bottom
                                   << " in " << c.w << "x" << c.h << " gave " << got.left << "," << got.top << ","
                                   << got.right << "," << got.bottom;
    }
}

TEST(ConvolveRun, TenByEightKeepsItsFrameAndBothRects)
{
    HIMAGE src = Random(10, 8, 7);
    // Taken before the run, because the run changes the source's own rect.
    const IRECT before = ImageRecord(src)->rect;
    HIMAGE out = ConvolveImage(src, CT_MEDIAN, nullptr);
    ASSERT_NE(out, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) {
            // The same area as {1, 1, 9, 7}, written with inclusive ends; the frame around it must
            // equal the source.
            const bool inside = x >= 1 && x <= 8 && y >= 1 && y <= 6;
            EXPECT_EQ(Px(out, x, y), inside ? Median(src, x, y) : Px(src, x, y)) << x << "," << y;
        }
    EXPECT_TRUE(ImageRecord(out)->rect == before);               // the copy was made first
    EXPECT_TRUE(ImageRecord(src)->rect == (IRECT{1, 1, 9, 7}));  // the source carries the cut
    DestroyImage(out);
    DestroyImage(src);
}

TEST(ConvolveRun, DraggedRectChangesOnlyItsInside)
{
    HIMAGE src = Random(16, 12, 11);
    // Only the left edge needs cutting, from 0 to 1; the other three already lie inside 16 x 12.
    ImageRecord(src)->rect = IRECT{0, 4, 7, 9};  // its left column lies on the frame
    HIMAGE out = ConvolveImage(src, CT_MEDIAN, nullptr);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool inside = x >= 1 && x < 7 && y >= 4 && y < 9;
            EXPECT_EQ(Px(out, x, y), inside ? Median(src, x, y) : Px(src, x, y)) << x << "," << y;
        }
    EXPECT_TRUE(ImageRecord(out)->rect == (IRECT{0, 4, 7, 9}));
    EXPECT_TRUE(ImageRecord(src)->rect == (IRECT{1, 4, 7, 9}));
    DestroyImage(out);
    DestroyImage(src);
}

TEST(ConvolveRun, IdentityUserKernelCopiesTheSourceAndItsTables)
{
    HIMAGE src = Random(12, 9, 3);
    // One unusual entry in each table tells a real copy from freshly made default tables.
    ImageRecord(src)->lut[17] = PALENTRY{1, 2, 3, 0};
    ImageRecord(src)->palette[200] = PALENTRY{9, 8, 7, 0};
    HIMAGE out = ConvolveImage(src, CT_STANDARD, &kernelTable[KERNEL_USER]);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 12; ++x) ASSERT_EQ(Px(out, x, y), Px(src, x, y));
    EXPECT_EQ(ImageRecord(out)->lut[17].blue, 3);
    EXPECT_EQ(ImageRecord(out)->palette[200].red, 9);
    DestroyImage(out);
    DestroyImage(src);
}

TEST(ConvolveRun, StepsRowByRowWithTruncatedPercentages)
{
    HIMAGE src = Random(10, 8, 5);  // rows 1..6: six steps
    CONVRUN run;
    ASSERT_EQ(ConvolveBegin(run, src), CS_STARTED);
    EXPECT_EQ(run.left, 1);
    EXPECT_EQ(run.count, 8);
    std::vector<int> percents;
    int more = 1;
    while (more) {
        // Read before each step, so the list starts at 0. One row of six is 16.67 percent, cut to
        // 16, and five are 83. The sixth step returns 0, which ends the loop before 100 is
        // recorded.
        percents.push_back(ConvolvePercent(run));
        more = ConvolveStep(run, CT_SOBEL, nullptr);
    }
    EXPECT_EQ(percents, (std::vector<int>{0, 16, 33, 50, 66, 83}));
    EXPECT_EQ(ConvolveStep(run, CT_SOBEL, nullptr), 0);  // past the bottom: nothing more
    EXPECT_TRUE(ImageRecord(src)->rect == (IRECT{1, 1, 9, 7}));
    ConvolveDiscard(run);  // stopped: the source gets its rect back
    EXPECT_EQ(run.target, 0);
    EXPECT_TRUE(ImageRecord(src)->rect == (IRECT{0, 0, 9, 7}));
    DestroyImage(src);
}

TEST(ConvolveRun, FixedRectangleIgnoresALaterDrag)
{
    HIMAGE src = Random(10, 8, 9);
    CONVRUN run;
    ASSERT_EQ(ConvolveBegin(run, src), CS_STARTED);
    ConvolveStep(run, CT_MEDIAN, nullptr);
    // Far larger than the image: a run that read the rect again at each step would take more rows
    // or leave the image.
    ImageRecord(src)->rect = IRECT{0, 0, 1000, 1000};
    int steps = 1;
    while (ConvolveStep(run, CT_MEDIAN, nullptr)) ++steps;
    // The count is the first step plus the four calls that return nonzero, for rows 2 to 5; the
    // call for row 6 does its row and returns 0.
    EXPECT_EQ(steps, 5);  // rows 2..6 after the first
    EXPECT_EQ(ConvolvePercent(run), 100);
    ConvolveDiscard(run);
    DestroyImage(src);
}

TEST(ConvolveRun, EmptyRectangleChangesNothing)
{
    HIMAGE src = Random(10, 8, 1);
    // One column wide and wholly on the left frame, so nothing remains after the cut.
    ImageRecord(src)->rect = IRECT{0, 0, 1, 8};
    CONVRUN run;
    EXPECT_EQ(ConvolveBegin(run, src), CS_NOTHING);
    EXPECT_EQ(run.target, 0);
    // The rect stays as it was set: a start with nothing to do must not store the empty cut in the
    // source.
    EXPECT_TRUE(ImageRecord(src)->rect == (IRECT{0, 0, 1, 8}));
    // At 2 x 2 every pixel belongs to the frame, so even the full rect has no inside.
    HIMAGE tiny = Random(2, 2, 1);
    EXPECT_EQ(ConvolveBegin(run, tiny), CS_NOTHING);
    DestroyImage(tiny);
    DestroyImage(src);
}

TEST(ConvolveRun, NoMemoryForTheTargetStartsNothing)
{
    HIMAGE src = Random(10, 8, 2);
    static int failAfter;
    failAfter = 0;
    const KernelAllocator failing = {
        [](KernelHeap, size_t n) -> void* { return failAfter-- > 0 ? calloc(1, n) : nullptr; },
        [](KernelHeap, void* p) {
            free(p);
            return true;
        }};
    // The failure is shown as the window system's box: a headless one prints it.
    ASSERT_TRUE(StartHeadlessBoxes());
    SetKernelAllocator(&failing);
    CONVRUN run;
    testing::internal::CaptureStdout();
    EXPECT_EQ(ConvolveBegin(run, src), CS_FAILED);
    const std::vector<std::string> boxes = BoxLines(testing::internal::GetCapturedStdout());
    SetKernelAllocator(nullptr);
    PlatformStop();
    EXPECT_EQ(run.target, 0);
    ASSERT_EQ(boxes.size(), 1u);  // the kernel said why, once
    EXPECT_TRUE(ImageRecord(src)->rect == (IRECT{0, 0, 9, 7}));
    DestroyImage(src);
}

TEST(ConvolveUserKernel, BoxesStoreIntoRecordZero)
{
    // The kernel records are global, so the user's one is saved here and put back at the end.
    const CONVKERNEL saved = convKernel[KERNEL_USER];
    // Zero cannot serve as a divisor and is stored as 1, while a negative one is kept as given.
    SetUserDivisor(0);
    EXPECT_EQ(convKernel[KERNEL_USER].divisor, 1);
    SetUserDivisor(-3);
    EXPECT_EQ(convKernel[KERNEL_USER].divisor, -3);
    SetUserCoefficient(4, 20);
    // Coefficients run from 0 to 8, so index 9 is one past the last.
    SetUserCoefficient(9, 77);  // no tenth box
    EXPECT_EQ(convKernel[KERNEL_USER].coef[4], 20);
    EXPECT_EQ(convKernel[3].coef[4], 20);  // High Pass 3 is untouched by its own value
    convKernel[KERNEL_USER] = saved;
}
