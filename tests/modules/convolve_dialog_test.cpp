// The convolution dialog in process, on the headless window system: the
// run stopped by command 11 and by Escape, a run whose source window closes
// or whose image is replaced, the dialog closed during a run, an empty
// rectangle. Rows are let through one posted command at a time, which a
// script cannot do (it only speaks when the queue is empty).
#include <gtest/gtest.h>

#include "control/image.h"
#include "tests/test_image.h"
#include "control/desktop_state.h"
#include "modules/convolve.h"
#include "platform/win16.h"
#include "tests/modules/dialog_fixture.h"
#include "modules/tools.h"

namespace {

struct ConvolveDialog : tooldialog::ToolDialog {
    static void SetUpTestSuite()
    {
        StartPlatform(RegisterConvolveResources, "ConvolveTestWindow", (HBRUSH)(COLOR_APPWORKSPACE + 1));
    }

    void SetUp() override
    {
        OpenWindows("ConvolveTestWindow");
        image = TestImage(64, 40);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 64; ++x)
                SetImagePixel(image, (int16_t)x, (int16_t)y, (int16_t)((x * 37 + y * 11) & 0xFF));
        SetWindowWord(picture, IW_IMAGE, image);
        Desk().hWndSrc = picture;
        ReleaseUndoImage();
        Convolver(main);
        dialog = ToolWindow(IDM_CONVOLUTION);
        ASSERT_TRUE(IsWindow(dialog));
        Pump(-1);
        SendMessage(dialog, WM_COMMAND, ID_TYPE0 + CT_MEDIAN, 0);
    }
    void TearDown() override
    {
        CloseWindows();
        ReleaseUndoImage();
        EndChecks();
    }
    HIMAGE Shown() const { return (HIMAGE)GetWindowWord(picture, IW_IMAGE); }
    static uint8_t Px(HIMAGE im, int x, int y)
    {
        uint8_t v = 0;
        GetImagePixel(im, (int16_t)x, (int16_t)y, &v);
        return v;
    }
    bool Untouched(HIMAGE im) const
    {
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 64; ++x)
                if (Px(im, x, y) != ((x * 37 + y * 11) & 0xFF)) return false;
        const IRECT r = ImageRecord(im)->rect;
        return r.left == 0 && r.top == 0 && r.right == 63 && r.bottom == 39;
    }
    void StartAndRunSomeRows()
    {
        SendMessage(dialog, WM_COMMAND, CM_PROCESS, 0);
        ASSERT_NE(convRun.target, 0);
        Pump(5);
        ASSERT_NE(convRun.target, 0);  // still running
        ASSERT_GT(convRun.row, 1);
    }
};

}  // namespace

TEST_F(ConvolveDialog, FinishedRunGoesThroughTheUndoSlot)
{
    SendMessage(dialog, WM_COMMAND, CM_PROCESS, 0);
    Pump(-1);
    EXPECT_EQ(convRun.target, 0);
    EXPECT_NE(Shown(), image);
    EXPECT_EQ(GetUndoImage(), image);
    const IRECT r = ImageRecord(image)->rect;  // the undo image carries the clipped rect
    EXPECT_TRUE(r.left == 1 && r.top == 1 && r.right == 63 && r.bottom == 39);
    image = Shown();
}

TEST_F(ConvolveDialog, CommandElevenStopsTheRunAndLeavesTheImage)
{
    HMENU menu = GetMenu(dialog);
    EXPECT_TRUE(GetMenuState(menu, CM_ABORT, MF_BYCOMMAND) & MF_GRAYED);  // Stop: only during a run
    SendMessage(dialog, WM_COMMAND, CM_ABORT, 0);                         // ... and harmless when idle
    StartAndRunSomeRows();
    EXPECT_FALSE(GetMenuState(menu, CM_ABORT, MF_BYCOMMAND) & MF_GRAYED);
    const HIMAGE target = convRun.target;
    SendMessage(dialog, WM_COMMAND, CM_ABORT, 0);
    EXPECT_TRUE(GetMenuState(menu, CM_ABORT, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_EQ(convRun.target, 0);
    EXPECT_EQ(ImageRecord(target), nullptr);  // freed
    Pump(-1);
    EXPECT_EQ(Shown(), image);
    EXPECT_TRUE(Untouched(image));
    EXPECT_EQ(GetUndoImage(), 0);
}

TEST_F(ConvolveDialog, EscapeInTheDialogStopsTheRun)
{
    StartAndRunSomeRows();
    MSG key{GetDlgItem(dialog, ID_COEF0), WM_KEYDOWN, VK_ESCAPE, 1, 0, {0, 0}};
    EXPECT_TRUE(IsDialogMessage(dialog, &key));
    EXPECT_EQ(convRun.target, 0);
    Pump(-1);
    EXPECT_EQ(Shown(), image);
    EXPECT_TRUE(Untouched(image));
}

TEST_F(ConvolveDialog, ClosedSourceWindowEndsTheRunWithoutAResult)
{
    StartAndRunSomeRows();
    const HIMAGE target = convRun.target;
    SetWindowWord(picture, IW_IMAGE, 0);
    DestroyWindow(picture);  // its image goes with it, as an image window's does
    DestroyImage(image);
    Pump(-1);
    EXPECT_EQ(convRun.target, 0);
    EXPECT_EQ(ImageRecord(target), nullptr);
    EXPECT_EQ(GetUndoImage(), 0);
}

TEST_F(ConvolveDialog, ReplacedImageEndsTheRunWithoutAResult)
{
    StartAndRunSomeRows();
    const HIMAGE other = TestImage(8, 8);
    SetWindowWord(picture, IW_IMAGE, other);  // as Undo or Scale would
    Pump(-1);
    EXPECT_EQ(convRun.target, 0);
    EXPECT_EQ(Shown(), other);
    EXPECT_TRUE(Untouched(image));
    DestroyImage(other);
}

TEST_F(ConvolveDialog, ClosingTheDialogDropsTheRun)
{
    StartAndRunSomeRows();
    const HIMAGE target = convRun.target;
    SendMessage(dialog, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(ImageRecord(target), nullptr);
    Pump(-1);
    EXPECT_EQ(Shown(), image);
    EXPECT_TRUE(Untouched(image));
}

TEST_F(ConvolveDialog, RectangleWithoutRowsChangesNothing)
{
    ImageRecord(image)->rect = IRECT{0, 0, 64, 1};  // the top frame row only
    SendMessage(dialog, WM_COMMAND, CM_PROCESS, 0);
    EXPECT_EQ(convRun.target, 0);
    Pump(-1);
    EXPECT_EQ(Shown(), image);
    EXPECT_EQ(GetUndoImage(), 0);
    ImageRecord(image)->rect = IRECT{0, 0, 63, 39};
    EXPECT_TRUE(Untouched(image));
}

TEST_F(ConvolveDialog, KernelChoiceFillsTheBoxesAndTheUserKernel)
{
    const CONVKERNEL saved = convKernel[KERNEL_USER];
    SendMessage(dialog, WM_COMMAND, 113, 0);  // High Pass 3
    Pump(-1);
    const int want[9] = {0, -1, 0, -1, 20, -1, 0, -1, 0};
    BOOL ok = FALSE;
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ((int16_t)GetDlgItemInt(dialog, ID_COEF0 + i, &ok, TRUE), want[i]) << i;
        EXPECT_EQ(convKernel[KERNEL_USER].coef[i], want[i]) << i;
    }
    EXPECT_EQ((int16_t)GetDlgItemInt(dialog, ID_DIVISOR, &ok, TRUE), 16);
    EXPECT_EQ(convKernel[KERNEL_USER].divisor, 16);
    SendMessage(dialog, WM_COMMAND, 125, 0);  // Gaussian, reached by command only
    Pump(-1);
    EXPECT_EQ(convKernelIndex, 9);
    SendMessage(dialog, WM_COMMAND, 124, 0);  // the menu's "Gaussian": Low Pass 3
    Pump(-1);
    EXPECT_EQ(convKernelIndex, 8);
    convKernel[KERNEL_USER] = saved;
}
