// The tool modules' placement rule.
#include "modules/module.h"

void PlaceModuleDialog(HWND hWndMain, HWND dialog)
{
    RECT main, r;
    GetWindowRect(hWndMain, &main);
    GetWindowRect(dialog, &r);
    int cx = r.right - r.left, cy = r.bottom - r.top;
    MoveWindow(dialog, main.right - MODULE_RIGHT_INSET - cx, main.top + MODULE_TOP_OFFSET, cx, cy, TRUE);
}
