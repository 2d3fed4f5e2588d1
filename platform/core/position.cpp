// position.cpp: where windows are (rectangles and coordinate mapping) and
// changing it: moving, sizing, raising, minimizing, maximizing, showing, hiding.
#include "platform/core/core.h"

#include <algorithm>


// ---- Geometry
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

POINT ParentClientOrigin(const Window* w)
{
    if (!w->parent || w->parent == g.root) return POINT{0, 0};
    RECT c = ClientRectScreen(w->parent);
    return POINT{c.left, c.top};
}

void GetWindowRect(HWND hwnd, RECT* rect)
{
    Window* w = W(hwnd);
    if (!rect) return;
    if (!w) {
        SetRectEmpty(rect);
        return;
    }
    *rect = w->rect;
}

void GetClientRect(HWND hwnd, RECT* rect)
{
    Window* w = W(hwnd);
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
    Window* w = W(hwnd);
    if (!w || !p) return;
    RECT c = ClientRectScreen(w);
    p->x += c.left;
    p->y += c.top;
}

void ScreenToClient(HWND hwnd, POINT* p)
{
    Window* w = W(hwnd);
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

// ---- Moving and sizing
void OffsetTree(Window* w, int dx, int dy)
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
    Window* w = W(hwnd);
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
        } else if (Window* a = W(insertAfter); a && a->parent == w->parent && a != w) {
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
    Window* w = W(hwnd);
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
    Window* w = W(hwnd);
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
