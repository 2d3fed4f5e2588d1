// The Scale and Transform dialogs in process: what they open with, the
// strip's texts and percentages, the hand-over to the undo slot, and the
// runs that end without a result (Cancel between rows, a size of 0, a
// transform without memory, an undo slot that cannot be freed).
#include "tests/control/geom_fixture.h"
#include "tests/test_image.h"

#include "kernel/geo.h"

namespace imagemenu {
namespace {

using Strings = std::vector<std::string>;

// Opens the dialog three times to separate what is read on opening from what is stored on OK. The
// size fields follow the image shown at that moment, so they read 100 after the run, while the
// aspect box follows g_keepAspect, which only OK changes.
TEST_F(ImageMenu, ScaleOpensWithTheSourceSizeAndTheLastAspectState)
{
    const HWND w = OpenImage(640, 480);
    g_keepAspect = 1;
    HWND d = OpenDialog("SCALE", DP_SCALE);
    ASSERT_TRUE(IsWindow(d));
    EXPECT_EQ(GetDlgItemInt(d, ID_SCALE_WIDTH, nullptr, FALSE), 640u);
    EXPECT_EQ(GetDlgItemInt(d, ID_SCALE_HEIGHT, nullptr, FALSE), 480u);
    EXPECT_EQ(IsDlgButtonChecked(d, ID_KEEP_ASPECT), 1u);
    EXPECT_EQ(stripTexts, (Strings{"Hello World!", "Ready."}));
    CheckDlgButton(d, ID_KEEP_ASPECT, 0);
    SendMessage(d, WM_COMMAND, IDCANCEL, 0);  // Cancel does not store the box
    DestroyWindow(d);
    EXPECT_EQ(g_keepAspect, 1);
    d = OpenDialog("SCALE", DP_SCALE);
    CheckDlgButton(d, ID_KEEP_ASPECT, 0);
    // 100x50 does not have the 4:3 shape of 640x480, so getting exactly that size shows that both
    // fields are used as typed when the box is off.
    SetDlgItemInt(d, ID_SCALE_WIDTH, 100, FALSE);
    SetDlgItemInt(d, ID_SCALE_HEIGHT, 50, FALSE);
    SendMessage(d, WM_COMMAND, IDOK, 0);
    Pump(-1, d);
    DestroyWindow(d);
    EXPECT_EQ(g_keepAspect, 0);
    EXPECT_EQ(Im(Shown(w)).width, 100);
    EXPECT_EQ(Im(Shown(w)).height, 50);
    d = OpenDialog("SCALE", DP_SCALE);
    EXPECT_EQ(IsDlgButtonChecked(d, ID_KEEP_ASPECT), 0u);
    EXPECT_EQ(GetDlgItemInt(d, ID_SCALE_WIDTH, nullptr, FALSE), 100u);
    DestroyWindow(d);
    // Later tests open the dialog expecting the box to be checked.
    g_keepAspect = 1;
}

// The aspect box is on, so the typed height of 5 is ignored and worked out from the width: 320 *
// 480 / 640 = 240. The image is swapped only after the last row, which is why the test stops once
// in the middle to look.
TEST_F(ImageMenu, ScaleRunsRowByRowAndHandsTheOldImageToUndo)
{
    Status st;
    const HWND w = OpenImage(640, 480);
    const HIMAGE old = Shown(w);
    ImageRecord(old)->lut[7] = PALENTRY{1, 2, 3, 0};
    const HWND d = OpenDialog("SCALE", DP_SCALE);
    SetDlgItemText(d, ID_SCALE_WIDTH, "320");
    SetDlgItemText(d, ID_SCALE_HEIGHT, "5");
    SendMessage(d, WM_COMMAND, IDOK, 0);
    Pump(10, d);
    // Mid-run: the window and the undo slot are untouched, the dialog live.
    EXPECT_EQ(Shown(w), old);
    EXPECT_EQ(GetUndoImage(), 0);
    EXPECT_FALSE(Ended(d));
    Pump(-1, d);
    EXPECT_TRUE(Ended(d));
    EXPECT_EQ(stripTexts,
              (Strings{"Hello World!", "Ready.", "Initializing, making target image...", "Scaling complete."}));
    // One percentage is shown for each row before it counts as done, row * 100 / 240. The last is
    // therefore 99 and never 100.
    ASSERT_EQ(stripPercents.size(), 240u);
    EXPECT_EQ(stripPercents.front(), 0);
    EXPECT_EQ(stripPercents.back(), 239 * 100 / 240);
    const HIMAGE now = Shown(w);
    EXPECT_EQ(Im(now).width, 320);
    EXPECT_EQ(Im(now).height, 240);
    EXPECT_EQ(Im(now).lut[7].blue, 3);
    EXPECT_STREQ(Im(now).name, "picture.pcx");
    // The slot now owns the old image and keeps it alive, so it can be scaled once more below for
    // comparison.
    EXPECT_EQ(GetUndoImage(), old);
    // Scaling in a single call gives the reference: the row by row run must end with the same
    // pixels. This image belongs to the test and is destroyed after the comparison.
    const HIMAGE whole = ScaleImage(old, 320, 240, st);
    for (int y = 0; y < 240; y += 17)
        for (int x = 0; x < 320; x += 13) ASSERT_EQ(Px(now, x, y), Px(whole, x, y)) << x << "," << y;
    DestroyImage(whole);
    DestroyWindow(d);
}

// An unchanged size is no shortcut: a new image with equal pixels is made and the old one goes to
// the undo slot. Comparing with the old one works because the slot still holds it.
TEST_F(ImageMenu, ScaleToItsOwnSizeStillReplacesTheImage)
{
    const HWND w = OpenImage(33, 21);
    const HIMAGE old = Shown(w);
    const HWND d = OpenDialog("SCALE", DP_SCALE);
    SendMessage(d, WM_COMMAND, IDOK, 0);
    Pump(-1, d);
    EXPECT_NE(Shown(w), old);
    EXPECT_EQ(GetUndoImage(), old);
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 33; ++x) ASSERT_EQ(Px(Shown(w), x, y), Px(old, x, y));
    DestroyWindow(d);
}

TEST_F(ImageMenu, CancelOrEscapeBetweenRowsDestroysThePartialTarget)
{
    for (bool escape : {false, true}) {
        const HWND w = OpenImage(64, 64);
        const HIMAGE old = Shown(w);
        const HWND d = OpenDialog("SCALE", DP_SCALE);
        SendMessage(d, WM_COMMAND, IDOK, 0);
        Pump(8, d);
        // The handle is noted while the run is going, since afterwards the test has to ask whether
        // that very image still exists.
        const HIMAGE partial = scaleRun.target;
        ASSERT_NE(ImageRecord(partial), nullptr);
        // At least one row must be done, or this would only test cancelling before the work began.
        ASSERT_GT(scaleRun.row, 0);
        if (escape) {
            // Escape is posted to the field with the focus so that it travels through the message
            // loop like a typed key. Cancel is sent straight to the dialog, so the two rounds
            // cover different routes to the same ending.
            SetFocus(GetDlgItem(d, ID_SCALE_WIDTH));
            PostMessage(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 0);
        } else {
            SendMessage(d, WM_COMMAND, IDCANCEL, 0);
        }
        Pump(-1, d);
        EXPECT_TRUE(Ended(d)) << (escape ? "Escape" : "Cancel");
        EXPECT_EQ(ImageRecord(partial), nullptr);
        EXPECT_EQ(Shown(w), old);
        EXPECT_EQ(GetUndoImage(), 0);
        DestroyWindow(d);
        DestroyWindow(w);
        Pump(-1);
    }
}

TEST_F(ImageMenu, ASecondOkDuringTheRowsStartsOverAtTheNewSize)
{
    const HWND w = OpenImage(64, 64);
    const HIMAGE old = Shown(w);
    // With the box off, 32x16 and 20x10 are taken as typed although the source is square.
    g_keepAspect = 0;
    const HWND d = OpenDialog("SCALE", DP_SCALE);
    CheckDlgButton(d, ID_KEEP_ASPECT, 0);
    SetDlgItemInt(d, ID_SCALE_WIDTH, 32, FALSE);
    SetDlgItemInt(d, ID_SCALE_HEIGHT, 16, FALSE);
    SendMessage(d, WM_COMMAND, IDOK, 0);
    Pump(6, d);
    // The first target must be gone at the end, so its handle is kept before the second OK
    // replaces it in the run's state.
    const HIMAGE first = scaleRun.target;
    ASSERT_NE(ImageRecord(first), nullptr);
    SetDlgItemInt(d, ID_SCALE_WIDTH, 20, FALSE);
    SetDlgItemInt(d, ID_SCALE_HEIGHT, 10, FALSE);
    SendMessage(d, WM_COMMAND, IDOK, 0);
    // Cleared after the second OK, so that the list records only what happens from the restart on.
    stripPercents.clear();
    Pump(-1, d);
    EXPECT_TRUE(Ended(d));
    EXPECT_EQ(ImageRecord(first), nullptr);
    EXPECT_EQ(Im(Shown(w)).width, 20);
    EXPECT_EQ(Im(Shown(w)).height, 10);
    EXPECT_EQ(GetUndoImage(), old);
    // The step already posted does one more row of the first target (row 5
    // of 16), then one step a row since the restart; a second chain would
    // add more.
    EXPECT_EQ(stripPercents, (std::vector<int>{31, 0, 10, 20, 30, 40, 50, 60, 70, 80, 90}));
    DestroyWindow(d);
    g_keepAspect = 1;
}

TEST_F(ImageMenu, ClosingTheDialogMidRunDestroysThePartialTarget)
{
    OpenImage(64, 64);
    const HWND d = OpenDialog("SCALE", DP_SCALE);
    SendMessage(d, WM_COMMAND, IDOK, 0);
    Pump(8, d);
    const HIMAGE partial = scaleRun.target;
    ASSERT_NE(ImageRecord(partial), nullptr);
    // No Cancel is sent first, so destroying the window has to release the partial image by
    // itself.
    DestroyWindow(d);
    EXPECT_EQ(ImageRecord(partial), nullptr);
    Pump(-1);
}

// A zero is tried in each field, then letters, which read as the number 0. The zero height needs
// the aspect box off, since otherwise the height would be worked out from the width of 320 as 240
// and the zero would never be used.
TEST_F(ImageMenu, SizeZeroIsRefusedAndTheDialogWaitsForCancel)
{
    struct Typed {
        const char* width;
        const char* height;
        int16_t keep;
    } typed[] = {{"0", "480", 1}, {"320", "0", 0}, {"abc", "480", 0}};
    const HWND w = OpenImage(640, 480);
    const HIMAGE old = Shown(w);
    for (const Typed& t : typed) {
        stripTexts.clear();
        g_keepAspect = t.keep;
        const HWND d = OpenDialog("SCALE", DP_SCALE);
        SetDlgItemText(d, ID_SCALE_WIDTH, t.width);
        SetDlgItemText(d, ID_SCALE_HEIGHT, t.height);
        testing::internal::CaptureStdout();
        SendMessage(d, WM_COMMAND, IDOK, 0);
        Pump(-1, d);
        const std::vector<std::string> boxes = BoxLines(testing::internal::GetCapturedStdout());
        ASSERT_EQ(boxes.size(), 1u) << t.width << "x" << t.height;
        // Searching backwards from position 0 can match only at the start, so this checks the
        // beginning of the message and leaves its ending open.
        EXPECT_EQ(boxes[0].rfind("KERNEL ERROR (FBIO): Invalid image size", 0), 0u) << boxes[0];
        // A refused size does not end the dialog, so the size can be corrected; here Cancel closes
        // it.
        EXPECT_FALSE(Ended(d));
        EXPECT_EQ(stripTexts.back(), "Initializing, making target image...");
        EXPECT_EQ(Shown(w), old);
        EXPECT_EQ(GetUndoImage(), 0);
        SendMessage(d, WM_COMMAND, IDCANCEL, 0);
        EXPECT_TRUE(Ended(d));
        DestroyWindow(d);
    }
    g_keepAspect = 1;
}

TEST_F(ImageMenu, BothDialogsRefuseToOpenWithoutASource)
{
    const HWND w = OpenImage(8, 8);
    DestroyWindow(w);
    Pump(-1);
    ASSERT_FALSE(IsWindow(Desk().hWndSrc));
    using Opening = std::pair<const char*, DLGPROC>;
    // Both dialogs must refuse before they write anything to the strip, so one loop holds them to
    // the same message and an empty list of texts.
    for (auto [name, proc] : {Opening{"SCALE", DP_SCALE}, Opening{"TRANSFORM", DP_TRANSFORM}}) {
        testing::internal::CaptureStdout();
        const HWND d = OpenDialog(name, proc);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, "box: Error: No source image selected!\n") << name;
        EXPECT_TRUE(Ended(d)) << name;
        EXPECT_TRUE(stripTexts.empty()) << name;
        if (IsWindow(d)) DestroyWindow(d);
    }
}

// The image changes shape as the cases follow one another: 640x480 turns to 480x640 and back, then
// is mirrored and flipped at that size. In the first case the pixel at 0,0 comes from 639,0; in
// the second, whose source is 480x640, it comes from 0,639.
TEST_F(ImageMenu, TransformsReplaceTheImageAndTheChoiceIsRemembered)
{
    const HWND w = OpenImage(640, 480);
    g_transform = TRANSFORM_ROTATE_LEFT;
    // Each result is the next case's source. A result pixel and where it
    // comes from in a W x H source.
    struct Case {
        int button;
        bool turned;
        int x, y;
        int (*sx)(int w, int h);
        int (*sy)(int w, int h);
    } cases[] = {
        {21, true, 0, 0, [](int w, int) { return w - 1; }, [](int, int) { return 0; }},   // (W-1-Y, X)
        {22, true, 0, 0, [](int, int) { return 0; }, [](int, int h) { return h - 1; }},   // (Y, H-1-X)
        {23, false, 0, 5, [](int w, int) { return w - 1; }, [](int, int) { return 5; }},  // Mirror
        {24, false, 3, 0, [](int, int) { return 3; }, [](int, int h) { return h - 1; }},  // Flip
    };
    int expectChecked = 21;
    for (const Case& c : cases) {
        // Empties the slot, so finding the old image there at the end of a round can only be the
        // work of that round.
        ReleaseUndoImage();
        stripTexts.clear();
        const HIMAGE old = Shown(w);
        const HWND d = OpenDialog("TRANSFORM", DP_TRANSFORM);
        for (int b = 21; b <= 24; ++b) EXPECT_EQ(IsDlgButtonChecked(d, b), b == expectChecked ? 1u : 0u) << b;
        Click(GetDlgItem(d, c.button));
        // The choice is stored by the click, before OK, as the button number less 20.
        EXPECT_EQ(g_transform, c.button - 20);
        SendMessage(d, WM_COMMAND, IDOK, 0);
        Pump(-1, d);
        EXPECT_TRUE(Ended(d));
        EXPECT_EQ(stripTexts, (Strings{"Hello World!", "Ready.", "Initializing...", "Processing..."}));
        const HIMAGE now = Shown(w);
        // The old image has moved to the undo slot by now but still exists, so its size and pixels
        // can be read.
        const int W = Im(old).width, H = Im(old).height;
        EXPECT_EQ(Im(now).width, c.turned ? H : W) << c.button;
        EXPECT_EQ(Im(now).height, c.turned ? W : H) << c.button;
        EXPECT_EQ(Px(now, c.x, c.y), Px(old, c.sx(W, H), c.sy(W, H))) << c.button;
        EXPECT_EQ(GetUndoImage(), old);
        DestroyWindow(d);
        // The next dialog must open with the button used in this round.
        expectChecked = c.button;
    }
    // A click followed by Cancel still counts.
    const HWND d = OpenDialog("TRANSFORM", DP_TRANSFORM);
    Click(GetDlgItem(d, 22));
    SendMessage(d, WM_COMMAND, IDCANCEL, 0);
    DestroyWindow(d);
    EXPECT_EQ(g_transform, TRANSFORM_ROTATE_RIGHT);
    g_transform = TRANSFORM_ROTATE_LEFT;
}

// The kernel's own allocator, with the global heap's allocations failing
// while `failAlloc` is set and one release failing when `failRelease` is set.
bool failAlloc = false, failRelease = false;
// The allocator that was in force before; the functions below forward to it, so it must be set
// before they are called.
const KernelAllocator* inner = nullptr;
// Only global heap requests fail, and other heaps keep working. The release failure clears its own
// flag, so exactly one release is refused and the next goes through.
const KernelAllocator Failing{
    [](KernelHeap heap, size_t n) -> void* {
        return failAlloc && heap == HEAP_GLOBAL ? nullptr : inner->alloc(heap, n);
    },
    [](KernelHeap heap, void* p) {
        if (failRelease) {
            failRelease = false;
            return false;
        }
        return inner->release(heap, p);
    },
};
// Installing an allocator returns the previous one, which is kept for forwarding and also handed
// back so that the test can reinstall it.
const KernelAllocator* UseFailing()
{
    inner = SetKernelAllocator(&Failing);
    return inner;
}

TEST_F(ImageMenu, ATransformWithoutAResultLeavesTheSourceAsItWas)
{
    const HWND w = OpenImage(40, 30);
    const HIMAGE old = Shown(w);
    const HWND d = OpenDialog("TRANSFORM", DP_TRANSFORM);
    // Installed after the image and the dialog exist, so that the first global request to fail is
    // one made by the transform.
    const KernelAllocator* before = UseFailing();
    failAlloc = true;
    testing::internal::CaptureStdout();
    SendMessage(d, WM_COMMAND, IDOK, 0);
    Pump(-1, d);
    const std::string shown = testing::internal::GetCapturedStdout();
    failAlloc = false;
    SetKernelAllocator(before);
    // The kernel's failure reaches the person as the desktop's box.
    EXPECT_NE(shown.find("box: KERNEL ERROR (FBIO): Unable to Allocate Global Memory"), std::string::npos) << shown;
    EXPECT_EQ(Shown(w), old);
    EXPECT_EQ(Im(old).width, 40);
    EXPECT_EQ(GetUndoImage(), 0);
    // The dialog stays open after the failure, as it does for a refused size, and has to be ended
    // by Cancel.
    EXPECT_FALSE(Ended(d));
    SendMessage(d, WM_COMMAND, IDCANCEL, 0);
    DestroyWindow(d);
}

TEST_F(ImageMenu, AnUndoSlotThatCannotBeFreedKeepsTheWindowsImage)
{
    Status st;
    const HWND w = OpenImage(40, 30);
    const HIMAGE old = Shown(w);
    const HIMAGE saved = TestImage(4, 4);
    SetUndoImage(saved);
    // Made while the normal allocator is in force, so the replacement has a complete image to hand
    // over.
    const HIMAGE result = MirrorImage(old, st);
    const KernelAllocator* before = UseFailing();
    // The single refusal is used up by the image already in the slot. The release after it
    // succeeds, which lets the unused result be destroyed.
    failRelease = true;
    testing::internal::CaptureStdout();
    EXPECT_EQ(ReplaceWindowImage(w, old, result), 0);
    const std::vector<std::string> boxes = BoxLines(testing::internal::GetCapturedStdout());
    SetKernelAllocator(before);
    EXPECT_EQ(Shown(w), old);
    EXPECT_EQ(GetUndoImage(), saved);
    // ReplaceWindowImage disposes of the result when it cannot use it, so the caller must not
    // destroy or use that handle after a return of 0.
    EXPECT_EQ(ImageRecord(result), nullptr);
    EXPECT_NE(std::find(boxes.begin(), boxes.end(), "Image Ordwell: Unable to free undo buffer"), boxes.end());
}

}  // namespace
}  // namespace imagemenu
