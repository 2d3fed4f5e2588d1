// The sample module pair on a desk: opening once, the module role, and the
// report drawn for an image window's button release and for their own.
#include "modules/samp_dlg.h"
#include "tests/modules/module_fixture.h"
#include "modules/tools.h"

#include <cstring>

namespace {

// Each test starts with both modules' resources registered and a named 512 x 480 image open, but
// neither module window exists until the test opens it.
class SampleModules : public ModuleDesk {
protected:
    void SetUp() override
    {
        ModuleDesk::SetUp();
        RegisterSampWinResources(PlatformInstance());
        RegisterSampDlgResources(PlatformInstance());
        OpenImage(512, 480, [](int x, int y) { return (x + y) & 0xFF; });
        std::strcpy(ImageRecord(im)->name, "/data/frames/scene.mtx");
    }
    void TearDown() override
    {
        // A test may open one module or both, so each window is checked first. They are destroyed
        // while the desk still exists, before the base class takes it down.
        if (IsWindow(ToolWindow(IDM_SAMPDLG))) DestroyWindow(ToolWindow(IDM_SAMPDLG));
        if (IsWindow(ToolWindow(IDM_SAMPWIN))) DestroyWindow(ToolWindow(IDM_SAMPWIN));
        ModuleDesk::TearDown();
    }
    // How many rows of a report line hold something other than light gray.
    static int Inked(HWND hWnd, int line)
    {
        int rows = 0;
        for (int y = 10 + 15 * line; y < 10 + 15 * line + 13; ++y) {
            bool ink = false;
            // One differing pixel is enough to count a row, so the scan stops there.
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
    ASSERT_TRUE(IsWindow(ToolWindow(IDM_SAMPDLG)));
    EXPECT_TRUE(IsWindowVisible(ToolWindow(IDM_SAMPDLG)));
    EXPECT_EQ(Desk().hWndMod, ToolWindow(IDM_SAMPDLG));
    RECT desk, r;
    GetWindowRect(main, &desk);
    GetWindowRect(ToolWindow(IDM_SAMPDLG), &r);
    // The dialog's right edge sits 10 pixels inside the desk window's, and its top 45 pixels below
    // the desk's.
    EXPECT_EQ(r.right, desk.right - 10);
    EXPECT_EQ(r.top, desk.top + 45);
    Forward(ToolWindow(IDM_SAMPDLG), WM_LBUTTONUP, 20, 30);
    EXPECT_GT(Inked(ToolWindow(IDM_SAMPDLG), 0), 0);
    EXPECT_GT(Inked(ToolWindow(IDM_SAMPDLG), 1), 0);
    EXPECT_GT(Inked(ToolWindow(IDM_SAMPDLG), 2), 0);
    // With the role cleared, the check after the click can only pass if the click claims it again.
    Desk().hWndMod = 0;
    PostMessage(ToolWindow(IDM_SAMPDLG), WM_RBUTTONUP, 0, MAKELPARAM(5, 5));  // its own client area
    Pump();
    EXPECT_GT(Inked(ToolWindow(IDM_SAMPDLG), 0), 0);
    EXPECT_EQ(Inked(ToolWindow(IDM_SAMPDLG), 1), 0);
    EXPECT_EQ(Desk().hWndMod, ToolWindow(IDM_SAMPDLG));
    HWND first = ToolWindow(IDM_SAMPDLG);
    SampDlg(main);
    Pump();
    // A second call keeps the existing dialog instead of creating another.
    EXPECT_EQ(ToolWindow(IDM_SAMPDLG), first);
}

TEST_F(SampleModules, DoubleClickedImageShowsTheDialogTheWindowIgnoresIt)
{
    SampDlg(main);
    Pump();
    // Hiding the dialog and clearing the role undoes what opening did, so the forwarded message
    // alone must restore both.
    ShowWindow(ToolWindow(IDM_SAMPDLG), SW_HIDE);
    Desk().hWndMod = 0;
    Forward(ToolWindow(IDM_SAMPDLG), WM_USER, 0, 0);
    EXPECT_TRUE(IsWindowVisible(ToolWindow(IDM_SAMPDLG)));
    EXPECT_EQ(Desk().hWndMod, ToolWindow(IDM_SAMPDLG));

    SampWin(main);
    Pump();
    ASSERT_TRUE(IsWindow(ToolWindow(IDM_SAMPWIN)));
    EXPECT_EQ(Desk().hWndMod, ToolWindow(IDM_SAMPWIN));
    Forward(ToolWindow(IDM_SAMPWIN), WM_USER, 0, 0);
    // The window took the role when it opened, and the message must leave it there.
    EXPECT_EQ(Desk().hWndMod, ToolWindow(IDM_SAMPWIN));
}

TEST_F(SampleModules, WindowReportsAndFocusClearsTheReport)
{
    SampWin(main);
    Pump();
    ASSERT_TRUE(IsWindow(ToolWindow(IDM_SAMPWIN)));
    RECT r;
    GetWindowRect(ToolWindow(IDM_SAMPWIN), &r);
    EXPECT_EQ(r.left, 500);
    EXPECT_EQ(r.top, 100);
    EXPECT_EQ(r.right - r.left, 400);
    EXPECT_EQ(r.bottom - r.top, 200);
    EXPECT_EQ(GetFocus(), ToolWindow(IDM_SAMPWIN));
    EXPECT_EQ(Desk().hWndMod, ToolWindow(IDM_SAMPWIN));
    Forward(ToolWindow(IDM_SAMPWIN), WM_RBUTTONUP, 20, 30);
    EXPECT_GT(Inked(ToolWindow(IDM_SAMPWIN), 2), 0);
    // The focus has to leave the window first; otherwise the next call would cause no focus change
    // and the old report would stay.
    SetFocus(main);
    Pump();
    SampWin(main);  // already open: the focus, which repaints it light gray
    Pump();
    EXPECT_EQ(Inked(ToolWindow(IDM_SAMPWIN), 0), 0);
    EXPECT_EQ(Inked(ToolWindow(IDM_SAMPWIN), 2), 0);
    Desk().hWndMod = 0;
    PostMessage(ToolWindow(IDM_SAMPWIN), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    Pump();
    EXPECT_EQ(Desk().hWndMod, ToolWindow(IDM_SAMPWIN));
    EXPECT_GT(Inked(ToolWindow(IDM_SAMPWIN), 0), 0);
    EXPECT_EQ(Inked(ToolWindow(IDM_SAMPWIN), 1), 0);
}
