// The render window and its settings dialog on a desk: where the popup
// opens, the module role, the Render command's picture on screen, and the
// settings that stay after Cancel.
#include "control/desktop_state.h"
#include "modules/render.h"
#include "tests/modules/module_fixture.h"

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
        if (IsWindow(hWndRender)) DestroyWindow(hWndRender);
        if (hPalMain) DeleteObject(hPalMain);
        hPalMain = 0;
        ModuleDesk::TearDown();
    }
    // hPalMain as the source window loads it when it paints with the focus.
    void LoadPalette()
    {
        FillColors();
        hPalMain = CreateImagePalette(*ImageRecord(im));
    }
};

}  // namespace

TEST_F(RenderWindow, OpensOnceAtItsPlaceAndTakesTheModuleRole)
{
    Render(main);
    Pump();
    ASSERT_TRUE(IsWindow(hWndRender));
    RECT r;
    GetWindowRect(hWndRender, &r);
    EXPECT_EQ(r.left, 200);
    EXPECT_EQ(r.top, 100);
    EXPECT_EQ(r.right - r.left, 770);
    EXPECT_EQ(r.bottom - r.top, 400);
    EXPECT_TRUE(IsWindowVisible(hWndRender));
    EXPECT_EQ(hWndMod, hWndRender);
    EXPECT_EQ(GetFocus(), hWndRender);
    char caption[40];
    GetWindowText(hWndRender, caption, sizeof caption);
    EXPECT_STREQ(caption, "Render");
    EXPECT_NE(GetMenu(hWndRender), (HMENU)0);  // the class menu "Render"
    WNDCLASS wc;
    ASSERT_TRUE(GetClassInfo(PlatformInstance(), "RenderPopup", &wc));
    EXPECT_EQ(wc.hIcon, LoadIcon(PlatformInstance(), "RENDER"));  // asked for as "Render"
    EXPECT_NE(wc.hIcon, (HICON)0);
    HWND first = hWndRender;
    SetFocus(main);
    hWndMod = 0;
    Render(main);
    Pump();
    EXPECT_EQ(hWndRender, first);
    EXPECT_EQ(hWndMod, hWndRender);
    DestroyWindow(hWndRender);  // closed: the next Render makes a new one
    Render(main);
    Pump();
    EXPECT_TRUE(IsWindow(hWndRender));
    EXPECT_NE(hWndRender, first);
}

TEST_F(RenderWindow, RenderCommandDrawsThePictureOnTheWindowAndKeepsIt)
{
    OpenImage(100, 100, [](int x, int y) { return (x * 3 + y * 2) & 0xFF; });
    LoadPalette();
    Render(main);
    Pump();
    PostMessage(hWndRender, WM_COMMAND, CM_RENDER_DRAW, 0);
    Pump();
    int w = 0, h = 0;
    std::vector<uint32_t> want;
    ASSERT_TRUE(RenderToPixels(im, 10, &w, &h, want));
    RECT client;
    GetClientRect(hWndRender, &client);
    ASSERT_EQ(client.right, w);
    ASSERT_EQ(client.bottom, h);
    size_t differ = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) differ += Client(hWndRender, x, y) != (want[(size_t)y * w + x] & 0xFFFFFF);
    EXPECT_EQ(differ, 0u);
    // A repaint draws nothing: the picture stays until something erases it.
    InvalidateRect(hWndRender, 0, FALSE);
    Pump();
    EXPECT_EQ(Client(hWndRender, 243, 8), 0u);
    // Forwarded pointer messages go to the default procedure.
    Forward(hWndRender, WM_LBUTTONUP, 5, 5);
    EXPECT_EQ(Client(hWndRender, 243, 8), 0u);
}

TEST_F(RenderWindow, WithoutASourceNothingIsDrawn)
{
    Render(main);
    Pump();
    hWndSrc = 0;
    SendMessage(hWndRender, WM_COMMAND, CM_RENDER_DRAW, 0);  // "No image is selected." and nothing else
    Pump();
    EXPECT_EQ(Client(hWndRender, 243, 8), 0xC0C0C0u);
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
