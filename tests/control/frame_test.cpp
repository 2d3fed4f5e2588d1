// Frame to Frame and Duplicate in process: the seven rules on known pixels,
// the common top-left part, the same window on both sides, where the new
// window stands, the refusals, and the dialog's remembered operation.
#include "tests/control/geom_fixture.h"

#include "kernel/frameop.h"

namespace imagemenu {
namespace {

using Strings = std::vector<std::string>;

// A: 200, 10, 10, 0x0F; B: 100, 20, 20, 0x3C, repeated along the rows.
const uint8_t A[] = {200, 10, 10, 0x0F};
// The columns are chosen to tell the rules apart: the first pair overflows when added, the middle
// ones go below zero when subtracted, and the last has overlapping bits.
const uint8_t B[] = {100, 20, 20, 0x3C};

// Results are bytes that wrap and are not clamped: 200 + 100 = 300 is stored as 44. Subtraction is
// source minus destination, so 10 - 20 gives 246 and 0x0F - 0x3C gives 0xD3. Swapping the two
// windows would change the second row of the table.
TEST_F(ImageMenu, EachOperationOnKnownPixels)
{
    struct Case {
        int16_t op;
        const char* name;
        uint8_t expect[4];
    } cases[] = {
        {1, "add.pcx", {44, 30, 30, 0x4B}},        {2, "sub.pcx", {100, 246, 246, 0xD3}},
        {3, "min.pcx", {100, 10, 10, 0x0F}},       {4, "max.pcx", {200, 20, 20, 0x3C}},
        {5, "and.pcx", {200 & 100, 0, 0, 0x0C}},   {6, "or.pcx", {200 | 100, 30, 30, 0x3F}},
        {7, "xor.pcx", {200 ^ 100, 30, 30, 0x33}},
    };
    const HWND b = OpenImage(
        8, 3, [](int x, int) { return B[x % 4]; }, "b.pcx");
    Desk().hWndDst = b;
    const HWND a = OpenImage(
        8, 3, [](int x, int) { return A[x % 4]; }, "a.pcx");
    for (const Case& c : cases) {
        // Each result window becomes the source, so the source has to be set back before the next
        // operation. Otherwise it would name the result just destroyed.
        Desk().hWndSrc = a;
        oxl_FrameOp(c.op);
        Pump(-1);
        const HWND r = Desk().hWndSrc;  // the new window took the focus
        ASSERT_NE(r, a) << c.name;
        const HIMAGE im = Shown(r);
        EXPECT_STREQ(Im(im).name, c.name);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 8; ++x) EXPECT_EQ(Px(im, x, y), c.expect[x % 4]) << c.name << " " << x << "," << y;
        // Closing each result keeps the number of open image windows from growing over the seven
        // operations.
        DestroyWindow(r);
        Pump(-1);
    }
    EXPECT_EQ(GetUndoImage(), 0);  // nothing goes through the undo slot
}

// The result takes the smaller width and the smaller height, each on its own: 320 from 320 and
// 640, 400 from 400 and 480. It stands 20 pixels to the right of the source at the same height on
// the screen.
TEST_F(ImageMenu, TheResultIsTheCommonTopLeftPartBesideTheSource)
{
    const HWND dst = OpenImage(
        320, 400, [](int x, int y) { return x + y; }, "d.pcx");
    Desk().hWndDst = dst;
    const HWND src = OpenImage(
        640, 480, [](int x, int y) { return x ^ y; }, "s.pcx");
    SetWindowPos(src, 0, 100, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    // Marks only the source as a colour image, so the zero expected in the result shows that the
    // flag is not inherited.
    ImageRecord(Shown(src))->color = 1;
    const HIMAGE srcBefore = Shown(src), dstBefore = Shown(dst);
    oxl_FrameOp(FRAME_XOR);
    Pump(-1);
    const HWND r = Desk().hWndSrc;
    ASSERT_NE(r, src);
    const IMAGE& im = Im(Shown(r));
    EXPECT_EQ(im.width, 320);
    EXPECT_EQ(im.height, 400);
    EXPECT_EQ(im.color, 0);  // the inputs' tables are not copied
    EXPECT_STREQ(im.text, "No Comments");
    // Samples every 37th row and 29th column. At 29,37 the source holds 29 ^ 37 = 56 and the
    // destination 66, so the result is 122. The cast cuts sums above 255 to a byte, as the stored
    // pixels are.
    for (int y = 0; y < 400; y += 37)
        for (int x = 0; x < 320; x += 29) ASSERT_EQ(Px(Shown(r), x, y), (uint8_t)((x ^ y) ^ (x + y)));
    RECT rs, rr;
    GetWindowRect(src, &rs);
    GetWindowRect(r, &rr);
    EXPECT_EQ(rr.left, rs.left + 20);
    EXPECT_EQ(rr.top, rs.top);
    // The same handles are still shown, so the operation replaced neither input.
    EXPECT_EQ(Shown(src), srcBefore);
    EXPECT_EQ(Shown(dst), dstBefore);
}

// With equal inputs the seven rules collapse to three outcomes: add doubles, subtract and
// exclusive-or give 0, and the other four return the pixel itself. Doubling wraps too: the pixel
// at 8,0 is 178, and 356 is stored as 100.
TEST_F(ImageMenu, TheSameWindowOnBothSides)
{
    const HWND w = OpenImage(16, 4, [](int x, int y) { return 90 + x * 11 + y; });
    Desk().hWndDst = w;
    const HIMAGE in = Shown(w);
    for (int16_t op = 1; op <= 7; ++op) {
        Desk().hWndSrc = w;
        oxl_FrameOp(op);
        Pump(-1);
        const HIMAGE r = Shown(Desk().hWndSrc);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 16; ++x) {
                const uint8_t v = Px(in, x, y);
                const uint8_t want = op == FRAME_ADD ? (uint8_t)(2 * v) : op == FRAME_SUB || op == FRAME_XOR ? 0 : v;
                ASSERT_EQ(Px(r, x, y), want) << "op " << op << " at " << x << "," << y;
            }
        DestroyWindow(Desk().hWndSrc);
        Pump(-1);
    }
}

TEST_F(ImageMenu, MissingWindowsAreReportedAndNothingIsMade)
{
    const HWND w = OpenImage(8, 8);
    const HWND gone = OpenImage(8, 8);
    Desk().hWndDst = gone;
    DestroyWindow(gone);  // a closed destination leaves a stale handle
    Desk().hWndSrc = w;
    testing::internal::CaptureStdout();
    oxl_FrameOp(FRAME_ADD);
    const HWND d = OpenDialog("FRAME", DP_FRAME);
    const std::string out = testing::internal::GetCapturedStdout();
    // A box with no caption prints as two colons in a row, which tells the direct call's message
    // from the dialog's, captioned Error.
    EXPECT_EQ(out, "box: : Destination image not selected\nbox: Error: No destination image selected!\n");
    EXPECT_TRUE(Ended(d));
    // The dialog may or may not still have a window after refusing, so it is destroyed only if it
    // exists.
    if (IsWindow(d)) DestroyWindow(d);
    DestroyWindow(w);
    Pump(-1);
    testing::internal::CaptureStdout();
    // By now both windows are closed, yet only the source is reported: it is checked first and one
    // message ends the attempt.
    oxl_FrameOp(FRAME_ADD);
    const HWND d2 = OpenDialog("FRAME", DP_FRAME);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "box: : Source image not selected\nbox: Error: No source image selected!\n");
    if (IsWindow(d2)) DestroyWindow(d2);
    EXPECT_EQ(ImageWindows(), 0);
}

TEST_F(ImageMenu, TenWindowsRefuseBothFrameAndDuplicate)
{
    HWND first = 0;
    for (int i = 0; i < IMAGE_SLOTS; ++i) {
        const HWND w = OpenImage(8, 8);
        ASSERT_TRUE(IsWindow(w));
        if (!first) first = w;
    }
    // Source and destination are both valid windows, so the full set of slots is the only ground
    // left for refusing.
    Desk().hWndDst = first;
    testing::internal::CaptureStdout();
    oxl_FrameOp(FRAME_OR);
    DuplicateImageWindow(Desk().hWndSrc);
    // Only the refusals: no image was made, so the kernel said nothing.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "box: : Too many open images\nbox: : Too many open images\n");
    EXPECT_EQ(ImageWindows(), IMAGE_SLOTS);
}

// Unlike a frame operation, a duplicate carries over the colour flag, palette, lookup table,
// selection rectangle and full path. Each is given an unusual value first, so a default could not
// pass for a copy.
TEST_F(ImageMenu, DuplicateIsAFullCopyBesideTheWindow)
{
    const HWND w = OpenImage(
        50, 20, [](int x, int y) { return x * y; }, "/images/lena.pcx");
    IMAGE& im = *ImageRecord(Shown(w));
    im.color = 1;
    im.palette[3] = PALENTRY{9, 8, 7, 0};
    im.lut[3] = PALENTRY{1, 2, 3, 0};
    im.rect = IRECT{2, 3, 4, 5};
    DuplicateImageWindow(w);
    Pump(-1);
    const HWND c = Desk().hWndSrc;
    ASSERT_NE(c, w);
    const HIMAGE copy = Shown(c);
    ASSERT_NE(copy, Shown(w));
    const IMAGE& ci = Im(copy);
    EXPECT_EQ(ci.width, 50);
    EXPECT_EQ(ci.color, 1);
    EXPECT_STREQ(ci.name, "/images/lena.pcx");
    EXPECT_EQ(ci.palette[3].green, 8);
    EXPECT_EQ(ci.lut[3].blue, 3);
    EXPECT_EQ(ci.rect.bottom, 5);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 50; ++x) ASSERT_EQ(Px(copy, x, y), (uint8_t)(x * y));
    // Writing to the copy and reading the original shows that the two do not share pixel memory;
    // the original still holds 1 * 1 = 1.
    SetImagePixel(copy, 1, 1, 77);
    EXPECT_EQ(Px(Shown(w), 1, 1), 1);  // the copy is its own
    RECT a, b;
    GetWindowRect(w, &a);
    GetWindowRect(c, &b);
    EXPECT_EQ(b.left, a.left + 20);
    EXPECT_EQ(b.top, a.top);
    char title[64];
    GetWindowText(c, title, sizeof title);
    // The record keeps the whole path while the caption shows only the bare name.
    EXPECT_STREQ(title, "lena - 100%");
}

// Buttons 21 to 27 stand for operations 1 to 7 in order. A click stores the choice at once in
// frameOp, which outlives the dialog, and the next opening checks its button from there.
TEST_F(ImageMenu, FrameDialogRunsAndRemembersTheOperation)
{
    const HWND b = OpenImage(8, 2, [](int x, int) { return B[x % 4]; });
    Desk().hWndDst = b;
    const HWND a = OpenImage(8, 2, [](int x, int) { return A[x % 4]; });
    frameOp = FRAME_ADD;
    HWND d = OpenDialog("FRAME", DP_FRAME);
    for (int id = 21; id <= 27; ++id) EXPECT_EQ(IsDlgButtonChecked(d, id), id == 21 ? 1u : 0u) << id;
    Click(GetDlgItem(d, 27));
    EXPECT_EQ(frameOp, FRAME_XOR);
    SendMessage(d, WM_COMMAND, IDCANCEL, 0);  // the choice stays after Cancel
    DestroyWindow(d);
    EXPECT_EQ(ImageWindows(), 2);
    // Cleared so that the list below holds only the texts of the second opening and its run.
    stripTexts.clear();
    d = OpenDialog("FRAME", DP_FRAME);
    EXPECT_EQ(IsDlgButtonChecked(d, 27), 1u);
    Click(GetDlgItem(d, 22));
    SendMessage(d, WM_COMMAND, IDOK, 0);
    Pump(-1, d);
    EXPECT_TRUE(Ended(d));
    EXPECT_EQ(stripTexts, (Strings{"Hello World!", "Ready.", "Initializing...", "Processing..."}));
    ASSERT_EQ(ImageWindows(), 3);
    EXPECT_NE(Desk().hWndSrc, a);
    EXPECT_STREQ(Im(Shown(Desk().hWndSrc)).name, "sub.pcx");
    // Column 1 is 10 in the source and 20 in the destination, so the subtraction wraps to 246.
    EXPECT_EQ(Px(Shown(Desk().hWndSrc), 1, 0), 246);
    DestroyWindow(d);
    // The remembered operation would otherwise carry over into later tests.
    frameOp = FRAME_ADD;
}

}  // namespace
}  // namespace imagemenu
