// tree.cpp: the window tree (parents, owners, z-order, relations, hit testing,
// the enabled and shown states) and what a window holds: words, text, system data.
#include "platform/core/core.h"

#include <algorithm>
#include <cstring>

// Keeps the windows in a tree under g.root, tracks owners apart from that tree, and reads or
// changes what a window record holds. A parent's children vector is the z-order itself, front
// first; relations, raising and hit testing rely on it agreeing with the parent pointers.
// Rectangles are in screen coordinates, so changing parents means shifting the whole subtree. Text
// travels as messages to the window procedure, while words, styles and system data are read
// straight from the record.
bool IsTopLevel(const Window* w) { return w && w->parent == g.root; }

// Climbs until the parent is the root. The root, or a window without a parent, comes back as
// itself, and null stays null.
Window* TopLevelOf(Window* w)
{
    while (w && w->parent && w->parent != g.root) w = w->parent;
    return w;
}

HWND TopLevelOf(HWND hwnd)
{
    Window* w = W(hwnd);
    return w ? H(TopLevelOf(w)) : 0;
}

// Counts `top` itself as inside. A null `x` gives false, so g.focus or g.capture can be passed
// unchecked.
bool InSubtree(const Window* x, const Window* top)
{
    for (; x; x = x->parent)
        if (x == top) return true;
    return false;
}

// ---- Tree and z-order
void Unlink(Window* w)
{
    if (!w->parent) return;
    auto& v = w->parent->children;
    // Only the list entry goes; w->parent keeps its value until the caller changes it.
    v.erase(std::remove(v.begin(), v.end(), w), v.end());
}

// Follows the whole owner chain: if A owns B and B owns C, C is owned by A. A window does not own
// itself through this test.
bool IsOwnedBy(const Window* w, const Window* owner)
{
    for (const Window* o = w->owner; o; o = o->owner)
        if (o == owner) return true;
    return false;
}

// The window must have a parent. Siblings that are not top-level are simply put in front;
// top-level windows also keep the topmost and owner order.
void RaiseInList(Window* w)
{
    auto& v = w->parent->children;
    v.erase(std::remove(v.begin(), v.end(), w), v.end());
    size_t at = 0;
    if (IsTopLevel(w)) {
        // Stay below topmost windows unless topmost too.
        if (!(w->exStyle & WS_EX_TOPMOST))
            while (at < v.size() && (v[at]->exStyle & WS_EX_TOPMOST)) ++at;
    }
    v.insert(v.begin() + at, w);
    if (IsTopLevel(w)) {
        // Owned windows move to just in front of their owner, keeping their order among
        // themselves: [T, B, A, P] with P owned by B becomes [T, P, B, A]. They are collected
        // first because erasing would upset the loop over the same vector.
        std::vector<Window*> owned;
        for (Window* o : v)
            if (o != w && IsOwnedBy(o, w)) owned.push_back(o);
        for (Window* o : owned) v.erase(std::remove(v.begin(), v.end(), o), v.end());
        // Looked up afresh, since the erasing may have shifted the window.
        auto pos = std::find(v.begin(), v.end(), w);
        v.insert(pos, owned.begin(), owned.end());
    }
}

HWND GetParent(HWND hwnd)
{
    Window* w = W(hwnd);
    if (!w) return 0;
    // The style decides, not the tree: a top-level window without WS_CHILD reports its owner, or
    // 0, and not the screen.
    if (w->style & WS_CHILD) return H(w->parent);
    return H(w->owner);
}

HWND SetParent(HWND hwnd, HWND parent)
{
    Window* w = W(hwnd);
    Window* p = parent ? W(parent) : g.root;
    if (!w || !p || w == p) return 0;
    HWND old = GetParent(hwnd);
    // Taken before anything moves, as ExposeArea needs the area the window used to cover.
    Region before = VisibleRegion(w, false, false);
    POINT o1 = ParentClientOrigin(w);
    Unlink(w);
    w->parent = p;
    p->children.insert(p->children.begin(), w);
    POINT o2 = ParentClientOrigin(w);
    // Keeps the place relative to the parent's client area: if the origin goes from (100, 50) to
    // (300, 80), everything shifts by (200, 30).
    OffsetTree(w, o2.x - o1.x, o2.y - o1.y);
    ExposeArea(before, w);
    RepaintWhole(w);
    return old;
}

HWND GetWindow(HWND hwnd, UINT relation)
{
    Window* w = W(hwnd);
    if (!w) return 0;
    // These two need no siblings, so they are answered before the parent check.
    switch (relation) {
    case GW_CHILD:
        return w->children.empty() ? 0 : H(w->children.front());
    case GW_OWNER:
        return H(w->owner);
    }
    if (!w->parent) return 0;
    auto& v = w->parent->children;
    // A window with a parent is expected in its list, so front() and back() below have an element
    // to return.
    auto it = std::find(v.begin(), v.end(), w);
    switch (relation) {
    case GW_HWNDFIRST:
        return H(v.front());
    case GW_HWNDLAST:
        return H(v.back());
    case GW_HWNDNEXT:
        return (it + 1) < v.end() ? H(*(it + 1)) : 0;
    case GW_HWNDPREV:
        return it > v.begin() ? H(*(it - 1)) : 0;
    }
    return 0;
}

HWND GetTopWindow(HWND hwnd)
{
    Window* w = hwnd ? W(hwnd) : g.root;
    return w && !w->children.empty() ? H(w->children.front()) : 0;
}

HWND GetNextWindow(HWND hwnd, UINT relation) { return GetWindow(hwnd, relation); }
HWND GetDesktopWindow(void) { return H(g.root); }

// The root has a live record but does not count, so PostMessage refuses its handle.
BOOL IsWindow(HWND hwnd)
{
    Window* w = W(hwnd);
    return w && w != g.root;
}

BOOL IsChild(HWND parent, HWND hwnd)
{
    Window* p = W(parent);
    Window* w = W(hwnd);
    // Starting at the parent keeps a window from being its own child. Descendants at any depth
    // count; owned windows do not.
    return p && w && InSubtree(w->parent, p);
}

BOOL IsWindowVisible(HWND hwnd)
{
    Window* w = W(hwnd);
    return w && IsVisibleNow(w);
}

BOOL IsWindowEnabled(HWND hwnd)
{
    Window* w = W(hwnd);
    return w && !(w->style & WS_DISABLED);
}

BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    Window* w = W(hwnd);
    if (!w) return FALSE;
    BOOL wasDisabled = (w->style & WS_DISABLED) != 0;
    if (enable)
        w->style &= ~WS_DISABLED;
    else
        w->style |= WS_DISABLED;
    // Already in the requested state, so no WM_ENABLE goes out: a disabled window (1) asked to
    // disable (!0 = 1) returns here.
    if (wasDisabled == !enable) return wasDisabled;
    if (!enable) {
        // A window that waits (under a modal box) holds neither the pointer
        // nor a frame drag: the button's release would never reach it.
        if (InSubtree(g.focus, w)) SetFocus(0);
        if (InSubtree(g.capture, w)) ReleaseCapture();
        if (InSubtree(g.tracking, w)) g.tracking = nullptr;
    }
    // The handler may destroy the window, so its record is not read after this.
    SendTo(w, WM_ENABLE, enable ? 1 : 0, 0);
    return wasDisabled;
}

BOOL IsIconic(HWND hwnd)
{
    Window* w = W(hwnd);
    return w && (w->style & WS_MINIMIZE) != 0;
}

BOOL IsZoomed(HWND hwnd)
{
    Window* w = W(hwnd);
    return w && (w->style & WS_MAXIMIZE) != 0;
}

// Walks down from the screen, one level a turn, and answers with the deepest window reached; bare
// desktop gives 0.
HWND WindowFromPoint(POINT p)
{
    Window* at = g.root;
    for (;;) {
        Window* next = nullptr;
        RECT client = at == g.root ? RECT{0, 0, g.screenW, g.screenH} : ClientRectScreen(at);
        // A point on the frame belongs to this window, since children live in the client area.
        if (at != g.root && !PtInRect(&client, p)) break;
        if (at->style & WS_MINIMIZE) break;
        // Front first, so the first hit is the one seen on top.
        for (Window* c : at->children) {
            if (!(c->style & WS_VISIBLE)) continue;
            if (PtInRect(&c->rect, p)) {
                next = c;
                break;
            }
        }
        if (!next) break;
        at = next;
        if (at->style & WS_DISABLED) break;  // a disabled window takes its children's clicks
    }
    return at == g.root ? 0 : H(at);
}

// Looks one level down only, and disabled children count. A point outside the client area gives 0,
// one that hits no child gives the parent.
HWND ChildWindowFromPoint(HWND parent, POINT client)
{
    Window* p = W(parent);
    if (!p) return 0;
    POINT s = client;
    ClientToScreen(parent, &s);
    RECT c = ClientRectScreen(p);
    if (!PtInRect(&c, s)) return 0;
    for (Window* ch : p->children)
        if ((ch->style & WS_VISIBLE) && PtInRect(&ch->rect, s)) return H(ch);
    return parent;
}

// ---- Words, text, system data
WORD GetWindowWord(HWND hwnd, int index)
{
    Window* w = W(hwnd);
    if (!w) return 0;
    if (index >= 0) {
        // With 8 extra bytes, index 6 is the last that fits (6 + 2 = 8).
        if ((size_t)index + 2 > w->extra.size()) return 0;
        // Low byte first, the order SetWindowWord stores.
        return (WORD)(w->extra[index] | w->extra[index + 1] << 8);
    }
    switch (index) {
    case GWW_HINSTANCE:
        return (WORD)(UINT_PTR)w->instance;
    case GWW_HWNDPARENT:
        return WORD_FROM_HWND(GetParent(hwnd));
    case GWW_ID:
        return w->ctrlId;
    }
    return 0;
}

WORD SetWindowWord(HWND hwnd, int index, WORD value)
{
    Window* w = W(hwnd);
    if (!w) return 0;
    // Read before the write so the caller gets the previous value. GWW_HWNDPARENT is read-only
    // here.
    WORD old = GetWindowWord(hwnd, index);
    if (index >= 0) {
        if ((size_t)index + 2 > w->extra.size()) return 0;
        w->extra[index] = (uint8_t)value;
        w->extra[index + 1] = (uint8_t)(value >> 8);
    } else if (index == GWW_ID) {
        w->ctrlId = value;
    } else if (index == GWW_HINSTANCE) {
        w->instance = (HINSTANCE)(UINT_PTR)value;
    }
    return old;
}

LONG GetWindowLong(HWND hwnd, int index)
{
    Window* w = W(hwnd);
    if (!w) return 0;
    if (index >= 0) {
        if ((size_t)index + 4 > w->extra.size()) return 0;
        uint32_t v = 0;
        // Copied bytewise because the index need not be aligned for a 32-bit read.
        std::memcpy(&v, &w->extra[index], 4);
        return (LONG)v;
    }
    if (index == GWL_STYLE) return (LONG)w->style;
    if (index == GWL_EXSTYLE) return (LONG)w->exStyle;
    // The remaining indexes are words, widened without a sign.
    return GetWindowWord(hwnd, index);
}

LONG SetWindowLong(HWND hwnd, int index, LONG value)
{
    Window* w = W(hwnd);
    if (!w) return 0;
    LONG old = GetWindowLong(hwnd, index);
    if (index >= 0) {
        if ((size_t)index + 4 > w->extra.size()) return 0;
        std::memcpy(&w->extra[index], &value, 4);
    } else if (index == GWL_STYLE) {
        // These bits record the current state that IsWindowVisible, IsIconic and IsZoomed test, so
        // a new style leaves them alone: setting 0 on a visible window keeps WS_VISIBLE.
        DWORD keep = WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE;
        w->style = (w->style & keep) | ((DWORD)value & ~keep);
    } else if (index == GWL_EXSTYLE) {
        w->exStyle = (DWORD)value;
    } else {
        SetWindowWord(hwnd, index, (WORD)value);
    }
    return old;
}

WNDPROC GetWindowProc(HWND hwnd)
{
    Window* w = W(hwnd);
    return w ? w->proc : nullptr;
}

WNDPROC SetWindowProc(HWND hwnd, WNDPROC proc)
{
    Window* w = W(hwnd);
    // A null procedure is refused, as SendTo would then drop every message to the window. The old
    // one is returned so that the new one can pass messages on through CallWindowProc.
    if (!w || !proc) return nullptr;
    WNDPROC old = w->proc;
    w->proc = proc;
    return old;
}

int GetDlgCtrlID(HWND hwnd)
{
    Window* w = W(hwnd);
    // Goes through short so the sign survives: 0xFFFF comes back as -1.
    return w ? (int)(short)w->ctrlId : 0;
}

HINSTANCE GetWindowInstance(HWND hwnd)
{
    Window* w = W(hwnd);
    return w ? w->instance : nullptr;
}

void* GetWindowSystemData(HWND hwnd)
{
    Window* w = W(hwnd);
    return w ? w->systemData : nullptr;
}

void SetWindowSystemData(HWND hwnd, void* data, void (*release)(void*))
{
    Window* w = W(hwnd);
    if (!w) return;
    // Data set earlier is not released here; pointer and release function are replaced as a pair.
    w->systemData = data;
    w->releaseSystemData = release;
}

int GetWindowText(HWND hwnd, LPSTR buffer, int size)
{
    Window* w = W(hwnd);
    if (!buffer || size <= 0) return 0;
    // Leaves a valid empty string even when the handle is dead or the procedure writes nothing.
    buffer[0] = 0;
    if (!w) return 0;
    return (int)SendTo(w, WM_GETTEXT, (WPARAM)size, (LPARAM)buffer);
}

int GetWindowTextLength(HWND hwnd)
{
    Window* w = W(hwnd);
    return w ? (int)SendTo(w, WM_GETTEXTLENGTH, 0, 0) : 0;
}

void SetWindowText(HWND hwnd, LPCSTR text)
{
    Window* w = W(hwnd);
    // Null is sent as an empty string, so the handler gets a readable pointer.
    if (w) SendTo(w, WM_SETTEXT, 0, (LPARAM)(text ? text : ""));
}

BOOL FlashWindow(HWND hwnd, BOOL invert)
{
    Window* w = W(hwnd);
    if (!w) return FALSE;
    // Read before the flag changes, so the caller learns how the caption stood until now.
    BOOL was = CaptionActive(w);
    if (invert)
        w->flashed = !w->flashed;
    else
        w->flashed = false;
    // The frame is redrawn at once, without waiting for WM_PAINT.
    if (IsVisibleNow(w)) NcPaint(w);
    return was;
}

BOOL DragAcceptFiles(HWND hwnd, BOOL accept)
{
    Window* w = W(hwnd);
    if (!w) return FALSE;
    w->acceptFiles = accept != 0;
    return TRUE;
}
