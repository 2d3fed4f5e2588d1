// input.cpp: raw pointer and key input from the back ends, queued as it
// arrives and turned into window messages when its turn comes; dropped
// files; the key state.
#include "platform/core/core.h"

#include "platform/backend/backend.h"

#include <algorithm>
#include <cstring>

namespace {

// Back ends report pointer, key, drop and close events here, and each one is stored in g.raw while
// a marker message goes into g.posted, so raw input keeps its place among posted messages.
// TranslateRaw later turns one stored event into a message, or returns false when the event
// produces none. Key state, cursor position, activation and frame dragging change only during that
// translation, so GetKeyState describes the input handled so far and not what still waits. A
// dropped path travels as a heap list that DragQueryFile reads and DragFinish frees.
struct DropList {
    std::vector<std::string> paths;
};

// Each raw event gets exactly one marker, pushed in the same step. The two queues must stay
// paired, or later markers would stand for the wrong events.
void Arrive(const RawInput& r)
{
    g.raw.push_back(r);
    MSG m{};
    m.message = kInputMarker;
    g.posted.push_back(m);
}

}  // namespace

// ---- Arrival
void MouseInput(UINT message, POINT screen, WPARAM keys)
{
    RawInput r{};
    r.message = message;
    // On the screen, whatever a back end reports: a pointer never leaves it,
    // and no difference of two positions can overflow.
    r.pt =
        POINT{std::clamp(screen.x, 0, std::max(g.screenW - 1, 0)), std::clamp(screen.y, 0, std::max(g.screenH - 1, 0))};
    r.keys = keys;
    Arrive(r);
}

// For WM_CHAR the character in ch is what counts; for key messages it travels along with vk so
// that TranslateMessage can find it.
void KeyInput(UINT message, UINT vk, UINT ch)
{
    RawInput r{};
    r.message = message;
    r.vk = vk;
    r.ch = ch;
    Arrive(r);
}

// One event per path: three files dropped together arrive as three WM_DROPFILES, each with a list
// of one.
void DropFiles(const std::vector<std::string>& paths)
{
    for (const std::string& p : paths) {
        RawInput r{};
        r.message = WM_DROPFILES;
        r.path = p;
        Arrive(r);
    }
}

// Only the request is queued; which window it concerns is settled in TranslateRaw, by the windows
// that exist at that time.
void CloseRequest(void)
{
    RawInput r{};
    r.message = WM_CLOSE;
    Arrive(r);
}

// ---- Translation
// A modal popup owns the input of the disabled window it belongs to: a click
// on that window, or its close from the display, brings the popup forward.
static void ModalForward(Window* top)
{
    // The popup may be owned through another (a box over a dialog).
    auto takes = [top](const Window* t) {
        return t && IsOwnedBy(t, top) && (t->style & WS_VISIBLE) && !(t->style & WS_DISABLED);
    };
    // The active one first: a modeless tool window owned alike stays behind.
    Window* popup = takes(g.active) ? g.active : nullptr;
    for (Window* t : g.root->children)
        if (!popup && takes(t)) popup = t;
    // A box with no owner (a reader's warning) disables every window too:
    // the topmost window still enabled is the box that waits for an answer.
    for (Window* t : g.root->children)
        if (!popup && t != top && (t->style & WS_VISIBLE) && !(t->style & WS_DISABLED)) popup = t;
    if (popup) ActivateWindow(popup, true);
    MessageBeep(0);
}

// Reads the state after TranslateMouse has applied the event itself: a left press carries
// MK_LBUTTON, its release does not.
static WPARAM MouseKeyFlags()
{
    WPARAM k = 0;
    if (g.keys[VK_LBUTTON] & 0x80) k |= MK_LBUTTON;
    if (g.keys[VK_RBUTTON] & 0x80) k |= MK_RBUTTON;
    if (g.keys[VK_MBUTTON] & 0x80) k |= MK_MBUTTON;
    if (g.keys[VK_SHIFT] & 0x80) k |= MK_SHIFT;
    if (g.keys[VK_CONTROL] & 0x80) k |= MK_CONTROL;
    return k;
}

static void SetKey(UINT vk, bool down)
{
    if (vk > 255) return;
    if (down) {
        if (!(g.keys[vk] & 0x80)) g.keys[vk] ^= 1;
        g.keys[vk] |= 0x80;
        g.pressedSince[vk] = 1;
    } else {
        g.keys[vk] &= ~0x80;
    }
}

// Works from the rectangle and pointer position saved at the start of the drag, not from the last
// step, so a move stopped by the minimum size leaves no drift when the pointer comes back. The
// edge being dragged yields, the opposite one stays: with left 100, right 300 and dx 180, left
// becomes min(280, 240) = 240, which keeps the width at 60.
static void TrackMove(POINT p)
{
    Window* w = g.tracking;
    RECT r = g.trackRect;
    int dx = p.x - g.trackStart.x, dy = p.y - g.trackStart.y;
    int minW = 60, minH = GetSystemMetrics(SM_CYCAPTION) + 8;
    switch (g.trackHit) {
    case HTCAPTION:
        OffsetRect(&r, dx, dy);
        break;
    case HTLEFT:
        r.left = std::min(r.left + dx, r.right - minW);
        break;
    case HTRIGHT:
        r.right = std::max(r.right + dx, r.left + minW);
        break;
    case HTTOP:
        r.top = std::min(r.top + dy, r.bottom - minH);
        break;
    case HTBOTTOM:
        r.bottom = std::max(r.bottom + dy, r.top + minH);
        break;
    case HTTOPLEFT:
        r.left = std::min(r.left + dx, r.right - minW);
        r.top = std::min(r.top + dy, r.bottom - minH);
        break;
    case HTTOPRIGHT:
        r.right = std::max(r.right + dx, r.left + minW);
        r.top = std::min(r.top + dy, r.bottom - minH);
        break;
    case HTBOTTOMLEFT:
        r.left = std::min(r.left + dx, r.right - minW);
        r.bottom = std::max(r.bottom + dy, r.top + minH);
        break;
    case HTBOTTOMRIGHT:
        r.right = std::max(r.right + dx, r.left + minW);
        r.bottom = std::max(r.bottom + dy, r.top + minH);
        break;
    }
    // The tracked rectangle is in screen coordinates, while SetWindowPos is given a position
    // relative to the parent's client area.
    POINT o = ParentClientOrigin(w);
    SetWindowPos(H(w), 0, r.left - o.x, r.top - o.y, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Turns one raw pointer event into the message for its window; false when the
// event was consumed by the system (frame dragging, a disabled window).
static bool TranslateMouse(const RawInput& in, MSG* out)
{
    g.cursor = in.pt;
    UINT button = 0;
    bool down = false;
    switch (in.message) {
    case WM_LBUTTONDOWN:
        button = VK_LBUTTON;
        down = true;
        break;
    case WM_LBUTTONUP:
        button = VK_LBUTTON;
        break;
    case WM_RBUTTONDOWN:
        button = VK_RBUTTON;
        down = true;
        break;
    case WM_RBUTTONUP:
        button = VK_RBUTTON;
        break;
    case WM_MBUTTONDOWN:
        button = VK_MBUTTON;
        down = true;
        break;
    case WM_MBUTTONUP:
        button = VK_MBUTTON;
        break;
    }
    // Key state is brought up to date before any early return, so a press or release that is
    // consumed below still counts.
    SetKey(VK_SHIFT, (in.keys & MK_SHIFT) != 0);
    SetKey(VK_CONTROL, (in.keys & MK_CONTROL) != 0);
    if (button) SetKey(button, down);

    // A frame drag swallows all pointer input. The left release applies the final position before
    // it ends the drag.
    if (g.tracking) {
        if (in.message == WM_MOUSEMOVE)
            TrackMove(in.pt);
        else if (in.message == WM_LBUTTONUP) {
            TrackMove(in.pt);
            g.tracking = nullptr;
        }
        return false;
    }

    // With capture there is no hit test: the message goes out as a client one even when the
    // pointer is outside the window.
    Window* target = g.capture;
    int hit = HTCLIENT;
    if (!target) {
        target = W(WindowFromPoint(in.pt));
        if (!target) {
            UpdateCursorShape();
            return false;
        }
        hit = (int)SendTo(target, WM_NCHITTEST, 0, MAKELPARAM(in.pt.x, in.pt.y));
    }
    if (down) {
        Window* top = TopLevelOf(target);
        // A disabled top-level window points to a modal popup, which is brought forward; a
        // disabled child below merely swallows the press.
        if (top && (top->style & WS_DISABLED)) {
            ModalForward(top);
            return false;
        }
        if (target->style & WS_DISABLED) return false;
        // The handle is taken before activation and tested after it, so a target destroyed in
        // between receives nothing.
        HWND ht = H(target);
        if (top && top != g.active) ActivateWindow(top, true);
        if (!IsWindow(ht)) return false;
    }
    // The window is asked for its cursor before it sees the move; an answer of 0 gives the arrow.
    // During capture the shape is left as it is.
    if (in.message == WM_MOUSEMOVE && !g.capture) {
        if (!SendTo(target, WM_SETCURSOR, (WPARAM)H(target), MAKELPARAM(hit, in.message)))
            SetCursor(SystemCursor(IDC_ARROW));
    }

    UINT message = in.message;
    if (down) {
        DWORD now = GetTickCount();
        int dxMax = GetSystemMetrics(SM_CXDOUBLECLK) / 2, dyMax = GetSystemMetrics(SM_CYDOUBLECLK) / 2;
        // A double click needs the same window and button, within the time and half the metric to
        // either side (a width of 4 allows 2 pixels). The click after a double starts afresh: four
        // quick clicks give single, double, single, double. The unsigned time difference survives
        // a wrap of the tick count.
        bool isDouble = !g.lastWasDouble && g.lastClickWindow == target && g.lastClickButton == button &&
                        now - g.lastClickTime <= GetDoubleClickTime() &&
                        std::abs(in.pt.x - g.lastClickPoint.x) <= dxMax &&
                        std::abs(in.pt.y - g.lastClickPoint.y) <= dyMax;
        // In the client area only classes with CS_DBLCLKS get the double-click message; others see
        // a second plain press. Frame parts get it regardless of class.
        bool classWants = hit != HTCLIENT || (target->cls->wc.style & CS_DBLCLKS);
        if (isDouble && classWants) {
            message += 2;  // ...BUTTONDOWN -> ...BUTTONDBLCLK
            g.lastWasDouble = true;
        } else {
            g.lastWasDouble = false;
        }
        g.lastClickWindow = target;
        g.lastClickButton = button;
        g.lastClickTime = now;
        g.lastClickPoint = in.pt;
    }
    MSG m{};
    m.hwnd = H(target);
    m.time = GetTickCount();
    m.pt = in.pt;
    if (hit == HTCLIENT) {
        RECT c = ClientRectScreen(target);
        m.message = message;
        m.wParam = MouseKeyFlags();
        // Under capture the offsets can be negative; the receiver must read both halves of lParam
        // as signed 16-bit values.
        m.lParam = MAKELPARAM((short)(in.pt.x - c.left), (short)(in.pt.y - c.top));
    } else {
        // Client and non-client mouse messages run in the same order, so a shift converts them:
        // WM_LBUTTONDOWN, 0x201 - 0x200 + 0xA0 = 0xA1. These carry the hit code and screen
        // coordinates.
        m.message = message - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
        m.wParam = (WPARAM)(INT_PTR)hit;
        m.lParam = MAKELPARAM(in.pt.x, in.pt.y);
    }
    *out = m;
    return true;
}

static bool TranslateKey(const RawInput& in, MSG* out)
{
    if (in.message == WM_CHAR) {
        // Without a focus window the active one gets the character as WM_SYSCHAR, matching the
        // system keys sent below in that case.
        Window* t = g.focus ? g.focus : g.active;
        if (!t) return false;
        MSG m{};
        m.hwnd = H(t);
        m.message = g.focus ? WM_CHAR : WM_SYSCHAR;
        m.wParam = in.ch;
        m.lParam = 1;
        m.time = GetTickCount();
        m.pt = g.cursor;
        *out = m;
        return true;
    }
    bool down = in.message == WM_KEYDOWN;
    // Must be read before SetKey, which would make every press look like a repeat.
    bool repeat = down && (g.keys[in.vk & 0xFF] & 0x80);
    // Stays true only while Alt is the latest key pressed; any other press clears it, and releases
    // do not touch it.
    if (down) g.altAlone = in.vk == VK_MENU;
    SetKey(in.vk, down);
    // When Alt itself is released its bit is already clear, so the key code is tested too and the
    // release still goes out as WM_SYSKEYUP. Control held with Alt makes it an ordinary key again.
    bool alt = (g.keys[VK_MENU] & 0x80) || in.vk == VK_MENU;
    bool sys = alt && !(g.keys[VK_CONTROL] & 0x80);
    if (in.vk == VK_F10) sys = true;
    Window* t = g.focus;
    if (!t) {
        t = g.active;
        sys = true;
    }
    if (!t) return false;
    MSG m{};
    m.hwnd = H(t);
    m.message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    m.wParam = in.vk;
    // The character the key types rides in the scan-code byte, for TranslateMessage.
    DWORD flags = (alt ? KF_ALTDOWN : 0) | (repeat ? KF_REPEAT : 0) | (down ? 0 : (KF_UP | KF_REPEAT));
    // Repeat count 1 in the low word, the character in bits 16 to 23, the flags above. Alt with
    // 'a' (0x61) on a first press gives 0x20610001.
    m.lParam = (LPARAM)(DWORD)(1 | ((in.ch & 0xFF) << 16) | (flags << 16));
    m.time = GetTickCount();
    m.pt = g.cursor;
    *out = m;
    return true;
}

bool TranslateRaw(const RawInput& in, MSG* out)
{
    switch (in.message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
        return TranslateKey(in, out);
    case WM_DROPFILES: {
        Window* t = nullptr;
        // The topmost visible window that accepts files takes the drop; with none, the event ends
        // here and no list is allocated.
        for (Window* x : g.root->children)
            if (x->acceptFiles && (x->style & WS_VISIBLE)) {
                t = x;
                break;
            }
        if (!t) return false;
        // Ownership passes with the message: the list lives until the receiver hands wParam to
        // DragFinish.
        auto* list = new DropList{{in.path}};
        MSG m{};
        m.hwnd = H(t);
        m.message = WM_DROPFILES;
        m.wParam = (WPARAM)list;
        *out = m;
        return true;
    }
    case WM_CLOSE: {
        // The display's close button: the desktop (the first top-level
        // window created that still lives) is asked to close.
        Window* t = nullptr;
        // There is no break, so the last match wins: the visible window without an owner that lies
        // furthest back.
        for (Window* x : g.root->children)
            if (!x->owner && (x->style & WS_VISIBLE)) t = x;
        if (!t) return false;
        if (t->style & WS_DISABLED) {
            ModalForward(t);
            return false;
        }
        MSG m{};
        m.hwnd = H(t);
        m.message = WM_SYSCOMMAND;
        m.wParam = SC_CLOSE;
        *out = m;
        return true;
    }
    default:
        return TranslateMouse(in, out);
    }
}

// Character of a key as it types on a US keyboard, for keys the back end
// delivered without one.
BOOL TranslateMessage(const MSG* msg)
{
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
    // This is the byte TranslateKey packed into lParam; no table of key codes is consulted, and a
    // zero byte posts nothing.
    UINT ch = (UINT)((msg->lParam >> 16) & 0xFF);
    if (!ch) return FALSE;
    PostMessage(msg->hwnd, msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, ch, msg->lParam);
    // The character comes before any other posted message, as if typed now.
    MSG c = g.posted.back();
    g.posted.pop_back();
    g.posted.push_front(c);
    return TRUE;
}

// ---- Dropped files
UINT DragQueryFile(HDROP drop, UINT index, LPSTR buffer, UINT size)
{
    auto* list = (DropList*)drop;
    if (!list) return 0;
    if (index == 0xFFFF || index == 0xFFFFFFFF) return (UINT)list->paths.size();
    if (index >= list->paths.size()) return 0;
    const std::string& p = list->paths[index];
    if (!buffer) return (UINT)p.size();
    if (size == 0) return 0;
    UINT n = std::min<UINT>((UINT)p.size(), size - 1);
    std::memcpy(buffer, p.data(), n);
    buffer[n] = 0;
    return n;
}

// Call once per drop; the handle is dead afterwards. A null handle does nothing.
void DragFinish(HDROP drop) { delete (DropList*)drop; }

// ---- Key state and pointer
short GetKeyState(int vk)
{
    if (vk < 0 || vk > 255) return 0;
    BYTE k = g.keys[vk];
    return (short)(((k & 0x80) ? 0x8000 : 0) | (k & 1));
}

// The key as the display reports it now, asked between messages (a long
// run looks for Escape): the display's input is fetched first, and input
// still waiting in the queue counts, its last event for the down bit. Bit 0:
// the key went down since the previous call, or a press of it is waiting.
short GetAsyncKeyState(int vk)
{
    if (vk < 0 || vk > 255) return 0;
    if (g.backend) g.backend->Pump(false);
    bool down = (g.keys[vk] & 0x80) != 0, pressed = g.pressedSince[vk] != 0;
    for (const RawInput& in : g.raw)
        if ((in.message == WM_KEYDOWN || in.message == WM_KEYUP) && in.vk == (UINT)vk) {
            down = in.message == WM_KEYDOWN;
            pressed = pressed || down;
        }
    g.pressedSince[vk] = 0;
    return (short)((down ? 0x8000 : 0) | (pressed ? 1 : 0));
}

void GetCursorPos(POINT* p)
{
    if (p) *p = g.cursor;
}
void SetCursorPos(int x, int y) { g.cursor = POINT{x, y}; }
