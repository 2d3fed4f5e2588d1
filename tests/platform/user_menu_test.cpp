// Menus as data, by mouse and by keyboard: a grayed item cannot be chosen,
// a checked one reports its check and toggles through the calls, submenus
// open by hovering, by the arrows and by their letters; and the menu calls.
#include "tests/platform/user_fixture.h"

#include <cstring>

#include "platform/user/user.h"

using namespace usertest;

namespace {

LRESULT CALLBACK MenuOwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND) {
        UINT id = GET_WM_COMMAND_ID(wParam, lParam);
        heard.commands[id]++;
        heard.events.push_back("command " + std::to_string(id));
        if (id == CMD_GRIDMENU) {
            HMENU m = GetMenu(hwnd);
            UINT state = GetMenuState(m, CMD_GRIDMENU, MF_BYCOMMAND);
            CheckMenuItem(m, CMD_GRIDMENU, MF_BYCOMMAND | ((state & MF_CHECKED) ? MF_UNCHECKED : MF_CHECKED));
        }
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

HWND MakeWindow()
{
    WNDCLASS wc = {};
    wc.lpfnWndProc = MenuOwnerProc;
    wc.hInstance = PlatformInstance();
    wc.hbrBackground = (HBRUSH)(COLOR_APPWORKSPACE + 1);
    wc.lpszClassName = "UserMenuTest";
    wc.lpszMenuName = "everymenu";  // found without regard to case
    RegisterClass(&wc);
    HWND w = CreateWindow("UserMenuTest", "Menus", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, 0, 0,
                          PlatformInstance(), 0);
    SetFocus(w);
    UpdateWindow(w);
    return w;
}

// Runs the message loop until the script ends.
void Loop()
{
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

std::map<std::string, POINT> at;  // places measured on a first run

std::string Where(const char* name) { return std::to_string(at[name].x) + " " + std::to_string(at[name].y); }

BOOL MeasureMenu(LPCSTR arguments)
{
    std::string level = arguments ? arguments : "";
    RECT r;
    if (level == "0") {
        const char* names[] = {"new", "open", "save", "sep", "grid", "recent", "sep2", "exit"};
        for (int i = 0; i < 8; i++)
            if (OpenMenuItemRect(0, i, &r)) at[names[i]] = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    } else if (OpenMenuItemRect(1, 1, &r)) {
        at["second"] = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    return TRUE;
}

BOOL NoteMenu(LPCSTR)
{
    notes.push_back(std::string(MenuLoopActive() ? "open" : "closed") +
                    " grid=" + std::to_string(GetMenuState(GetMenu(GetActiveWindow()), CMD_GRIDMENU, MF_BYCOMMAND)));
    return TRUE;
}

POINT FileOnBar(HWND w)
{
    NCLAYOUT nc;
    GetNonClientLayout(w, &nc);
    RECT wr;
    GetWindowRect(w, &wr);
    return POINT{wr.left + nc.menu.left + 12, wr.top + (nc.menu.top + nc.menu.bottom) / 2};
}

}  // namespace

TEST(UserMenu, MouseChoosesButNeverAGrayedItem)
{
    POINT file;
    {
        HEADLESS measure("");
        ASSERT_TRUE(measure.ok);
        file = FileOnBar(MakeWindow());
    }
    at["file"] = file;
    {
        HEADLESS measure("click " + Where("file") + "\nmeasure 0\nkey Escape\nkey Escape\n");
        RegisterScriptCommand("measure", MeasureMenu);
        MakeWindow();
        Loop();
    }
    {
        HEADLESS measure("click " + Where("file") + "\nmove " + Where("recent") +
                         "\nmeasure 1\n"
                         "key Escape\nkey Escape\nkey Escape\n");
        RegisterScriptCommand("measure", MeasureMenu);
        MakeWindow();
        Loop();
    }
    ASSERT_TRUE(at.count("save") && at.count("second"));
    HEADLESS run("note\nclick " + Where("file") + "\nnote\nclick " + Where("save") +
                 "\nnote\n"
                 "click " +
                 Where("grid") +
                 "\nnote\n"
                 "click " +
                 Where("file") + "\nmove " + Where("recent") + "\nclick " + Where("second") +
                 "\nnote\n"
                 "click " +
                 Where("file") + "\nclick 300 250\nnote\n");
    ASSERT_TRUE(run.ok);
    RegisterScriptCommand("note", NoteMenu);
    MakeWindow();
    Loop();
    EXPECT_EQ(notes, std::vector<std::string>({"closed grid=8", "open grid=8", "open grid=8", "closed grid=0",
                                               "closed grid=0", "closed grid=0"}));
    EXPECT_EQ(heard.commands[CMD_SAVE], 0);  // the grayed item was never chosen
    EXPECT_EQ(heard.commands[CMD_GRIDMENU], 1);
    EXPECT_EQ(heard.commands[CMD_RECENT2], 1);
    EXPECT_EQ(heard.events.size(), 2u);  // a click outside closes the menu and chooses nothing
}

TEST(UserMenu, KeyboardWalksTheBarAndTheLetters)
{
    HEADLESS run(
        "key F10\nkey Right\nkey Enter\n"                           // About
        "key F10\nkey Down\nkey Down\nkey Down\nkey Enter\nnote\n"  // New, Open, past grayed Save to Grid
        "key alt+f\nkey r\nkey 2\n"                                 // File, Recent, second
        "key F10\nkey Down\nkey Up\nkey Enter\n"                    // up from New wraps to Exit
        "key Alt\nkey Right\nkey Enter\n"                           // Alt alone, as F10
        "command 303\n");                                           // the script sends what it is told
    ASSERT_TRUE(run.ok);
    RegisterScriptCommand("note", NoteMenu);
    MakeWindow();
    Loop();
    EXPECT_EQ(notes, std::vector<std::string>({"closed grid=0"}));
    EXPECT_EQ(heard.events, std::vector<std::string>({"command 399", "command 304", "command 312", "command 308",
                                                      "command 399", "command 303"}));
}

TEST(UserMenu, CallsAddressItemsByPositionAndByCommand)
{
    HEADLESS run("");
    ASSERT_TRUE(run.ok);
    HMENU bar = LoadMenu(PlatformInstance(), "EveryMenu");
    ASSERT_TRUE(bar);
    EXPECT_EQ(GetMenuItemCount(bar), 2);
    HMENU file = GetSubMenu(bar, 0);
    ASSERT_TRUE(file);
    EXPECT_EQ(GetMenuItemCount(file), 8);
    EXPECT_EQ(GetMenuItemID(file, 1), (UINT)CMD_OPEN);
    EXPECT_EQ(GetMenuItemID(file, 5), (UINT)-1);  // a submenu has no id
    EXPECT_EQ(GetMenuState(file, 5, MF_BYPOSITION), (2u << 8) | MF_POPUP);
    EXPECT_EQ(GetMenuState(bar, CMD_SAVE, MF_BYCOMMAND), (UINT)MF_GRAYED);  // found through the submenus
    EXPECT_EQ(EnableMenuItem(bar, CMD_SAVE, MF_BYCOMMAND | MF_ENABLED), (UINT)MF_GRAYED);
    EXPECT_EQ(GetMenuState(file, 2, MF_BYPOSITION), 0u);
    EXPECT_EQ(EnableMenuItem(bar, 0, MF_BYPOSITION | MF_GRAYED), 0u);
    EXPECT_EQ(GetMenuState(bar, 0, MF_BYPOSITION) & MF_GRAYED, (UINT)MF_GRAYED);
    EXPECT_EQ(CheckMenuItem(bar, CMD_GRIDMENU, MF_BYCOMMAND | MF_UNCHECKED), (UINT)MF_CHECKED);
    EXPECT_EQ(GetMenuState(bar, CMD_GRIDMENU, MF_BYCOMMAND), 0u);
    EXPECT_EQ(CheckMenuItem(bar, 9999, MF_BYCOMMAND | MF_CHECKED), (UINT)-1);
    char text[64];
    EXPECT_EQ(GetMenuString(file, CMD_EXIT, text, sizeof text, MF_BYCOMMAND), 5);
    EXPECT_STREQ(text, "E&xit");
    EXPECT_TRUE(DeleteMenu(file, 5, MF_BYPOSITION));
    EXPECT_EQ(GetMenuState(bar, CMD_RECENT1, MF_BYCOMMAND), (UINT)-1);
    EXPECT_TRUE(AppendMenu(file, MF_STRING | MF_CHECKED, 320, "Zoom &In\t+"));
    EXPECT_EQ(GetMenuState(bar, 320, MF_BYCOMMAND), (UINT)MF_CHECKED);
    EXPECT_TRUE(DestroyMenu(bar));
    EXPECT_EQ(GetMenuItemCount(file), -1);  // its submenus go with it
}

TEST(UserMenu, SystemMenuOpensBelowItsBoxAndClosesTheWindow)
{
    POINT box;
    {
        HEADLESS measure("");
        ASSERT_TRUE(measure.ok);
        HWND w = MakeWindow();
        NCLAYOUT nc;
        GetNonClientLayout(w, &nc);
        RECT wr;
        GetWindowRect(w, &wr);
        box = POINT{wr.left + nc.caption.left + 4, wr.top + (nc.caption.top + nc.caption.bottom) / 2};
    }
    // Restore is grayed while the window is not iconic; Close closes it.
    HEADLESS run("click " + std::to_string(box.x) + " " + std::to_string(box.y) + "\nnote\nkey r\nnote\nkey c\n");
    ASSERT_TRUE(run.ok);
    RegisterScriptCommand("note", NoteMenu);
    HWND w = MakeWindow();
    Loop();
    EXPECT_EQ(notes, std::vector<std::string>({"open grid=8", "open grid=8"}));  // Restore cannot be chosen
    EXPECT_FALSE(IsWindow(w));                                                   // Close: WM_SYSCOMMAND, then WM_CLOSE
}

namespace {

BOOL NotePopup(LPCSTR)
{
    RECT r;
    notes.push_back(std::string(MenuLoopActive() ? "loop" : "idle") + (OpenMenuItemRect(0, 0, &r) ? " popup" : ""));
    return TRUE;
}

}  // namespace

TEST(UserMenu, AGrayedPullDownDoesNotOpen)
{
    POINT file;
    {
        HEADLESS measure("");
        ASSERT_TRUE(measure.ok);
        file = FileOnBar(MakeWindow());
    }
    std::string at = std::to_string(file.x) + " " + std::to_string(file.y);
    HEADLESS run("click " + at +
                 "\nnote\nkey Escape\nnote\nkey alt+f\nnote\nkey Escape\nkey Escape\n"
                 "key F10\nkey Down\nnote\nkey Escape\n");
    ASSERT_TRUE(run.ok);
    RegisterScriptCommand("note", NotePopup);
    HWND w = MakeWindow();
    EnableMenuItem(GetMenu(w), 0, MF_BYPOSITION | MF_GRAYED);  // as the desktop grays Edit .. Tools
    DrawMenuBar(w);
    Loop();
    EXPECT_EQ(notes, std::vector<std::string>({"loop", "idle", "loop", "loop"}));
}

namespace {

// The highlighted item of each open menu level, as "level:index", read from
// the screen (an item drawn in the highlight colour).
BOOL NoteHighlight(LPCSTR)
{
    int w, h, stride;
    const uint32_t* fb = PlatformFramebuffer(&w, &h, &stride);
    COLORREF hl = GetSysColor(COLOR_HIGHLIGHT);
    uint32_t want = (uint32_t)(GetRValue(hl) << 16 | GetGValue(hl) << 8 | GetBValue(hl));
    std::string s;
    RECT r;
    for (int level = 0; level < 3; level++)
        for (int i = 0; OpenMenuItemRect(level, i, &r); i++)
            if ((fb[(r.top + r.bottom) / 2 * stride + r.left + 2] & 0xFFFFFF) == want)
                s += (s.empty() ? "" : " ") + std::to_string(level) + ":" + std::to_string(i);
    notes.push_back(s);
    return TRUE;
}

}  // namespace

TEST(UserMenu, KeyboardHighlightsOnlyEnabledItemsWrapsAndClosesOneLevel)
{
    // File: New, Open, Save (grayed), -, Grid, Recent >, -, Exit.
    HEADLESS run(
        "key alt+f\nshown\nkey Up\nshown\nkey Down\nkey Down\nkey Down\nshown\n"
        "key Down\nkey Right\nshown\nkey Left\nshown\nkey Right\nkey Escape\nshown\n"
        "key Escape\nshown\nkey Down\nshown\nkey Escape\nkey Escape\n");
    ASSERT_TRUE(run.ok);
    RegisterScriptCommand("shown", NoteHighlight);
    MakeWindow();
    Loop();
    EXPECT_EQ(notes, std::vector<std::string>({"0:0", "0:7", "0:4", "0:5 1:0", "0:5", "0:5", "", "0:0"}));
    EXPECT_TRUE(heard.events.empty());
}

TEST(UserMenu, TheKeyboardWalkPassesThroughTheSystemMenu)
{
    // Left from File opens the system menu on its first enabled item (Move:
    // Restore is grayed while the window is neither minimized nor maximized),
    // Right goes back to File; Alt+Space opens it too, and its letter chooses.
    HEADLESS run(
        "key alt+f\nkey Left\nshown\nkey Right\nshown\nkey Escape\nkey Escape\n"
        "key alt+Space\nshown\nkey Right\nshown\nkey Escape\nkey Escape\nkey alt+Space\nkey n\nminimized\n");
    ASSERT_TRUE(run.ok);
    RegisterScriptCommand("shown", NoteHighlight);
    RegisterScriptCommand("minimized", [](LPCSTR) -> BOOL {
        notes.push_back(IsIconic(GetActiveWindow()) ? "minimized" : "not minimized");
        return TRUE;
    });
    MakeWindow();
    Loop();
    EXPECT_EQ(notes, std::vector<std::string>({"0:1", "0:0", "0:1", "0:0", "minimized"}));
}
