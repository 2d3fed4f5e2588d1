// Progress strips: the bar arithmetic.
#include "control/statbar.h"
#include <cstdio>
#include <cstring>
#include "control/winext.h"

// Shows a line of text or a growing percentage bar in a strip at the foot of a dialog.
// CreateStatBar registers the class on first use and places the strip; after that its owner drives
// it by messages to WP_INFOBOX. SBM_SETTEXT stores the text and repaints at once, while
// SBM_SETPERCENT draws directly through Percent. The bar is not kept for repainting: WM_PAINT
// brings back only the panel and the text. Text, style and fonts live in sb, shared by all strips.
int16_t PercentBarWidth(int16_t f, int16_t p) { return (int16_t)((int32_t)f * p / 100); }

void FormatPercent(char* out, size_t size, int16_t p) { std::snprintf(out, size, "%d%%", p); }

// ---- The window

namespace {
const char STATBAR_CLASS[] = "InfoBoxChild";

// One state for every strip: two strips open at once show the same text.
struct STATBARSTATE {
    char text[STATBAR_TEXT_LEN];
    int16_t style;
    // The percent last drawn; the same value again is skipped, so frequent reports do not redraw
    // the bar.
    int16_t lastPercent;
    COLORREF colors[2];
    HFONT fonts[2];
} sb = {"", 0, 0, {RGB(0, 0, 0), RGB(255, 0, 0)}, {0, 0}};

void Percent(HWND hWnd, int16_t p)
{
    RECT rc;
    GetClientRect(hWnd, &rc);
    HDC hDC = GetDC(hWnd);
    // Zero lays down the empty, sunken strip on which later percentages raise the bar.
    if (p == 0) {
        IndentPanel(hDC, &rc);
    } else if (p != sb.lastPercent) {
        int16_t f = (int16_t)(rc.right - rc.left);
        // On a strip 300 wide, 33 percent gives a bar from 0 to 99.
        RECT bar = {0, 0, PercentBarWidth(f, p), STATBAR_HEIGHT};
        SculptPanel(hDC, &bar);
        SelectObject(hDC, GetStockObject(ANSI_VAR_FONT));
        SetBkColor(hDC, GetSysColor(COLOR_BTNFACE));
        UINT oldAlign = SetTextAlign(hDC, TA_CENTER | TA_TOP);
        SetTextColor(hDC, RGB(0, 0, 127));
        // With TA_CENTER this x is the middle of the text, so the number stays at the centre of
        // the strip however long the bar is.
        MoveTo(hDC, f / 2, 3);
        wprintf(hDC, "%d%%", p);
        SetTextAlign(hDC, oldAlign);
        sb.lastPercent = p;
    }
    ReleaseDC(hWnd, hDC);
}
}  // namespace

HWND CreateStatBar(HWND hWnd)
{
    HINSTANCE inst = GetWindowInstance(hWnd);
    WNDCLASS wc{};
    if (!GetClassInfo(inst, STATBAR_CLASS, &wc)) {
        wc.lpfnWndProc = WP_INFOBOX;
        wc.hInstance = inst;
        wc.hCursor = LoadCursor(0, IDC_CROSS);
        wc.hbrBackground = (HBRUSH)GetStockObject(LTGRAY_BRUSH);
        wc.lpszClassName = STATBAR_CLASS;
        if (!RegisterClass(&wc)) {
            MessageError("Unable to register <%s> class", STATBAR_CLASS);
            return 0;
        }
    }
    RECT rc;
    GetClientRect(hWnd, &rc);
    return CreateWindow(STATBAR_CLASS, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, rc.bottom - STATBAR_HEIGHT,
                        rc.right - rc.left, STATBAR_HEIGHT, hWnd, 0, inst, nullptr);
}

LRESULT CALLBACK WP_INFOBOX(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CREATE:
        // This resets the shared text and style, so creating a strip also changes what other open
        // strips show at their next repaint.
        SendMessage(hWnd, SBM_SETTEXT, (WPARAM) "Hello World!", 0);
        sb.colors[0] = RGB(0, 0, 0);
        sb.colors[1] = RGB(255, 0, 0);
        sb.fonts[0] = (HFONT)GetStockObject(ANSI_VAR_FONT);
        sb.fonts[1] = CreateFont(12, 0, 0, 0, 700, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                                 CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "MS Sans Serif");
        return 0;
    case WM_DESTROY:
        if (sb.fonts[1]) DeleteObject(sb.fonts[1]);
        // Cleared because sb outlives the window: WM_PAINT then falls back to the stock font
        // instead of selecting a deleted one.
        sb.fonts[1] = 0;
        return 0;
    case WM_SIZE:
        // The owner passes its own handle in wParam to have the strip placed again. The system's
        // WM_SIZE carries a small size code there and goes to the default handling.
        if (IsWindow((HWND)wParam)) {
            RECT rc;
            GetClientRect((HWND)wParam, &rc);
            MoveWindow(hWnd, 0, rc.bottom - STATBAR_HEIGHT, rc.right - rc.left, STATBAR_HEIGHT, FALSE);
            InvalidateRect(hWnd, nullptr, TRUE);
            return 0;
        }
        break;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC hDC = BeginPaint(hWnd, &ps);
        RECT rc;
        GetClientRect(hWnd, &rc);
        SculptPanel(hDC, &rc);
        // Reduced to 0 or 1 because it indexes the two-entry font and colour tables.
        int16_t style = sb.style ? 1 : 0;
        SelectObject(hDC, sb.fonts[style] ? sb.fonts[style] : GetStockObject(ANSI_VAR_FONT));
        SetTextColor(hDC, sb.colors[style]);
        SetBkColor(hDC, GetSysColor(COLOR_BTNFACE));
        TextOut(hDC, 5, 3, sb.text, (int)strlen(sb.text));
        if (style == 1) MessageBeep(0xFFFF);
        SelectObject(hDC, GetStockObject(BLACK_PEN));
        SelectObject(hDC, GetStockObject(ANSI_VAR_FONT));
        EndPaint(hWnd, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN:
        MessageBeep(0xFFFF);
        return 0;
    case SBM_SETTEXT:
        // A text longer than the buffer is cut rather than overrunning it.
        std::snprintf(sb.text, sizeof sb.text, "%s", wParam ? (const char*)wParam : "");
        sb.style = (int16_t)LOWORD(lParam);
        InvalidateRect(hWnd, nullptr, FALSE);
        // Paints before returning, so the text appears even while the sender is busy and handles
        // no messages.
        UpdateWindow(hWnd);
        return 0;
    case SBM_SETPERCENT:
        Percent(hWnd, (int16_t)wParam);
        return 0;
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}
