// usermenu.cpp: the window's menu handle, which the core's window record
// keeps (CreateWindow fills it, the frame draws it). A hook of the menus of
// platform/user/ into that record: GetMenu, SetMenu, DrawMenuBar.
#include "platform/core/state.h"

HMENU GetMenu(HWND hwnd)
{
    Window* w = W(hwnd);
    return w && !(w->style & WS_CHILD) ? w->menu : nullptr;
}

BOOL SetMenu(HWND hwnd, HMENU menu)
{
    Window* w = W(hwnd);
    if (!w || (w->style & WS_CHILD)) return FALSE;
    w->menu = menu;
    // The bar's height changes the client area: lay the frame out again.
    SetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    RedrawNonClient(hwnd);
    return TRUE;
}

void DrawMenuBar(HWND hwnd)
{
    if (W(hwnd)) RedrawNonClient(hwnd);
}
