// window.cpp: window classes, windows and their words, the window tree with
// its z-order, showing, moving, sizing, minimizing, and destruction.
#include "platform/core/state.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

Platform g;

Window* W(HWND hwnd)
{
    UINT_PTR v = (UINT_PTR)hwnd;
    if (v == 0 || v > 0xFFFF || g.byId.empty()) return nullptr;
    return g.byId[v];
}

static Window* Live(HWND hwnd)
{
    Window* w = W(hwnd);
    return w;
}

// Handles count up and wrap, skipping live ones, so a destroyed window's
// number comes back only after some 65000 other windows.
static WORD AllocateId()
{
    if (g.byId.empty()) g.byId.assign(0x10000, nullptr);
    for (int tries = 0; tries < 0x10000; ++tries) {
        WORD id = g.nextId++;
        if (g.nextId == 0) g.nextId = kFirstWindowId;
        if (id >= kFirstWindowId && !g.byId[id]) return id;
    }
    return 0;
}

bool IsTopLevel(const Window* w) { return w && w->parent == g.root; }

static Window* TopLevelOf(Window* w)
{
    while (w && w->parent && w->parent != g.root) w = w->parent;
    return w;
}

// ============================================================================
// Classes
// ============================================================================
static WindowClass* FindClass(LPCSTR name, HINSTANCE instance)
{
    if (!name) return nullptr;
    std::string key;
    if (IS_INTRESOURCE(name)) {
        if (name == WC_DIALOG) key = "#32770";
        else return nullptr;
    } else {
        key = name;
    }
    WindowClass* globalMatch = nullptr;
    for (WindowClass* c : g.classes) {
        if (strcasecmp(c->name.c_str(), key.c_str()) != 0) continue;
        if (c->wc.hInstance == instance && !c->global) return c;
        if (c->global || !c->wc.hInstance) globalMatch = c;
        else if (!globalMatch) globalMatch = c;
    }
    return globalMatch;
}

ATOM RegisterClass(const WNDCLASS* wc)
{
    if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) return 0;
    std::string name = IS_INTRESOURCE(wc->lpszClassName) ? "#32770" : wc->lpszClassName;
    for (WindowClass* c : g.classes)
        if (strcasecmp(c->name.c_str(), name.c_str()) == 0 && c->wc.hInstance == wc->hInstance)
            return 0;
    auto* c = new WindowClass;
    c->name = name;
    c->wc = *wc;
    c->wc.lpszClassName = nullptr;
    c->global = (wc->style & CS_GLOBALCLASS) || !wc->hInstance;
    g.classes.push_back(c);
    return (ATOM)(0xC000 + g.classes.size());
}

BOOL UnregisterClass(LPCSTR className, HINSTANCE instance)
{
    WindowClass* c = FindClass(className, instance);
    if (!c) return FALSE;
    for (Window* w : g.byId)
        if (w && w->cls == c) return FALSE;
    g.classes.erase(std::find(g.classes.begin(), g.classes.end(), c));
    delete c;
    return TRUE;
}

BOOL GetClassInfo(HINSTANCE instance, LPCSTR className, WNDCLASS* wc)
{
    WindowClass* c = FindClass(className, instance);
    if (!c) return FALSE;
    if (wc) {
        *wc = c->wc;
        wc->lpszClassName = className;
    }
    return TRUE;
}

int GetClassName(HWND hwnd, LPSTR buffer, int size)
{
    Window* w = Live(hwnd);
    if (!w || !buffer || size <= 0) return 0;
    int n = std::min<int>((int)w->cls->name.size(), size - 1);
    std::memcpy(buffer, w->cls->name.data(), n);
    buffer[n] = 0;
    return n;
}

BOOL IsWindowClass(HWND hwnd, LPCSTR className)
{
    Window* w = Live(hwnd);
    return w && className && strcasecmp(w->cls->name.c_str(), className) == 0;
}

UINT_PTR GetClassLongPtr(HWND hwnd, int index)
{
    Window* w = Live(hwnd);
    if (!w) return 0;
    switch (index) {
    case GCW_HBRBACKGROUND: return (UINT_PTR)w->cls->wc.hbrBackground;
    case GCW_HCURSOR: return (UINT_PTR)w->cls->wc.hCursor;
    case GCW_HICON: return (UINT_PTR)w->cls->wc.hIcon;
    case GCW_STYLE: return w->cls->wc.style;
    }
    return 0;
}

UINT_PTR SetClassLongPtr(HWND hwnd, int index, UINT_PTR value)
{
    Window* w = Live(hwnd);
    if (!w) return 0;
    UINT_PTR old = GetClassLongPtr(hwnd, index);
    switch (index) {
    case GCW_HBRBACKGROUND: w->cls->wc.hbrBackground = (HBRUSH)value; break;
    case GCW_HCURSOR: w->cls->wc.hCursor = (HCURSOR)value; break;
    case GCW_HICON: w->cls->wc.hIcon = (HICON)value; break;
    case GCW_STYLE: w->cls->wc.style = (UINT)value; break;
    }
    return old;
}

WORD GetClassWord(HWND hwnd, int index) { return (WORD)GetClassLongPtr(hwnd, index); }
WORD SetClassWord(HWND hwnd, int index, WORD value) { return (WORD)SetClassLongPtr(hwnd, index, value); }

// ============================================================================
// Geometry
// ============================================================================
RECT ClientRectScreen(const Window* w)
{
    NCLAYOUT l;
    NcLayout(w, &l);
    RECT r = l.client;
    OffsetRect(&r, w->rect.left, w->rect.top);
    return r;
}

bool IsVisibleNow(const Window* w)
{
    for (; w; w = w->parent) {
        if (w == g.root) return true;
        if (!(w->style & WS_VISIBLE)) return false;
        if (w->parent && w->parent != g.root && (w->parent->style & WS_MINIMIZE)) return false;
    }
    return true;
}

static POINT ParentClientOrigin(const Window* w)
{
    if (!w->parent || w->parent == g.root) return POINT{0, 0};
    RECT c = ClientRectScreen(w->parent);
    return POINT{c.left, c.top};
}

void GetWindowRect(HWND hwnd, RECT* rect)
{
    Window* w = Live(hwnd);
    if (!rect) return;
    if (!w) {
        SetRectEmpty(rect);
        return;
    }
    *rect = w->rect;
}

void GetClientRect(HWND hwnd, RECT* rect)
{
    Window* w = Live(hwnd);
    if (!rect) return;
    if (!w) {
        SetRectEmpty(rect);
        return;
    }
    RECT c = ClientRectScreen(w);
    *rect = RECT{0, 0, std::max(0, c.right - c.left), std::max(0, c.bottom - c.top)};
}

void ClientToScreen(HWND hwnd, POINT* p)
{
    Window* w = Live(hwnd);
    if (!w || !p) return;
    RECT c = ClientRectScreen(w);
    p->x += c.left;
    p->y += c.top;
}

void ScreenToClient(HWND hwnd, POINT* p)
{
    Window* w = Live(hwnd);
    if (!w || !p) return;
    RECT c = ClientRectScreen(w);
    p->x -= c.left;
    p->y -= c.top;
}

void MapWindowPoints(HWND from, HWND to, POINT* points, UINT count)
{
    for (UINT i = 0; i < count; ++i) {
        if (from) ClientToScreen(from, &points[i]);
        if (to) ScreenToClient(to, &points[i]);
    }
}

void AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle)
{
    // A scratch window record gives the same frame the real one will have.
    Window tmp;
    WindowClass cls;
    tmp.cls = &cls;
    tmp.style = style & ~WS_MINIMIZE;
    tmp.exStyle = exStyle;
    tmp.parent = (style & WS_CHILD) ? nullptr : g.root;
    tmp.rect = RECT{0, 0, 1000, 1000};
    tmp.menu = menu ? (HMENU)1 : nullptr;
    NCLAYOUT l;
    NcLayout(&tmp, &l);
    rect->left -= l.client.left;
    rect->top -= l.client.top;
    rect->right += 1000 - l.client.right;
    rect->bottom += 1000 - l.client.bottom;
}

void AdjustWindowRect(RECT* rect, DWORD style, BOOL menu) { AdjustWindowRectEx(rect, style, menu, 0); }

// ============================================================================
// Tree and z-order
// ============================================================================
static void Unlink(Window* w)
{
    if (!w->parent) return;
    auto& v = w->parent->children;
    v.erase(std::remove(v.begin(), v.end(), w), v.end());
}

static bool IsOwnedBy(const Window* w, const Window* owner)
{
    for (const Window* o = w->owner; o; o = o->owner)
        if (o == owner) return true;
    return false;
}

// Puts a window at the front of its siblings; a top-level window brings the
// windows it owns along, so they stay above it.
static void RaiseInList(Window* w)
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
        std::vector<Window*> owned;
        for (Window* o : v)
            if (o != w && IsOwnedBy(o, w)) owned.push_back(o);
        for (Window* o : owned) v.erase(std::remove(v.begin(), v.end(), o), v.end());
        auto pos = std::find(v.begin(), v.end(), w);
        v.insert(pos, owned.begin(), owned.end());
    }
}

HWND GetParent(HWND hwnd)
{
    Window* w = Live(hwnd);
    if (!w) return 0;
    if (w->style & WS_CHILD) return H(w->parent);
    return H(w->owner);
}

HWND SetParent(HWND hwnd, HWND parent)
{
    Window* w = Live(hwnd);
    Window* p = parent ? Live(parent) : g.root;
    if (!w || !p || w == p) return 0;
    HWND old = GetParent(hwnd);
    Region before = VisibleRegion(w, false, false);
    int dx = 0, dy = 0;
    POINT o1 = ParentClientOrigin(w);
    Unlink(w);
    w->parent = p;
    p->children.insert(p->children.begin(), w);
    POINT o2 = ParentClientOrigin(w);
    dx = o2.x - o1.x;
    dy = o2.y - o1.y;
    std::vector<Window*> stack{w};
    while (!stack.empty()) {
        Window* x = stack.back();
        stack.pop_back();
        OffsetRect(&x->rect, dx, dy);
        x->update.Offset(dx, dy);
        for (Window* c : x->children) stack.push_back(c);
    }
    ExposeArea(before, w);
    InvalidateWindowRegion(w, VisibleRegion(w, false, false), true, true);
    return old;
}

HWND GetWindow(HWND hwnd, UINT relation)
{
    Window* w = Live(hwnd);
    if (!w) return 0;
    switch (relation) {
    case GW_CHILD: return w->children.empty() ? 0 : H(w->children.front());
    case GW_OWNER: return H(w->owner);
    }
    if (!w->parent) return 0;
    auto& v = w->parent->children;
    auto it = std::find(v.begin(), v.end(), w);
    switch (relation) {
    case GW_HWNDFIRST: return H(v.front());
    case GW_HWNDLAST: return H(v.back());
    case GW_HWNDNEXT: return (it + 1) < v.end() ? H(*(it + 1)) : 0;
    case GW_HWNDPREV: return it > v.begin() ? H(*(it - 1)) : 0;
    }
    return 0;
}

HWND GetTopWindow(HWND hwnd)
{
    Window* w = hwnd ? Live(hwnd) : g.root;
    return w && !w->children.empty() ? H(w->children.front()) : 0;
}

HWND GetNextWindow(HWND hwnd, UINT relation) { return GetWindow(hwnd, relation); }
HWND GetDesktopWindow(void) { return H(g.root); }

BOOL IsWindow(HWND hwnd)
{
    Window* w = W(hwnd);
    return w && w != g.root;
}

BOOL IsChild(HWND parent, HWND hwnd)
{
    Window* p = Live(parent);
    Window* w = Live(hwnd);
    if (!p || !w) return FALSE;
    for (Window* x = w->parent; x; x = x->parent)
        if (x == p) return TRUE;
    return FALSE;
}

BOOL IsWindowVisible(HWND hwnd)
{
    Window* w = Live(hwnd);
    return w && IsVisibleNow(w);
}

BOOL IsWindowEnabled(HWND hwnd)
{
    Window* w = Live(hwnd);
    return w && !(w->style & WS_DISABLED);
}

BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    Window* w = Live(hwnd);
    if (!w) return FALSE;
    BOOL wasDisabled = (w->style & WS_DISABLED) != 0;
    if (enable) w->style &= ~WS_DISABLED;
    else w->style |= WS_DISABLED;
    if (wasDisabled == !enable) return wasDisabled;
    if (!enable) {
        for (Window* f = g.focus; f; f = f->parent)
            if (f == w) {
                SetFocus(0);
                break;
            }
        if (g.capture == w) ReleaseCapture();
    }
    SendTo(w, WM_ENABLE, enable ? 1 : 0, 0);
    return wasDisabled;
}

BOOL IsIconic(HWND hwnd)
{
    Window* w = Live(hwnd);
    return w && (w->style & WS_MINIMIZE) != 0;
}

BOOL IsZoomed(HWND hwnd)
{
    Window* w = Live(hwnd);
    return w && (w->style & WS_MAXIMIZE) != 0;
}

HWND WindowFromPoint(POINT p)
{
    Window* at = g.root;
    for (;;) {
        Window* next = nullptr;
        RECT client = at == g.root ? RECT{0, 0, g.screenW, g.screenH} : ClientRectScreen(at);
        if (at != g.root && !PtInRect(&client, p)) break;
        if (at->style & WS_MINIMIZE) break;
        for (Window* c : at->children) {
            if (!(c->style & WS_VISIBLE)) continue;
            if (PtInRect(&c->rect, p)) {
                next = c;
                break;
            }
        }
        if (!next) break;
        at = next;
        if (at->style & WS_DISABLED) break;     // a disabled window takes its children's clicks
    }
    return at == g.root ? 0 : H(at);
}

HWND ChildWindowFromPoint(HWND parent, POINT client)
{
    Window* p = Live(parent);
    if (!p) return 0;
    POINT s = client;
    ClientToScreen(parent, &s);
    RECT c = ClientRectScreen(p);
    if (!PtInRect(&c, s)) return 0;
    for (Window* ch : p->children)
        if ((ch->style & WS_VISIBLE) && PtInRect(&ch->rect, s)) return H(ch);
    return parent;
}

// ============================================================================
// Creation
// ============================================================================
static void DefaultPlacement(Window* w, int& x, int& y, int& cx, int& cy)
{
    static int cascade = 0;
    if (x == CW_USEDEFAULT) {
        x = 16 + 24 * (cascade % 8);
        y = 16 + 24 * (cascade % 8);
        ++cascade;
    } else if (y == CW_USEDEFAULT) {
        y = 0;
    }
    if (cx == CW_USEDEFAULT) {
        RECT area = w->parent == g.root ? RECT{0, 0, g.screenW, g.screenH} : ClientRectScreen(w->parent);
        cx = (area.right - area.left) * 3 / 4;
        cy = (area.bottom - area.top) * 3 / 4;
    }
}

HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU menuOrId, HINSTANCE instance,
                    void* param)
{
    if (!g.started) return 0;
    WindowClass* cls = FindClass(className, instance);
    if (!cls) return 0;
    Window* p = nullptr;
    if (style & WS_CHILD) {
        p = Live(parent);
        if (!p) return 0;
    }
    WORD id = AllocateId();
    if (!id) return 0;
    auto* w = new Window;
    w->id = id;
    w->cls = cls;
    w->proc = cls->wc.lpfnWndProc;
    w->style = style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
    w->exStyle = exStyle;
    w->instance = instance;
    w->extra.assign(std::max(0, cls->wc.cbWndExtra), 0);
    if (style & WS_CHILD) {
        w->parent = p;
        w->ctrlId = (WORD)(UINT_PTR)menuOrId;
    } else {
        w->parent = g.root;
        Window* o = Live(parent);
        w->owner = o ? TopLevelOf(o) : nullptr;
        if (!(style & WS_POPUP)) w->style |= WS_CAPTION | WS_CLIPSIBLINGS;   // overlapped windows always have a caption
        w->style |= WS_CLIPSIBLINGS;
        if (menuOrId) w->menu = menuOrId;
        else if (cls->wc.lpszMenuName) w->menu = LoadMenu(instance, cls->wc.lpszMenuName);
    }
    if (exStyle & WS_EX_ACCEPTFILES) w->acceptFiles = true;
    g.byId[id] = w;
    w->parent->children.insert(w->parent->children.begin(), w);
    if (IsTopLevel(w)) RaiseInList(w);

    DefaultPlacement(w, x, y, width, height);
    POINT o = ParentClientOrigin(w);
    w->rect = RECT{o.x + x, o.y + y, o.x + x + std::max(0, width), o.y + y + std::max(0, height)};
    w->normal = RECT{x, y, x + width, y + height};

    CREATESTRUCT cs{};
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menuOrId;
    cs.hwndParent = parent;
    cs.cx = width;
    cs.cy = height;
    cs.x = x;
    cs.y = y;
    cs.style = (LONG)style;
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    HWND hwnd = H(w);
    if (!SendTo(w, WM_NCCREATE, 0, (LPARAM)&cs)) {
        DestroyWindow(hwnd);
        return 0;
    }
    if (SendTo(w, WM_CREATE, 0, (LPARAM)&cs) == -1) {
        DestroyWindow(hwnd);
        return 0;
    }
    if (!IsWindow(hwnd)) return 0;
    RECT c;
    GetClientRect(hwnd, &c);
    SendTo(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.right, c.bottom));
    RECT cs2 = ClientRectScreen(w);
    POINT po = ParentClientOrigin(w);
    SendTo(w, WM_MOVE, 0, MAKELPARAM(cs2.left - po.x, cs2.top - po.y));
    if (!IsWindow(hwnd)) return 0;
    if (style & WS_MINIMIZE) ShowWindow(hwnd, SW_SHOWMINIMIZED);
    else if (style & WS_MAXIMIZE) ShowWindow(hwnd, SW_SHOWMAXIMIZED);
    else if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
    return IsWindow(hwnd) ? hwnd : 0;
}

HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                  int height, HWND parent, HMENU menuOrId, HINSTANCE instance, void* param)
{
    return CreateWindowEx(0, className, windowName, style, x, y, width, height, parent, menuOrId,
                          instance, param);
}

// ============================================================================
// Destruction
// ============================================================================
static void SendDestroy(Window* w)
{
    // The window hears WM_DESTROY before its children, as on the original.
    SendTo(w, WM_DESTROY, 0, 0);
    std::vector<Window*> kids = w->children;
    for (Window* c : kids) SendDestroy(c);
}

static void Release(Window* w)
{
    std::vector<Window*> kids = w->children;
    for (Window* c : kids) Release(c);
    SendTo(w, WM_NCDESTROY, 0, 0);
    if (w->releaseSystemData && w->systemData) w->releaseSystemData(w->systemData);
    w->systemData = nullptr;
    if (w->menu && IsTopLevel(w)) DestroyMenu(w->menu);
    Unlink(w);
    g.byId[w->id] = nullptr;
    if (g.lastClickWindow == w) g.lastClickWindow = nullptr;
    if (g.tracking == w) g.tracking = nullptr;
    delete w;
}

static bool InSubtree(const Window* x, const Window* top)
{
    for (; x; x = x->parent)
        if (x == top) return true;
    return false;
}

BOOL DestroyWindow(HWND hwnd)
{
    Window* w = W(hwnd);
    if (!w || w->destroying || w == g.root) return FALSE;
    // Owned windows go first.
    if (IsTopLevel(w)) {
        std::vector<Window*> owned;
        for (Window* o : g.root->children)
            if (o->owner == w) owned.push_back(o);
        for (Window* o : owned) DestroyWindow(H(o));
        if (!IsWindow(hwnd)) return TRUE;
    }
    bool wasVisible = IsVisibleNow(w);
    Region area = wasVisible ? VisibleRegion(w, false, false) : Region();
    if (wasVisible) {
        w->style &= ~WS_VISIBLE;
        SaveUnderRestore(w, area);
        ExposeArea(area, w);
    }
    SaveUnderDrop(w);
    std::vector<Window*> stack{w};
    while (!stack.empty()) {
        Window* x = stack.back();
        stack.pop_back();
        x->destroying = true;
        for (Window* c : x->children) stack.push_back(c);
    }
    bool hadFocus = g.focus && InSubtree(g.focus, w);
    bool wasActive = g.active == w;
    if (g.capture && InSubtree(g.capture, w)) g.capture = nullptr;
    if (hadFocus) g.focus = nullptr;
    SendDestroy(w);
    if (wasActive) g.active = nullptr;
    Window* owner = w->owner;
    HWND parentForFocus = IsTopLevel(w) ? 0 : H(w->parent);
    Release(w);
    // A child that had the focus leaves it to its parent.
    if (hadFocus && !g.focus && parentForFocus && IsWindow(parentForFocus) && !W(parentForFocus)->destroying)
        SetFocus(parentForFocus);
    if (wasActive) {
        // Activation passes to the owner, or else to the topmost visible window.
        Window* next = owner && IsVisibleNow(owner) && !(owner->style & WS_DISABLED) ? owner : nullptr;
        if (!next)
            for (Window* t : g.root->children)
                if ((t->style & WS_VISIBLE) && !(t->style & WS_DISABLED)) {
                    next = t;
                    break;
                }
        if (next) ActivateWindow(next, false);
    }
    return TRUE;
}

void DestroyAllWindows(void)
{
    while (g.root && !g.root->children.empty()) {
        Window* t = g.root->children.back();
        if (!DestroyWindow(H(t))) break;
    }
}

// ============================================================================
// Words, text, system data
// ============================================================================
WORD GetWindowWord(HWND hwnd, int index)
{
    Window* w = Live(hwnd);
    if (!w) return 0;
    if (index >= 0) {
        if ((size_t)index + 2 > w->extra.size()) return 0;
        return (WORD)(w->extra[index] | w->extra[index + 1] << 8);
    }
    switch (index) {
    case GWW_HINSTANCE: return (WORD)(UINT_PTR)w->instance;
    case GWW_HWNDPARENT: return WORD_FROM_HWND(GetParent(hwnd));
    case GWW_ID: return w->ctrlId;
    }
    return 0;
}

WORD SetWindowWord(HWND hwnd, int index, WORD value)
{
    Window* w = Live(hwnd);
    if (!w) return 0;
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
    Window* w = Live(hwnd);
    if (!w) return 0;
    if (index >= 0) {
        if ((size_t)index + 4 > w->extra.size()) return 0;
        uint32_t v = 0;
        std::memcpy(&v, &w->extra[index], 4);
        return (LONG)v;
    }
    if (index == GWL_STYLE) return (LONG)w->style;
    if (index == GWL_EXSTYLE) return (LONG)w->exStyle;
    return GetWindowWord(hwnd, index);
}

LONG SetWindowLong(HWND hwnd, int index, LONG value)
{
    Window* w = Live(hwnd);
    if (!w) return 0;
    LONG old = GetWindowLong(hwnd, index);
    if (index >= 0) {
        if ((size_t)index + 4 > w->extra.size()) return 0;
        std::memcpy(&w->extra[index], &value, 4);
    } else if (index == GWL_STYLE) {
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
    Window* w = Live(hwnd);
    return w ? w->proc : nullptr;
}

WNDPROC SetWindowProc(HWND hwnd, WNDPROC proc)
{
    Window* w = Live(hwnd);
    if (!w || !proc) return nullptr;
    WNDPROC old = w->proc;
    w->proc = proc;
    return old;
}

int GetDlgCtrlID(HWND hwnd)
{
    Window* w = Live(hwnd);
    return w ? (int)(short)w->ctrlId : 0;
}

HINSTANCE GetWindowInstance(HWND hwnd)
{
    Window* w = Live(hwnd);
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
    w->systemData = data;
    w->releaseSystemData = release;
}

int GetWindowText(HWND hwnd, LPSTR buffer, int size)
{
    Window* w = Live(hwnd);
    if (!buffer || size <= 0) return 0;
    buffer[0] = 0;
    if (!w) return 0;
    return (int)SendTo(w, WM_GETTEXT, (WPARAM)size, (LPARAM)buffer);
}

int GetWindowTextLength(HWND hwnd)
{
    Window* w = Live(hwnd);
    return w ? (int)SendTo(w, WM_GETTEXTLENGTH, 0, 0) : 0;
}

void SetWindowText(HWND hwnd, LPCSTR text)
{
    Window* w = Live(hwnd);
    if (w) SendTo(w, WM_SETTEXT, 0, (LPARAM)(text ? text : ""));
}

BOOL FlashWindow(HWND hwnd, BOOL invert)
{
    Window* w = Live(hwnd);
    if (!w) return FALSE;
    BOOL was = CaptionActive(w);
    if (invert) w->flashed = !w->flashed;
    else w->flashed = false;
    if (IsVisibleNow(w)) NcPaint(w);
    return was;
}

BOOL DragAcceptFiles(HWND hwnd, BOOL accept)
{
    Window* w = Live(hwnd);
    if (!w) return FALSE;
    w->acceptFiles = accept != 0;
    return TRUE;
}

// ============================================================================
// Showing, moving, sizing
// ============================================================================
static void OffsetTree(Window* w, int dx, int dy)
{
    OffsetRect(&w->rect, dx, dy);
    w->update.Offset(dx, dy);
    for (Window* c : w->children) OffsetTree(c, dx, dy);
}

static void CopyScreen(const Region& area, int dx, int dy)
{
    // Copies pixels of `area` shifted by (-dx, -dy) into `area`; rows are
    // taken from a snapshot, so overlapping moves are safe.
    if (area.Empty() || (dx == 0 && dy == 0)) return;
    std::vector<uint32_t> row;
    for (const RECT& r : area.rects) {
        int w = r.right - r.left;
        row.resize(w);
        if (dy > 0) {
            for (int y = r.bottom - 1; y >= r.top; --y) {
                const uint32_t* src = &g.framebuffer[(size_t)(y - dy) * g.screenW + r.left - dx];
                std::copy(src, src + w, row.begin());
                std::copy(row.begin(), row.end(), &g.framebuffer[(size_t)y * g.screenW + r.left]);
            }
        } else {
            for (int y = r.top; y < r.bottom; ++y) {
                const uint32_t* src = &g.framebuffer[(size_t)(y - dy) * g.screenW + r.left - dx];
                std::copy(src, src + w, row.begin());
                std::copy(row.begin(), row.end(), &g.framebuffer[(size_t)y * g.screenW + r.left]);
            }
        }
        MarkDirty(r);
    }
}

// Moves and sizes a window, keeping what can be kept on screen and marking
// the rest (in it and beneath it) for repainting.
static void Reposition(Window* w, RECT nr, bool redraw)
{
    RECT old = w->rect;
    if (EqualRect(&old, &nr)) return;
    bool visible = IsVisibleNow(w);
    // A saved-under window that moves repaints what it uncovers; windows that
    // move beneath one make its saved pixels stale.
    SaveUnderDrop(w);
    if (visible && !g.saves.empty()) {
        RECT both;
        UnionRect(&both, &old, &nr);
        SaveUnderSpoil(both, w);
    }
    Region before = visible ? VisibleRegion(w, false, false) : Region();
    RECT oldClient = ClientRectScreen(w);
    bool sized = (old.right - old.left) != (nr.right - nr.left) ||
                 (old.bottom - old.top) != (nr.bottom - nr.top);
    int dx = nr.left - old.left, dy = nr.top - old.top;
    OffsetTree(w, dx, dy);
    w->rect = nr;
    if (visible) {
        Region after = VisibleRegion(w, false, false);
        Region kept;
        if (!sized) {
            kept = before;
            kept.Offset(dx, dy);
            kept.Intersect(after);
        } else if (redraw && !(w->cls->wc.style & (CS_HREDRAW | CS_VREDRAW))) {
            // The client area's top-left part survives a resize.
            Region clientBefore = before;
            clientBefore.Intersect(oldClient);
            clientBefore.Offset(dx, dy);
            RECT newClient = ClientRectScreen(w);
            clientBefore.Intersect(newClient);
            clientBefore.Intersect(after);
            kept = clientBefore;
        }
        CopyScreen(kept, dx, dy);
        Region beneath = before;
        beneath.Subtract(nr);
        ExposeArea(beneath, w);
        Region fresh = after;
        fresh.Subtract(kept);
        NcPaint(w);
        InvalidateWindowRegion(w, fresh, true, true);
        for (Window* c : w->children)
            if (IsVisibleNow(c)) NcPaint(c);
    }
}

static void SendMoveSize(Window* w, bool moved, bool sized)
{
    HWND hwnd = H(w);
    if (sized) {
        RECT c;
        GetClientRect(hwnd, &c);
        WPARAM kind = (w->style & WS_MINIMIZE) ? SIZE_MINIMIZED
                      : (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
        SendTo(w, WM_SIZE, kind, MAKELPARAM(c.right, c.bottom));
    }
    if (moved && IsWindow(hwnd)) {
        RECT cs = ClientRectScreen(w);
        POINT po = ParentClientOrigin(w);
        SendTo(w, WM_MOVE, 0, MAKELPARAM(cs.left - po.x, cs.top - po.y));
    }
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags)
{
    Window* w = Live(hwnd);
    if (!w) return FALSE;
    if (flags & SWP_HIDEWINDOW) return ShowWindow(hwnd, SW_HIDE), TRUE;
    POINT o = ParentClientOrigin(w);
    RECT nr = w->rect;
    if (!(flags & SWP_NOMOVE)) OffsetRect(&nr, o.x + x - nr.left, o.y + y - nr.top);
    if (!(flags & SWP_NOSIZE) && !(w->style & WS_MINIMIZE)) {
        nr.right = nr.left + std::max(0, width);
        nr.bottom = nr.top + std::max(0, height);
    }
    bool moved = nr.left != w->rect.left || nr.top != w->rect.top;
    bool sized = (nr.right - nr.left) != (w->rect.right - w->rect.left) ||
                 (nr.bottom - nr.top) != (w->rect.bottom - w->rect.top);
    if (!(flags & SWP_NOZORDER)) {
        if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST) {
            if (insertAfter == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
            BringWindowToTop(hwnd);
        } else if (insertAfter == HWND_BOTTOM) {
            auto& v = w->parent->children;
            v.erase(std::remove(v.begin(), v.end(), w), v.end());
            v.push_back(w);
            if (IsVisibleNow(w)) ExposeArea(Region(w->rect), nullptr);
        } else if (insertAfter == HWND_NOTOPMOST) {
            w->exStyle &= ~WS_EX_TOPMOST;
        } else if (Window* a = Live(insertAfter); a && a->parent == w->parent && a != w) {
            auto& v = w->parent->children;
            v.erase(std::remove(v.begin(), v.end(), w), v.end());
            v.insert(std::find(v.begin(), v.end(), a) + 1, w);
            if (IsVisibleNow(w)) ExposeArea(Region(w->rect), nullptr);
        }
    }
    if (moved || sized) {
        Reposition(w, nr, !(flags & SWP_NOREDRAW));
        if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) {
            w->normal = nr;
            OffsetRect(&w->normal, -o.x, -o.y);
        }
        SendMoveSize(w, moved, sized);
    }
    if ((flags & SWP_SHOWWINDOW) && IsWindow(hwnd)) ShowWindow(hwnd, SW_SHOWNA);
    if ((flags & SWP_FRAMECHANGED) && IsWindow(hwnd) && IsVisibleNow(w)) NcPaint(w);
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    return SetWindowPos(hwnd, 0, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

void BringWindowToTop(HWND hwnd)
{
    Window* w = Live(hwnd);
    if (!w || !w->parent) return;
    // The window and the windows it owns (raised with it) repaint only what
    // was covered and now shows, frames at once. Owned windows are usually
    // above their owner already, so activating the owner leaves them as
    // they are: a tool dialog keeps what was drawn on it.
    std::vector<std::pair<Window*, Region>> raised{{w, VisibleRegion(w, false, false)}};
    if (IsTopLevel(w))
        for (Window* o : g.root->children)
            if (o != w && IsOwnedBy(o, w) && IsVisibleNow(o)) raised.emplace_back(o, VisibleRegion(o, false, false));
    RaiseInList(w);
    for (auto& [x, before] : raised) {
        if (!IsVisibleNow(x)) continue;
        Region fresh = VisibleRegion(x, false, false);
        fresh.Subtract(before);
        if (fresh.Empty()) continue;
        NcPaint(x);
        InvalidateWindowRegion(x, fresh, true, true);
        for (Window* c : x->children)
            if (IsVisibleNow(c)) NcPaint(c);
    }
}

// Icon positions: left to right along the bottom of the parent's client area
// (the screen for top-level windows).
RECT IconSlotRect(const Window* w, int slot)
{
    RECT area = (!w->parent || w->parent == g.root) ? RECT{0, 0, g.screenW, g.screenH}
                                                    : ClientRectScreen(w->parent);
    // A bar docked along the bottom of the parent's client area (the
    // desktop's status bar) is no place for icons: they sit above it, their
    // titles never over it.
    if (w->parent && w->parent != g.root)
        for (const Window* c : w->parent->children) {
            const RECT& r = c->rect;
            if (c == w || !(c->style & WS_VISIBLE) || (c->style & WS_MINIMIZE)) continue;
            if (r.bottom >= area.bottom && r.top > (area.top + area.bottom) / 2 &&
                2 * (r.right - r.left) >= area.right - area.left)
                area.bottom = std::min(area.bottom, r.top);
        }
    const int cellW = 76, cellH = 56;
    int perRow = std::max(1, (area.right - area.left) / cellW);
    int col = slot % perRow, row = slot / perRow;
    int x = area.left + col * cellW + 6;
    int y = area.bottom - (row + 1) * cellH;
    return RECT{x, y, x + 64, y + 52};
}

static int FreeIconSlot(const Window* w)
{
    for (int s = 0;; ++s) {
        bool used = false;
        for (Window* c : w->parent->children)
            if (c != w && (c->style & WS_MINIMIZE) && c->iconSlot == s) used = true;
        if (!used) return s;
    }
}

BOOL ShowWindow(HWND hwnd, int show)
{
    Window* w = Live(hwnd);
    if (!w) return FALSE;
    BOOL wasVisible = (w->style & WS_VISIBLE) != 0;
    POINT o = ParentClientOrigin(w);
    switch (show) {
    case SW_HIDE: {
        if (!wasVisible) return FALSE;
        SendTo(w, WM_SHOWWINDOW, FALSE, 0);
        bool vis = IsVisibleNow(w);
        Region area = vis ? VisibleRegion(w, false, false) : Region();
        w->style &= ~WS_VISIBLE;
        if (vis) {
            SaveUnderRestore(w, area);
            ExposeArea(area, w);
        }
        for (Window* f = g.focus; f; f = f->parent)
            if (f == w) {
                SetFocus(IsTopLevel(w) ? 0 : H(w->parent));
                break;
            }
        if (g.active == w) {
            g.active = nullptr;
            for (Window* t : g.root->children)
                if (t != w && (t->style & WS_VISIBLE) && !(t->style & WS_DISABLED)) {
                    ActivateWindow(t, false);
                    break;
                }
        }
        return wasVisible;
    }
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE: {
        if (!(w->style & WS_MINIMIZE)) {
            if (!(w->style & WS_MAXIMIZE)) {
                w->normal = w->rect;
                OffsetRect(&w->normal, -o.x, -o.y);
            }
            w->style |= WS_MINIMIZE;
            w->iconSlot = FreeIconSlot(w);
            // The windows it owns go away with it and come back when it is restored.
            if (IsTopLevel(w)) {
                std::vector<Window*> owned;
                for (Window* o : g.root->children)
                    if (o != w && IsOwnedBy(o, w) && (o->style & WS_VISIBLE)) owned.push_back(o);
                for (Window* o : owned) {
                    o->hiddenWithOwner = true;
                    ShowWindow(H(o), SW_HIDE);
                }
            }
            RECT r = IconSlotRect(w, w->iconSlot);
            if (!wasVisible) {
                w->rect = r;
                w->style |= WS_VISIBLE;
                SendTo(w, WM_SHOWWINDOW, TRUE, 0);
                ExposeArea(Region(r), nullptr);
            } else {
                Reposition(w, r, true);
            }
            for (Window* f = g.focus; f; f = f->parent)
                if (f == w && f != g.focus) {
                    SetFocus(hwnd);
                    break;
                }
            SendMoveSize(w, true, true);
            if (IsWindow(hwnd)) InvalidateWindowRegion(w, Region(w->rect), true, false);
        } else if (!wasVisible) {
            w->style |= WS_VISIBLE;
            ExposeArea(Region(w->rect), nullptr);
        }
        return wasVisible;
    }
    case SW_MAXIMIZE: {
        RECT area = IsTopLevel(w) ? RECT{0, 0, g.screenW, g.screenH} : ClientRectScreen(w->parent);
        if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) {
            w->normal = w->rect;
            OffsetRect(&w->normal, -o.x, -o.y);
        }
        w->style &= ~WS_MINIMIZE;
        w->style |= WS_MAXIMIZE;
        if (!wasVisible) {
            w->style |= WS_VISIBLE;
            SendTo(w, WM_SHOWWINDOW, TRUE, 0);
        }
        RECT old = w->rect;
        Reposition(w, area, true);
        if (!wasVisible) InvalidateWindowRegion(w, VisibleRegion(w, false, false), true, true), NcPaint(w);
        SendMoveSize(w, old.left != area.left || old.top != area.top, true);
        if (IsWindow(hwnd) && IsTopLevel(w)) ActivateWindow(w, false);
        return wasVisible;
    }
    case SW_RESTORE:
    case SW_SHOWNORMAL: {
        if (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) {
            w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
            w->iconSlot = -1;
            RECT r = w->normal;
            OffsetRect(&r, o.x, o.y);
            if (!wasVisible) {
                w->rect = r;
            } else {
                Reposition(w, r, true);
                InvalidateWindowRegion(w, VisibleRegion(w, false, false), true, true);
            }
            SendMoveSize(w, true, true);
            if (!IsWindow(hwnd)) return wasVisible;
            if (IsTopLevel(w)) {
                std::vector<Window*> owned;
                for (Window* o : g.root->children)
                    if (o->hiddenWithOwner && IsOwnedBy(o, w)) owned.push_back(o);
                for (Window* o : owned) {
                    o->hiddenWithOwner = false;
                    ShowWindow(H(o), SW_SHOWNA);
                }
            }
        }
        [[fallthrough]];
    }
    default: {   // SW_SHOW, SW_SHOWNA, SW_SHOWNOACTIVATE
        if (!wasVisible) {
            SendTo(w, WM_SHOWWINDOW, TRUE, 0);
            SaveUnderBegin(w);
            w->style |= WS_VISIBLE;
            if (IsVisibleNow(w)) {
                NcPaint(w);
                InvalidateWindowRegion(w, VisibleRegion(w, false, false), true, true);
                for (Window* c : w->children)
                    if (IsVisibleNow(c)) NcPaint(c);
            }
        }
        if (IsTopLevel(w) && show != SW_SHOWNA && show != SW_SHOWNOACTIVATE &&
            !(w->style & WS_DISABLED))
            ActivateWindow(w, false);
        return wasVisible;
    }
    }
}

BOOL CloseWindow(HWND hwnd) { return ShowWindow(hwnd, SW_MINIMIZE), TRUE; }
BOOL OpenIcon(HWND hwnd) { return ShowWindow(hwnd, SW_RESTORE), TRUE; }
