// The image record: creation defaults, the kernel's messages under a failing
// allocator, stale handles, and the clipping of every pixel access.
//
// Sections:
//   An allocator that fails on request
//   Creation
//   The allocator's failures, each with its message
//   Handles
//   Pixel access
#include "kernel/imageio.h"
#include "tests/test_image.h"
#include "tests/kernel/capture.h"
#include "tests/kernel/pixels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// ---- An allocator that fails on request

struct FailPlan {
    int failLocalAlloc = -1;  // fail the n-th (0-based) local allocation; -1 never
    int failGlobalAlloc = -1;
    // Unlike the allocation fields, which pick out one request, a release flag refuses each
    // release for as long as it is set.
    bool failLocalRelease = false;
    bool failGlobalRelease = false;
    // Requests are counted whether or not they succeed; the live counts below hold just the blocks
    // handed out and not yet released, so 0 there means nothing leaked.
    int localAllocs = 0, globalAllocs = 0;
    int liveLocal = 0, liveGlobal = 0;
};
// Global because the allocator is a pair of plain functions with no context argument through which
// a plan could be passed.
FailPlan g_plan;

void* PlanAlloc(KernelHeap heap, size_t bytes)
{
    int& n = heap == HEAP_LOCAL ? g_plan.localAllocs : g_plan.globalAllocs;
    int fail = heap == HEAP_LOCAL ? g_plan.failLocalAlloc : g_plan.failGlobalAlloc;
    // The counter moves on even when the request fails, so a plan fails one request and the next
    // one succeeds. With -1 the comparison never matches.
    if (n++ == fail) return nullptr;
    (heap == HEAP_LOCAL ? g_plan.liveLocal : g_plan.liveGlobal)++;
    return std::calloc(1, bytes);
}

bool PlanRelease(KernelHeap heap, void* block)
{
    // A refused release changes neither the block nor the live count, so the same block can be
    // released later, once the flag is cleared.
    if (heap == HEAP_LOCAL ? g_plan.failLocalRelease : g_plan.failGlobalRelease) return false;
    (heap == HEAP_LOCAL ? g_plan.liveLocal : g_plan.liveGlobal)--;
    std::free(block);
    return true;
}

const KernelAllocator kPlanAllocator{PlanAlloc, PlanRelease};

// Gives each test a new plan with counters at 0, so that index 0 means the test's first request.
// Images made in a test should be destroyed in it: after TearDown their blocks would go to a
// different allocator.
class WithPlan : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_plan = FailPlan{};
        SetKernelAllocator(&kPlanAllocator);
    }
    void TearDown() override { SetKernelAllocator(nullptr); }
    ReportCapture capture;
};

const char* kKernel = "KERNEL ERROR (FBIO)";

// Returns stride * height bytes as they are stored: the bottom row first, with the tail bytes of
// each row.
std::vector<uint8_t> Block(HIMAGE h)
{
    IMAGE* im = ImageRecord(h);
    uint8_t* p = LockImagePixels(h);
    std::vector<uint8_t> v(p, p + (size_t)im->stride * im->height);
    UnlockImagePixels(h);
    return v;
}

// An image whose pixel (x, y) holds 16 * y + x + 1, so every pixel is distinct and non-zero.
HIMAGE Numbered(int16_t w, int16_t h)
{
    // Rows are 16 apart, so the values are distinct only up to a width of 16; the largest size
    // used here, 8 x 8, ends at 120 and fits a byte.
    HIMAGE im = TestImage(w, h);
    for (int16_t y = 0; y < h; ++y)
        for (int16_t x = 0; x < w; ++x) SetImagePixel(im, x, y, (int16_t)(16 * y + x + 1));
    return im;
}

}  // namespace

// ---- Creation

TEST(CreateImage, DefaultsOfANewImage)
{
    HIMAGE h = TestImage(3, 2);
    ASSERT_NE(h, 0);
    IMAGE* im = ImageRecord(h);
    EXPECT_STREQ(im->name, "Untitled");
    EXPECT_STREQ(im->text, "No Comments");
    EXPECT_EQ(im->color, 0);
    EXPECT_EQ(im->width, 3);
    EXPECT_EQ(im->height, 2);
    EXPECT_EQ(im->stride, 4);
    EXPECT_EQ(im->bits, 8);
    EXPECT_EQ(im->colors, 256);
    uint32_t gammaBits;
    std::memcpy(&gammaBits, &im->gamma, 4);
    // Compared as bits, which demands exactly 0.5f and no value close to it.
    EXPECT_EQ(gammaBits, 0x3F000000u);
    EXPECT_EQ(im->rect.left, 0);
    EXPECT_EQ(im->rect.top, 0);
    // The initial rect is one short in each direction. Operations that treat right and bottom as
    // exclusive therefore leave out the last column and row of a new image.
    EXPECT_EQ(im->rect.right, 2);
    EXPECT_EQ(im->rect.bottom, 1);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(im->index[i], i);
        for (const PALENTRY* t : {im->palette, im->lut}) {
            ASSERT_EQ(t[i].red, i);
            ASSERT_EQ(t[i].green, i);
            ASSERT_EQ(t[i].blue, i);
            ASSERT_EQ(t[i].flags, 0);
        }
    }
    // Stride 4 times height 2: the tail byte of each row starts at zero like the pixels.
    EXPECT_EQ(Block(h), std::vector<uint8_t>(8, 0));
    EXPECT_EQ(DestroyImage(h), 0);
}

TEST(CreateImage, StrideRoundsWidthUpToFour)
{
    struct {
        int16_t w, stride;
    } cases[] = {{1, 4}, {3, 4}, {4, 4}, {5, 8}, {513, 516}, {1024, 1024}};
    // The stride is the next multiple of four, so 513 becomes 516 and 4 stays 4.
    for (auto c : cases) {
        HIMAGE h = TestImage(c.w, 1);
        EXPECT_EQ(ImageRecord(h)->stride, c.stride) << "width " << c.w;
        DestroyImage(h);
    }
}

TEST(CreateImage, OversizeIsClampedWithWarningsWidthFirst)
{
    ReportCapture cap;
    HIMAGE h = TestImage(1025, 10);
    ASSERT_NE(h, 0);
    EXPECT_EQ(cap.Lines(),
              std::vector<std::string>{"KERNEL ERROR (FBIO): Width exceeds 1024 pixels, image will be truncated"});
    EXPECT_EQ(cap.beeps, std::vector<unsigned>{KB_ICONEXCLAMATION});
    EXPECT_EQ(cap.boxes[0].style, KB_OK | KB_ICONEXCLAMATION);
    IMAGE* im = ImageRecord(h);
    EXPECT_EQ(im->width, 1024);
    EXPECT_EQ(im->stride, 1024);
    // The rect follows the width after the cut, 1024 - 1, not the 1025 asked for.
    EXPECT_EQ(im->rect.right, 1023);
    EXPECT_EQ(im->rect.bottom, 9);
    DestroyImage(h);

    // Drops the first image's message, so that the next comparison sees the second image's
    // messages alone.
    cap.boxes.clear();
    h = TestImage(1025, 1025);
    EXPECT_EQ(cap.Lines(),
              (std::vector<std::string>{"KERNEL ERROR (FBIO): Width exceeds 1024 pixels, image will be truncated",
                                        "KERNEL ERROR (FBIO): Height exceeds 1024 pixels, image will be truncated"}));
    EXPECT_EQ(ImageRecord(h)->height, 1024);
    DestroyImage(h);
}

TEST(CreateImage, EmptyOrNegativeSizeIsRefusedWithAMessage)
{
    for (auto [w, h] : {std::pair<int16_t, int16_t>{0, 5}, {5, 0}, {-3, 4}, {4, -32768}}) {
        ReportCapture cap;
        EXPECT_EQ(TestImage(w, h), 0) << w << " x " << h;
        // ASSERT, since the next line reads element 0.
        ASSERT_EQ(cap.boxes.size(), 1u);
        EXPECT_EQ(cap.boxes[0].caption, kKernel);
    }
}

// ---- The allocator's failures, each with its message

TEST_F(WithPlan, RecordAllocationFailureSkipsTheSizeChecks)
{
    // 2000 x 2000 would bring two size warnings. Their absence shows that the record is requested
    // before the sizes are looked at.
    g_plan.failLocalAlloc = 0;
    EXPECT_EQ(TestImage(2000, 2000), 0);
    EXPECT_EQ(capture.Lines(), std::vector<std::string>{"KERNEL ERROR (FBIO): Unable to Allocate Local Memory"});
    EXPECT_EQ(g_plan.liveGlobal, 0);
}

TEST_F(WithPlan, BlockAllocationFailureFreesTheRecord)
{
    g_plan.failGlobalAlloc = 0;
    EXPECT_EQ(TestImage(10, 10), 0);
    EXPECT_EQ(capture.Lines(), std::vector<std::string>{"KERNEL ERROR (FBIO): Unable to Allocate Global Memory"});
    // The record was already made when the block failed, so it has to be given back or each failed
    // creation would leak one.
    EXPECT_EQ(g_plan.liveLocal, 0);
    EXPECT_EQ(g_plan.liveGlobal, 0);
}

TEST_F(WithPlan, DuplicateReportsBothAllocationFailures)
{
    HIMAGE src = TestImage(5, 5);
    // The index of the next request equals the number made so far, so this fails the next one
    // whatever the source has used.
    g_plan.failLocalAlloc = g_plan.localAllocs;
    EXPECT_EQ(TestDuplicate(src), 0);
    g_plan.failGlobalAlloc = g_plan.globalAllocs;
    EXPECT_EQ(TestDuplicate(src), 0);
    EXPECT_EQ(capture.Lines(), (std::vector<std::string>{"KERNEL ERROR (FBIO): Unable to Allocate Local Memory",
                                                         "KERNEL ERROR (FBIO): Unable to Allocate Global Memory"}));
    // One of each is left, the source's own: the second duplicate had made its record before its
    // block failed and gave it back.
    EXPECT_EQ(g_plan.liveLocal, 1);
    EXPECT_EQ(g_plan.liveGlobal, 1);
    EXPECT_EQ(DestroyImage(src), 0);
}

TEST_F(WithPlan, FailedBlockReleaseKeepsTheHandleValid)
{
    HIMAGE h = TestImage(5, 5);
    g_plan.failGlobalRelease = true;
    Status released;
    // The block is released before the record. When that fails nothing has been freed, and the
    // handle comes back as a sign that the image is still whole; the later call can then finish
    // the job.
    EXPECT_EQ(DestroyImage(h, &released), h);
    EXPECT_EQ(released.code, StatusCode::NO_MEMORY);
    capture.Show(released);
    EXPECT_EQ(capture.Lines(), std::vector<std::string>{"KERNEL ERROR (FBIO): Unable to Free Global Memory"});
    ASSERT_NE(ImageRecord(h), nullptr);
    SetImagePixel(h, 1, 1, 9);
    EXPECT_EQ(Px(h, 1, 1), 9);
    g_plan.failGlobalRelease = false;
    EXPECT_EQ(DestroyImage(h), 0);
    EXPECT_EQ(g_plan.liveGlobal, 0);
    EXPECT_EQ(g_plan.liveLocal, 0);
}

TEST_F(WithPlan, FailedRecordReleaseReportsAndReturnsNonZero)
{
    HIMAGE h = TestImage(5, 5);
    g_plan.failLocalRelease = true;
    Status released;
    EXPECT_NE(DestroyImage(h, &released), 0);
    EXPECT_EQ(released.code, StatusCode::NO_MEMORY);
    capture.Show(released);
    EXPECT_EQ(capture.Lines(), std::vector<std::string>{"KERNEL ERROR (FBIO): Unable to Free Local Memory"});
    EXPECT_EQ(g_plan.liveGlobal, 0);  // the block went; the record stays
    // Without its block the record is harmless to every access.
    uint8_t v = 3;
    // The record still resolves but has no pixels, so a read must leave the caller's variable as
    // it was.
    GetImagePixel(h, 0, 0, &v);
    EXPECT_EQ(v, 3);
    g_plan.failLocalRelease = false;
    // The retry has just the record left to release.
    EXPECT_EQ(DestroyImage(h), 0);
    EXPECT_EQ(g_plan.liveLocal, 0);
}

// ---- Handles

TEST(Handles, StaleHandleIsRefusedEverywhere)
{
    ReportCapture cap;
    EXPECT_EQ(DestroyImage(0), 0);
    // A valid partner for the copy calls below, so that the stale handle is the one reason for
    // them to do nothing. Its first pixel is checked at the end.
    HIMAGE live = Numbered(4, 4);
    HIMAGE h = TestImage(4, 4);
    ASSERT_EQ(DestroyImage(h), 0);
    EXPECT_EQ(ImageRecord(h), nullptr);
    EXPECT_EQ(LockImagePixels(h), nullptr);
    EXPECT_EQ(DestroyImage(h), 0);  // a second release frees nothing
    EXPECT_EQ(TestDuplicate(h), 0);
    uint8_t buf[16] = {7, 7, 7, 7};
    GetImagePixel(h, 0, 0, buf);
    GetImageRow(h, 0, 0, buf, 4);
    GetImageCol(h, 0, 0, buf, 4);
    GetImageScan(h, 0, buf);
    EXPECT_EQ(buf[0], 7);
    // SetImageCol is the setter with a result, and it reports the refusal as -1; the others ignore
    // the call silently.
    EXPECT_EQ(SetImageCol(h, 0, 0, 2, 1), -1);
    SetImagePixel(h, 0, 0, 1);
    SetImageRow(h, 0, 0, 4, 1);
    CopyImagePal(h, live);
    CopyImagePal(live, h);
    CopyImageData(h, live);
    CopyImageData(live, h);
    ClearImage(h);
    EXPECT_EQ(Px(live, 0, 0), 1);
    EXPECT_TRUE(cap.boxes.empty());
    DestroyImage(live);
}

TEST(Handles, ReleasedHandleIsNotReissuedSoon)
{
    HIMAGE a = TestImage(2, 2);
    DestroyImage(a);
    std::vector<HIMAGE> made;
    for (int i = 0; i < 100; ++i) {
        made.push_back(TestImage(1, 1));
        // If the number came back at once, an old copy of the handle would reach a stranger's
        // image instead of being refused.
        EXPECT_NE(made.back(), a);
    }
    for (HIMAGE h : made) DestroyImage(h);
}

TEST(DuplicateImage, CopiesEveryFieldButNotThePixels)
{
    HIMAGE src = Numbered(6, 3);
    IMAGE* s = ImageRecord(src);
    std::strcpy(s->name, "/tmp/a.pcx");
    s->color = 1;
    s->gamma = 1.25f;
    s->rect = IRECT{1, 1, 3, 2};
    s->lut[7].red = 200;
    HIMAGE dup = TestDuplicate(src);
    ASSERT_NE(dup, 0);
    IMAGE* d = ImageRecord(dup);
    EXPECT_NE(d->hPixels, s->hPixels);
    IMAGE copy = *d;
    // The pixel handle is the one field allowed to differ. With it evened out, memcmp covers the
    // whole record, padding included.
    copy.hPixels = s->hPixels;
    EXPECT_EQ(std::memcmp(&copy, s, sizeof(IMAGE)), 0);
    // Width 6 has stride 8. The duplicate's own block starts at zero, and CopyImageData has to
    // bring the pixels over.
    EXPECT_EQ(Block(dup), std::vector<uint8_t>(8 * 3, 0));
    CopyImageData(src, dup);
    EXPECT_EQ(Block(dup), Block(src));
    DestroyImage(src);
    DestroyImage(dup);
}

TEST(CopyImagePal, CopiesBothTablesClearsFlagsTouchesNothingElse)
{
    // The sizes differ, so copying too much of the record would show in the comparison below.
    HIMAGE a = TestImage(3, 3), b = TestImage(9, 2);
    IMAGE* s = ImageRecord(a);
    for (int i = 0; i < 256; ++i) {
        s->palette[i] = PALENTRY{(uint8_t)(255 - i), 1, 2, 1};
        s->lut[i] = PALENTRY{3, (uint8_t)i, 4, 1};
    }
    s->color = 1;
    IMAGE before = *ImageRecord(b);
    CopyImagePal(a, b);
    IMAGE* d = ImageRecord(b);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(d->palette[i].red, 255 - i);
        EXPECT_EQ(d->palette[i].flags, 0);
        EXPECT_EQ(d->lut[i].green, i);
        EXPECT_EQ(d->lut[i].flags, 0);
    }
    // Patching the two tables into the earlier snapshot leaves the remaining fields to be compared
    // in one go; the source's color of 1 must not have arrived.
    std::memcpy(before.palette, d->palette, sizeof before.palette);
    std::memcpy(before.lut, d->lut, sizeof before.lut);
    EXPECT_EQ(std::memcmp(&before, d, sizeof(IMAGE)), 0);  // color not copied
    DestroyImage(a);
    DestroyImage(b);
}

// ---- Pixel access

TEST(PixelAccess, BottomUpAddressing)
{
    HIMAGE h = TestImage(3, 2);
    SetImagePixel(h, 2, 0, 7);
    SetImagePixel(h, 0, 1, 0x1FF);  // low byte
    std::vector<uint8_t> b = Block(h);
    // Rows are stored from the bottom up. With stride 4, row 0 of two starts at offset 4, so (2,
    // 0) is byte 6, and (0, 1) is byte 0.
    EXPECT_EQ(b[6], 7);
    EXPECT_EQ(b[0], 0xFF);
    EXPECT_EQ(Px(h, 2, 0), 7);
    DestroyImage(h);
}

TEST(PixelAccess, SinglePixelOutsideIsIgnored)
{
    HIMAGE h = TestImage(3, 2);
    for (auto [x, y] : {std::pair{-1, 0}, {3, 0}, {0, -1}, {0, 2}, {32767, 32767}, {-32768, 1}}) {
        SetImagePixel(h, (int16_t)x, (int16_t)y, 9);
        // The image holds zeros only, so 0xEE cannot be one of its pixels.
        EXPECT_EQ(Px(h, x, y), 0xEE);
    }
    EXPECT_EQ(Block(h), std::vector<uint8_t>(8, 0));
    DestroyImage(h);
}

TEST(PixelAccess, RowRunsBothDirectionsWithClipping)
{
    HIMAGE h = Numbered(10, 3);
    struct Case {
        // The sign of length gives the direction in x, while the buffer index always rises.
        // Clipped pixels keep their places: from x = 12 leftwards, indexes 0 to 2 stand for
        // columns 12 to 10 and are left alone, and index 3 gets column 9.
        int16_t x, y, length;
        std::vector<int> expect;  // -1: left as it was
    } cases[] = {
        {8, 1, 4, {25, 26, -1, -1}},   // past the right edge (tail bytes skipped)
        {1, 1, -4, {18, 17, -1, -1}},  // leftwards past column 0
        {0, 0, 3, {1, 2, 3}},
        {9, 2, -3, {42, 41, 40}},
        {-2, 0, 4, {-1, -1, 1, 2}},     // negative start of a rightward run
        {12, 0, -4, {-1, -1, -1, 10}},  // leftward start beyond the width
        {0, 3, 4, {-1, -1, -1, -1}},    // row outside
        {0, -1, 4, {-1, -1, -1, -1}},
        {0, 0, 0, {-1}},
        {32767, 0, 32767, {-1, -1}},  // no wrap in x + i
        {-32768, 0, -4, {-1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        // 0xAA is above the image's largest value, 42, so a byte left alone can be told from one
        // that was read.
        std::vector<uint8_t> buf(c.expect.size(), 0xAA);
        GetImageRow(h, c.x, c.y, buf.data(), c.length);
        for (size_t i = 0; i < c.expect.size(); ++i)
            EXPECT_EQ(buf[i], c.expect[i] < 0 ? 0xAA : c.expect[i])
                << "x " << c.x << " y " << c.y << " len " << c.length << " i " << i;
    }
    DestroyImage(h);
}

TEST(PixelAccess, PutRowMirrorsGetRow)
{
    HIMAGE h = TestImage(10, 2);
    uint8_t buf[4] = {1, 2, 3, 4};
    PutImageRow(h, 8, 0, buf, 4);
    // buf[0] goes to column 1 and buf[1] to column 0; the other two fall off the left edge. Row 1
    // is the bottom row and starts at offset 0.
    PutImageRow(h, 1, 1, buf, -4);
    std::vector<uint8_t> b = Block(h);
    // row 0 is stored second (offset 12): columns 8, 9 only; the tail stays 0
    EXPECT_EQ(b[12 + 8], 1);
    EXPECT_EQ(b[12 + 9], 2);
    EXPECT_EQ(b[12 + 10], 0);
    EXPECT_EQ(b[12 + 11], 0);
    EXPECT_EQ(b[1], 1);
    EXPECT_EQ(b[0], 2);
    DestroyImage(h);
}

TEST(PixelAccess, ColumnRunsBothDirections)
{
    HIMAGE h = TestImage(3, 4);
    uint8_t up[4] = {1, 2, 3, 4};
    PutImageCol(h, 1, 3, up, -4);  // bottom to top
    EXPECT_EQ(Px(h, 1, 3), 1);
    EXPECT_EQ(Px(h, 1, 0), 4);
    uint8_t buf[6];
    std::memset(buf, 0xAA, sizeof buf);
    GetImageCol(h, 1, 2, buf, 6);  // runs off the bottom
    // Starting at row 2 and going down, two rows exist: they hold 2 and 1, because the column was
    // written from the bottom up.
    EXPECT_EQ(buf[0], 2);
    EXPECT_EQ(buf[1], 1);
    EXPECT_EQ(buf[2], 0xAA);
    std::memset(buf, 0xAA, sizeof buf);
    GetImageCol(h, 1, 1, buf, -4);  // runs off the top
    EXPECT_EQ(buf[0], 3);
    EXPECT_EQ(buf[1], 4);
    EXPECT_EQ(buf[2], 0xAA);
    std::memset(buf, 0xAA, sizeof buf);
    GetImageCol(h, 4, 0, buf, 4);  // beyond the block's rows: ignored
    GetImageCol(h, -1, 0, buf, 4);
    GetImageCol(h, 1, 9, buf, -4);  // starts below, reaches nothing
    EXPECT_EQ(buf[0], 0xAA);
    DestroyImage(h);
}

TEST(PixelAccess, ScanAndPackedRects)
{
    HIMAGE h = Numbered(8, 8);
    uint8_t scan[8];
    GetImageScan(h, 3, scan);
    EXPECT_EQ(scan[0], 49);
    EXPECT_EQ(scan[7], 56);
    // Right and bottom are exclusive: columns 2 to 5 of rows 5 and 6, packed into 8 bytes without
    // row tails. The first byte is 16 * 5 + 2 + 1 = 83 and the second row starts with 99.
    IRECT r{2, 5, 6, 7};
    uint8_t buf[8];
    GetImageRect(h, &r, buf);
    const uint8_t want[8] = {83, 84, 85, 86, 99, 100, 101, 102};
    EXPECT_EQ(std::memcmp(buf, want, 8), 0);
    HIMAGE g = TestImage(8, 8);
    PutImageRect(g, &r, buf);
    EXPECT_EQ(Px(g, 2, 5), 83);
    EXPECT_EQ(Px(g, 5, 6), 102);
    EXPECT_EQ(Px(g, 6, 6), 0);
    // An inverted rectangle transfers nothing (no negative buffer offsets).
    uint8_t guard[4] = {9, 9, 9, 9};
    IRECT inverted{6, 5, 2, 7};
    GetImageRect(h, &inverted, guard);
    IRECT upside{2, 7, 6, 5};
    GetImageRect(h, &upside, guard);
    EXPECT_EQ(guard[0], 9);
    DestroyImage(h);
    DestroyImage(g);
}

TEST(PixelAccess, FilledRunsClipToStrideAndHeight)
{
    HIMAGE h = TestImage(10, 4);  // stride 12
    SetImageRow(h, 8, 0, 10, 5);
    std::vector<uint8_t> b = Block(h);
    // Row 0 is the last of the four stored rows. A filled run may go on into the two tail bytes,
    // columns 10 and 11, which PutImageRow leaves alone.
    int row0 = 3 * 12;
    for (int x = 0; x < 12; ++x) EXPECT_EQ(b[row0 + x], x >= 8 ? 5 : 0) << x;  // tail bytes too
    SetImageRow(h, -1, 1, 4, 5);                                               // negative x ignored
    SetImageRow(h, 0, 4, 4, 5);                                                // row outside ignored
    SetImageRow(h, 0, 1, 0, 5);
    // A negative length does nothing here, whereas in GetImageRow and PutImageRow it means
    // leftwards.
    SetImageRow(h, 0, 1, -3, 5);
    EXPECT_EQ(Block(h), b);

    EXPECT_EQ(SetImageCol(h, 0, 4, 1, 6), -1);
    EXPECT_EQ(SetImageCol(h, -1, 0, 1, 6), -1);
    EXPECT_EQ(SetImageCol(h, 0, -1, 1, 6), -1);
    // The limit for columns is the stride, not the width: 12 is refused, while column 11 is
    // accepted below.
    EXPECT_EQ(SetImageCol(h, 12, 0, 1, 6), -1);
    EXPECT_EQ(Block(h), b);
    // Rows 2 and 3 are filled and the other three steps cut off. That still counts as success,
    // with a result of 0.
    EXPECT_EQ(SetImageCol(h, 11, 2, 5, 6), 0);  // two pixels, in the tail column
    b = Block(h);
    EXPECT_EQ(b[1 * 12 + 11], 6);
    EXPECT_EQ(b[0 * 12 + 11], 6);
    EXPECT_EQ(b[2 * 12 + 11], 0);
    DestroyImage(h);
}

TEST(PixelAccess, RectOutlineLeavesBottomRightCorner)
{
    HIMAGE h = TestImage(6, 5);
    IRECT r{1, 1, 4, 3};
    SetImageRect(h, &r, 1);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            // The vertical lines stand at x = 1 and x = 4 for rows 1 and 2, the horizontal ones at
            // y = 1 and y = 3 for columns 1 to 3. So right and bottom are drawn on, but (4, 3)
            // belongs to neither line.
            bool on = ((x == 1 || x == 4) && (y == 1 || y == 2)) || ((y == 1 || y == 3) && x >= 1 && x <= 3);
            EXPECT_EQ(Px(h, x, y), on ? 1 : 0) << x << "," << y;
        }
    DestroyImage(h);
}

TEST(PixelAccess, CopiesClipToBothImages)
{
    HIMAGE src = Numbered(8, 8);
    HIMAGE dst = TestImage(5, 4);
    // Reaches beyond the 8 x 8 source as well as the 5 x 4 target. Pixels keep their coordinates,
    // so what remains is columns 3 and 4 of rows 2 and 3.
    IRECT past{3, 2, 9, 9};
    CopyImageRect(src, dst, &past);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(Px(dst, x, y), (x >= 3 && y >= 2) ? 16 * y + x + 1 : 0);
    HIMAGE other = TestImage(5, 4);
    // Columns 6 and 7 exist in the source but not in the target.
    IRECT outside{6, 0, 9, 3};
    CopyImageRect(src, other, &outside);
    IRECT negative{-5, -5, -1, -1};
    CopyImageRect(src, other, &negative);
    EXPECT_EQ(Block(other), std::vector<uint8_t>(8 * 4, 0));
    // A source smaller than the destination area: only the overlap is copied.
    HIMAGE small = Numbered(2, 2);
    HIMAGE big = TestImage(8, 8);
    CopyImageData(small, big);
    EXPECT_EQ(Px(big, 1, 1), 18);
    EXPECT_EQ(Px(big, 2, 1), 0);
    EXPECT_EQ(Px(big, 1, 2), 0);
    CopyImageRow(src, big, -3, 0, 6);
    EXPECT_EQ(Px(big, 0, 0), 1);
    // The run covers x from -3 to 2, so column 2 is the last one copied. This is the telling
    // check: (0, 0) already held 1 from the smaller image.
    EXPECT_EQ(Px(big, 2, 0), 3);
    EXPECT_EQ(Px(big, 3, 0), 0);
    for (HIMAGE h : {src, dst, other, small, big}) DestroyImage(h);
}

TEST(PixelAccess, ClearImageUsesRectExclusiveAndClips)
{
    HIMAGE h = Numbered(4, 3);
    ClearImage(h);  // initial rect (0,0,3,2): last column and row stay
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(Px(h, x, y) == 0, x < 3 && y < 2) << x << "," << y;
    // Clipped, this covers rows 1 and 2 over the full width, so the bottom row that the first call
    // left is now cleared.
    ImageRecord(h)->rect = IRECT{-10, 1, 100, 200};
    ClearImage(h);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(Px(h, x, 2), 0);
    ImageRecord(h)->rect = IRECT{3, 0, 1, 3};  // inverted: nothing
    ClearImage(h);
    DestroyImage(h);
}
