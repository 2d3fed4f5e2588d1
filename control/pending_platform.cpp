// PENDING platform: GetMenu, SetMenu and DrawMenuBar, which neither the core
// nor platform/user/ defines yet. Stand-ins on the core's window record; this
// file goes when the window system brings its own (the link then says so).
#include "platform/core/state.h"

HMENU GetMenu(HWND hwnd)
{
    Window* w = W(hwnd);
    return w ? w->menu : nullptr;
}

BOOL SetMenu(HWND hwnd, HMENU menu)
{
    Window* w = W(hwnd);
    if (!w) return FALSE;
    w->menu = menu;
    NcPaint(w);
    return TRUE;
}

void DrawMenuBar(HWND hwnd)
{
    if (Window* w = W(hwnd)) NcPaint(w);
}
