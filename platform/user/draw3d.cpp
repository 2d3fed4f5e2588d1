// draw3d.cpp: the look shared by the controls, menus and boxes: bevels,
// wells, button faces, focus dots, control text, and the colour and
// notification round trips to a control's parent.
#include "platform/user/user.h"

#include <unordered_map>

void FillSys(HDC hdc, const RECT* rect, int sysColor) { FillRect(hdc, rect, GetSysColorBrush(sysColor)); }

void FillColor(HDC hdc, const RECT* rect, COLORREF color)
{
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(hdc, rect, brush);
    DeleteObject(brush);
}

static void HLine(HDC hdc, int x0, int x1, int y, HBRUSH brush)
{
    RECT r = {x0, y, x1, y + 1};
    if (x1 > x0) FillRect(hdc, &r, brush);
}

static void VLine(HDC hdc, int x, int y0, int y1, HBRUSH brush)
{
    RECT r = {x, y0, x + 1, y1};
    if (y1 > y0) FillRect(hdc, &r, brush);
}

void Bevel(HDC hdc, const RECT* rc, COLORREF light, COLORREF dark)
{
    if (rc->right - rc->left < 1 || rc->bottom - rc->top < 1) return;
    HBRUSH l = CreateSolidBrush(light);
    HBRUSH d = CreateSolidBrush(dark);
    HLine(hdc, rc->left, rc->right - 1, rc->top, l);
    VLine(hdc, rc->left, rc->top, rc->bottom - 1, l);
    HLine(hdc, rc->left, rc->right, rc->bottom - 1, d);
    VLine(hdc, rc->right - 1, rc->top, rc->bottom - 1, d);
    DeleteObject(l);
    DeleteObject(d);
}

void SunkenWell(HDC hdc, const RECT* rect)
{
    RECT r = *rect;
    Bevel(hdc, &r, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    InflateRect(&r, -1, -1);
    Bevel(hdc, &r, GetSysColor(COLOR_WINDOWFRAME), GetSysColor(COLOR_BTNFACE));
}

void ButtonFace(HDC hdc, const RECT* rect, BOOL pressed, BOOL isDefault)
{
    RECT r = *rect;
    HBRUSH black = GetSysColorBrush(COLOR_WINDOWFRAME);
    // Black outline with the corners left out, the period's rounded look.
    HLine(hdc, r.left + 1, r.right - 1, r.top, black);
    HLine(hdc, r.left + 1, r.right - 1, r.bottom - 1, black);
    VLine(hdc, r.left, r.top + 1, r.bottom - 1, black);
    VLine(hdc, r.right - 1, r.top + 1, r.bottom - 1, black);
    InflateRect(&r, -1, -1);
    if (isDefault) {
        FrameRect(hdc, &r, black);
        InflateRect(&r, -1, -1);
    }
    FillSys(hdc, &r, COLOR_BTNFACE);
    COLORREF hi = GetSysColor(COLOR_BTNHIGHLIGHT), sh = GetSysColor(COLOR_BTNSHADOW);
    if (pressed) {
        HBRUSH s = GetSysColorBrush(COLOR_BTNSHADOW);
        HLine(hdc, r.left, r.right, r.top, s);
        VLine(hdc, r.left, r.top, r.bottom, s);
    } else {
        Bevel(hdc, &r, hi, sh);
        InflateRect(&r, -1, -1);
        Bevel(hdc, &r, hi, sh);
    }
}

void FocusDots(HDC hdc, const RECT* rc)
{
    COLORREF c = GetSysColor(COLOR_BTNTEXT);
    for (int x = rc->left; x < rc->right; x += 2) {
        SetPixel(hdc, x, rc->top, c);
        SetPixel(hdc, x, rc->bottom - 1, c);
    }
    for (int y = rc->top; y < rc->bottom; y += 2) {
        SetPixel(hdc, rc->left, y, c);
        SetPixel(hdc, rc->right - 1, y, c);
    }
}

void ControlText(HDC hdc, LPCSTR text, RECT* rect, UINT format, BOOL enabled)
{
    if (!text || !*text) return;
    int oldMode = SetBkMode(hdc, TRANSPARENT);
    if (enabled) {
        DrawText(hdc, text, -1, rect, format);
    } else {
        // Disabled text is flat gray, as the platform drew it, never embossed.
        COLORREF old = SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
        DrawText(hdc, text, -1, rect, format);
        SetTextColor(hdc, old);
    }
    SetBkMode(hdc, oldMode);
}

// Fonts set with WM_SETFONT, by control. The dialog manager gives every
// control its dialog's font; controls made by hand keep the ANSI font.
static std::unordered_map<HWND, HFONT>& Fonts()
{
    static std::unordered_map<HWND, HFONT> fonts;
    return fonts;
}

HFONT ControlFont(HWND hwnd)
{
    auto it = Fonts().find(hwnd);
    if (it != Fonts().end() && IsWindow(hwnd)) return it->second;
    return (HFONT)GetStockObject(ANSI_VAR_FONT);
}

void SetControlFont(HWND hwnd, HFONT font)
{
    if (font)
        Fonts()[hwnd] = font;
    else
        Fonts().erase(hwnd);
}

BOOL ControlFontMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    switch (message) {
    case WM_NCDESTROY:
        SetControlFont(hwnd, 0);
        return FALSE;
    case WM_SETFONT:
        SetControlFont(hwnd, (HFONT)wParam);
        if (lParam) InvalidateRect(hwnd, 0, TRUE);
        *result = 0;
        return TRUE;
    case WM_GETFONT:
        *result = (LRESULT)ControlFont(hwnd);
        return TRUE;
    }
    return FALSE;
}

void ShutdownControlFonts(void) { Fonts().clear(); }

// Edit boxes and lists stand on the window colour, everything else on the
// button face (a deliberate look of ours: statics would otherwise be white
// unless the dialog answered WM_CTLCOLOR, which every dialog here does).
static void DefaultColors(HDC hdc, int type)
{
    BOOL window = type == CTLCOLOR_EDIT || type == CTLCOLOR_LISTBOX;
    SetBkColor(hdc, GetSysColor(window ? COLOR_WINDOW : COLOR_BTNFACE));
    SetTextColor(hdc, GetSysColor(window ? COLOR_WINDOWTEXT : COLOR_BTNTEXT));
}

HBRUSH ParentControlBrush(HWND hwnd, HDC hdc, int type)
{
    DefaultColors(hdc, type);
    HWND parent = GetParent(hwnd);
    HBRUSH brush = 0;
    if (parent && (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD))
        brush = (HBRUSH)SendMessage(parent, WM_CTLCOLOR, (WPARAM)hdc, MAKELPARAM(WORD_FROM_HWND(hwnd), type));
    if (brush) return brush;
    DefaultColors(hdc, type);
    BOOL window = type == CTLCOLOR_EDIT || type == CTLCOLOR_LISTBOX;
    return GetSysColorBrush(window ? COLOR_WINDOW : COLOR_BTNFACE);
}

void NotifyParent(HWND hwnd, UINT code)
{
    HWND parent = GetParent(hwnd);
    if (parent && (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD))
        SendMessage(parent, WM_COMMAND, (WPARAM)GetDlgCtrlID(hwnd), MAKELPARAM(WORD_FROM_HWND(hwnd), code));
}
