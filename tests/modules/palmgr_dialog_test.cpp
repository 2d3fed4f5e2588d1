// The palette manager in process, on the headless window system: what an
// opening builds, the boxes' own notifications, the colours the bar writes
// into the source image, Apply and the gamma box, the level strip.
#include <gtest/gtest.h>

#include "control/image.h"
#include "tests/test_image.h"
#include "control/desktop_state.h"
#include "kernel/graytables.h"
#include "modules/histo.h"
#include "platform/win16.h"
#include "tests/modules/dialog_fixture.h"
#include "modules/tools.h"

namespace {

struct PalMgrDialog : tooldialog::ToolDialog {
    static void SetUpTestSuite() { StartPlatform(RegisterPalMgrResources, "PalMgrTestWindow", 0); }

    void SetUp() override
    {
        OpenWindows("PalMgrTestWindow");
        image = TestImage(256, 4);  // pixel (x, y) = x
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 256; ++x) SetImagePixel(image, (int16_t)x, (int16_t)y, (int16_t)x);
        for (int i = 0; i < 256; ++i) ImageRecord(image)->lut[i] = PALENTRY{(uint8_t)i, (uint8_t)i, (uint8_t)i, 0};
        SetWindowWord(picture, IW_IMAGE, image);
        Desk().hWndSrc = picture;
        palLock = palLimits = 0;
        palG = 0.5f;
        Histogram(main);
        dialog = ToolWindow(IDM_HISTOGRAM);
        ASSERT_TRUE(IsWindow(dialog));
        Pump();
    }
    void TearDown() override
    {
        CloseWindows();
        EndChecks();
    }
    void Command(int id)
    {
        SendMessage(dialog, WM_COMMAND, (WPARAM)id, 0);
        Pump();
    }
    // The colours the bar last wrote, redrawn now.
    PALENTRY Lut(int i)
    {
        UpdateWindow(GetDlgItem(dialog, ID_PALETTEBAR));
        return ImageRecord(image)->lut[i];
    }
    // The tables of this opening of the dialog.
    static GrayTables& Tables() { return PalMgrTables(); }
    static bool Identity(const uint8_t* t)
    {
        for (int i = 0; i < 256; ++i)
            if (t[i] != i) return false;
        return true;
    }
};

bool Is(PALENTRY e, int r, int g, int b) { return e.red == r && e.green == g && e.blue == b; }

}  // namespace

TEST_F(PalMgrDialog, OpensWithIdentityTablesAndAGrayBar)
{
    EXPECT_TRUE(Identity(Tables().stretch));
    EXPECT_TRUE(Identity(Tables().gamma));  // G 0.5 equals a new image's gamma
    EXPECT_TRUE(Identity(Tables().usage));
    EXPECT_EQ(Tables().black, 0);
    EXPECT_EQ(Tables().white, 255);
    EXPECT_EQ(Tables().histogram[7], 3);    // the rect leaves the last row out
    EXPECT_EQ(Tables().histogram[255], 0);  // ... and the last column
    for (int i = 0; i < 256; ++i) ASSERT_TRUE(Is(Lut(i), i, i, i)) << i;
    BOOL ok;
    EXPECT_EQ(GetDlgItemInt(dialog, PM_BOX_B, &ok, FALSE), 0u);
    EXPECT_EQ(GetDlgItemInt(dialog, PM_BOX_W, &ok, FALSE), 255u);
    EXPECT_EQ(Desk().hWndMod, dialog);
}

TEST_F(PalMgrDialog, CollapseThresholdsAtTheMiddle)
{
    Command(PM_COLLAPSE);
    EXPECT_EQ(Tables().black, 127);
    EXPECT_EQ(Tables().white, 128);
    EXPECT_TRUE(Is(Lut(127), 0, 0, 0));
    EXPECT_TRUE(Is(Lut(128), 255, 255, 255));
}

TEST_F(PalMgrDialog, InvertTwiceRestoresTheBoxes)
{
    Command(PM_INVERT);
    BOOL ok;
    EXPECT_EQ(GetDlgItemInt(dialog, PM_BOX_B, &ok, FALSE), 255u);
    EXPECT_EQ(GetDlgItemInt(dialog, PM_BOX_W, &ok, FALSE), 0u);
    EXPECT_TRUE(Is(Lut(0), 255, 255, 255));
    Command(PM_INVERT);
    EXPECT_EQ(GetDlgItemInt(dialog, PM_BOX_B, &ok, FALSE), 0u);
    EXPECT_EQ(GetDlgItemInt(dialog, PM_BOX_W, &ok, FALSE), 255u);
    EXPECT_TRUE(Identity(Tables().usage));
}

TEST_F(PalMgrDialog, LimitsPaintTheClippedEnds)
{
    Tables().black = 10;
    Tables().white = 240;
    SendMessage(GetDlgItem(dialog, PM_LIMITS), BM_SETCHECK, 1, 0);
    Command(PM_LIMITS);
    for (int i : {0, 5, 10}) EXPECT_TRUE(Is(Lut(i), 0, 0, 255)) << i;
    for (int i : {240, 250, 255}) EXPECT_TRUE(Is(Lut(i), 255, 0, 0)) << i;
    EXPECT_TRUE(Is(Lut(11), 11, 11, 11));
    SendMessage(GetDlgItem(dialog, PM_LIMITS), BM_SETCHECK, 0, 0);
    Command(PM_LIMITS);
}

TEST_F(PalMgrDialog, GammaBoxKeepsAnOutOfRangeValueForApply)
{
    SetDlgItemText(dialog, PM_BOX_G, "1.0");
    Pump();
    EXPECT_EQ(Tables().gamma[128], 64);  // 1.0 over the image's 0.5
    SetDlgItemText(dialog, PM_BOX_G, "1.5");
    Pump();
    EXPECT_FLOAT_EQ(palG, 1.5f);
    EXPECT_EQ(Tables().gamma[128], 64);  // unchanged
    Command(PM_APPLY);
    EXPECT_FLOAT_EQ(ImageRecord(image)->gamma, 1.5f);
    uint8_t v = 0;
    GetImagePixel(image, 128, 0, &v);
    EXPECT_EQ(v, 64);  // the pixels went through the gamma table
    Command(PM_REFRESH);
    char text[16];
    GetDlgItemText(dialog, PM_BOX_G, text, sizeof text);
    EXPECT_STREQ(text, "1.5");
}

TEST_F(PalMgrDialog, ApplyWritesStretchAndUsageIntoThePixels)
{
    Tables().black = 100;
    Tables().white = 200;
    Command(PM_STRETCH);
    Command(PM_INVERT);  // B 255, W 0
    Command(PM_APPLY);
    uint8_t v = 0;
    GetImagePixel(image, 50, 1, &v);
    EXPECT_EQ(v, 255);  // below the black level, inverted
    GetImagePixel(image, 150, 1, &v);
    EXPECT_EQ(v, 255 - 127);
    GetImagePixel(image, 255, 1, &v);
    EXPECT_EQ(v, 255);  // the last column lies outside the rect
    EXPECT_TRUE(Identity(Tables().stretch));
    EXPECT_TRUE(Identity(Tables().gamma));
    BOOL ok;
    EXPECT_EQ(GetDlgItemInt(dialog, PM_BOX_B, &ok, FALSE), 255u);  // B and W stay
    Command(PM_INVERT);
}

TEST_F(PalMgrDialog, LevelStripReleasesMoveTheMarkers)
{
    SendMessage(dialog, WM_LBUTTONUP, 0, MAKELPARAM(11 + 40, 8));
    SendMessage(dialog, WM_RBUTTONUP, 0, MAKELPARAM(11 + 200, 8));
    EXPECT_EQ(Tables().black, 40);
    EXPECT_EQ(Tables().white, 200);
    SendMessage(GetDlgItem(dialog, PM_LOCK), BM_SETCHECK, 1, 0);
    Command(PM_LOCK);
    Command(PM_BLACK_HOME);
    EXPECT_EQ(Tables().black, 0);
    EXPECT_EQ(Tables().white, 160);
    SendMessage(dialog, WM_LBUTTONUP, 0, MAKELPARAM(11 + 40, 30));  // below the strip
    EXPECT_EQ(Tables().black, 0);
    SendMessage(dialog, WM_LBUTTONUP, (WPARAM)picture, MAKELPARAM(11 + 40, 8));  // forwarded
    EXPECT_EQ(Tables().black, 0);
    SendMessage(GetDlgItem(dialog, PM_LOCK), BM_SETCHECK, 0, 0);
    Command(PM_LOCK);
}

TEST_F(PalMgrDialog, SmoothRecountsWithThreePasses)
{
    // A spike: 300 pixels of value 100 in an area of value 0.
    const HIMAGE spike = TestImage(31, 11);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 30; ++x) SetImagePixel(spike, (int16_t)x, (int16_t)y, 100);
    SetWindowWord(picture, IW_IMAGE, spike);
    Command(PM_REFRESH);
    EXPECT_EQ(Tables().histogram[100], 300);
    SendMessage(GetDlgItem(dialog, PM_SMOOTH), BM_SETCHECK, 1, 0);
    Command(PM_SMOOTH);
    EXPECT_EQ(Tables().smooth, 1);
    EXPECT_LT(Tables().histogram[100], 300);
    EXPECT_GT(Tables().histogram[97], 0);  // three passes spread it three bins each way
    EXPECT_EQ(Tables().histogram[96], 0);
    SendMessage(GetDlgItem(dialog, PM_SMOOTH), BM_SETCHECK, 0, 0);
    Command(PM_SMOOTH);
    EXPECT_EQ(Tables().histogram[100], 300);
    SetWindowWord(picture, IW_IMAGE, image);
    DestroyImage(spike);
}
