// What the tool modules share: the placement rule and the dialogs' paint.
#include "modules/module.h"

#include <cstdio>

// Opens, places and paints the tool modules' windows and registers their classes, so that a tool
// supplies only its names and procedures. OpenModuleDialog uses the caller's handle variable as
// the record of an open dialog, and runs PlaceModuleDialog after creating the dialog and before
// showing it. RegisterModuleClass hands a failed registration to ModuleWindowFailure, which the
// openers can also call themselves.
void PlaceModuleDialog(HWND hWndMain, HWND dialog)
{
    RECT main, r;
    GetWindowRect(hWndMain, &main);
    GetWindowRect(dialog, &r);
    int cx = r.right - r.left, cy = r.bottom - r.top;
    // With main.right at 1000 and a dialog 300 wide, the left edge becomes 1000 - 10 - 300 = 690.
    MoveWindow(dialog, main.right - MODULE_RIGHT_INSET - cx, main.top + MODULE_TOP_OFFSET, cx, cy, TRUE);
}

bool OpenModuleDialog(HWND hWndMain, HWND& dialog, const char* templ, DLGPROC proc, bool show)
{
    if (IsWindow(dialog)) {
        SetFocus(dialog);
        return false;
    }
    HINSTANCE instance = GetWindowInstance(hWndMain);
    dialog = CreateDialog(instance, templ, hWndMain, (DLGPROC)MakeProcInstance((FARPROC)proc, instance));
    if (!dialog) return false;
    PlaceModuleDialog(hWndMain, dialog);
    if (show) ShowWindow(dialog, SW_SHOW);
    return true;
}

void PaintModuleDialog(HWND hDlg, const char* icon)
{
    PAINTSTRUCT ps;
    // BeginPaint validates the update region; without this pair WM_PAINT would keep coming.
    HDC hdc = BeginPaint(hDlg, &ps);
    if (IsIconic(hDlg)) {
        DrawIcon(hdc, 0, 0, LoadIcon(GetWindowInstance(hDlg), icon));
    } else {
        RECT client;
        GetClientRect(hDlg, &client);
        FillRect(hdc, &client, (HBRUSH)GetStockObject(LTGRAY_BRUSH));
    }
    EndPaint(hDlg, &ps);
}

bool RegisterModuleClass(HINSTANCE instance, const char* windowClass, WNDPROC proc, const char* icon,
                         const char* cursor, const char* menu)
{
    WNDCLASS wc;
    if (GetClassInfo(instance, windowClass, &wc)) return true;
    // Clears whatever the failed lookup left in wc, and sets the class and window extra bytes to
    // 0.
    wc = WNDCLASS{};
    wc.style = CS_SAVEBITS;
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.hIcon = icon ? LoadIcon(instance, icon) : 0;
    wc.hCursor = cursor ? LoadCursor(instance, cursor) : 0;
    wc.hbrBackground = (HBRUSH)GetStockObject(LTGRAY_BRUSH);
    wc.lpszMenuName = menu;
    wc.lpszClassName = windowClass;
    if (RegisterClass(&wc)) return true;
    ModuleWindowFailure("RegisterClass", windowClass);
    return false;
}

void ModuleWindowFailure(const char* call, const char* windowClass)
{
    char text[80];
    std::snprintf(text, sizeof text, "%s() failure! -> %s", call, windowClass);
    MessageBeep(MB_ICONEXCLAMATION);
    MessageBox(0, text, 0, MB_OK | MB_ICONEXCLAMATION);
}
