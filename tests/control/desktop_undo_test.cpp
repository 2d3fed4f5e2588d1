// The undo slot and the status window's pointer reading on real images.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "control/desktop_state.h"
#include "tests/test_image.h"
#include "control/status.h"
#include "platform/win16.h"
#include "tests/box_lines.h"

namespace {
// Exercises the undo slot through setting, exchanging and a refused release, then the pixel
// reading taken from an image. The slot is shared state that outlives a test, so the fixture
// empties it after every one. This flag makes the allocator below refuse releases, and it matters
// only while a test has that allocator installed.
bool failRelease = false;
void* Alloc(KernelHeap, size_t n) { return calloc(1, n); }
// A refused release leaves the block allocated, so the same image can still be freed once the flag
// is cleared.
bool Release(KernelHeap, void* p)
{
    if (failRelease) return false;
    free(p);
    return true;
}
const KernelAllocator failing = {Alloc, Release};

struct UndoSlot : testing::Test {
    // The slot's boxes are the window system's: a headless one prints them.
    static void SetUpTestSuite() { ASSERT_TRUE(StartHeadlessBoxes()); }
    static void TearDownTestSuite() { PlatformStop(); }
    void TearDown() override
    {
        // Must come before the slot is emptied, or the image in it would be refused again and stay
        // behind.
        failRelease = false;
        ReleaseUndoImage();  // with the allocator that made it
        SetKernelAllocator(nullptr);
    }
};
}  // namespace

TEST_F(UndoSlot, ExchangeTwiceRestores)
{
    EXPECT_EQ(ExchangeUndoImage(5), 0);  // empty slot: nothing changes
    EXPECT_EQ(GetUndoImage(), 0);
    HIMAGE a = TestImage(8, 8), b = TestImage(4, 4);
    ASSERT_TRUE(SetUndoImage(a));
    HIMAGE shown = ExchangeUndoImage(b);
    EXPECT_EQ(shown, a);
    EXPECT_EQ(GetUndoImage(), b);
    shown = ExchangeUndoImage(shown);
    EXPECT_EQ(shown, b);
    EXPECT_EQ(GetUndoImage(), a);
    // After two exchanges the slot holds a again and b belongs to the test, which has to destroy
    // it; a is left to TearDown.
    DestroyImage(shown);
}

TEST_F(UndoSlot, NewImageFreesTheOld)
{
    HIMAGE a = TestImage(8, 8), b = TestImage(8, 8);
    SetUndoImage(a);
    SetUndoImage(b);
    EXPECT_EQ(ImageRecord(a), nullptr);
    EXPECT_EQ(GetUndoImage(), b);
}

TEST_F(UndoSlot, UnfreeableOldImageKeepsTheSlot)
{
    // Installed before the images are made, so that they are allocated and released by the same
    // pair of functions.
    SetKernelAllocator(&failing);
    HIMAGE a = TestImage(8, 8), b = TestImage(8, 8);
    SetUndoImage(a);
    failRelease = true;
    testing::internal::CaptureStdout();
    EXPECT_EQ(SetUndoImage(b), 0);
    const std::vector<std::string> boxes = BoxLines(testing::internal::GetCapturedStdout());
    EXPECT_EQ(GetUndoImage(), a);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), "Image Ordwell: Unable to free undo buffer");
    failRelease = false;
    // The slot did not take b, so it is still the caller's to destroy.
    DestroyImage(b);
}

TEST(StatusReading, InsideReadsValueAndLutOutsideKeepsThem)
{
    HIMAGE h = TestImage(16, 8);
    IMAGE* im = ImageRecord(h);
    SetImagePixel(h, 5, 7, 200);
    im->lut[200] = PALENTRY{10, 20, 30, 0};
    // One record is passed to all the calls, because the values kept from an earlier reading are
    // what the outside cases check. Column 16 is the first one beyond a width of 16.
    PIXELREADING r{};
    TakePixelReading(h, 5, 7, r);
    EXPECT_EQ(r.value, 200);
    EXPECT_EQ(r.red, 10);
    EXPECT_EQ(r.green, 20);
    EXPECT_EQ(r.blue, 30);
    TakePixelReading(h, 16, 2, r);  // outside: position taken, reading kept
    EXPECT_EQ(r.x, 16);
    EXPECT_EQ(r.value, 200);
    TakePixelReading(h, -1, 2, r);
    EXPECT_EQ(r.red, 10);
    DestroyImage(h);
}
