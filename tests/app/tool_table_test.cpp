// The tool table drives the desktop: the Tools pull-down and the module
// buttons are its rows in order, every row's tool opens from its menu item or
// its button, and the message loop gives a tool's window the dialog keys
// exactly when its row says so.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/oxl.h"
#include "control/desktop_state.h"
#include "control/ids.h"
#include "control/image.h"
#include "tests/test_image.h"
#include "modules/tools.h"
#include "tests/test_image.h"

namespace {

HWND desk;

// Everything pending, as the message loop does it; the About box that the
// start posts is left out.
void Pump()
{
    MSG m;
    for (int i = 0; i < 100000 && PeekMessage(&m, 0, 0, 0, PM_REMOVE); ++i) {
        if (m.message == WM_QUIT) break;
        if (m.message == WM_COMMAND && m.wParam == IDM_ABOUT) continue;
        if (ToolDlgMessage(&m)) continue;
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
}

std::string Text(HWND w)
{
    char t[256];
    GetWindowText(w, t, sizeof t);
    return t;
}

std::vector<const TOOL*> Rows(bool buttons)
{
    std::vector<const TOOL*> rows;
    for (size_t t = 0; t < ToolCount; ++t)
        if ((buttons ? Tools[t].button : Tools[t].menuText) != nullptr) rows.push_back(&Tools[t]);
    return rows;
}

struct ToolTable : testing::Test {
    static void SetUpTestSuite()
    {
        PLATFORMOPTIONS o;
        o.headless = TRUE;
        o.scriptText = "";
        o.quiet = TRUE;
        ASSERT_TRUE(PlatformStart(&o));
        desk = CreateDesktop(PlatformInstance(), 0, SW_SHOWNORMAL);
        ASSERT_TRUE(IsWindow(desk));
        Pump();
        // A source image, so the Tools items (which need one) run.
        HWND w = CreateImageWindow(desk);
        ASSERT_TRUE(IsWindow(w));
        SetWindowWord(w, IW_IMAGE, TestImage(64, 48));
        SendMessage(w, WM_USER, 0, 0);
        SetFocus(w);
        Pump();
        ASSERT_EQ(Desk().hWndSrc, w);
    }
    static void TearDownTestSuite() { PlatformStop(); }
};

TEST_F(ToolTable, TheToolsPullDownAndTheButtonsAreTheRowsInOrder)
{
    HMENU bar = GetMenu(desk);
    HMENU tools = 0;
    char text[64];
    for (int i = 0; i < GetMenuItemCount(bar); ++i)
        if (GetMenuString(bar, (UINT)i, text, sizeof text, MF_BYPOSITION) && std::string(text) == "&Tools")
            tools = GetSubMenu(bar, i);
    ASSERT_TRUE(tools);
    std::vector<const TOOL*> items = Rows(false);
    ASSERT_EQ(GetMenuItemCount(tools), (int)items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(GetMenuItemID(tools, (int)i), (UINT)items[i]->id);
        GetMenuString(tools, (UINT)i, text, sizeof text, MF_BYPOSITION);
        EXPECT_EQ(std::string(text), items[i]->menuText);
    }
    // The bar still ends with About after the Tools pull-down.
    GetMenuString(bar, (UINT)(GetMenuItemCount(bar) - 1), text, sizeof text, MF_BYPOSITION);
    EXPECT_EQ(std::string(text), "A&bout...");

    std::vector<const TOOL*> buttons = Rows(true);
    for (size_t i = 0; i < buttons.size(); ++i) {
        HWND b = Desk().hWndTool[i];
        ASSERT_TRUE(IsWindow(b)) << buttons[i]->button;
        EXPECT_EQ(Text(b), buttons[i]->button);
        EXPECT_EQ(GetDlgCtrlID(b), IDM_TOOLBUTTON0 + (int)i);
        EXPECT_EQ(GetDlgCtrlID(b), buttons[i]->id);
    }
    EXPECT_FALSE(Desk().hWndTool[buttons.size()]);
}

TEST_F(ToolTable, EveryRowOpensFromItsMenuItemOrButtonAndTakesKeysAsItSays)
{
    for (size_t t = 0; t < ToolCount; ++t) {
        const TOOL& row = Tools[t];
        SCOPED_TRACE(row.menuText ? row.menuText : row.button);
        EXPECT_FALSE(IsWindow(ToolWindow(row.id)));
        if (row.menuText) {
            PostMessage(desk, WM_COMMAND, (WPARAM)row.id, 0);  // as the menu sends it
        } else {
            HWND button = GetDlgItem(desk, row.id);
            ASSERT_TRUE(IsWindow(button));
            PostMessage(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
            PostMessage(button, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
        }
        Pump();
        HWND window = ToolWindow(row.id);
        ASSERT_TRUE(IsWindow(window));
        EXPECT_TRUE(IsWindowVisible(window));

        // A key for the tool's first control, as the loop receives it.
        HWND control = GetWindow(window, GW_CHILD);
        MSG key{control ? control : window, WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
        EXPECT_EQ(ToolDlgMessage(&key) != FALSE, row.takesKeys);
        // The shortcuts serve a dialog that takes keys, its controls too (a
        // window the desktop owns is served whatever its row says).
        if (row.takesKeys) {
            EXPECT_TRUE(DesktopOwns(window));
            EXPECT_TRUE(DesktopOwns(key.hwnd));
        }

        // Opening again brings the same window forward.
        SendMessage(desk, WM_COMMAND, (WPARAM)row.id, 0);
        Pump();
        EXPECT_EQ(ToolWindow(row.id), window);
        DestroyWindow(window);
        Pump();
    }
    EXPECT_TRUE(DesktopOwns(Desk().hWndSrc));  // an image window is the desktop's child
}

}  // namespace
