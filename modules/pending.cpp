// PENDING: stand-ins for names the desktop branch defines (control/oxl.cpp,
// control/winext.cpp, control/statbar.cpp), weak so the real definitions
// win wherever they are linked. This file and modules/pending.h go when
// that work is merged.
#include "modules/pending.h"

__attribute__((weak)) HWND hWndSrc = 0;
__attribute__((weak)) HWND hWndMod = 0;
__attribute__((weak)) HPALETTE hPalMain = 0;
__attribute__((weak)) HWND hDlgProfiler = 0;
__attribute__((weak)) HWND hDlgSampDlg = 0;

__attribute__((weak)) int CallDialogBox(HWND hWnd, DLGPROC proc, const char* templateName)
{
    return DialogBox(GetWindowInstance(hWnd), templateName, hWnd, proc);
}

__attribute__((weak)) BOOL PickColor(HWND hWnd, COLORREF* color)
{
    static COLORREF custom[16];
    for (COLORREF& c : custom) c = RGB(255, 255, 255);
    CHOOSECOLOR cc = {};
    cc.lStructSize = sizeof cc;
    cc.hwndOwner = hWnd;
    cc.rgbResult = *color;
    cc.lpCustColors = custom;
    cc.Flags = CC_RGBINIT;
    BOOL chosen = ChooseColor(&cc);
    if (chosen) *color = cc.rgbResult;
    return chosen;
}

__attribute__((weak)) HWND CreateStatBar(HWND)
{
    return 0;
}
