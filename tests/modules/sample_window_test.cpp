// The sample module pair on a desk: opening once, the module role, and the
// report drawn for an image window's button release and for their own.
#include "modules/samp_dlg.h"
#include "tests/modules/module_fixture.h"

#include <cstring>

namespace {

// Runs the sample dialog and the sample window on the desk that ModuleDesk sets up, with a 512 x
// 480 image open. The globals hDlgSampDlg and hWndSampWin hold the two windows, and hWndMod tells
// which one has the module role. Tests clear hWndMod to see a window claim it again. Posted
// messages take effect only after Pump, and reports are judged by the pixels they leave.
class SampleModules : public ModuleDesk {
protected:
    void SetUp() override
    {
        ModuleDesk::SetUp();
        RegisterSampleResources(PlatformInstance());
        OpenImage(512, 480, [](int x, int y) { return (x + y) & 0xFF; });
        std::strcpy(ImageRecord(im)->name, "/data/frames/scene.mtx");
    }
    void TearDown() override
    {
        // Both windows go before the base class takes the desk down; the check skips one that was
        // never opened.
        if (IsWindow(hDlgSampDlg)) DestroyWindow(hDlgSampDlg);
        if (IsWindow(hWndSampWin)) DestroyWindow(hWndSampWin);
        ModuleDesk::TearDown();
    }
    // How many rows of a report line hold something other than light gray.
    static int Inked(HWND hWnd, int line)
    {
        int rows = 0;
        for (int y = 10 + 15 * line; y < 10 + 15 * line + 13; ++y) {
            bool ink = false;
            for (int x = 10; x < 150 && !ink; ++x) ink = Client(hWnd, x, y) != 0xC0C0C0u;
            rows += ink;
        }
        return rows;
    }
};

}  // namespace

TEST_F(SampleModules, DialogShowsItselfClaimsTheRoleAndReports)
{
    SampDlg(main);
    Pump();
    ASSERT_TRUE(IsWindow(hDlgSampDlg));
    EXPECT_TRUE(IsWindowVisible(hDlgSampDlg));
    EXPECT_EQ(hWndMod, hDlgSampDlg);
    RECT desk, r;
    GetWindowRect(main, &desk);
    GetWindowRect(hDlgSampDlg, &r);
    EXPECT_EQ(r.right, desk.right - 10);
    EXPECT_EQ(r.top, desk.top + 45);
    // A release forwarded from the image window gives the three-line report.
    Forward(hDlgSampDlg, WM_LBUTTONUP, 20, 30);
    EXPECT_GT(Inked(hDlgSampDlg, 0), 0);
    EXPECT_GT(Inked(hDlgSampDlg, 1), 0);
    EXPECT_GT(Inked(hDlgSampDlg, 2), 0);
    hWndMod = 0;
    PostMessage(hDlgSampDlg, WM_RBUTTONUP, 0, MAKELPARAM(5, 5));  // its own client area
    Pump();
    EXPECT_GT(Inked(hDlgSampDlg, 0), 0);
    // The one-line report must also have erased the longer one before it.
    EXPECT_EQ(Inked(hDlgSampDlg, 1), 0);
    EXPECT_EQ(hWndMod, hDlgSampDlg);
    HWND first = hDlgSampDlg;
    SampDlg(main);
    Pump();
    EXPECT_EQ(hDlgSampDlg, first);
}

TEST_F(SampleModules, DoubleClickedImageShowsTheDialogTheWindowIgnoresIt)
{
    SampDlg(main);
    Pump();
    // Hidden first, so that the forwarded WM_USER is what makes it visible again.
    ShowWindow(hDlgSampDlg, SW_HIDE);
    hWndMod = 0;
    Forward(hDlgSampDlg, WM_USER, 0, 0);
    EXPECT_TRUE(IsWindowVisible(hDlgSampDlg));
    EXPECT_EQ(hWndMod, hDlgSampDlg);

    SampWin(main);
    Pump();
    ASSERT_TRUE(IsWindow(hWndSampWin));
    EXPECT_EQ(hWndMod, hWndSampWin);
    Forward(hWndSampWin, WM_USER, 0, 0);
    EXPECT_EQ(hWndMod, hWndSampWin);
}

TEST_F(SampleModules, WindowReportsAndFocusClearsTheReport)
{
    SampWin(main);
    Pump();
    ASSERT_TRUE(IsWindow(hWndSampWin));
    RECT r;
    GetWindowRect(hWndSampWin, &r);
    EXPECT_EQ(r.left, 500);
    EXPECT_EQ(r.top, 100);
    EXPECT_EQ(r.right - r.left, 400);
    EXPECT_EQ(r.bottom - r.top, 200);
    EXPECT_EQ(GetFocus(), hWndSampWin);
    EXPECT_EQ(hWndMod, hWndSampWin);
    Forward(hWndSampWin, WM_RBUTTONUP, 20, 30);
    EXPECT_GT(Inked(hWndSampWin, 2), 0);
    // The focus has to leave first, or SampWin would bring no change of focus and so no repaint.
    SetFocus(main);
    Pump();
    SampWin(main);  // already open: the focus, which repaints it light gray
    Pump();
    EXPECT_EQ(Inked(hWndSampWin, 0), 0);
    EXPECT_EQ(Inked(hWndSampWin, 2), 0);
    hWndMod = 0;
    PostMessage(hWndSampWin, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    Pump();
    EXPECT_EQ(hWndMod, hWndSampWin);
    EXPECT_GT(Inked(hWndSampWin, 0), 0);
    EXPECT_EQ(Inked(hWndSampWin, 1), 0);
}
