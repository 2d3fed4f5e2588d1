// queue.cpp: the one queue (posted messages in posting order, input in order
// of arrival, paint when nothing else is pending, timers last), sending, and
// the loop calls that read and dispatch it.
#include "platform/core/core.h"
#include "platform/backend/backend.h"

#include <new>
#include <algorithm>
#include <cstdio>

// One box at a time: a paint that fails again under the box is dropped.
static void ReportOutOfMemory()
{
    if (g.reportingOutOfMemory) return;
    g.reportingOutOfMemory = true;
    try {
        MessageBox(0, "Not enough memory", "ERROR", MB_OK | MB_ICONEXCLAMATION);
    } catch (const std::bad_alloc&) {
        MessageBeep(MB_ICONEXCLAMATION);
    }
    g.reportingOutOfMemory = false;
}

// ---- Sending and posting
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
    g.timers.push_back(Timer{hwnd, id, std::max(1u, elapse), GetTickCount() + std::max(1u, elapse)});
    return id ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT id)
{
    size_t before = g.timers.size();
    g.timers.erase(
        std::remove_if(g.timers.begin(), g.timers.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; }),
        g.timers.end());
    return g.timers.size() != before;
}

// ---- The loop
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
            if (hwnd || first || last) {  // a filtered loop leaves input for the others
                ++i;
                continue;
            }
            MSG m;
            bool made = false;
            if (!g.raw.empty()) {
                RawInput in = g.raw.front();
                g.raw.pop_front();
                made = TranslateRaw(in, &m);
            }
            if (!made) {
                g.posted.erase(g.posted.begin() + (ptrdiff_t)i);
                continue;
            }
            if (remove)
                g.posted.erase(g.posted.begin() + (ptrdiff_t)i);
            else
                g.posted[i] = m;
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
    for (Timer& t : g.timers) {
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
    DWORD now = GetTickCount();
    if (now - g.lastKeepAlive < 15) return;
    g.lastKeepAlive = now;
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
            if (!g.quitPosted && g.raw.empty() && g.posted.empty() && !NextWindowToPaint()) {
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
        std::snprintf(text, sizeof text, "message 0x%04X left %d device context(s) unreleased", msg->message,
                      (int)(g.liveDCs.size() - dcsBefore));
        AddFault(text);
    }
    return r;
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}
