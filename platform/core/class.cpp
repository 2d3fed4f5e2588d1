// class.cpp: window classes, the handle table, creating windows and destroying them.
#include "platform/core/core.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <strings.h>

// Keeps the registered window classes and the table from handle numbers to windows, and builds and
// tears down windows with both. Creation finds a class, takes a free number and links the window
// into table and tree before its procedure hears the first message. Destruction hides the window,
// marks its whole subtree, sends WM_DESTROY from the top down, then frees from the leaves up. The
// shared state lives in g. Procedures run in the middle of both paths and may destroy windows,
// hence the repeated IsWindow checks.
Window* W(HWND hwnd)
{
    UINT_PTR v = (UINT_PTR)hwnd;
    // The table is empty until the first window is created, so indexing it before then would read
    // out of bounds.
    if (v == 0 || v > 0xFFFF || g.byId.empty()) return nullptr;
    return g.byId[v];
}

// Handles count up and wrap, skipping live ones, so a destroyed window's
// number comes back only after some 65000 other windows.
static WORD AllocateId()
{
    if (g.byId.empty()) g.byId.assign(0x10000, nullptr);
    for (int tries = 0; tries < 0x10000; ++tries) {
        WORD id = g.nextId++;
        // After 65535 the counter wraps to 0 and restarts at kFirstWindowId, which keeps 0 free to
        // mean "no window".
        if (g.nextId == 0) g.nextId = kFirstWindowId;
        if (id >= kFirstWindowId && !g.byId[id]) return id;
    }
    return 0;
}

// ---- Classes
std::string ResourceKey(LPCSTR name)
{
    // Integer 101 becomes "#101", so numbered and named resources share one kind of key; names are
    // lower-cased to make lookups ignore case.
    if (IS_INTRESOURCE(name)) return "#" + std::to_string((unsigned)(UINT_PTR)name);
    std::string key = name;
    for (char& ch : key) ch = (char)std::tolower((unsigned char)ch);
    return key;
}

static WindowClass* FindClass(LPCSTR name, HINSTANCE instance)
{
    if (!name) return nullptr;
    std::string key;
    if (IS_INTRESOURCE(name)) {
        if (name == WC_DIALOG)
            key = "#32770";
        else
            return nullptr;
    } else {
        key = name;
    }
    // A class private to the asking instance wins at once. Otherwise the last registered global or
    // instance-less match is used, and another instance's private class serves only when there is
    // no such match.
    WindowClass* globalMatch = nullptr;
    for (WindowClass* c : g.classes) {
        if (strcasecmp(c->name.c_str(), key.c_str()) != 0) continue;
        if (c->wc.hInstance == instance && !c->global) return c;
        if (c->global || !c->wc.hInstance)
            globalMatch = c;
        else if (!globalMatch)
            globalMatch = c;
    }
    return globalMatch;
}

ATOM RegisterClass(const WNDCLASS* wc)
{
    if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) return 0;
    std::string name = IS_INTRESOURCE(wc->lpszClassName) ? "#32770" : wc->lpszClassName;
    // The same name may be registered again under a different instance; only the pair of name and
    // instance must be unique.
    for (WindowClass* c : g.classes)
        if (strcasecmp(c->name.c_str(), name.c_str()) == 0 && c->wc.hInstance == wc->hInstance) return 0;
    auto* c = new WindowClass;
    c->name = name;
    // This copies pointers, not the strings behind them: a menu name given as a string must
    // outlive the class, since CreateWindowEx reads it later.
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
    // Windows hold a plain pointer to their class, so it can't be deleted while one of them lives.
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
        // The stored copy has no name pointer, so the caller gets back the one it passed in.
        wc->lpszClassName = className;
    }
    return TRUE;
}

int GetClassName(HWND hwnd, LPSTR buffer, int size)
{
    Window* w = W(hwnd);
    if (!w || !buffer || size <= 0) return 0;
    // One byte is kept for the terminator: "Button" with size 4 gives "But" and returns 3.
    int n = std::min<int>((int)w->cls->name.size(), size - 1);
    std::memcpy(buffer, w->cls->name.data(), n);
    buffer[n] = 0;
    return n;
}

BOOL IsWindowClass(HWND hwnd, LPCSTR className)
{
    Window* w = W(hwnd);
    return w && className && strcasecmp(w->cls->name.c_str(), className) == 0;
}

UINT_PTR GetClassLongPtr(HWND hwnd, int index)
{
    Window* w = W(hwnd);
    if (!w) return 0;
    switch (index) {
    case GCW_HBRBACKGROUND:
        return (UINT_PTR)w->cls->wc.hbrBackground;
    case GCW_HCURSOR:
        return (UINT_PTR)w->cls->wc.hCursor;
    case GCW_HICON:
        return (UINT_PTR)w->cls->wc.hIcon;
    case GCW_STYLE:
        return w->cls->wc.style;
    }
    return 0;
}

UINT_PTR SetClassLongPtr(HWND hwnd, int index, UINT_PTR value)
{
    Window* w = W(hwnd);
    if (!w) return 0;
    // The old value is read before the switch overwrites it. The change reaches every window of
    // the class, and an unknown index changes nothing and returns 0.
    UINT_PTR old = GetClassLongPtr(hwnd, index);
    switch (index) {
    case GCW_HBRBACKGROUND:
        w->cls->wc.hbrBackground = (HBRUSH)value;
        break;
    case GCW_HCURSOR:
        w->cls->wc.hCursor = (HCURSOR)value;
        break;
    case GCW_HICON:
        w->cls->wc.hIcon = (HICON)value;
        break;
    case GCW_STYLE:
        w->cls->wc.style = (UINT)value;
        break;
    }
    return old;
}

WORD GetClassWord(HWND hwnd, int index) { return (WORD)GetClassLongPtr(hwnd, index); }
WORD SetClassWord(HWND hwnd, int index, WORD value) { return (WORD)SetClassLongPtr(hwnd, index, value); }

// ---- Creation
static void DefaultPlacement(Window* w, int& x, int& y, int& cx, int& cy)
{
    // A default x replaces y as well, even a given one. Positions step by 24 from 16 to 184, then
    // start over: the third window lands at (64, 64), the ninth at (16, 16).
    if (x == CW_USEDEFAULT) {
        x = 16 + 24 * (g.cascade % 8);
        y = 16 + 24 * (g.cascade % 8);
        ++g.cascade;
    } else if (y == CW_USEDEFAULT) {
        y = 0;
    }
    // A default width sets the height too, at three quarters of the parent's area: 1024 by 768
    // gives 768 by 576. The parent must already be linked.
    if (cx == CW_USEDEFAULT) {
        RECT area = ParentArea(w);
        cx = (area.right - area.left) * 3 / 4;
        cy = (area.bottom - area.top) * 3 / 4;
    }
}

HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menuOrId, HINSTANCE instance, void* param)
{
    if (!g.started) return 0;
    WindowClass* cls = FindClass(className, instance);
    if (!cls) return 0;
    Window* p = nullptr;
    if (style & WS_CHILD) {
        p = W(parent);
        if (!p) return 0;
    }
    // The number is taken after the class and parent checks and before the allocation, so a
    // failure up to here leaves nothing to undo.
    WORD id = AllocateId();
    if (!id) return 0;
    auto* w = new Window;
    w->id = id;
    w->cls = cls;
    w->proc = cls->wc.lpfnWndProc;
    // These bits are held back until the end, where ShowWindow applies them once the window has
    // accepted creation.
    w->style = style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
    w->exStyle = exStyle;
    w->instance = instance;
    w->extra.assign(std::max(0, cls->wc.cbWndExtra), 0);
    if (style & WS_CHILD) {
        w->parent = p;
        w->ctrlId = (WORD)(UINT_PTR)menuOrId;
    } else {
        w->parent = g.root;
        Window* o = W(parent);
        // For a window without WS_CHILD the parent argument names an owner; a control passed here
        // stands for its top-level window.
        w->owner = o ? TopLevelOf(o) : nullptr;
        if (!(style & WS_POPUP)) w->style |= WS_CAPTION | WS_CLIPSIBLINGS;  // overlapped windows always have a caption
        w->style |= WS_CLIPSIBLINGS;
        if (menuOrId)
            w->menu = menuOrId;
        else if (cls->wc.lpszMenuName)
            w->menu = LoadMenu(instance, cls->wc.lpszMenuName);
    }
    if (exStyle & WS_EX_ACCEPTFILES) w->acceptFiles = true;
    // Registered before any message is sent, so the procedure can already use its own handle.
    g.byId[id] = w;
    w->parent->children.insert(w->parent->children.begin(), w);
    if (IsTopLevel(w)) RaiseInList(w);

    DefaultPlacement(w, x, y, width, height);
    POINT o = ParentClientOrigin(w);
    // rect is in screen coordinates, normal relative to the parent's client area. With the
    // parent's origin at (100, 50), a 200 by 100 window at (10, 20) gets rect (110, 70, 310, 170)
    // and normal (10, 20, 210, 120).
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
    // The procedure sees the style as requested, WS_VISIBLE included, but position and size with
    // the defaults resolved.
    cs.style = (LONG)style;
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    HWND hwnd = H(w);
    // A zero answer here, or -1 to WM_CREATE, refuses the window, and creation returns 0.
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
    if (style & WS_MINIMIZE)
        ShowWindow(hwnd, SW_SHOWMINIMIZED);
    else if (style & WS_MAXIMIZE)
        ShowWindow(hwnd, SW_SHOWMAXIMIZED);
    else if (style & WS_VISIBLE)
        ShowWindow(hwnd, SW_SHOW);
    return IsWindow(hwnd) ? hwnd : 0;
}

HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width, int height, HWND parent,
                  HMENU menuOrId, HINSTANCE instance, void* param)
{
    return CreateWindowEx(0, className, windowName, style, x, y, width, height, parent, menuOrId, instance, param);
}

// ---- Destruction
static void SendDestroy(Window* w)
{
    // The window hears WM_DESTROY before its children, so a parent can still
    // reach them while it ends.
    SendTo(w, WM_DESTROY, 0, 0);
    // A copy, because a procedure may change the list during the loop.
    std::vector<Window*> kids = w->children;
    for (Window* c : kids) SendDestroy(c);
}

static void Release(Window* w)
{
    // Each child unlinks itself from the live list as it is released, so the loop needs a copy.
    std::vector<Window*> kids = w->children;
    for (Window* c : kids) Release(c);
    SendTo(w, WM_NCDESTROY, 0, 0);
    // Freed after WM_NCDESTROY, so the procedure can still use this data in its last message.
    if (w->releaseSystemData && w->systemData) w->releaseSystemData(w->systemData);
    w->systemData = nullptr;
    if (w->menu && IsTopLevel(w)) DestroyMenu(w->menu);
    Unlink(w);
    g.byId[w->id] = nullptr;
    // Clicks are compared by pointer, so a new window at the same address could otherwise complete
    // a double click begun on this one.
    if (g.lastClickWindow == w) g.lastClickWindow = nullptr;
    if (g.tracking == w) g.tracking = nullptr;
    delete w;
}

BOOL DestroyWindow(HWND hwnd)
{
    Window* w = W(hwnd);
    // A nested call from a window's own WM_DESTROY handler stops here and returns FALSE.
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
    // Measured while the window still counts as visible; the style bit is cleared just below.
    Region area = wasVisible ? VisibleRegion(w, false, false) : Region();
    if (wasVisible) {
        w->style &= ~WS_VISIBLE;
        SaveUnderRestore(w, area);
        ExposeArea(area, w);
    }
    SaveUnderDrop(w);
    // The whole subtree is marked before the first WM_DESTROY, so no handler can free a marked
    // window while the code below still walks over it.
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
    // Cleared before the handlers run, so a focus one of them sets is noticed below and left
    // alone.
    if (hadFocus) g.focus = nullptr;
    SendDestroy(w);
    if (wasActive) g.active = nullptr;
    // Owner and parent are saved now because Release deletes the window.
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
        // Stopping on a refusal prevents an endless loop, since the same window would stay last in
        // the list.
        if (!DestroyWindow(H(t))) break;
    }
}
