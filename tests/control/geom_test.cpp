// The Scale and Transform runs without windows: the size OK asks for, the
// row steps and their percentages, cancelling, and the four transforms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/geom.h"
#include "tests/test_image.h"
#include "kernel/geo.h"
#include "platform/win16.h"
#include "tests/box_lines.h"

namespace {

// The runs show what the kernel said as the window system's boxes: a
// headless one prints them.
struct GeomRun : testing::Test {
    // One headless start serves the whole suite. No per-test teardown exists here, so each test
    // destroys the images it makes.
    static void SetUpTestSuite() { ASSERT_TRUE(StartHeadlessBoxes()); }
    static void TearDownTestSuite() { PlatformStop(); }
};

// The caller owns the returned image. Steps of 31 across and 17 down give each pixel of the 6 x 3
// image used below its own value (0 to 189), so a misplaced pixel shows up.
HIMAGE Pattern(int16_t w, int16_t h)
{
    HIMAGE im = TestImage(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) SetImagePixel(im, (int16_t)x, (int16_t)y, (int16_t)((x * 31 + y * 17) & 0xFF));
    return im;
}

// A handle without a record compares unequal, and sizes are checked before pixels so both reads
// stay in range. Name and colour are not compared.
bool SamePixels(HIMAGE a, HIMAGE b)
{
    const IMAGE* p = ImageRecord(a);
    const IMAGE* q = ImageRecord(b);
    if (!p || !q || p->width != q->width || p->height != q->height) return false;
    for (int y = 0; y < p->height; ++y)
        for (int x = 0; x < p->width; ++x) {
            uint8_t u = 0, v = 0;
            GetImagePixel(a, (int16_t)x, (int16_t)y, &u);
            GetImagePixel(b, (int16_t)x, (int16_t)y, &v);
            if (u != v) return false;
        }
    return true;
}

TEST_F(GeomRun, RequestedSizeFollowsTheAspectRuleInThirtyTwoBits)
{
    struct Case {
        int16_t sw, sh;
        // Unsigned, so that a typed 40000 reaches the call unchanged.
        uint16_t w, h;
        int16_t keep;
        int16_t ew, eh;
    } cases[] = {
        {640, 480, 320, 999, 1, 320, 240},  // the typed height is ignored
        {4, 3, 10, 1, 1, 10, 7},            // 30 / 4 truncated
        {640, 480, 320, 100, 0, 320, 100},
        {1024, 1024, 1024, 5, 1, 1024, 1024},   // 1024 * 1024 needs 32 bits
        {640, 480, 0, 77, 1, 0, 0},             // refused later by image creation
        {10, 1000, 40000, 9, 0, INT16_MAX, 9},  // beyond 16 bits: cut later to 1024
        {10, 1000, 20000, 9, 1, 20000, INT16_MAX},
    };
    // With keep set, the height is typed width * source height / source width: 320 * 480 / 640 =
    // 240, while 20000 * 1000 / 10 = 2000000 is held at INT16_MAX.
    for (const Case& c : cases) {
        const HIMAGE s = TestImage(c.sw, c.sh);
        const SCALESIZE got = ScaleRequestSize(s, c.w, c.h, c.keep);
        EXPECT_EQ(got.width, c.ew) << c.sw << "x" << c.sh << " typed " << c.w << "x" << c.h << " keep " << c.keep;
        EXPECT_EQ(got.height, c.eh) << c.sw << "x" << c.sh << " typed " << c.w << "x" << c.h << " keep " << c.keep;
        DestroyImage(s);
    }
}

TEST_F(GeomRun, RowStepsBuildTheScaledImageWithTheSourcesNameAndColour)
{
    Status st;
    const HIMAGE s = Pattern(5, 4);
    ImageRecord(s)->color = 1;
    snprintf(ImageRecord(s)->name, sizeof ImageRecord(s)->name, "%s", "/some/where/lena.pcx");
    SCALERUN run{};
    // Fatal on failure, because the lines below dereference the target's record.
    ASSERT_NE(ScaleBegin(run, s, 3, 7), 0);
    EXPECT_EQ(ImageRecord(run.target)->color, 1);
    EXPECT_STREQ(ImageRecord(run.target)->name, "/some/where/lena.pcx");
    std::vector<int> percents;
    int more = 1, steps = 0;
    while (more) {
        // Read before the step, so it counts finished rows: with 4 of 7 done it is 400 / 7 = 57,
        // and 100 never appears.
        percents.push_back(ScalePercent(run.row, ImageRecord(run.target)->height));
        // The step that builds the last row already returns 0, so seven rows take seven calls.
        more = ScaleStep(run);
        ++steps;
    }
    EXPECT_EQ(steps, 7);
    EXPECT_EQ(percents, (std::vector<int>{0, 14, 28, 42, 57, 71, 85}));
    const HIMAGE whole = ScaleImage(s, 3, 7, st);
    EXPECT_TRUE(SamePixels(run.target, whole));
    DestroyImage(whole);
    // A finished run leaves its target to the caller.
    DestroyImage(run.target);
    DestroyImage(s);
}

TEST_F(GeomRun, SizeZeroIsRefusedByImageCreationAndStepsDoNothing)
{
    const HIMAGE s = Pattern(8, 8);
    SCALERUN run{};
    // Capture has to start before ScaleBegin, since the headless box is printed during that call.
    testing::internal::CaptureStdout();
    EXPECT_EQ(ScaleBegin(run, s, 0, 0), 0);
    EXPECT_EQ(BoxLines(testing::internal::GetCapturedStdout()),
              (std::vector<std::string>{"KERNEL ERROR (FBIO): Invalid image size 0 x 0"}));
    // Without a target the step reports no more work and leaves the row alone.
    EXPECT_EQ(ScaleStep(run), 0);
    EXPECT_EQ(run.row, 0);
    DestroyImage(s);
}

TEST_F(GeomRun, CancelAndRestartLeaveNoPartialTarget)
{
    const HIMAGE s = Pattern(8, 8);
    SCALERUN run{};
    const HIMAGE first = ScaleBegin(run, s, 16, 16);
    ScaleStep(run);
    const HIMAGE second = ScaleBegin(run, s, 4, 4);  // a second OK during the run
    // The old handle has no record once the restart has destroyed its half-built image.
    EXPECT_EQ(ImageRecord(first), nullptr);
    ASSERT_NE(ImageRecord(second), nullptr);
    EXPECT_EQ(run.row, 0);
    ScaleCancel(run);
    EXPECT_EQ(ImageRecord(second), nullptr);
    EXPECT_EQ(run.target, 0);
    // Cancelling destroys only the target; the source still belongs to the caller.
    ASSERT_NE(ImageRecord(s), nullptr);
    DestroyImage(s);
}

TEST_F(GeomRun, TransformChoicesAreTheKernelsRoutines)
{
    Status st;
    const HIMAGE s = Pattern(6, 3);
    // Listed in choice order, so choice n matches entry n - 1. The source is not square, so a
    // rotation (3 x 6) cannot pass for a mirror or flip (6 x 3).
    const HIMAGE expected[] = {RotateImage(s, ROTATE_LEFT, st), RotateImage(s, ROTATE_RIGHT, st), MirrorImage(s, st),
                               FlipImage(s, st)};
    for (int16_t choice = 1; choice <= 4; ++choice) {
        const HIMAGE got = TransformImage(s, choice);
        EXPECT_TRUE(SamePixels(got, expected[choice - 1])) << "choice " << choice;
        DestroyImage(got);
        DestroyImage(expected[choice - 1]);
    }
    // An unknown choice or a zero source handle yields 0, leaving nothing to destroy.
    EXPECT_EQ(TransformImage(s, 5), 0);
    EXPECT_EQ(TransformImage(0, 1), 0);
    DestroyImage(s);
}

}  // namespace
