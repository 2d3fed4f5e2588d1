// defproc.cpp: the default window procedure: text, background, cursor
// shapes, frame clicks (dragging, sizing, the boxes, the menu bar) and the
// system keys.
#include "platform/core/core.h"

#include <algorithm>
#include <cstring>

// Gives the default answer to messages that a window procedure passes on. Clicks on the frame
// start a drag, open a menu or become WM_SYSCOMMAND, and the system keys lead to the same command.
// WM_SYSCOMMAND in turn becomes WM_CLOSE, a ShowWindow call or a menu call. Because these steps
// travel as messages to the window, its own procedure can step in at each one before the default
// acts.
static void FillBackground(Window* w, HDC hdc)
{
    HBRUSH brush = w->cls->wc.hbrBackground;
    if (!brush) return;
    RECT c;
    GetClientRect(H(w), &c);
    FillRect(hdc, &c, brush);
}

// Only records the drag in g: the window, the part that was hit, the starting point and the
// starting rectangle. Nothing moves here, and Release clears g.tracking if the window goes away
// meanwhile.
static void StartTracking(Window* w, int hit, POINT screen)
{
    g.tracking = w;
    g.trackHit = hit;
    g.trackStart = screen;
    g.trackRect = w->rect;
}

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* w = W(hwnd);
    if (!w) return 0;
    switch (message) {
    case WM_NCCREATE: {
        auto* cs = (CREATESTRUCT*)lParam;
        // An integer resource name is no pointer to text and must not be read as a string.
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) w->text = cs->lpszName;
        return TRUE;
    }
    case WM_SETTEXT:
        // A null pointer empties the text.
        w->text = lParam ? (const char*)lParam : "";
        // WS_CAPTION consists of two bits, WS_BORDER and WS_DLGFRAME, so the whole mask is
        // compared; a window with only a border would pass a plain bit test.
        if (IsVisibleNow(w) && (w->style & WS_CAPTION) == WS_CAPTION)
            NcPaint(w);
        else if (IsVisibleNow(w) && (w->style & WS_MINIMIZE))
            NcPaint(w);
        return TRUE;
    case WM_GETTEXT: {
        if (!lParam || wParam == 0) return 0;
        // wParam counts the terminator. Text "hello" with wParam 4 copies "hel" and returns 3. The
        // check for 0 above keeps the subtraction from wrapping to a huge size.
        size_t n = std::min(w->text.size(), (size_t)wParam - 1);
        std::memcpy((char*)lParam, w->text.data(), n);
        ((char*)lParam)[n] = 0;
        return (LRESULT)n;
    }
    case WM_GETTEXTLENGTH:
        return (LRESULT)w->text.size();
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // Nothing is drawn, but the BeginPaint and EndPaint pair validates the update region;
        // without it WM_PAINT would keep coming back.
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        // 0 reports that the background was not erased, which is the case for a class without a
        // brush.
        if (!w->cls->wc.hbrBackground) return 0;
        FillBackground(w, (HDC)wParam);
        return 1;
    case WM_ICONERASEBKGND: {
        RECT c;
        GetClientRect(hwnd, &c);
        FillRect((HDC)wParam, &c, GetSysColorBrush(COLOR_APPWORKSPACE));
        return 1;
    }
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_CTLCOLOR: {
        HDC hdc = (HDC)wParam;
        UINT type = HIWORD(lParam);
        if (type == CTLCOLOR_EDIT || type == CTLCOLOR_LISTBOX || type == CTLCOLOR_MSGBOX) {
            SetBkColor(hdc, GetSysColor(COLOR_WINDOW));
            SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
            // The brush matches the background colour set on the device context, so text blends
            // with the area filled around it.
            return (LRESULT)GetSysColorBrush(COLOR_WINDOW);
        }
        SetBkColor(hdc, GetSysColor(COLOR_BTNFACE));
        SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
        return (LRESULT)GetSysColorBrush(COLOR_BTNFACE);
    }
    case WM_SETCURSOR: {
        // The cast to short keeps negative hit codes such as HTERROR (-2) negative; LOWORD alone
        // would give 65534.
        int hit = (short)LOWORD(lParam);
        // The parent is asked first, and a nonzero answer ends the matter. A parent that defaults
        // does the same, so the question climbs until it reaches the top-level window.
        if ((w->style & WS_CHILD) && w->parent && w->parent != g.root &&
            SendTo(w->parent, WM_SETCURSOR, wParam, lParam))
            return TRUE;
        if (hit == HTCLIENT) {
            if (w->cls->wc.hCursor) {
                SetCursor(w->cls->wc.hCursor);
                return TRUE;
            }
            return FALSE;
        }
        LPCSTR shape = IDC_ARROW;
        switch (hit) {
        case HTLEFT:
        case HTRIGHT:
            shape = IDC_SIZEWE;
            break;
        case HTTOP:
        case HTBOTTOM:
            shape = IDC_SIZENS;
            break;
        case HTTOPLEFT:
        case HTBOTTOMRIGHT:
            shape = IDC_SIZENWSE;
            break;
        case HTTOPRIGHT:
        case HTBOTTOMLEFT:
            shape = IDC_SIZENESW;
            break;
        }
        SetCursor(SystemCursor(shape));
        return TRUE;
    }
    case WM_NCHITTEST:
        return NcHitTest(w, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_NCACTIVATE:
        if (IsVisibleNow(w)) NcPaint(w);
        return TRUE;
    case WM_ACTIVATE:
        // ActivateWindow sets g.active before it sends this message, so SetFocus finds the window
        // already active and does not activate it again. A minimized window does not take the
        // focus.
        if (LOWORD(wParam) != WA_INACTIVE && !(w->style & WS_MINIMIZE)) SetFocus(hwnd);
        return 0;
    case WM_MOUSEACTIVATE:
        return MA_ACTIVATE;
    case WM_NCLBUTTONDOWN: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        int hit = (int)(INT_PTR)wParam;
        // Raises a clicked child among its siblings; top-level windows are raised by
        // ActivateWindow.
        if (!IsTopLevel(w)) BringWindowToTop(hwnd);
        switch (hit) {
        case HTCAPTION:
            // A maximized window cannot be dragged by its caption.
            if (!(w->style & WS_MAXIMIZE)) StartTracking(w, hit, p);
            break;
        case HTSYSMENU:
            UserTrackSystemMenu(hwnd, p);
            break;
        case HTMINBUTTON:
            SendTo(w, WM_SYSCOMMAND, SC_MINIMIZE, lParam);
            break;
        case HTMAXBUTTON:
            SendTo(w, WM_SYSCOMMAND, (w->style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE, lParam);
            break;
        case HTMENU:
            UserMenuBarClick(hwnd, w->menu, p);
            break;
        case HTLEFT:
        case HTRIGHT:
        case HTTOP:
        case HTBOTTOM:
        case HTTOPLEFT:
        case HTTOPRIGHT:
        case HTBOTTOMLEFT:
        case HTBOTTOMRIGHT:
            // Border hits start sizing only when the window has a sizing frame.
            if (w->style & WS_THICKFRAME) StartTracking(w, hit, p);
            break;
        }
        return 0;
    }
    case WM_NCLBUTTONDBLCLK: {
        int hit = (int)(INT_PTR)wParam;
        // The order matters for the caption: a minimized window is restored before the maximize
        // box is considered. On the boxes and the menu bar a double click counts as another single
        // click, so fast clicking loses nothing.
        if (hit == HTSYSMENU && (w->style & WS_SYSMENU))
            SendTo(w, WM_SYSCOMMAND, SC_CLOSE, lParam);
        else if (hit == HTCAPTION && (w->style & WS_MINIMIZE))
            SendTo(w, WM_SYSCOMMAND, SC_RESTORE, lParam);
        else if (hit == HTCAPTION && (w->style & WS_MAXIMIZEBOX) && IsTopLevel(w))
            SendTo(w, WM_SYSCOMMAND, (w->style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE, lParam);
        else if (hit == HTMINBUTTON || hit == HTMAXBUTTON || hit == HTMENU)
            return DefWindowProc(hwnd, WM_NCLBUTTONDOWN, wParam, lParam);
        return 0;
    }
    case WM_SYSCOMMAND:
        // The low four bits of wParam are reserved for the system and must be masked off: 0xF063
        // is treated as 0xF060, SC_CLOSE.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
            SendTo(w, WM_CLOSE, 0, 0);
            break;
        case SC_MINIMIZE:
            ShowWindow(hwnd, SW_MINIMIZE);
            break;
        case SC_MAXIMIZE:
            ShowWindow(hwnd, SW_MAXIMIZE);
            break;
        case SC_RESTORE:
            ShowWindow(hwnd, SW_RESTORE);
            break;
        case SC_KEYMENU: {
            Window* top = TopLevelOf(w);
            // Alt+Space opens the top-level window's system menu, Alt+- the one
            // of the captioned child window the focus is in.
            Window* sys = nullptr;
            // For '-' the climb does not stop at the first match, so with nested captioned windows
            // the one nearest the top-level window is chosen.
            if (lParam == ' ')
                sys = top;
            else if (lParam == '-')
                for (Window* c = w; c && c != top; c = c->parent)
                    if ((c->style & WS_SYSMENU) && (c->style & WS_CAPTION) == WS_CAPTION) sys = c;
            // If the chosen window has no system menu, or none was chosen, the key goes to the
            // top-level window's menu bar. F10 and a lone Alt arrive with lParam 0 and take that
            // path.
            if (sys && (sys->style & WS_SYSMENU)) {
                RECT r;
                GetWindowRect(H(sys), &r);
                UserTrackSystemMenu(H(sys), POINT{r.left, r.top}, TRUE);
            } else if (top && top->menu) {
                UserMenuKey(H(top), top->menu, (UINT)lParam);
            }
            break;
        }
        }
        return 0;
    case WM_SYSKEYDOWN:
        if (wParam == VK_F4 && (HIWORD(lParam) & KF_ALTDOWN)) {
            Window* top = TopLevelOf(w);
            // Posted, not sent, so the closing starts only after this key message has been
            // handled.
            PostMessage(H(top), WM_SYSCOMMAND, SC_CLOSE, 0);
        } else if (wParam == VK_F10) {
            SendTo(w, WM_SYSCOMMAND, SC_KEYMENU, 0);
        }
        return 0;
    case WM_SYSKEYUP:
        if (wParam == VK_MENU && g.altAlone) {
            // Cleared before the menu opens, so one lone press of Alt opens it once.
            g.altAlone = false;
            SendTo(w, WM_SYSCOMMAND, SC_KEYMENU, 0);
        }
        return 0;
    case WM_SYSCHAR:
        // Enter, Escape and Tab are swallowed; other characters go on as menu keys, so Alt+F
        // arrives with the letter in lParam.
        if (wParam != VK_RETURN && wParam != VK_ESCAPE && wParam != VK_TAB)
            SendTo(w, WM_SYSCOMMAND, SC_KEYMENU, (LPARAM)wParam);
        return 0;
    case WM_QUERYDRAGICON:
        return (LRESULT)w->cls->wc.hIcon;
    case WM_DROPFILES:
        DragFinish((HDROP)wParam);
        return 0;
    }
    return 0;
}
