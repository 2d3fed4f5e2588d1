// The profiler on an image window: the click, rubber band, click protocol
// with the capture, and the plot drawn on the window where the rule puts it.
#include "modules/profiler.h"
#include "tests/modules/module_fixture.h"
#include "modules/tools.h"

namespace {

constexpr uint32_t RED = 0xFF0000, YELLOW = 0xFFFF00, GREEN = 0x00FF00, BLACK = 0x000000;

class ProfilerWindow : public ModuleDesk {
protected:
    void SetUp() override
    {
        ModuleDesk::SetUp();
        RegisterProfilerResources(PlatformInstance());
        profileLine = 0;
        profileRefresh = profileBrightness = profileGradient = 1;
        // Brightness rises by one a pixel along each row up to 255.
        OpenImage(640, 480, [](int x, int) { return x < 255 ? x : 255; });
        Profiler(main);
        Pump();
        ASSERT_TRUE(IsWindow(ToolWindow(IDM_PROFILE)));
    }
    void TearDown() override
    {
        if (GetCapture()) ReleaseCapture();
        if (IsWindow(ToolWindow(IDM_PROFILE))) DestroyWindow(ToolWindow(IDM_PROFILE));
        ModuleDesk::TearDown();
    }
    void Line(int x0, int y0, int x1, int y1)
    {
        Forward(ToolWindow(IDM_PROFILE), WM_LBUTTONUP, x0, y0);
        Forward(ToolWindow(IDM_PROFILE), WM_MOUSEMOVE, (x0 + x1) / 2, (y0 + y1) / 2);
        Forward(ToolWindow(IDM_PROFILE), WM_MOUSEMOVE, x1, y1);
        Forward(ToolWindow(IDM_PROFILE), WM_LBUTTONUP, x1, y1);
    }
};

}  // namespace

TEST_F(ProfilerWindow, OpensAtTheDesktopsRightAndClaimsTheModuleRole)
{
    RECT desk, dialog;
    GetWindowRect(main, &desk);
    GetWindowRect(ToolWindow(IDM_PROFILE), &dialog);
    EXPECT_EQ(dialog.right, desk.right - 10);
    EXPECT_EQ(dialog.top, desk.top + 45);
    EXPECT_TRUE(IsWindowVisible(ToolWindow(IDM_PROFILE)));
    EXPECT_EQ(Desk().hWndMod, ToolWindow(IDM_PROFILE));
    EXPECT_TRUE(IsDlgButtonChecked(ToolWindow(IDM_PROFILE), ID_PROFILE_REFRESH));
    HWND first = ToolWindow(IDM_PROFILE);
    Desk().hWndMod = 0;
    Profiler(main);  // a second start brings the same dialog forward
    Pump();
    EXPECT_EQ(ToolWindow(IDM_PROFILE), first);
    Desk().hWndMod = 0;
    PostMessage(ToolWindow(IDM_PROFILE), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));  // its own click
    Pump();
    EXPECT_EQ(Desk().hWndMod, ToolWindow(IDM_PROFILE));
}

TEST_F(ProfilerWindow, FirstClickCapturesSecondPlotsAndReleases)
{
    Forward(ToolWindow(IDM_PROFILE), WM_MOUSEMOVE, 50, 50);  // no line yet: ignored
    EXPECT_EQ(profileLine, 0);
    Forward(ToolWindow(IDM_PROFILE), WM_LBUTTONUP, 100, 100);
    EXPECT_EQ(profileLine, 1);
    EXPECT_EQ(GetCapture(), image);
    // The rubber band is held to one axis: 30 across and 10 down is horizontal.
    Forward(ToolWindow(IDM_PROFILE), WM_MOUSEMOVE, 130, 110);
    EXPECT_EQ(profileEnd.x, 130);
    EXPECT_EQ(profileEnd.y, 100);
    EXPECT_EQ(Client(image, 115, 100), 0xFFFFFFu);             // inverted black
    Forward(ToolWindow(IDM_PROFILE), WM_MOUSEMOVE, 110, 130);  // 10 across, 30 down: vertical
    EXPECT_EQ(profileEnd.x, 100);
    EXPECT_EQ(profileEnd.y, 130);
    EXPECT_EQ(Client(image, 115, 100), BLACK);  // the old band is gone
    EXPECT_EQ(Client(image, 100, 115), 0xFFFFFFu);
    Forward(ToolWindow(IDM_PROFILE), WM_LBUTTONUP, 110, 130);
    EXPECT_EQ(profileLine, 0);
    EXPECT_EQ(GetCapture(), (HWND)0);
    // The band is gone; the column is flat, so the gradient covers the scan line.
    EXPECT_EQ(Client(image, 100, 115), GREEN);
    EXPECT_EQ(Client(image, 100 + 50, 115), YELLOW);  // right of the line: 100 + 100 / 2
}

TEST_F(ProfilerWindow, HorizontalCurveBelowNearTheTopAboveNearTheBottom)
{
    Line(0, 10, 300, 10);
    // b = x: the curve is at 138 - x / 2, the gradient (1) one row above the line.
    EXPECT_EQ(Client(image, 100, 88), YELLOW);
    EXPECT_EQ(Client(image, 0, 138), YELLOW);
    EXPECT_EQ(Client(image, 100, 10), RED);
    EXPECT_EQ(Client(image, 100, 9), GREEN);
    EXPECT_EQ(Client(image, 100, 200), BLACK);
    profileRefresh = 0;
    Line(0, 400, 300, 400);
    EXPECT_EQ(Client(image, 100, 350), YELLOW);  // 400 - 50
    EXPECT_EQ(Client(image, 100, 400), RED);
    EXPECT_EQ(Client(image, 100, 88), YELLOW);  // Refresh off: the first plot stays
    profileRefresh = 1;
    Line(0, 200, 300, 200);
    EXPECT_EQ(Client(image, 100, 88), BLACK);  // Refresh on: repainted first
    EXPECT_EQ(Client(image, 100, 350), BLACK);
    EXPECT_EQ(Client(image, 100, 278), YELLOW);  // 200 <= 240: 328 - 50
}

TEST_F(ProfilerWindow, VerticalCurveRightOfTheLineLeftOfItFromTheMiddle)
{
    // Columns 255 on are 255 all the way down: the curve is a straight line.
    Line(319, 0, 319, 200);
    EXPECT_EQ(Client(image, 446, 100), YELLOW);  // 319 + 127
    EXPECT_EQ(Client(image, 319, 100), GREEN);   // flat: the gradient lies on the line
    Line(320, 0, 320, 200);
    EXPECT_EQ(Client(image, 319, 100), YELLOW);  // (320 - 128) + 127
    EXPECT_EQ(Client(image, 446, 100), BLACK);
}

TEST_F(ProfilerWindow, SwitchesLeftAndUpwardLinesAndTheOpenLineAcrossClosing)
{
    CheckDlgButton(ToolWindow(IDM_PROFILE), ID_PROFILE_BRIGHTNESS, 0);
    SendMessage(ToolWindow(IDM_PROFILE), WM_COMMAND, ID_PROFILE_BRIGHTNESS, 0);
    EXPECT_EQ(profileBrightness, 0);
    Line(0, 10, 300, 10);
    EXPECT_EQ(Client(image, 100, 88), BLACK);
    EXPECT_EQ(Client(image, 100, 10), RED);
    profileBrightness = 1;
    Line(300, 50, 100, 50);  // to the left: nothing plotted
    EXPECT_EQ(Client(image, 200, 50), BLACK);
    EXPECT_EQ(profileLine, 0);

    // Closing the dialog leaves the line open; the next click after
    // opening it again ends the line.
    Forward(ToolWindow(IDM_PROFILE), WM_LBUTTONUP, 0, 300);
    SendMessage(ToolWindow(IDM_PROFILE), WM_CLOSE, 0, 0);
    Pump();
    EXPECT_FALSE(IsWindow(ToolWindow(IDM_PROFILE)));
    EXPECT_EQ(ToolWindow(IDM_PROFILE), (HWND)0);
    EXPECT_EQ(profileLine, 1);
    EXPECT_EQ(GetCapture(), image);
    Profiler(main);
    Pump();
    Forward(ToolWindow(IDM_PROFILE), WM_LBUTTONUP, 200, 302);
    EXPECT_EQ(profileLine, 0);
    EXPECT_EQ(Client(image, 100, 300), RED);
}
