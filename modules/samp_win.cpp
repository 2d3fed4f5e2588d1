// The sample window ("SAMPWINUser"): a popup that claims the module role on
// focus and reports the button releases it hears.
#include "modules/samp_dlg.h"

#include <cstdio>

#include "control/desktop_state.h"
#include "modules/module.h"
#include "modules/tools.h"

namespace {

// Runs a popup window that takes the module role when it gains the focus and shows a report when a
// mouse button is released over it or forwarded to it. SampWin focuses the window already in its
// slot, or registers the class and creates a new one. The focus message then makes WP_SAMPWIN
// claim the role and repaint. Reports are drawn directly by DrawSampleReport and painting only
// fills the background, so any repaint wipes them.
const char SAMPWIN_CLASS[] = "SAMPWINUser";

void SampWinFailure(const char* call) { ModuleWindowFailure(call, SAMPWIN_CLASS); }

}  // namespace

void SampWin(HWND hWndMain)
{
    // A reference, so the assignment below writes the slot itself and the next call finds the
    // window there.
    HWND& hWndSampWin = ToolWindow(IDM_SAMPWIN);
    if (IsWindow(hWndSampWin)) {
        SetFocus(hWndSampWin);
        return;
    }
    HINSTANCE instance = GetWindowInstance(hWndMain);
    if (!RegisterModuleClass(instance, SAMPWIN_CLASS, WP_SAMPWIN, nullptr, "CROSSHAIR", "SAMPWIN")) return;
    // WP_SAMPWIN already receives messages during this call, before the slot is set, so it works
    // from its own hWnd. On failure the slot becomes null and a later call tries again.
    hWndSampWin =
        CreateWindow(SAMPWIN_CLASS, "SAMPWIN", WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 500,
                     100, 400, 200, hWndMain, 0, instance, 0);
    if (!hWndSampWin) {
        SampWinFailure("CreateWindow");
        return;
    }
    SetFocus(hWndSampWin);
}

LRESULT CALLBACK WP_SAMPWIN(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SETFOCUS:
        // FlashWindow inverts the caption and returns whether it was active before. An active
        // caption is thus flipped twice and an inactive one once, so it ends up active either way.
        if (FlashWindow(hWnd, TRUE)) FlashWindow(hWnd, TRUE);
        Desk().hWndMod = hWnd;
        BringWindowToTop(hWnd);
        // Repainting clears the last report.
        InvalidateRect(hWnd, 0, FALSE);
        UpdateWindow(hWnd);
        return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        DrawSampleReport(hWnd, wParam);
        if (!IsWindow((HWND)wParam)) Desk().hWndMod = hWnd;
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint and EndPaint enclose both branches, since they validate the update region;
        // otherwise WM_PAINT would keep arriving.
        HDC hdc = BeginPaint(hWnd, &ps);
        if (IsIconic(hWnd)) {
            HICON icon = LoadIcon(GetWindowInstance(hWnd), "SAMPWIN");
            DrawIcon(hdc, 2, 3, icon);
            DestroyIcon(icon);
        } else {
            RECT client;
            GetClientRect(hWnd, &client);
            FillRect(hdc, &client, (HBRUSH)GetStockObject(LTGRAY_BRUSH));
        }
        EndPaint(hWnd, &ps);
        return 0;
    }
    // Returning 0 from WM_CREATE lets creation go on. WM_COMMAND ends here as well, so choosing
    // menu item 102 has no effect.
    case WM_CREATE:
    case WM_DESTROY:
    case WM_CHAR:
    case WM_COMMAND:
        return 0;
    }
    // WM_USER from a double-clicked image window included.
    return DefWindowProc(hWnd, message, wParam, lParam);
}

// ---- Resources

namespace {

const MENUITEMTEMPLATE SampWinMenu[] = {
    {MF_POPUP | MF_END, 0, "Options"},
    {MF_STRING | MF_END, 102, "Item 1"},
};

// A window frame with a crosshair.
const char* const SampWinIconRows[] = {
    "................................", "................................", "..############################..",
    "..#bbbbbbbbbbbbbbbbbbbbbbbbbb#..", "..#bbbbbbbbbbbbbbbbbbbbbbbbbb#..", "..############################..",
    "..#wwwwwwwwwwwwwwwwwwwwwwwwww#..", "..#wwwwwwwwwwww#wwwwwwwwwwwww#..", "..#wwwwwwwwwwww#wwwwwwwwwwwww#..",
    "..#wwwwwwwwwwww#wwwwwwwwwwwww#..", "..#wwwwwwwwwwww#wwwwwwwwwwwww#..", "..#wwwwwwwwwwww#wwwwwwwwwwwww#..",
    "..#www#################wwwwww#..", "..#wwwwwwwwwwww#wwwwwwwwwwwww#..", "..#wwwwwwwwwwww#wwwwwwwwwwwww#..",
    "..#wwwwwwwwwwww#wwwwwwwwwwwww#..", "..#wwwwwwwwwwww#wwwwwwwwwwwww#..", "..#wwwwwwwwwwww#wwwwwwwwwwwww#..",
    "..#wwwwwwwwwwwwwwwwwwwwwwwwww#..", "..#wwwwwwwwwwwwwwwwwwwwwwwwww#..", "..############################..",
    "................................", "................................", "................................",
    "................................", "................................", "................................",
    "................................", "................................", "................................",
    "................................", "................................",
};
// The letters and colours pair up by position: # is black, b navy, g light gray and w white.
const ICONART SampWinIcon = {32, 32, 0, 0, SampWinIconRows, "#bgw", SampleIconColors};

}  // namespace

void RegisterSampWinResources(HINSTANCE instance)
{
    AddMenuResource(instance, "SAMPWIN", SampWinMenu, (int)(sizeof SampWinMenu / sizeof SampWinMenu[0]));
    AddIconArt(instance, "SAMPWIN", &SampWinIcon);
}
