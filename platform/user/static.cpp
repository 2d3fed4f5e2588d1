// static.cpp: static texts (left with word wrap, centred, right), icons,
// plain rectangles and frames, and the custom library's "BorShade" frames and
// dips. Statics ask their parent for colours with WM_CTLCOLOR; none takes
// the focus or answers a click with anything but STN_CLICKED (SS_NOTIFY is
// not needed by any template, so clicks are simply ignored).
#include "platform/user/user.h"

namespace {

void PaintStatic(HWND hwnd)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    RECT rc;
    GetClientRect(hwnd, &rc);
    DWORD style = GetWindowLong(hwnd, GWL_STYLE);
    UINT type = style & 0x1F;
    char text[1024];
    GetWindowText(hwnd, text, sizeof text);
    HGDIOBJ oldFont = SelectObject(hdc, ControlFont(hwnd));
    HBRUSH brush = ParentControlBrush(hwnd, hdc, CTLCOLOR_STATIC);
    switch (type) {
    case SS_ICON: {
        FillRect(hdc, &rc, brush);
        HICON icon = text[0] ? LoadIcon(GetWindowInstance(hwnd), text) : 0;
        if (!icon && text[0]) icon = LoadIcon(0, text);
        if (icon) DrawIcon(hdc, rc.left, rc.top, icon);
        break;
    }
    case SS_BLACKRECT:
        FillSys(hdc, &rc, COLOR_WINDOWFRAME);
        break;
    case SS_GRAYRECT:
        FillSys(hdc, &rc, COLOR_BTNSHADOW);
        break;
    case SS_WHITERECT:
        FillSys(hdc, &rc, COLOR_BTNHIGHLIGHT);
        break;
    case SS_BLACKFRAME:
        FrameRect(hdc, &rc, GetSysColorBrush(COLOR_WINDOWFRAME));
        break;
    case SS_GRAYFRAME:
        FrameRect(hdc, &rc, GetSysColorBrush(COLOR_BTNSHADOW));
        break;
    case SS_WHITEFRAME:
        FrameRect(hdc, &rc, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
        break;
    default: {
        FillRect(hdc, &rc, brush);
        UINT format = DT_LEFT | DT_WORDBREAK;
        if (type == SS_CENTER)
            format = DT_CENTER | DT_WORDBREAK;
        else if (type == SS_RIGHT)
            format = DT_RIGHT | DT_WORDBREAK;
        else if (type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP)
            format = DT_LEFT | DT_SINGLELINE;
        if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
        // Opaque: the background colour a
        // WM_CTLCOLOR answer sets is the one the text stands on.
        SetBkMode(hdc, OPAQUE);
        if (IsWindowEnabled(hwnd))
            DrawText(hdc, text, -1, &rc, format);
        else
            ControlText(hdc, text, &rc, format, FALSE);
        break;
    }
    }
    SelectObject(hdc, oldFont);
    EndPaint(hwnd, &ps);
}

// "BorShade": BSS_GROUP a recessed group frame (its text, if any, as a title
// in its top edge), BSS_HDIP and BSS_VDIP a recessed line; BSS_RAISED turns
// either up. Only the lines are drawn: the controls inside stay as they are.
void PaintShade(HWND hwnd)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    RECT rc;
    GetClientRect(hwnd, &rc);
    DWORD style = GetWindowLong(hwnd, GWL_STYLE);
    BOOL raised = (style & BSS_RAISED) != 0;
    HBRUSH dark = GetSysColorBrush(COLOR_BTNSHADOW), light = GetSysColorBrush(COLOR_BTNHIGHLIGHT);
    HBRUSH first = raised ? light : dark, second = raised ? dark : light;
    switch (style & 0x0F) {
    case BSS_HDIP: {
        RECT a = {rc.left, rc.top, rc.right, rc.top + 1};
        RECT b = {rc.left, rc.top + 1, rc.right, rc.top + 2};
        FillRect(hdc, &a, first);
        FillRect(hdc, &b, second);
        break;
    }
    case BSS_VDIP: {
        RECT a = {rc.left, rc.top, rc.left + 1, rc.bottom};
        RECT b = {rc.left + 1, rc.top, rc.left + 2, rc.bottom};
        FillRect(hdc, &a, first);
        FillRect(hdc, &b, second);
        break;
    }
    default: {
        RECT r = {rc.left, rc.top, rc.right - 1, rc.bottom - 1};
        FrameRect(hdc, &r, first);
        OffsetRect(&r, 1, 1);
        FrameRect(hdc, &r, second);
        char text[256];
        GetWindowText(hwnd, text, sizeof text);
        if (text[0]) {
            HGDIOBJ oldFont = SelectObject(hdc, ControlFont(hwnd));
            HBRUSH brush = ParentControlBrush(hwnd, hdc, CTLCOLOR_STATIC);
            RECT t = {rc.left + 6, rc.top, rc.right - 6, rc.bottom};
            RECT calc = t;
            DrawText(hdc, text, -1, &calc, DT_LEFT | DT_SINGLELINE | DT_CALCRECT);
            RECT gap = {t.left - 2, rc.top, calc.right + 2, rc.top + (calc.bottom - calc.top)};
            FillRect(hdc, &gap, brush);
            SetBkMode(hdc, TRANSPARENT);
            DrawText(hdc, text, -1, &t, DT_LEFT | DT_SINGLELINE);
            SelectObject(hdc, oldFont);
        }
        break;
    }
    }
    EndPaint(hwnd, &ps);
}

LRESULT CALLBACK StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    BOOL shade = IsWindowClass(hwnd, "BorShade");
    LRESULT fontAnswer;
    if (ControlFontMessage(hwnd, message, wParam, lParam, &fontAnswer)) return fontAnswer;
    switch (message) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        if (shade)
            PaintShade(hwnd);
        else
            PaintStatic(hwnd);
        return 0;
    case WM_NCHITTEST:
        // Frames lie over the controls they hold; the pointer passes through.
        return HTTRANSPARENT;
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_SETTEXT: {
        LRESULT r = DefWindowProc(hwnd, message, wParam, lParam);
        InvalidateRect(hwnd, 0, FALSE);
        return r;
    }
    case WM_ENABLE:
        InvalidateRect(hwnd, 0, FALSE);
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

void RegisterStaticClasses(void)
{
    static const char* const names[] = {"static", "BorShade"};
    for (const char* name : names) {
        WNDCLASS wc = {};
        wc.style = CS_GLOBALCLASS;
        wc.lpfnWndProc = StaticProc;
        wc.hCursor = LoadCursor(0, IDC_ARROW);
        wc.lpszClassName = name;
        RegisterClass(&wc);
    }
}
