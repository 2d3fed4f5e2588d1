// message.cpp: the one queue (posted messages in posting order, input in
// order of arrival, paint when nothing else is pending), sending, the
// default window procedure, focus, activation, capture, and the translation
// of raw pointer and key input into window messages.
#include "platform/core/state.h"
#include "platform/backend/backend.h"

#include <new>
#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

struct RawInput {
    UINT message;       // WM_MOUSEMOVE, WM_[LRM]BUTTON{DOWN,UP}, WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_DROPFILES, WM_CLOSE
    POINT pt;
    WPARAM keys;
    UINT vk, ch;
    std::string path;
};
std::deque<RawInput> raw;

struct Timer {
    HWND hwnd;
    UINT id;
    UINT elapse;
    DWORD due;
};
std::vector<Timer> timers;
bool altAlone = false;

// Input takes its place in the queue when it arrives, merged with posted
// messages in order of arrival; a marker stands for it until its turn comes,
// when it is turned into a message for the window it then concerns.
constexpr UINT kInputMarker = 0xFFFF0001u;

void Arrive(const RawInput& r)
{
    raw.push_back(r);
    MSG m{};
    m.message = kInputMarker;
    g.posted.push_back(m);
}   // Alt went down and no other key since: its release opens the menu bar

struct DropList {
    std::vector<std::string> paths;
};

Window* TopLevelOf(Window* w)
{
    while (w && w->parent && w->parent != g.root) w = w->parent;
    return w;
}

}  // namespace

// One box at a time: a paint that fails again under the box is dropped.
static void ReportOutOfMemory()
{
    static bool showing = false;
    if (showing) return;
    showing = true;
    try {
        MessageBox(0, "Not enough memory", "ERROR", MB_OK | MB_ICONEXCLAMATION);
    } catch (const std::bad_alloc&) {
        MessageBeep(MB_ICONEXCLAMATION);
    }
    showing = false;
}

// A fresh start forgets input and timers of a run before.
void QueueReset(void)
{
    raw.clear();
    timers.clear();
    altAlone = false;
}

// ============================================================================
// Sending and posting
// ============================================================================
LRESULT SendTo(Window* w, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!w || !w->proc) return 0;
    ++g.sendDepth;
    LRESULT r = 0;
    try {
        r = w->proc(H(w), message, wParam, lParam);
    } catch (const std::bad_alloc&) {
        // Running out of memory ends the one message that ran out, never the
        // desktop: the handler that threw has given up, its window stays.
        --g.sendDepth;
        ReportOutOfMemory();
        return 0;
    }
    --g.sendDepth;
    return r;
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* w = W(hwnd);
    if (!w || w == g.root) return 0;
    return SendTo(w, message, wParam, lParam);
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (hwnd && !IsWindow(hwnd)) return FALSE;
    MSG m{};
    m.hwnd = hwnd;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = GetTickCount();
    m.pt = g.cursor;
    g.posted.push_back(m);
    return TRUE;
}

void PostQuitMessage(int exitCode)
{
    g.quitPosted = true;
    g.quitCode = exitCode;
}

BOOL InSendMessage(void) { return FALSE; }
DWORD GetMessageTime(void) { return g.messageTime; }
DWORD GetMessagePos(void) { return (DWORD)MAKELONG(g.messagePos.x, g.messagePos.y); }
DWORD GetTickCount(void) { return g.backend ? g.backend->Now() : 0; }
UINT GetDoubleClickTime(void) { return 500; }

UINT SetTimer(HWND hwnd, UINT id, UINT elapse, void*)
{
    KillTimer(hwnd, id);
    timers.push_back(Timer{hwnd, id, std::max(1u, elapse), GetTickCount() + std::max(1u, elapse)});
    return id ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT id)
{
    size_t before = timers.size();
    timers.erase(std::remove_if(timers.begin(), timers.end(),
                                [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; }),
                 timers.end());
    return timers.size() != before;
}

// ============================================================================
// Input translation
// ============================================================================
void MouseInput(UINT message, POINT screen, WPARAM keys)
{
    RawInput r{};
    r.message = message;
    // On the screen, whatever a back end reports: a pointer never leaves it,
    // and no difference of two positions can overflow.
    r.pt = POINT{std::clamp(screen.x, 0, std::max(g.screenW - 1, 0)), std::clamp(screen.y, 0, std::max(g.screenH - 1, 0))};
    r.keys = keys;
    Arrive(r);
}

void KeyInput(UINT message, UINT vk, UINT ch)
{
    RawInput r{};
    r.message = message;
    r.vk = vk;
    r.ch = ch;
    Arrive(r);
}

void DropFiles(const std::vector<std::string>& paths)
{
    for (const std::string& p : paths) {
        RawInput r{};
        r.message = WM_DROPFILES;
        r.path = p;
        Arrive(r);
    }
}

void CloseRequest(void)
{
    RawInput r{};
    r.message = WM_CLOSE;
    Arrive(r);
}

// A modal popup owns the input of the disabled window it belongs to: a click
// on that window, or its close from the display, brings the popup forward.
static void ModalForward(Window* top)
{
    // The popup may be owned through another (a box over a dialog).
    auto ownedBy = [top](const Window* t) {
        for (const Window* o = t->owner; o; o = o->owner)
            if (o == top) return true;
        return false;
    };
    auto takes = [&](const Window* t) {
        return t && ownedBy(t) && (t->style & WS_VISIBLE) && !(t->style & WS_DISABLED);
    };
    // The active one first: a modeless tool window owned alike stays behind.
    Window* popup = takes(g.active) ? g.active : nullptr;
    for (Window* t : g.root->children)
        if (!popup && takes(t)) popup = t;
    if (popup) ActivateWindow(popup, true);
    MessageBeep(0);
}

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
    } else {
        g.keys[vk] &= ~0x80;
    }
}

static void TrackMove(POINT p)
{
    Window* w = g.tracking;
    RECT r = g.trackRect;
    int dx = p.x - g.trackStart.x, dy = p.y - g.trackStart.y;
    int minW = 60, minH = GetSystemMetrics(SM_CYCAPTION) + 8;
    switch (g.trackHit) {
    case HTCAPTION: OffsetRect(&r, dx, dy); break;
    case HTLEFT: r.left = std::min(r.left + dx, r.right - minW); break;
    case HTRIGHT: r.right = std::max(r.right + dx, r.left + minW); break;
    case HTTOP: r.top = std::min(r.top + dy, r.bottom - minH); break;
    case HTBOTTOM: r.bottom = std::max(r.bottom + dy, r.top + minH); break;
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
    POINT o{0, 0};
    if (!IsTopLevel(w)) {
        RECT pc = ClientRectScreen(w->parent);
        o = POINT{pc.left, pc.top};
    }
    SetWindowPos(H(w), 0, r.left - o.x, r.top - o.y, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// Turns one raw pointer event into the message for its window; false when the
// event was consumed by the system (frame dragging, a disabled window).
static bool TranslateMouse(const RawInput& in, MSG* out)
{
    g.cursor = in.pt;
    UINT button = 0;
    bool down = false;
    switch (in.message) {
    case WM_LBUTTONDOWN: button = VK_LBUTTON; down = true; break;
    case WM_LBUTTONUP: button = VK_LBUTTON; break;
    case WM_RBUTTONDOWN: button = VK_RBUTTON; down = true; break;
    case WM_RBUTTONUP: button = VK_RBUTTON; break;
    case WM_MBUTTONDOWN: button = VK_MBUTTON; down = true; break;
    case WM_MBUTTONUP: button = VK_MBUTTON; break;
    }
    SetKey(VK_SHIFT, (in.keys & MK_SHIFT) != 0);
    SetKey(VK_CONTROL, (in.keys & MK_CONTROL) != 0);
    if (button) SetKey(button, down);

    if (g.tracking) {
        if (in.message == WM_MOUSEMOVE) TrackMove(in.pt);
        else if (in.message == WM_LBUTTONUP) {
            TrackMove(in.pt);
            g.tracking = nullptr;
        }
        return false;
    }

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
        if (top && (top->style & WS_DISABLED)) {
            ModalForward(top);
            return false;
        }
        if (target->style & WS_DISABLED) return false;
        HWND ht = H(target);
        if (top && top != g.active) ActivateWindow(top, true);
        if (!IsWindow(ht)) return false;
    }
    if (in.message == WM_MOUSEMOVE && !g.capture) {
        if (!SendTo(target, WM_SETCURSOR, (WPARAM)H(target), MAKELPARAM(hit, in.message)))
            SetCursor(SystemCursor(IDC_ARROW));
    }

    UINT message = in.message;
    if (down) {
        DWORD now = GetTickCount();
        int dxMax = GetSystemMetrics(SM_CXDOUBLECLK) / 2, dyMax = GetSystemMetrics(SM_CYDOUBLECLK) / 2;
        bool isDouble = !g.lastWasDouble && g.lastClickWindow == target && g.lastClickButton == button &&
                        now - g.lastClickTime <= GetDoubleClickTime() &&
                        std::abs(in.pt.x - g.lastClickPoint.x) <= dxMax &&
                        std::abs(in.pt.y - g.lastClickPoint.y) <= dyMax;
        bool classWants = hit != HTCLIENT || (target->cls->wc.style & CS_DBLCLKS);
        if (isDouble && classWants) {
            message += 2;   // ...BUTTONDOWN -> ...BUTTONDBLCLK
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
        m.lParam = MAKELPARAM((short)(in.pt.x - c.left), (short)(in.pt.y - c.top));
    } else {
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
    bool repeat = down && (g.keys[in.vk & 0xFF] & 0x80);
    if (down) altAlone = in.vk == VK_MENU;
    SetKey(in.vk, down);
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
    m.lParam = (LPARAM)(DWORD)(1 | ((in.ch & 0xFF) << 16) | (flags << 16));
    m.time = GetTickCount();
    m.pt = g.cursor;
    *out = m;
    return true;
}

static bool TranslateRaw(const RawInput& in, MSG* out)
{
    switch (in.message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR: return TranslateKey(in, out);
    case WM_DROPFILES: {
        Window* t = nullptr;
        for (Window* x : g.root->children)
            if (x->acceptFiles && (x->style & WS_VISIBLE)) {
                t = x;
                break;
            }
        if (!t) return false;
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
    default: return TranslateMouse(in, out);
    }
}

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

void DragFinish(HDROP drop) { delete (DropList*)drop; }

// ============================================================================
// The loop
// ============================================================================
static bool Matches(const MSG& m, HWND hwnd, UINT first, UINT last)
{
    if (hwnd && m.hwnd != hwnd && !IsChild(hwnd, m.hwnd)) return false;
    if (first == 0 && last == 0) return true;
    return m.message >= first && m.message <= last;
}

// One attempt to find a message; false when nothing is pending now.
static bool FetchPending(MSG* msg, HWND hwnd, UINT first, UINT last, bool remove)
{
    if (!g.started) {
        *msg = MSG{};
        msg->message = WM_QUIT;
        return true;
    }
    // By index: translating input may post (a click that moves the focus),
    // and a post into the deque would invalidate an iterator.
    for (size_t i = 0; i < g.posted.size();) {
        if (g.posted[i].message == kInputMarker) {
            if (hwnd || first || last) {   // a filtered loop leaves input for the others
                ++i;
                continue;
            }
            MSG m;
            bool made = false;
            if (!raw.empty()) {
                RawInput in = raw.front();
                raw.pop_front();
                made = TranslateRaw(in, &m);
            }
            if (!made) {
                g.posted.erase(g.posted.begin() + (ptrdiff_t)i);
                continue;
            }
            if (remove) g.posted.erase(g.posted.begin() + (ptrdiff_t)i);
            else g.posted[i] = m;
            *msg = m;
            return true;
        }
        if (!Matches(g.posted[i], hwnd, first, last)) {
            ++i;
            continue;
        }
        *msg = g.posted[i];
        if (remove) g.posted.erase(g.posted.begin() + (ptrdiff_t)i);
        return true;
    }
    if (g.quitPosted) {
        *msg = MSG{};
        msg->message = WM_QUIT;
        msg->wParam = (WPARAM)g.quitCode;
        if (remove) g.quitPosted = false;
        return true;
    }
    if (Window* w = NextWindowToPaint()) {
        *msg = MSG{};
        msg->hwnd = H(w);
        msg->message = WM_PAINT;
        msg->time = GetTickCount();
        return true;
    }
    DWORD now = GetTickCount();
    for (Timer& t : timers) {
        if ((int32_t)(now - t.due) < 0) continue;
        if (!IsWindow(t.hwnd)) continue;
        t.due = now + t.elapse;
        *msg = MSG{};
        msg->hwnd = t.hwnd;
        msg->message = WM_TIMER;
        msg->wParam = t.id;
        return true;
    }
    return false;
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove)
{
    if (!msg) return FALSE;
    if (FetchPending(msg, hwnd, first, last, (remove & PM_REMOVE) != 0)) return TRUE;
    PresentDirty();
    if (g.backend) g.backend->Pump(false);
    return FetchPending(msg, hwnd, first, last, (remove & PM_REMOVE) != 0);
}

// While the queue never empties (a dialog's self-posted work steps), the
// screen is still presented and the display's input still read, a few times
// a frame, so progress shows and Escape can stop the run.
static void KeepDisplayAlive()
{
    static DWORD last = 0;
    DWORD now = GetTickCount();
    if (now - last < 15) return;
    last = now;
    PresentDirty();
    if (g.backend) g.backend->Pump(false);
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT first, UINT last)
{
    if (!msg) return FALSE;
    KeepDisplayAlive();
    for (;;) {
        if (FetchPending(msg, hwnd, first, last, true)) {
            g.messageTime = msg->time;
            g.messagePos = msg->pt;
            return msg->message != WM_QUIT;
        }
        PresentDirty();
        if (!g.backend || !g.backend->Pump(true)) {
            // No input will ever come again: end the loops.
            if (!g.quitPosted && raw.empty() && g.posted.empty() && !NextWindowToPaint()) {
                g.quitPosted = true;
            }
        }
    }
}

void WaitMessage(void)
{
    MSG m;
    if (PeekMessage(&m, 0, 0, 0, PM_NOREMOVE)) return;
    if (g.backend) g.backend->Pump(true);
}

// Character of a key as it types on a US keyboard, for keys the back end
// delivered without one.
BOOL TranslateMessage(const MSG* msg)
{
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
    UINT ch = (UINT)((msg->lParam >> 16) & 0xFF);
    if (!ch) return FALSE;
    PostMessage(msg->hwnd, msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, ch, msg->lParam);
    // The character comes before any other posted message, as if typed now.
    MSG c = g.posted.back();
    g.posted.pop_back();
    g.posted.push_front(c);
    return TRUE;
}

LRESULT DispatchMessage(const MSG* msg)
{
    if (!msg) return 0;
    Window* w = W(msg->hwnd);
    if (!w || w == g.root) {
        if (msg->message == WM_DROPFILES) DragFinish((HDROP)msg->wParam);
        return 0;
    }
    size_t dcsBefore = g.liveDCs.size();
    LRESULT r;
    if (msg->message == WM_PAINT) {
        HWND hwnd = msg->hwnd;
        r = SendTo(w, WM_PAINT, 0, 0);
        // A WM_PAINT handler that validates nothing is validated by the
        // system afterwards, rather than called again and again.
        if (Window* x = W(hwnd)) x->update.Clear();
    } else {
        r = SendTo(w, msg->message, msg->wParam, msg->lParam);
    }
    if (g.strict && g.liveDCs.size() > dcsBefore) {
        char text[160];
        std::snprintf(text, sizeof text, "message 0x%04X left %d device context(s) unreleased",
                      msg->message, (int)(g.liveDCs.size() - dcsBefore));
        AddFault(text);
    }
    return r;
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

// ============================================================================
// Focus, activation, capture
// ============================================================================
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
        old = g.focus;
        if (n == old) return H(old);
    }
    g.focus = n;
    HWND hold = H(old);
    if (old && IsWindow(hold)) SendTo(old, WM_KILLFOCUS, (WPARAM)hwnd, 0);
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
    g.capture = (w && w != g.root) ? w : nullptr;
    return old;
}

void ReleaseCapture(void) { g.capture = nullptr; }
HWND GetCapture(void) { return H(g.capture); }

short GetKeyState(int vk)
{
    if (vk < 0 || vk > 255) return 0;
    BYTE k = g.keys[vk];
    return (short)(((k & 0x80) ? 0x8000 : 0) | (k & 1));
}

short GetAsyncKeyState(int vk) { return GetKeyState(vk); }
void GetCursorPos(POINT* p)
{
    if (p) *p = g.cursor;
}
void SetCursorPos(int x, int y) { g.cursor = POINT{x, y}; }

// ============================================================================
// The default window procedure
// ============================================================================
static void FillBackground(Window* w, HDC hdc)
{
    HBRUSH brush = w->cls->wc.hbrBackground;
    if (!brush) return;
    RECT c;
    GetClientRect(H(w), &c);
    FillRect(hdc, &c, brush);
}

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
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) w->text = cs->lpszName;
        return TRUE;
    }
    case WM_SETTEXT:
        w->text = lParam ? (const char*)lParam : "";
        if (IsVisibleNow(w) && (w->style & WS_CAPTION) == WS_CAPTION) NcPaint(w);
        else if (IsVisibleNow(w) && (w->style & WS_MINIMIZE)) NcPaint(w);
        return TRUE;
    case WM_GETTEXT: {
        if (!lParam || wParam == 0) return 0;
        size_t n = std::min(w->text.size(), (size_t)wParam - 1);
        std::memcpy((char*)lParam, w->text.data(), n);
        ((char*)lParam)[n] = 0;
        return (LRESULT)n;
    }
    case WM_GETTEXTLENGTH: return (LRESULT)w->text.size();
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        if (!w->cls->wc.hbrBackground) return 0;
        FillBackground(w, (HDC)wParam);
        return 1;
    case WM_ICONERASEBKGND: {
        RECT c;
        GetClientRect(hwnd, &c);
        FillRect((HDC)wParam, &c, GetSysColorBrush(COLOR_APPWORKSPACE));
        return 1;
    }
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_CTLCOLOR: {
        HDC hdc = (HDC)wParam;
        UINT type = HIWORD(lParam);
        if (type == CTLCOLOR_EDIT || type == CTLCOLOR_LISTBOX || type == CTLCOLOR_MSGBOX) {
            SetBkColor(hdc, GetSysColor(COLOR_WINDOW));
            SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
            return (LRESULT)GetSysColorBrush(COLOR_WINDOW);
        }
        SetBkColor(hdc, GetSysColor(COLOR_BTNFACE));
        SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
        return (LRESULT)GetSysColorBrush(COLOR_BTNFACE);
    }
    case WM_SETCURSOR: {
        int hit = (short)LOWORD(lParam);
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
        case HTLEFT: case HTRIGHT: shape = IDC_SIZEWE; break;
        case HTTOP: case HTBOTTOM: shape = IDC_SIZENS; break;
        case HTTOPLEFT: case HTBOTTOMRIGHT: shape = IDC_SIZENWSE; break;
        case HTTOPRIGHT: case HTBOTTOMLEFT: shape = IDC_SIZENESW; break;
        }
        SetCursor(SystemCursor(shape));
        return TRUE;
    }
    case WM_NCHITTEST: return NcHitTest(w, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_NCACTIVATE:
        if (IsVisibleNow(w)) NcPaint(w);
        return TRUE;
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE && !(w->style & WS_MINIMIZE)) SetFocus(hwnd);
        return 0;
    case WM_MOUSEACTIVATE: return MA_ACTIVATE;
    case WM_NCLBUTTONDOWN: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        int hit = (int)(INT_PTR)wParam;
        if (!IsTopLevel(w)) BringWindowToTop(hwnd);
        switch (hit) {
        case HTCAPTION:
            if (!(w->style & WS_MAXIMIZE)) StartTracking(w, hit, p);
            break;
        case HTSYSMENU: UserTrackSystemMenu(hwnd, p); break;
        case HTMINBUTTON: SendTo(w, WM_SYSCOMMAND, SC_MINIMIZE, lParam); break;
        case HTMAXBUTTON:
            SendTo(w, WM_SYSCOMMAND, (w->style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE, lParam);
            break;
        case HTMENU: UserMenuBarClick(hwnd, w->menu, p); break;
        case HTLEFT: case HTRIGHT: case HTTOP: case HTBOTTOM:
        case HTTOPLEFT: case HTTOPRIGHT: case HTBOTTOMLEFT: case HTBOTTOMRIGHT:
            if (w->style & WS_THICKFRAME) StartTracking(w, hit, p);
            break;
        }
        return 0;
    }
    case WM_NCLBUTTONDBLCLK: {
        int hit = (int)(INT_PTR)wParam;
        if (hit == HTSYSMENU && (w->style & WS_SYSMENU)) SendTo(w, WM_SYSCOMMAND, SC_CLOSE, lParam);
        else if (hit == HTCAPTION && (w->style & WS_MINIMIZE)) SendTo(w, WM_SYSCOMMAND, SC_RESTORE, lParam);
        else if (hit == HTCAPTION && (w->style & WS_MAXIMIZEBOX) && IsTopLevel(w))
            SendTo(w, WM_SYSCOMMAND, (w->style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE, lParam);
        else if (hit == HTMINBUTTON || hit == HTMAXBUTTON || hit == HTMENU)
            return DefWindowProc(hwnd, WM_NCLBUTTONDOWN, wParam, lParam);
        return 0;
    }
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0) {
        case SC_CLOSE: SendTo(w, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); break;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
        case SC_KEYMENU: {
            Window* top = TopLevelOf(w);
            // Alt+Space opens the top-level window's system menu, Alt+- the one
            // of the captioned child window the focus is in.
            Window* sys = nullptr;
            if (lParam == ' ') sys = top;
            else if (lParam == '-')
                for (Window* c = w; c && c != top; c = c->parent)
                    if ((c->style & WS_SYSMENU) && (c->style & WS_CAPTION) == WS_CAPTION) sys = c;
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
            PostMessage(H(top), WM_SYSCOMMAND, SC_CLOSE, 0);
        } else if (wParam == VK_F10) {
            SendTo(w, WM_SYSCOMMAND, SC_KEYMENU, 0);
        }
        return 0;
    case WM_SYSKEYUP:
        if (wParam == VK_MENU && altAlone) {
            altAlone = false;
            SendTo(w, WM_SYSCOMMAND, SC_KEYMENU, 0);
        }
        return 0;
    case WM_SYSCHAR:
        if (wParam != VK_RETURN && wParam != VK_ESCAPE && wParam != VK_TAB)
            SendTo(w, WM_SYSCOMMAND, SC_KEYMENU, (LPARAM)wParam);
        return 0;
    case WM_QUERYDRAGICON: return (LRESULT)w->cls->wc.hIcon;
    case WM_DROPFILES: DragFinish((HDROP)wParam); return 0;
    }
    return 0;
}
