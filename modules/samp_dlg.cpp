// The sample dialog ("SAMPDLG"): a modeless dialog that claims the module
// role and reports the button releases it hears, with the report both
// sample modules draw.
#include "modules/samp_dlg.h"

#include <cstring>

#include "control/desktop_state.h"
#include "control/winext.h"
#include "modules/module.h"
#include "modules/tools.h"

// Runs a modeless dialog that makes itself the desktop's module window and reports each mouse
// button release as text drawn straight onto a client area. SampDlg opens it through its tool
// window slot; DP_SAMPDLG then posts itself WM_USER to show the dialog and claim the role, and
// passes releases to DrawSampleReport, which the sample window calls too. The wParam of a release
// is either the handle of an image window or ordinary key flags, and IsWindow tells them apart.
// The menu, template and icon are registered under the name SampDlg opens, so registration has to
// come first.
void DrawSampleReport(HWND hWnd, WPARAM from)
{
    // Static storage keeps 3 x 4200 = 12600 characters off the stack. Both sample modules share
    // this one buffer and each call refills it, so calls must not overlap.
    static SAMPLEREPORT report;
    HWND hWndFrom = (HWND)from;
    bool fromImage = IsWindow(hWndFrom) != 0;
    // Window word 2 gives the image handle and word 0 the zoom. They are read only once the handle
    // has proved to be a window; for a release in the module's own client area both are passed as
    // 0.
    FormatSampleReport(fromImage, fromImage ? (HIMAGE)GetWindowWord(hWndFrom, 2) : 0,
                       fromImage ? (int16_t)GetWindowWord(hWndFrom, 0) : 0, &report);
    // Drawing happens outside WM_PAINT, so the context comes from GetDC and must go back through
    // ReleaseDC.
    HDC hdc = GetDC(hWnd);
    RECT client;
    GetClientRect(hWnd, &client);
    FillRect(hdc, &client, (HBRUSH)GetStockObject(LTGRAY_BRUSH));
    HGDIOBJ oldFont = SelectObject(hdc, GetStockObject(SYSTEM_FONT));
    // Text is drawn opaque by default, so this colour fills the box behind each line, while the
    // rest of the area stays light gray.
    SetBkColor(hdc, GetSysColor(COLOR_BTNFACE));
    for (int i = 0; i < report.count; ++i)
        TextOut(hdc, 10, 10 + 15 * i, report.line[i], (int)std::strlen(report.line[i]));
    SelectObject(hdc, oldFont);
    ReleaseDC(hWnd, hdc);
}

void SampDlg(HWND hWndMain)
{
    // Not shown here: the dialog shows itself on its own WM_USER.
    OpenModuleDialog(hWndMain, ToolWindow(IDM_SAMPDLG), "SAMPDLG", DP_SAMPDLG, false);
}

INT_PTR CALLBACK DP_SAMPDLG(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        // Posted rather than sent, so it is handled only after the dialog and its controls have
        // been created.
        PostMessage(hDlg, WM_USER, 0, 0);
        return FALSE;
    case WM_USER:
        // Its own start, or a double-clicked image window.
        ShowWindow(hDlg, SW_SHOW);
        Desk().hWndMod = hDlg;
        return FALSE;
    case WM_SETFOCUS:
    case WM_LBUTTONDBLCLK:
        Desk().hWndMod = hDlg;
        return FALSE;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        DrawSampleReport(hDlg, wParam);
        // A release in the dialog's own area claims the role; one forwarded by an image window
        // leaves the current holder in place.
        if (!IsWindow((HWND)wParam)) Desk().hWndMod = hDlg;
        return FALSE;
    case WM_PAINT:
        PaintModuleDialog(hDlg, "SAMPDLG");
        return FALSE;
    case WM_CTLCOLOR:
        // WM_CTLCOLOR is one of the few messages whose result is taken directly from a dialog
        // procedure's return value, so it is passed on instead of FALSE.
        return StaticColor(wParam, lParam);
    case WM_CLOSE:
        // A modeless dialog is ended with DestroyWindow; EndDialog is for modal ones.
        DestroyWindow(hDlg);
        return FALSE;
    }
    // OK and Cancel do nothing: the dialog closes from its system menu.
    return FALSE;
}

// ---- Resources

namespace {

const MENUITEMTEMPLATE SampDlgMenu[] = {
    {MF_POPUP | MF_END, 0, "Options"},
    {MF_STRING | MF_END, 101, "Item 1"},
};
// WS_GROUP starts a new group at 51, 54 and OK, so the automatic radio buttons 54 to 56 clear one
// another and arrow keys stay among them.
const DLGITEMTEMPLATE SampDlgItems[] = {
    {-1, "static", "Title", 13, 66, 38, 8, SS_LEFT},
    {50, "BorShade", "", 13, 76, 56, 44, BSS_GROUP},
    {51, "BorCheck", "Check1", 17, 78, 48, 10, BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP},
    {52, "BorCheck", "Check2", 17, 93, 48, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
    {53, "BorCheck", "Check3", 17, 108, 48, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
    {57, "BorShade", "", 77, 77, 47, 44, BSS_GROUP},
    {54, "BorRadio", "Radio", 83, 79, 32, 10, BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP},
    {55, "BorRadio", "Radio", 83, 93, 32, 10, BS_AUTORADIOBUTTON},
    {56, "BorRadio", "Radio", 83, 107, 32, 10, BS_AUTORADIOBUTTON},
    {IDOK, "BorBtn", "OK", 135, 78, 37, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP},
    {IDCANCEL, "BorBtn", "Cancel", 135, 99, 37, 14, BS_PUSHBUTTON | WS_TABSTOP},
};
const DLGTEMPLATE SampDlgDialog = DialogTemplate(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 208, 116, 186,
                                                 127, "SAMPDLG", "BorDlg", "Sample User Dialog", SampDlgItems);

// A dialog frame with a check mark.
const char* const SampDlgIconRows[] = {
    "................................", "................................", "..############################..",
    "..#bbbbbbbbbbbbbbbbbbbbbbbbbb#..", "..#bbbbbbbbbbbbbbbbbbbbbbbbbb#..", "..############################..",
    "..#gggggggggggggggggggggggggg#..", "..#gggggggggggggggggggggggggg#..", "..#gg######gggggggggggggggggg#..",
    "..#gg#wwww#gggggggggggggggggg#..", "..#gg#www##ggggggggggggggggg#...", "..#gg#w#w#gggggggggggggggggg#...",
    "..#gg#ww##gggggggggggggggggg#...", "..#gg######gggggggggggggggggg#..", "..#gggggggggggggggggggggggggg#..",
    "..#gg######gggggggggggggggggg#..", "..#gg#wwww#ggggg########gggg#...", "..#gg#wwww#ggggg#wwwwww#gggg#...",
    "..#gg######ggggg########gggg#...", "..#gggggggggggggggggggggggggg#..", "..############################..",
    "................................", "................................", "................................",
    "................................", "................................", "................................",
    "................................", "................................", "................................",
    "................................", "................................",
};
const ICONART SampDlgIcon = {32, 32, 0, 0, SampDlgIconRows, "#bgw", SampleIconColors};

}  // namespace

void RegisterSampDlgResources(HINSTANCE instance)
{
    // The count comes from the array's size, so an added menu entry is included without further
    // change.
    AddMenuResource(instance, "SAMPDLG", SampDlgMenu, (int)(sizeof SampDlgMenu / sizeof SampDlgMenu[0]));
    AddDialogResource(instance, "SAMPDLG", &SampDlgDialog);
    AddIconArt(instance, "SAMPDLG", &SampDlgIcon);
}
