// position.cpp: where windows are (rectangles and coordinate mapping) and
// changing it: moving, sizing, raising, minimizing, maximizing, showing, hiding.
//
// Sections:
//   Geometry
//   Moving and sizing
//   Showing and hiding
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

RECT ParentArea(const Window* w)
{
    return (!w->parent || w->parent == g.root) ? RECT{0, 0, g.screenW, g.screenH} : ClientRectScreen(w->parent);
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
// Draws the frames of a window and of its children now and marks `area` of
// it (screen coordinates) for painting, with erasing.
static void Redraw(Window* w, const Region& area)
{
    NcPaint(w);
    InvalidateWindowRegion(w, area, true, true);
    for (Window* c : w->children)
        if (IsVisibleNow(c)) NcPaint(c);
}

void RepaintWhole(Window* w) { InvalidateWindowRegion(w, VisibleRegion(w, false, false), true, true); }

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
    bool sized = (old.right - old.left) != (nr.right - nr.left) || (old.bottom - old.top) != (nr.bottom - nr.top);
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
        Redraw(w, fresh);
    }
}

static void SendMoveSize(Window* w, bool moved, bool sized)
{
    HWND hwnd = H(w);
    if (sized) {
        RECT c;
        GetClientRect(hwnd, &c);
        WPARAM kind = (w->style & WS_MINIMIZE)   ? SIZE_MINIMIZED
                      : (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED
                                                 : SIZE_RESTORED;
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
    return SetWindowPos(hwnd, 0, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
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
        Redraw(x, fresh);
    }
}

// Icon positions: left to right along the bottom of the parent's client area
// (the screen for top-level windows).
RECT IconSlotRect(const Window* w, int slot)
{
    RECT area = ParentArea(w);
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

// ---- Showing and hiding
// Hides a shown window: what it covered is repainted (or restored from the
// pixels saved under it), the focus leaves it and the activation passes on.
static void Hide(Window* w)
{
    SendTo(w, WM_SHOWWINDOW, FALSE, 0);
    bool vis = IsVisibleNow(w);
    Region area = vis ? VisibleRegion(w, false, false) : Region();
    w->style &= ~WS_VISIBLE;
    if (vis) {
        SaveUnderRestore(w, area);
        ExposeArea(area, w);
    }
    if (InSubtree(g.focus, w)) SetFocus(IsTopLevel(w) ? 0 : H(w->parent));
    if (g.active == w) {
        g.active = nullptr;
        for (Window* t : g.root->children)
            if (t != w && (t->style & WS_VISIBLE) && !(t->style & WS_DISABLED)) {
                ActivateWindow(t, false);
                break;
            }
    }
}

// A hidden window becomes visible and hears of it.
static void Reveal(Window* w)
{
    w->style |= WS_VISIBLE;
    SendTo(w, WM_SHOWWINDOW, TRUE, 0);
}

// The windows a top-level window owns go away with it when it is minimized
// and come back when it is restored.
static void OwnedFollow(Window* w, bool hide)
{
    std::vector<Window*> owned;
    for (Window* o : g.root->children)
        if (o != w && IsOwnedBy(o, w) && (hide ? (o->style & WS_VISIBLE) != 0 : o->hiddenWithOwner)) owned.push_back(o);
    for (Window* o : owned) {
        o->hiddenWithOwner = hide;
        ShowWindow(H(o), hide ? SW_HIDE : SW_SHOWNA);
    }
}

// Gives a window a new state (WS_MINIMIZE, WS_MAXIMIZE or 0 for the normal
// one) and the rectangle that goes with it: its icon's slot, its parent's
// whole area, or the rectangle it had before.
static void Place(Window* w, DWORD state, bool wasVisible)
{
    POINT o = ParentClientOrigin(w);
    if (state && !(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) {
        w->normal = w->rect;
        OffsetRect(&w->normal, -o.x, -o.y);
    }
    // Minimized, a maximized window keeps WS_MAXIMIZE.
    if (state != WS_MINIMIZE) w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
    w->style |= state;
    RECT r;
    if (state == WS_MINIMIZE) {
        w->iconSlot = FreeIconSlot(w);
        if (IsTopLevel(w)) OwnedFollow(w, true);
        r = IconSlotRect(w, w->iconSlot);
    } else if (state == WS_MAXIMIZE) {
        r = ParentArea(w);
    } else {
        w->iconSlot = -1;
        r = w->normal;
        OffsetRect(&r, o.x, o.y);
    }
    RECT old = w->rect;
    if (wasVisible) {
        Reposition(w, r, true);
        if (!state) RepaintWhole(w);
    } else if (state == WS_MINIMIZE) {
        w->rect = r;
        Reveal(w);
        ExposeArea(Region(r), nullptr);
    } else if (state == WS_MAXIMIZE) {
        // Shown before it grows, so it paints at its new size.
        Reveal(w);
        old = w->rect;
        Reposition(w, r, true);
        RepaintWhole(w);
        NcPaint(w);
    } else {
        w->rect = r;  // restored while hidden: ShowWindow shows it
    }
    // The focus in a child of a window minimized moves to the window itself.
    if (state == WS_MINIMIZE && g.focus != w && InSubtree(g.focus, w)) SetFocus(H(w));
    // Minimizing and restoring always report the move.
    SendMoveSize(w, state != WS_MAXIMIZE || old.left != r.left || old.top != r.top, true);
}

BOOL ShowWindow(HWND hwnd, int show)
{
    Window* w = W(hwnd);
    if (!w) return FALSE;
    BOOL wasVisible = (w->style & WS_VISIBLE) != 0;
    if (show == SW_HIDE) {
        if (wasVisible) Hide(w);
        return wasVisible;
    }
    // The state the command asks for; showing alone keeps the one there is.
    bool minimize = show == SW_MINIMIZE || show == SW_SHOWMINIMIZED || show == SW_SHOWMINNOACTIVE;
    bool maximize = show == SW_MAXIMIZE;
    DWORD now = w->style & (WS_MINIMIZE | WS_MAXIMIZE);
    DWORD state = minimize                                        ? WS_MINIMIZE
                  : maximize                                      ? WS_MAXIMIZE
                  : (show == SW_RESTORE || show == SW_SHOWNORMAL) ? 0
                                                                  : now;
    // Maximizing fits the window to its parent again when maximized already;
    // a window minimized while maximized is minimized already.
    bool place = minimize ? !(now & WS_MINIMIZE) : maximize || state != now;
    if (place) {
        Place(w, state, wasVisible);
        if (!IsWindow(hwnd)) return wasVisible;
    }
    if (minimize) {
        // The icon paints whole; one minimized already shows where it is.
        if (place) {
            InvalidateWindowRegion(w, Region(w->rect), true, false);
        } else if (!wasVisible) {
            w->style |= WS_VISIBLE;
            ExposeArea(Region(w->rect), nullptr);
        }
        return wasVisible;
    }
    if (!maximize) {
        if (place && IsTopLevel(w)) OwnedFollow(w, false);
        if (!wasVisible) {
            SendTo(w, WM_SHOWWINDOW, TRUE, 0);
            SaveUnderBegin(w);
            w->style |= WS_VISIBLE;
            if (IsVisibleNow(w)) Redraw(w, VisibleRegion(w, false, false));
        }
    }
    if (IsWindow(hwnd) && IsTopLevel(w) &&
        (maximize || (show != SW_SHOWNA && show != SW_SHOWNOACTIVATE && !(w->style & WS_DISABLED))))
        ActivateWindow(w, false);
    return wasVisible;
}

BOOL CloseWindow(HWND hwnd) { return ShowWindow(hwnd, SW_MINIMIZE), TRUE; }
BOOL OpenIcon(HWND hwnd) { return ShowWindow(hwnd, SW_RESTORE), TRUE; }
