// focus.cpp: the keyboard focus, the active window and the mouse capture.
#include "platform/core/core.h"

// Maintains g.focus, g.active and g.capture and sends the messages that go with focus and
// activation changes; capture changes silently. SetFocus activates the top-level window first, and
// ActivateWindow may clear a focus left behind in the old one. State is set before messages are
// sent, and handles are checked again after them.
HWND SetFocus(HWND hwnd)
{
    Window* n = hwnd ? W(hwnd) : nullptr;
    if (hwnd && (!n || n == g.root)) return 0;
    if (n && (n->style & WS_DISABLED)) return 0;
    Window* old = g.focus;
    if (n == old) return H(old);
    if (n) {
        Window* top = TopLevelOf(n);
        if (top != g.active) {
            ActivateWindow(top, false);
            if (!IsWindow(hwnd)) return 0;
        }
        // Activation may have moved the focus already, even to n, so the old value is read again.
        old = g.focus;
        if (n == old) return H(old);
    }
    g.focus = n;
    HWND hold = H(old);
    if (old && IsWindow(hold)) SendTo(old, WM_KILLFOCUS, (WPARAM)hwnd, 0);
    // The WM_KILLFOCUS handler may move the focus or destroy n; WM_SETFOCUS would then be wrong.
    if (n && g.focus == n && IsWindow(hwnd)) SendTo(n, WM_SETFOCUS, (WPARAM)hold, 0);
    return hold;
}

HWND GetFocus(void) { return H(g.focus); }
HWND GetActiveWindow(void) { return H(g.active); }

HWND SetActiveWindow(HWND hwnd)
{
    HWND old = H(g.active);
    Window* w = W(hwnd);
    if (w && w != g.root) ActivateWindow(TopLevelOf(w), false);
    return old;
}

void ActivateWindow(Window* w, bool click)
{
    if (!w || w == g.root) return;
    if (w == g.active) {
        BringWindowToTop(H(w));
        return;
    }
    Window* old = g.active;
    HWND hw = H(w), hold = H(old);
    g.active = w;
    BringWindowToTop(hw);
    if (old && IsWindow(hold)) {
        old->flashed = false;
        SendTo(old, WM_NCACTIVATE, FALSE, 0);
        SendTo(old, WM_ACTIVATE, WA_INACTIVE, MAKELPARAM(WORD_FROM_HWND(hw), 0));
    }
    // Stops if a handler destroyed w or activated another window.
    if (!IsWindow(hw) || g.active != w) return;
    w->flashed = false;
    SendTo(w, WM_NCACTIVATE, TRUE, 0);
    SendTo(w, WM_ACTIVATE, click ? WA_CLICKACTIVE : WA_ACTIVE,
           MAKELPARAM(WORD_FROM_HWND(hold), (w->style & WS_MINIMIZE) ? 1 : 0));
    // The focus does not stay behind in a window that lost the activation.
    if (old && IsWindow(hold) && g.focus && TopLevelOf(g.focus) == old) SetFocus(0);
}

HWND SetCapture(HWND hwnd)
{
    HWND old = H(g.capture);
    Window* w = W(hwnd);
    // A null or unknown handle releases the capture.
    g.capture = (w && w != g.root) ? w : nullptr;
    return old;
}

void ReleaseCapture(void) { g.capture = nullptr; }
HWND GetCapture(void) { return H(g.capture); }
