// paint.cpp: visible regions, exposure, update regions, WM_PAINT with
// BeginPaint/EndPaint, and the window device contexts. Windows have no
// backing store: a DC draws straight into the screen, clipped to what of the
// window shows, and whatever it draws stays until that area is repainted.
#include "platform/core/state.h"
#include "platform/backend/backend.h"

#include <algorithm>

// Changes to the framebuffer are gathered into one bounding rectangle, clipped to the screen,
// which PresentDirty hands to the back end. Windows collect their update regions in screen
// coordinates: InvalidateWindowRegion and ExposeArea add to them, NextWindowToPaint finds a window
// that has one, and BeginPaint empties it and returns a DC clipped to it. VisibleRegion decides
// what of a window shows and so supplies the clip of each DC made here. Save-under copies let a
// popup's closing put pixels back without repainting what lay beneath.
void MarkDirty(const RECT& r)
{
    RECT c = RectIntersect(r, RECT{0, 0, g.screenW, g.screenH});
    if (RectEmpty(c)) return;
    if (RectEmpty(g.dirty))
        g.dirty = c;
    else
        UnionRect(&g.dirty, &g.dirty, &c);
}

// The rectangle is reset even without a back end, so it does not grow through a run that has none.
void PresentDirty(void)
{
    if (RectEmpty(g.dirty)) return;
    if (g.backend) g.backend->Present(g.dirty);
    g.dirty = RECT{0, 0, 0, 0};
}

void FillScreenRegion(const Region& area, uint32_t pixel)
{
    for (const RECT& r0 : area.rects) {
        RECT r = RectIntersect(r0, RECT{0, 0, g.screenW, g.screenH});
        for (int y = r.top; y < r.bottom; ++y)
            std::fill_n(&g.framebuffer[(size_t)y * g.screenW + r.left], r.right - r.left, pixel);
        MarkDirty(r);
    }
}

// Starts from the outer or client rectangle, cuts it to the client area of every ancestor, then
// removes what lies in front. A window spanning x 0 to 100 with another in front from 60 to 160
// keeps 0 to 60. The result is empty for a hidden window.
Region VisibleRegion(const Window* w, bool client, bool clipChildren)
{
    Region r;
    if (!w || !IsVisibleNow(w)) return r;
    RECT screen{0, 0, g.screenW, g.screenH};
    if (w == g.root) {
        r.Add(screen);
    } else {
        r.Add(RectIntersect(client ? ClientRectScreen(w) : w->rect, screen));
        for (const Window* a = w->parent; a && a != g.root; a = a->parent) r.Intersect(ClientRectScreen(a));
        // Climbs the ancestors as well, since whatever covers a parent covers its children. Child
        // windows without WS_CLIPSIBLINGS may draw over their siblings; top-level windows never
        // do.
        for (const Window* x = w; x && x != g.root && !r.Empty(); x = x->parent) {
            if (!IsTopLevel(x) && !(x->style & WS_CLIPSIBLINGS)) continue;
            for (const Window* s : x->parent->children) {
                // Siblings are listed front to back, so those after the window itself lie behind
                // it and take nothing away.
                if (s == x) break;
                if (s->style & WS_VISIBLE) r.Subtract(s->rect);
            }
        }
    }
    if (clipChildren && !(w->style & WS_MINIMIZE))
        for (const Window* c : w->children)
            if (c->style & WS_VISIBLE) r.Subtract(c->rect);
    return r;
}

// ---- Save-under
static bool InTree(const Window* x, const Window* top);

// Copies the screen under a top-level CS_SAVEBITS window. It has to run before the window draws,
// or the copy would hold the window's own pixels. Any earlier copy is dropped first, which keeps
// one per window.
void SaveUnderBegin(Window* w)
{
    if (!IsTopLevel(w) || !(w->cls->wc.style & CS_SAVEBITS)) return;
    SaveUnderDrop(w);
    SaveUnder s;
    s.w = w;
    s.r = RectIntersect(w->rect, RECT{0, 0, g.screenW, g.screenH});
    if (RectEmpty(s.r)) return;
    int width = s.r.right - s.r.left;
    s.pixels.resize((size_t)width * (s.r.bottom - s.r.top));
    for (int y = s.r.top; y < s.r.bottom; ++y)
        std::copy_n(&g.framebuffer[(size_t)y * g.screenW + s.r.left], width, &s.pixels[(size_t)(y - s.r.top) * width]);
    g.saves.push_back(std::move(s));
}

// A copy is out of date as soon as something beneath it is to be repainted, and any overlap spoils
// it whole. Drawing by the saved window or its descendants does not count, as it lies above the
// copied pixels.
void SaveUnderSpoil(const RECT& area, const Window* by)
{
    for (SaveUnder& s : g.saves)
        if (s.valid && !RectEmpty(RectIntersect(s.r, area)) && !(by && InTree(by, s.w))) s.valid = false;
}

// Takes the restored part out of area, so the caller need only expose what remains. A spoiled copy
// leaves area as it was. Either way the copy is used up.
void SaveUnderRestore(Window* w, Region& area)
{
    for (size_t i = 0; i < g.saves.size(); ++i) {
        SaveUnder& s = g.saves[i];
        if (s.w != w) continue;
        if (s.valid) {
            int width = s.r.right - s.r.left;
            Region part = area;
            part.Intersect(s.r);
            for (const RECT& r : part.rects) {
                for (int y = r.top; y < r.bottom; ++y)
                    std::copy_n(&s.pixels[(size_t)(y - s.r.top) * width + (r.left - s.r.left)], r.right - r.left,
                                &g.framebuffer[(size_t)y * g.screenW + r.left]);
                MarkDirty(r);
            }
            area.Subtract(s.r);
        }
        g.saves.erase(g.saves.begin() + i);
        return;
    }
}

void SaveUnderDrop(Window* w)
{
    for (size_t i = 0; i < g.saves.size(); ++i)
        if (g.saves[i].w == w) {
            g.saves.erase(g.saves.begin() + i);
            return;
        }
}

void PaintDesktopBackground(const Region& area)
{
    if (!area.Empty()) SaveUnderSpoil(area.Bounds(), g.root);
    FillScreenRegion(area, ColorToPixel(GetSysColor(COLOR_BACKGROUND), nullptr));
}

// A window counts as part of its own tree. A null top matches nothing, which ExposeArea relies on
// when it skips no window.
static bool InTree(const Window* x, const Window* top)
{
    for (; x; x = x->parent)
        if (x == top) return true;
    return false;
}

// Adds only the part that shows, in screen coordinates. Child frames are painted at once, while
// client areas wait for WM_PAINT.
void InvalidateWindowRegion(Window* w, const Region& screenArea, bool erase, bool children)
{
    if (!w || screenArea.Empty() || !IsVisibleNow(w)) return;
    if (!g.saves.empty()) SaveUnderSpoil(screenArea.Bounds(), w);
    Region part = VisibleRegion(w, true, false);
    part.Intersect(screenArea);
    if (!part.Empty()) {
        w->update.Add(part);
        if (erase) w->erase = true;
    }
    if (w->style & WS_MINIMIZE) return;
    // A window that clips its children does not cover them when it repaints, so they can keep
    // their pixels. The recursion passes true, so deeper levels are always included.
    if (!children && (w->style & WS_CLIPCHILDREN)) return;
    for (Window* c : w->children) {
        if (!(c->style & WS_VISIBLE) || !screenArea.Intersects(c->rect)) continue;
        Region sub = screenArea;
        sub.Intersect(c->rect);
        NcPaint(c, &sub);
        InvalidateWindowRegion(c, sub, erase, true);
    }
}

// Repairs the screen where something moved or vanished. Each visible top-level window in the area
// is invalidated for its share, and the background fills what none of them covers. skip names a
// window whose whole tree is treated as absent.
void ExposeArea(const Region& area0, const Window* skip)
{
    Region area = area0;
    area.Intersect(RECT{0, 0, g.screenW, g.screenH});
    if (area.Empty()) return;
    Region rest = area;
    for (Window* t : g.root->children) {
        if (!(t->style & WS_VISIBLE) || InTree(t, skip) || t == skip) continue;
        if (area.Intersects(t->rect)) {
            Region part = area;
            part.Intersect(t->rect);
            NcPaint(t);
            InvalidateWindowRegion(t, part, true, true);
        }
        rest.Subtract(t->rect);
    }
    PaintDesktopBackground(rest);
    // A child that was skipped leaves a hole in its parent: the parent and
    // its other children repaint there.
    if (skip && !IsTopLevel(skip) && skip->parent && skip != g.root) {
        Window* p = skip->parent;
        Region part = area;
        // The hole can reach beyond what the parent shows, so it is cut to the client area of the
        // parent and each of its ancestors.
        for (Window* x = p; x && x != g.root; x = x->parent) part.Intersect(ClientRectScreen(x));
        if (!part.Empty()) {
            // The parent's own area there (WS_CLIPCHILDREN or not).
            Region own = VisibleRegion(p, true, false);
            own.Intersect(part);
            if (!own.Empty()) {
                p->update.Add(own);
                p->erase = true;
            }
            for (Window* c : p->children) {
                if (c == skip || !(c->style & WS_VISIBLE) || !part.Intersects(c->rect)) continue;
                Region sub = part;
                sub.Intersect(c->rect);
                NcPaint(c, &sub);
                InvalidateWindowRegion(c, sub, true, true);
            }
        }
    }
}

// The vector serves as a stack, and pushing in reverse makes the frontmost window come off first.
// The update region is left in place, so the same window is returned until BeginPaint or a
// validation empties it.
Window* NextWindowToPaint(void)
{
    // Top-level windows in z-order from the top, each before its children.
    std::vector<Window*> order;
    for (auto it = g.root->children.rbegin(); it != g.root->children.rend(); ++it) order.push_back(*it);
    while (!order.empty()) {
        Window* w = order.back();
        order.pop_back();
        if (!(w->style & WS_VISIBLE)) continue;
        if ((w->style & WS_MINIMIZE) && w->cls->wc.hIcon) {
            // An icon with a class icon is the system's to draw; it gets no WM_PAINT.
            if (!w->update.Empty()) {
                w->update.Clear();
                w->erase = false;
                NcPaint(w);
            }
            continue;
        }
        if (!w->update.Empty()) return w;
        if (w->style & WS_MINIMIZE) continue;
        for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) order.push_back(*it);
    }
    return nullptr;
}

// ---- The calls
void InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase)
{
    // No window means the whole screen: every visible window and the background are exposed.
    if (!hwnd) {
        ExposeArea(Region(RECT{0, 0, g.screenW, g.screenH}), nullptr);
        return;
    }
    Window* w = W(hwnd);
    if (!w || w == g.root) return;
    RECT c = ClientRectScreen(w);
    RECT area = c;
    if (rect) {
        area = *rect;
        // Callers give client coordinates, but update regions are kept in screen coordinates.
        OffsetRect(&area, c.left, c.top);
        area = RectIntersect(area, c);
    }
    InvalidateWindowRegion(w, Region(area), erase != 0, false);
}

// Affects this window only; its children keep their update regions. The erase mark goes once
// nothing is left to paint.
void ValidateRect(HWND hwnd, const RECT* rect)
{
    Window* w = W(hwnd);
    if (!w) return;
    if (!rect) {
        w->update.Clear();
        w->erase = false;
        return;
    }
    RECT c = ClientRectScreen(w);
    RECT area = *rect;
    OffsetRect(&area, c.left, c.top);
    w->update.Subtract(area);
    if (w->update.Empty()) w->erase = false;
}

// Reports the bounding box in client coordinates and leaves the region as it is; the erase
// argument is ignored.
BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL)
{
    Window* w = W(hwnd);
    if (!w) return FALSE;
    RECT b = w->update.Bounds();
    if (rect) {
        if (w->update.Empty()) {
            SetRectEmpty(rect);
        } else {
            RECT c = ClientRectScreen(w);
            *rect = b;
            OffsetRect(rect, -c.left, -c.top);
        }
    }
    return !w->update.Empty();
}

void UpdateWindow(HWND hwnd)
{
    Window* w = W(hwnd);
    if (!w) return;
    // The window and then its children, each as WM_PAINT sent at once.
    std::vector<Window*> order{w};
    while (!order.empty()) {
        Window* x = order.back();
        order.pop_back();
        if (!IsVisibleNow(x)) continue;
        if (!x->update.Empty()) {
            // The handler may destroy its own window, so the handle is kept and tested before the
            // pointer is used again.
            HWND hx = H(x);
            SendTo(x, WM_PAINT, 0, 0);
            if (!IsWindow(hx)) continue;
            // A WM_PAINT handler that validates nothing is validated by the
            // system afterwards, so it is not called again and again.
            x->update.Clear();
        }
        if (x->style & WS_MINIMIZE) continue;
        for (auto it = x->children.rbegin(); it != x->children.rend(); ++it) order.push_back(*it);
    }
}

// rcPaint is the bounding box of the update region in client coordinates: with the client area at
// (100, 50), an update of (110, 60, 130, 90) gives (10, 10, 30, 40). The DC's clip is finer, being
// the update region cut to what shows.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps)
{
    Window* w = W(hwnd);
    if (!w || !ps) return 0;
    DC* dc = NewDC(DC::PaintDC, w);
    Region clip = VisibleRegion(w, true, (w->style & WS_CLIPCHILDREN) != 0);
    clip.Intersect(w->update);
    dc->clip = clip;
    RECT c = ClientRectScreen(w);
    RECT b = w->update.Bounds();
    // Region and erase mark are copied and cleared before the erase message goes out, so an
    // invalidation made by its handler stays for the next paint.
    bool erase = w->erase;
    w->update.Clear();
    w->erase = false;
    *ps = PAINTSTRUCT{};
    ps->hdc = H(dc);
    if (!RectEmpty(b)) {
        ps->rcPaint = b;
        OffsetRect(&ps->rcPaint, -c.left, -c.top);
    }
    ps->fErase = FALSE;
    if (erase) {
        UINT msg = (w->style & WS_MINIMIZE) ? WM_ICONERASEBKGND : WM_ERASEBKGND;
        // fErase is TRUE when the window did not erase, which leaves the background to the
        // painting code.
        ps->fErase = SendTo(w, msg, (WPARAM)ps->hdc, 0) ? FALSE : TRUE;
    }
    return ps->hdc;
}

// Only the DC is released; the update region was already emptied by BeginPaint.
void EndPaint(HWND, const PAINTSTRUCT* ps)
{
    if (ps && D(ps->hdc)) FreeDC(D(ps->hdc));
}

HDC GetDC(HWND hwnd)
{
    if (!hwnd) {
        DC* dc = NewDC(DC::ClientDC, g.root);
        // The screen DC is clipped to the screen alone and so draws over all windows.
        dc->clip = Region(RECT{0, 0, g.screenW, g.screenH});
        return H(dc);
    }
    Window* w = W(hwnd);
    if (!w) return 0;
    DC* dc = NewDC(DC::ClientDC, w);
    dc->clip = VisibleRegion(w, true, (w->style & WS_CLIPCHILDREN) != 0);
    return H(dc);
}

HDC GetWindowDC(HWND hwnd)
{
    Window* w = hwnd ? W(hwnd) : g.root;
    if (!w) return 0;
    DC* dc = NewDC(DC::WindowDC, w);
    // Covers the frame as well as the client area. Children are cut out whatever the window's
    // style, so frame drawing does not run over them.
    dc->clip = VisibleRegion(w, false, true);
    return H(dc);
}

int ReleaseDC(HWND, HDC hdc)
{
    DC* dc = D(hdc);
    // Memory DCs are refused with 0 and stay alive.
    if (!dc || dc->kind == DC::MemoryDC) return 0;
    FreeDC(dc);
    return 1;
}

// Nothing is locked; callers are simply told it succeeded.
BOOL LockWindowUpdate(HWND) { return TRUE; }
