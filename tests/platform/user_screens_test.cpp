// The reference pictures of the dialogs' look: a message box, a dialog with
// every kind of control, an open menu, the file picker and the colour
// picker, taken headless into a scratch directory (docs/ holds the copies
// that were looked at). Each run also checks that its picture was written
// and is not one flat colour.
#include "tests/platform/user_fixture.h"

#include <filesystem>
#include <fstream>
#include <set>

#include "platform/user/user.h"

using namespace usertest;
namespace fs = std::filesystem;

namespace {

fs::path ScreensDir()
{
    fs::path dir = fs::temp_directory_path() / "ordwell_user_screens";
    fs::create_directories(dir);
    return dir;
}

// Colours the framebuffer shows: a picture of a dialog has several.
size_t Colours()
{
    int w, h, stride;
    const uint32_t* fb = PlatformFramebuffer(&w, &h, &stride);
    std::set<uint32_t> seen;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) seen.insert(fb[y * stride + x] & 0xFFFFFF);
    return seen.size();
}

size_t coloursAtShot;

BOOL CountCommand(LPCSTR)
{
    coloursAtShot = Colours();
    return TRUE;
}

std::string Shot(const char* name) { return "count\nscreenshot " + (ScreensDir() / name).string() + "\n"; }

void ExpectShot(const char* name)
{
    EXPECT_TRUE(fs::exists(ScreensDir() / name));
    EXPECT_GT(coloursAtShot, 4u) << name;  // one-bit text: few colours, never one
}

LRESULT CALLBACK MenuOwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

TEST(UserScreens, EveryControl)
{
    HEADLESS run("item 122\nitem 101\nkey End\ntype  ok\n" + Shot("user_every.png") + "key Escape\n", 440, 330);
    ASSERT_TRUE(run.ok);
    RegisterScriptCommand("count", CountCommand);
    DialogBoxIndirect(PlatformInstance(), &EVERY, 0, EveryProc);
    ExpectShot("user_every.png");
}

TEST(UserScreens, MessageBox)
{
    HEADLESS run("", 420, 200);
    ASSERT_TRUE(run.ok);
    HWND box = CreateMessageBoxWindow(0,
                                      "The file could not be read because its header says it holds "
                                      "more rows than the file has bytes for.\nOpen another file?",
                                      "ERROR", MB_YESNO | MB_ICONEXCLAMATION);
    ShowWindow(box, SW_SHOW);
    UpdateWindow(box);
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    UpdateWindow(box);
    coloursAtShot = Colours();
    EXPECT_TRUE(PlatformScreenshot((ScreensDir() / "user_msgbox.png").string().c_str()));
    ExpectShot("user_msgbox.png");
    DestroyWindow(box);
}

TEST(UserScreens, OpenMenu)
{
    // Alt+F opens File on New; the arrows walk down past grayed Save to
    // Recent and Right opens it.
    HEADLESS run(
        "key Down\nkey Down\nkey Down\nkey Right\n" + Shot("user_menu.png") + "key Escape\nkey Escape\nkey Escape\n",
        360, 240);
    ASSERT_TRUE(run.ok);
    RegisterScriptCommand("count", CountCommand);
    WNDCLASS wc = {};
    wc.lpfnWndProc = MenuOwnerProc;
    wc.hInstance = PlatformInstance();
    wc.hbrBackground = (HBRUSH)(COLOR_APPWORKSPACE + 1);
    wc.lpszClassName = "UserMenuShot";
    RegisterClass(&wc);
    HWND w = CreateWindow("UserMenuShot", "Menus", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 360, 240, 0,
                          LoadMenu(PlatformInstance(), "EVERYMENU"), PlatformInstance(), 0);
    SetFocus(w);
    UpdateWindow(w);
    EXPECT_TRUE(UserMenuKey(w, GetMenu(w), 'f'));
    ExpectShot("user_menu.png");
    DestroyWindow(w);
}

TEST(UserScreens, FilePicker)
{
    fs::path saved = fs::current_path();
    fs::path root = ScreensDir() / "images";
    fs::create_directories(root / "captures");
    fs::create_directories(root / "luts");
    for (const char* f : {"cells.pcx", "moon.fts", "frame01.mtx", "frame02.mtx", "ramp.pcx", "notes.txt"})
        std::ofstream(root / f) << "x";
    HEADLESS run(Shot("user_filepicker.png") + "item 2\n", 560, 400);
    ASSERT_TRUE(run.ok);
    RegisterScriptCommand("count", CountCommand);
    char file[4096] = "";
    const char filter[] = "All Files    \0*.*  \0Matrox Image \0*.mtx\0PC Paint     \0*.pcx\0";
    std::string dir = root.string();
    OPENFILENAME ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrInitialDir = dir.c_str();
    ofn.lpstrTitle = "Open Image File";
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    EXPECT_FALSE(GetOpenFileName(&ofn));
    fs::current_path(saved);
    ExpectShot("user_filepicker.png");
}

TEST(UserScreens, ColourPicker)
{
    HEADLESS run("item 737\n" + Shot("user_colorpicker.png") + "item 2\n", 400, 300);
    ASSERT_TRUE(run.ok);
    RegisterScriptCommand("count", CountCommand);
    COLORREF custom[16];
    for (COLORREF& c : custom) c = RGB(255, 255, 255);
    custom[0] = RGB(0, 0, 255);
    custom[1] = RGB(255, 0, 0);
    CHOOSECOLOR cc = {};
    cc.lStructSize = sizeof cc;
    cc.lpCustColors = custom;
    cc.Flags = CC_RGBINIT;
    EXPECT_FALSE(ChooseColor(&cc));
    ExpectShot("user_colorpicker.png");
}
