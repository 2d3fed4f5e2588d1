// The render window and its settings dialog on a desk: where the popup
// opens, the module role, the Render command's picture on screen, and the
// settings that stay after Cancel.
#include "control/desktop_state.h"
#include "modules/render.h"
#include "tests/modules/module_fixture.h"
#include "modules/tools.h"

#include <vector>

namespace {

class RenderWindow : public ModuleDesk {
protected:
    void SetUp() override
    {
        ModuleDesk::SetUp();
        RegisterRenderResources(PlatformInstance());
        cellChoice = 3;
    }
    void TearDown() override
    {
        if (IsWindow(ToolWindow(IDM_RENDER))) DestroyWindow(ToolWindow(IDM_RENDER));
        if (Desk().hPalMain) DeleteObject(Desk().hPalMain);
        Desk().hPalMain = 0;
        ModuleDesk::TearDown();
    }
    // hPalMain as the source window loads it when it paints with the focus.
    void LoadPalette()
    {
        FillColors();
        Desk().hPalMain = CreateImagePalette(*ImageRecord(im));
    }
};

}  // namespace

TEST_F(RenderWindow, OpensOnceAtItsPlaceAndTakesTheModuleRole)
{
    Render(main);
    Pump();
    ASSERT_TRUE(IsWindow(ToolWindow(IDM_RENDER)));
    RECT r;
    GetWindowRect(ToolWindow(IDM_RENDER), &r);
    EXPECT_EQ(r.left, 200);
    EXPECT_EQ(r.top, 100);
    EXPECT_EQ(r.right - r.left, 770);
    EXPECT_EQ(r.bottom - r.top, 400);
    EXPECT_TRUE(IsWindowVisible(ToolWindow(IDM_RENDER)));
    EXPECT_EQ(Desk().hWndMod, ToolWindow(IDM_RENDER));
    EXPECT_EQ(GetFocus(), ToolWindow(IDM_RENDER));
    char caption[40];
    GetWindowText(ToolWindow(IDM_RENDER), caption, sizeof caption);
    EXPECT_STREQ(caption, "Render");
    EXPECT_NE(GetMenu(ToolWindow(IDM_RENDER)), (HMENU)0);  // the class menu "Render"
    WNDCLASS wc;
    ASSERT_TRUE(GetClassInfo(PlatformInstance(), "RenderPopup", &wc));
    EXPECT_EQ(wc.hIcon, LoadIcon(PlatformInstance(), "RENDER"));  // asked for as "Render"
    EXPECT_NE(wc.hIcon, (HICON)0);
    HWND first = ToolWindow(IDM_RENDER);
    SetFocus(main);
    Desk().hWndMod = 0;
    Render(main);
    Pump();
    EXPECT_EQ(ToolWindow(IDM_RENDER), first);
    EXPECT_EQ(Desk().hWndMod, ToolWindow(IDM_RENDER));
    DestroyWindow(ToolWindow(IDM_RENDER));  // closed: the next Render makes a new one
    Render(main);
    Pump();
    EXPECT_TRUE(IsWindow(ToolWindow(IDM_RENDER)));
    EXPECT_NE(ToolWindow(IDM_RENDER), first);
}

TEST_F(RenderWindow, RenderCommandDrawsThePictureOnTheWindowAndKeepsIt)
{
    OpenImage(100, 100, [](int x, int y) { return (x * 3 + y * 2) & 0xFF; });
    LoadPalette();
    Render(main);
    Pump();
    PostMessage(ToolWindow(IDM_RENDER), WM_COMMAND, CM_RENDER_DRAW, 0);
    Pump();
    int w = 0, h = 0;
    std::vector<uint32_t> want;
    ASSERT_TRUE(RenderToPixels(im, 10, &w, &h, want));
    RECT client;
    GetClientRect(ToolWindow(IDM_RENDER), &client);
    ASSERT_EQ(client.right, w);
    ASSERT_EQ(client.bottom, h);
    size_t differ = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            differ += Client(ToolWindow(IDM_RENDER), x, y) != (want[(size_t)y * w + x] & 0xFFFFFF);
    EXPECT_EQ(differ, 0u);
    // A repaint draws nothing: the picture stays until something erases it.
    InvalidateRect(ToolWindow(IDM_RENDER), 0, FALSE);
    Pump();
    EXPECT_EQ(Client(ToolWindow(IDM_RENDER), 243, 8), 0u);
    // Forwarded pointer messages go to the default procedure.
    Forward(ToolWindow(IDM_RENDER), WM_LBUTTONUP, 5, 5);
    EXPECT_EQ(Client(ToolWindow(IDM_RENDER), 243, 8), 0u);
}

TEST_F(RenderWindow, WithoutASourceNothingIsDrawn)
{
    Render(main);
    Pump();
    Desk().hWndSrc = 0;
    SendMessage(ToolWindow(IDM_RENDER), WM_COMMAND, CM_RENDER_DRAW, 0);  // "No image is selected." and nothing else
    Pump();
    EXPECT_EQ(Client(ToolWindow(IDM_RENDER), 243, 8), 0xC0C0C0u);
}

TEST_F(RenderWindow, SettingsTakeEffectAtOnceAndStayAfterCancel)
{
    HWND dialog = CreateDialog(PlatformInstance(), "Render", main, DP_RENDER);
    ASSERT_TRUE(IsWindow(dialog));
    Pump();
    EXPECT_TRUE(IsDlgButtonChecked(dialog, ID_CELL_LAST));
    EXPECT_TRUE(IsDlgButtonChecked(dialog, ID_PALETTE_COLOR));
    EXPECT_TRUE(IsDlgButtonChecked(dialog, ID_GRID_LINES));
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, ID_PALETTE_COLOR));  // the palette button that is on
    SendMessage(dialog, WM_COMMAND, ID_CELL_FIRST + 1, 0);
    EXPECT_EQ(cellChoice, 1);
    EXPECT_TRUE(IsDlgButtonChecked(dialog, ID_CELL_FIRST + 1));
    EXPECT_FALSE(IsDlgButtonChecked(dialog, ID_CELL_LAST));
    SendMessage(dialog, WM_COMMAND, ID_PALETTE_GREY, 0);
    EXPECT_EQ(paletteChoice, 0);
    CheckDlgButton(dialog, ID_GRID_LINES, 0);
    SendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(RenderCellSize(), 2);
    EXPECT_EQ(gridLines, 0);
    // The palette and grid controls lie left of the client area.
    RECT frame, grid;
    GetWindowRect(dialog, &frame);
    GetWindowRect(GetDlgItem(dialog, ID_GRID_LINES), &grid);
    EXPECT_LT(grid.right, frame.left);
    if (IsWindow(dialog)) DestroyWindow(dialog);
    paletteChoice = 1;
    gridLines = 1;
}
