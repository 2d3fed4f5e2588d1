// draw.cpp: lines, polylines, polygons, rectangles, ellipses and fills, with
// the platform's pixel rules (a line leaves out its end point; a filled shape
// leaves out its right and bottom edges) and the sixteen mix modes.
//
// Sections:
//   Pixels
//   Lines
//   Filled shapes
//   Rectangle helpers
#include "platform/gdi/paint.h"

#include <algorithm>
#include <cmath>

// ---- Pixels
uint32_t Mix(int rop2, uint32_t pen, uint32_t dst)
{
    // The mix mode's number minus one is the truth table of pen P and
    // destination D, bit (2P + D), applied to every bit of the colour.
    unsigned k = (unsigned)(rop2 - 1) & 15;
    uint32_t r = 0;
    if (k & 1) r |= ~pen & ~dst;
    if (k & 2) r |= ~pen & dst;
    if (k & 4) r |= pen & ~dst;
    if (k & 8) r |= pen & dst;
    return r & 0x00FFFFFF;
}

void DrawSpan(DC* dc, const Surface& s, int y, int x0, int x1, uint32_t color, int rop2)
{
    if (x0 >= x1 || !s.bits) return;
    for (const RECT& r : dc->clip.rects) {
        if (y < r.top || y >= r.bottom) continue;
        int a = std::max(x0, (int)r.left), b = std::min(x1, (int)r.right);
        a = std::max(a, 0);
        b = std::min(b, s.width);
        if (a >= b || y < 0 || y >= s.height) continue;
        uint32_t* p = s.bits + (size_t)y * s.stride;
        if (rop2 == R2_COPYPEN)
            std::fill(p + a, p + b, color);
        else if (rop2 == R2_NOP) {
        } else
            for (int x = a; x < b; ++x) p[x] = Mix(rop2, color, p[x]);
        if (dc->kind != DC::MemoryDC) MarkDirty(RECT{a, y, b, y + 1});
    }
}

void DrawPixel(DC* dc, const Surface& s, int x, int y, uint32_t color, int rop2)
{
    DrawSpan(dc, s, y, x, x + 1, color, rop2);
}

namespace {

// Spans and pixels of one shape in one colour and mix. A DC clipped to one
// rectangle (a memory bitmap, an unobscured window) clips against that
// rectangle cut to the surface, worked out once; any other clip goes through
// DrawSpan. Either way every pixel and dirty rectangle is the one DrawSpan
// would give.
struct SpanWriter {
    DC* dc;
    const Surface& s;
    uint32_t color;
    int rop2;
    bool single = false;  // one clip rectangle: `box`
    bool mark = false;    // on the screen: tell the back end
    RECT box{0, 0, 0, 0};

    SpanWriter(DC* d, const Surface& surface, uint32_t c, int mix) : dc(d), s(surface), color(c), rop2(mix)
    {
        if (dc->clip.rects.size() <= 1) {
            single = true;
            if (s.bits && !dc->clip.rects.empty())
                box = RectIntersect(dc->clip.rects[0], RECT{0, 0, s.width, s.height});
            if (RectEmpty(box)) box = RECT{0, 0, 0, 0};
        }
        mark = dc->kind != DC::MemoryDC;
    }

    void Store(uint32_t* p, int a, int b) const
    {
        if (rop2 == R2_COPYPEN)
            for (int x = a; x < b; ++x) p[x] = color;
        else if (rop2 != R2_NOP)
            for (int x = a; x < b; ++x) p[x] = Mix(rop2, color, p[x]);
    }

    void Span(int y, int x0, int x1) const
    {
        if (!single) {
            DrawSpan(dc, s, y, x0, x1, color, rop2);
            return;
        }
        if (y < box.top || y >= box.bottom) return;
        int a = std::max(x0, (int)box.left), b = std::min(x1, (int)box.right);
        if (a >= b) return;
        Store(s.bits + (size_t)y * s.stride, a, b);
        if (mark) MarkDirty(RECT{a, y, b, y + 1});
    }

    void Pixel(int x, int y) const
    {
        if (!single) {
            DrawSpan(dc, s, y, x, x + 1, color, rop2);
            return;
        }
        if (x < box.left || x >= box.right || y < box.top || y >= box.bottom) return;
        uint32_t* p = s.bits + (size_t)y * s.stride + x;
        if (rop2 == R2_COPYPEN)
            *p = color;
        else if (rop2 != R2_NOP)
            *p = Mix(rop2, color, *p);
        if (mark) MarkDirty(RECT{x, y, x + 1, y + 1});
    }
};

}  // namespace

uint32_t BrushPixel(DC* dc, Brush* b)
{
    if (!b) return 0;
    COLORREF c = b->sysColor >= 0 ? GetSysColor(b->sysColor) : b->log.lbColor;
    return ColorToPixel(c, dc->palette);
}

uint32_t PenPixel(DC* dc) { return dc->pen ? ColorToPixel(dc->pen->log.lopnColor, dc->palette) : 0; }

static bool PenVisible(DC* dc) { return dc->pen && dc->pen->log.lopnStyle != PS_NULL; }
static bool BrushVisible(DC* dc) { return dc->brush && dc->brush->log.lbStyle != BS_NULL; }

// Logical point to surface point.
POINT ToSurface(DC* dc, int x, int y)
{
    POINT p{x, y};
    if (dc->mapMode != MM_TEXT || dc->winOrg.x || dc->winOrg.y || dc->vpOrg.x || dc->vpOrg.y) LPtoDP(H(dc), &p, 1);
    p.x += dc->originX;
    p.y += dc->originY;
    return p;
}

// Device rectangle of a logical one, normalised.
RECT ToSurfaceRect(DC* dc, int l, int t, int r, int b)
{
    POINT a = ToSurface(dc, l, t), c = ToSurface(dc, r, b);
    return RECT{std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)};
}

// A line in surface coordinates, its end point left out.
static void SurfaceLine(const SpanWriter& w, POINT a, POINT b)
{
    int dx = std::abs(b.x - a.x), dy = std::abs(b.y - a.y);
    int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    if (dy == 0) {
        if (dx == 0) return;
        if (sx > 0)
            w.Span(a.y, a.x, b.x);
        else
            w.Span(a.y, b.x + 1, a.x + 1);
        return;
    }
    int x = a.x, y = a.y;
    if (w.single && !w.mark && w.rop2 == R2_COPYPEN && std::min(a.x, b.x) >= w.box.left &&
        std::max(a.x, b.x) < w.box.right && std::min(a.y, b.y) >= w.box.top && std::max(a.y, b.y) < w.box.bottom) {
        // Wholly inside a bitmap's one clip rectangle, copied: the same steps
        // as below, each pixel a store.
        uint32_t* p = w.s.bits + (size_t)y * w.s.stride + x;
        const uint32_t color = w.color;
        const ptrdiff_t stepY = sy * (ptrdiff_t)w.s.stride;
        if (dx >= dy) {
            int err = 2 * dy - dx;
            for (int i = 0; i < dx; ++i) {
                *p = color;
                if (err > 0 || (err == 0 && sx < 0)) {
                    p += stepY;
                    err -= 2 * dx;
                }
                err += 2 * dy;
                p += sx;
            }
        } else {
            int err = 2 * dx - dy;
            for (int i = 0; i < dy; ++i) {
                *p = color;
                if (err > 0 || (err == 0 && sy < 0)) {
                    p += sx;
                    err -= 2 * dy;
                }
                err += 2 * dx;
                p += stepY;
            }
        }
        return;
    }
    if (dx >= dy) {
        int err = 2 * dy - dx;
        for (int i = 0; i < dx; ++i) {
            w.Pixel(x, y);
            if (err > 0 || (err == 0 && sx < 0)) {
                y += sy;
                err -= 2 * dx;
            }
            err += 2 * dy;
            x += sx;
        }
    } else {
        int err = 2 * dx - dy;
        for (int i = 0; i < dy; ++i) {
            w.Pixel(x, y);
            if (err > 0 || (err == 0 && sy < 0)) {
                x += sx;
                err -= 2 * dy;
            }
            err += 2 * dx;
            y += sy;
        }
    }
}

// ---- Lines
DWORD MoveTo(HDC hdc, int x, int y)
{
    DC* dc = D(hdc);
    if (!dc) return 0;
    DWORD old = (DWORD)MAKELONG(dc->pos.x, dc->pos.y);
    dc->pos = POINT{x, y};
    return old;
}

BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous)
{
    DC* dc = D(hdc);
    if (!dc) return FALSE;
    if (previous) *previous = dc->pos;
    dc->pos = POINT{x, y};
    return TRUE;
}

DWORD GetCurrentPosition(HDC hdc)
{
    DC* dc = D(hdc);
    return dc ? (DWORD)MAKELONG(dc->pos.x, dc->pos.y) : 0;
}

BOOL LineTo(HDC hdc, int x, int y)
{
    DC* dc = D(hdc);
    if (!dc) return FALSE;
    if (PenVisible(dc)) {
        Surface s = dc->surface();
        SurfaceLine(SpanWriter(dc, s, PenPixel(dc), dc->rop2), ToSurface(dc, dc->pos.x, dc->pos.y),
                    ToSurface(dc, x, y));
    }
    dc->pos = POINT{x, y};
    return TRUE;
}

BOOL Polyline(HDC hdc, const POINT* points, int count)
{
    DC* dc = D(hdc);
    if (!dc || !points || count < 2) return FALSE;
    if (!PenVisible(dc)) return TRUE;
    Surface s = dc->surface();
    SpanWriter w(dc, s, PenPixel(dc), dc->rop2);
    for (int i = 1; i < count; ++i)
        SurfaceLine(w, ToSurface(dc, points[i - 1].x, points[i - 1].y), ToSurface(dc, points[i].x, points[i].y));
    return TRUE;
}

// ---- Filled shapes
void FillSurfaceRect(DC* dc, const Surface& s, RECT r, uint32_t color, int rop2)
{
    for (int y = r.top; y < r.bottom; ++y) DrawSpan(dc, s, y, r.left, r.right, color, rop2);
}

// A one-pixel outline just inside `r`, every pixel once (so inverting twice restores).
static void Outline(DC* dc, const Surface& s, RECT r, uint32_t color, int rop2)
{
    if (RectEmpty(r)) return;
    DrawSpan(dc, s, r.top, r.left, r.right, color, rop2);
    if (r.bottom - 1 > r.top) DrawSpan(dc, s, r.bottom - 1, r.left, r.right, color, rop2);
    for (int y = r.top + 1; y < r.bottom - 1; ++y) {
        DrawPixel(dc, s, r.left, y, color, rop2);
        if (r.right - 1 > r.left) DrawPixel(dc, s, r.right - 1, y, color, rop2);
    }
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom)
{
    DC* dc = D(hdc);
    if (!dc) return FALSE;
    RECT r = ToSurfaceRect(dc, left, top, right, bottom);
    Surface s = dc->surface();
    if (PenVisible(dc)) {
        if (BrushVisible(dc))
            FillSurfaceRect(dc, s, RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, BrushPixel(dc, dc->brush),
                            dc->rop2);
        Outline(dc, s, r, PenPixel(dc), dc->rop2);
    } else if (BrushVisible(dc)) {
        FillSurfaceRect(dc, s, RECT{r.left, r.top, r.right - 1, r.bottom - 1}, BrushPixel(dc, dc->brush), dc->rop2);
    }
    return TRUE;
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom)
{
    DC* dc = D(hdc);
    if (!dc) return FALSE;
    RECT r = ToSurfaceRect(dc, left, top, right, bottom);
    int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0) return TRUE;
    Surface s = dc->surface();
    double cx = r.left + (w - 1) / 2.0, cy = r.top + (h - 1) / 2.0;
    double ax = w / 2.0, ay = h / 2.0;
    std::vector<int> x0(h), x1(h);
    for (int i = 0; i < h; ++i) {
        double yy = (r.top + i - cy) / ay;
        double t = 1 - yy * yy;
        double half = t > 0 ? ax * std::sqrt(t) : 0;
        x0[i] = (int)std::lround(cx - half + 0.5);
        x1[i] = (int)std::lround(cx + half + 0.5);
        if (x1[i] <= x0[i]) x1[i] = x0[i] + 1;
    }
    bool pen = PenVisible(dc);
    uint32_t pc = PenPixel(dc), bc = BrushPixel(dc, dc->brush);
    for (int i = 0; i < h; ++i) {
        int y = r.top + i;
        if (BrushVisible(dc)) DrawSpan(dc, s, y, x0[i] + (pen ? 1 : 0), x1[i] - (pen ? 1 : 0), bc, dc->rop2);
        if (!pen) continue;
        // The outline: the row's ends, widened to meet the rows above and below.
        int l0 = x0[i], l1 = x0[i] + 1, r0 = x1[i] - 1, r1 = x1[i];
        for (int j : {i - 1, i + 1})
            if (j >= 0 && j < h) {
                l1 = std::max(l1, std::min(x0[j], r0));
                r0 = std::min(r0, std::max(x1[j], l1));
            }
        if (i == 0 || i == h - 1) {
            DrawSpan(dc, s, y, x0[i], x1[i], pc, dc->rop2);
        } else {
            DrawSpan(dc, s, y, l0, l1, pc, dc->rop2);
            if (r0 >= l1) DrawSpan(dc, s, y, r0, r1, pc, dc->rop2);
        }
    }
    return TRUE;
}

namespace {

// Buffers the polygon calls keep between calls, so a polygon costs no
// allocation once they have grown to the largest seen.
std::vector<POINT> polygonPoints;

struct Cross {
    int x;  // the first pixel centre at or right of the edge
    int dir;
};

// An edge stepped one scan line at a time: x = ceil(a.x + (y - a.y) * dx / dy)
// kept as quotient and remainder, exactly as the division would give it.
struct Edge {
    int top, bottom;  // the scan lines it crosses, bottom left out
    int dir;
    int x, rem;  // ceil of the crossing and the remainder, 0 <= rem < dy
    int stepX, stepRem, dy;
};

std::vector<Edge> polygonEdges;
std::vector<Cross> polygonCrosses;

int64_t FloorDiv(int64_t n, int64_t d)
{
    int64_t q = n / d;
    return (n % d != 0 && n < 0) ? q - 1 : q;
}

// Coordinates this small make the crossings of the double division exact
// (every quotient is an integer or at least 1 / dy away from one, far beyond
// the rounding), so the integer stepping gives the same pixels.
constexpr int EXACT_LIMIT = 1 << 20;

void SortCrosses(Cross* c, size_t n)
{
    if (n > 16) {
        std::sort(c, c + n, [](const Cross& u, const Cross& v) { return u.x < v.x; });
        return;
    }
    for (size_t i = 1; i < n; ++i) {
        Cross v = c[i];
        size_t j = i;
        for (; j > 0 && c[j - 1].x > v.x; --j) c[j] = c[j - 1];
        c[j] = v;
    }
}

// The crossings of scan line y, in order, to spans: pairs, or where the
// winding number is not zero. Crossings with the same pixel x give empty
// spans whatever their order, so sorting by pixel x is enough.
void FillCrosses(const SpanWriter& w, int y, Cross* xs, size_t n, int mode)
{
    SortCrosses(xs, n);
    if (mode == WINDING) {
        int wind = 0;
        for (size_t i = 0; i + 1 < n; ++i) {
            wind += xs[i].dir;
            if (wind != 0) w.Span(y, xs[i].x, xs[i + 1].x);
        }
    } else {
        for (size_t i = 0; i + 1 < n; i += 2) w.Span(y, xs[i].x, xs[i + 1].x);
    }
}

// Far outside any surface: the crossings as doubles.
void FillPolygonWide(const SpanWriter& w, const POINT* p, int n, int mode, int ymin, int ymax)
{
    struct WideCross {
        double x;
        int dir;
    };
    std::vector<WideCross> xs;
    for (int y = ymin; y < ymax; ++y) {
        xs.clear();
        for (int i = 0; i < n; ++i) {
            POINT a = p[i], b = p[(i + 1) % n];
            if (a.y == b.y) continue;
            int dir = a.y < b.y ? 1 : -1;
            if (a.y > b.y) std::swap(a, b);
            if (y < a.y || y >= b.y) continue;
            double x = a.x + (double)(y - a.y) * (b.x - a.x) / (b.y - a.y);
            xs.push_back(WideCross{x, dir});
        }
        std::sort(xs.begin(), xs.end(), [](const WideCross& u, const WideCross& v) { return u.x < v.x; });
        if (mode == WINDING) {
            int wind = 0;
            for (size_t i = 0; i + 1 < xs.size(); ++i) {
                wind += xs[i].dir;
                if (wind != 0) w.Span(y, (int)std::ceil(xs[i].x), (int)std::ceil(xs[i + 1].x));
            }
        } else {
            for (size_t i = 0; i + 1 < xs.size(); i += 2)
                w.Span(y, (int)std::ceil(xs[i].x), (int)std::ceil(xs[i + 1].x));
        }
    }
}

}  // namespace

// Scan-line fill with the top-left rule: a pixel (x, y) is inside when the
// point (x, y) is, edges on the right and bottom left out.
void FillPolygonSurface(DC* dc, const Surface& s, const POINT* p, int n, int mode, uint32_t color, int rop2)
{
    if (n < 3) return;
    int ymin = p[0].y, ymax = p[0].y;
    bool exact = true;
    for (int i = 0; i < n; ++i) {
        const POINT& q = p[i];
        ymin = std::min(ymin, (int)q.y);
        ymax = std::max(ymax, (int)q.y);
        if (q.x < -EXACT_LIMIT || q.x > EXACT_LIMIT || q.y < -EXACT_LIMIT || q.y > EXACT_LIMIT) exact = false;
    }
    RECT clipBounds = dc->clip.Bounds();
    ymin = std::max(ymin, (int)clipBounds.top);
    ymax = std::min(ymax, (int)clipBounds.bottom);
    if (ymin >= ymax) return;
    SpanWriter w(dc, s, color, rop2);
    if (w.single && RectEmpty(w.box)) return;
    if (!exact) {
        FillPolygonWide(w, p, n, mode, ymin, ymax);
        return;
    }
    std::vector<Edge>& edges = polygonEdges;
    edges.clear();
    for (int i = 0; i < n; ++i) {
        POINT a = p[i], b = p[i + 1 < n ? i + 1 : 0];
        if (a.y == b.y) continue;
        int dir = a.y < b.y ? 1 : -1;
        if (a.y > b.y) std::swap(a, b);
        if (b.y <= ymin || a.y >= ymax) continue;
        Edge e;
        e.top = std::max((int)a.y, ymin);
        e.bottom = std::min((int)b.y, ymax);
        e.dir = dir;
        e.dy = b.y - a.y;
        int dx = b.x - a.x;
        int64_t start = (int64_t)(e.top - a.y) * dx + (e.dy - 1);
        int64_t q = FloorDiv(start, e.dy);
        e.x = a.x + (int)q;
        e.rem = (int)(start - q * e.dy);
        int64_t sq = FloorDiv(dx, e.dy);
        e.stepX = (int)sq;
        e.stepRem = (int)(dx - sq * e.dy);
        edges.push_back(e);
    }
    if (edges.empty()) return;
    // A polygon whose corners go down once and up once (every quadrilateral
    // cell of a rendering, any convex shape) crosses each scan line once on
    // the way down and once on the way up: the span between the two, under
    // either fill mode, with no sorting.
    int turns = 0, lastDir = 0, firstDir = 0;
    for (int i = 0; i < n; ++i) {
        int ay = p[i].y, by = p[i + 1 < n ? i + 1 : 0].y;
        if (ay == by) continue;
        int dir = ay < by ? 1 : -1;
        if (!firstDir)
            firstDir = dir;
        else if (dir != lastDir)
            ++turns;
        lastDir = dir;
    }
    if (lastDir != firstDir) ++turns;
    if (turns == 2) {
        // Each chain's edges follow one another down the scan lines.
        // In place: the down edges first, each chain in order of its top.
        size_t split = 0;
        for (size_t i = 0; i < edges.size(); ++i)
            if (edges[i].dir > 0) std::swap(edges[i], edges[split++]);
        auto sortByTop = [](Edge* from, Edge* to) {
            for (Edge* i = from + 1; i < to; ++i) {
                Edge v = *i;
                Edge* j = i;
                for (; j > from && j[-1].top > v.top; --j) *j = j[-1];
                *j = v;
            }
        };
        Edge* a = edges.data();
        Edge* aEnd = a + split;
        Edge* b = aEnd;
        Edge* bEnd = edges.data() + edges.size();
        sortByTop(a, aEnd);
        sortByTop(b, bEnd);
        if (a == aEnd || b == bEnd) return;
        int y = std::max(a->top, b->top), last = std::min(aEnd[-1].bottom, bEnd[-1].bottom);
        for (; y < last; ++y) {
            while (a->bottom <= y) ++a;
            while (b->bottom <= y) ++b;
            int xa = a->x, xb = b->x;
            w.Span(y, std::min(xa, xb), std::max(xa, xb));
            for (Edge* e : {a, b}) {
                e->x += e->stepX;
                e->rem += e->stepRem;
                if (e->rem >= e->dy) {
                    e->rem -= e->dy;
                    ++e->x;
                }
            }
        }
        return;
    }
    int first = edges[0].top, last = edges[0].bottom;
    for (const Edge& e : edges) {
        first = std::min(first, e.top);
        last = std::max(last, e.bottom);
    }
    std::vector<Cross>& xs = polygonCrosses;
    if (xs.size() < edges.size()) xs.resize(edges.size());
    for (int y = first; y < last; ++y) {
        size_t k = 0;
        for (Edge& e : edges) {
            if (y < e.top || y >= e.bottom) continue;
            xs[k++] = Cross{e.x, e.dir};
            e.x += e.stepX;
            e.rem += e.stepRem;
            if (e.rem >= e.dy) {
                e.rem -= e.dy;
                ++e.x;
            }
        }
        FillCrosses(w, y, xs.data(), k, mode);
    }
}

BOOL Polygon(HDC hdc, const POINT* points, int count)
{
    DC* dc = D(hdc);
    if (!dc || !points || count < 2) return FALSE;
    std::vector<POINT>& p = polygonPoints;
    p.resize(count);
    for (int i = 0; i < count; ++i) p[i] = ToSurface(dc, points[i].x, points[i].y);
    Surface s = dc->surface();
    if (BrushVisible(dc)) FillPolygonSurface(dc, s, p.data(), count, dc->polyFill, BrushPixel(dc, dc->brush), dc->rop2);
    if (PenVisible(dc)) {
        SpanWriter w(dc, s, PenPixel(dc), dc->rop2);
        for (int i = 0; i < count; ++i) SurfaceLine(w, p[i], p[i + 1 < count ? i + 1 : 0]);
    }
    return TRUE;
}

// FillRect and FrameRect: paint (a fill or an outline) in the brush's colour,
// copied; a null brush paints nothing.
static int BrushRect(HDC hdc, const RECT* rect, HBRUSH brush,
                     void (*paint)(DC* dc, const Surface& s, RECT r, uint32_t color, int rop2))
{
    DC* dc = D(hdc);
    GdiObject* o = O(brush);
    if (!dc || !rect || !o || o->type != GdiType::Brush) return 0;
    auto* b = (Brush*)o;
    if (b->log.lbStyle == BS_NULL) return 1;
    RECT r = ToSurfaceRect(dc, rect->left, rect->top, rect->right, rect->bottom);
    paint(dc, dc->surface(), r, BrushPixel(dc, b), R2_COPYPEN);
    return 1;
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) { return BrushRect(hdc, rect, brush, FillSurfaceRect); }

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) { return BrushRect(hdc, rect, brush, Outline); }

void InvertRect(HDC hdc, const RECT* rect)
{
    DC* dc = D(hdc);
    if (!dc || !rect) return;
    RECT r = ToSurfaceRect(dc, rect->left, rect->top, rect->right, rect->bottom);
    FillSurfaceRect(dc, dc->surface(), r, 0, R2_NOT);
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color)
{
    DC* dc = D(hdc);
    if (!dc) return (COLORREF)-1;
    POINT p = ToSurface(dc, x, y);
    uint32_t px = ColorToPixel(color, dc->palette);
    DrawPixel(dc, dc->surface(), p.x, p.y, px, R2_COPYPEN);
    return RGB(px >> 16, px >> 8, px);
}

COLORREF GetPixel(HDC hdc, int x, int y)
{
    DC* dc = D(hdc);
    if (!dc) return (COLORREF)-1;
    POINT p = ToSurface(dc, x, y);
    Surface s = dc->surface();
    if (!s.bits || p.x < 0 || p.y < 0 || p.x >= s.width || p.y >= s.height || !dc->clip.Contains(p.x, p.y))
        return (COLORREF)-1;
    uint32_t px = s.bits[(size_t)p.y * s.stride + p.x];
    return RGB(px >> 16, px >> 8, px);
}

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop)
{
    DC* dc = D(hdc);
    if (!dc) return FALSE;
    RECT r = ToSurfaceRect(dc, x, y, x + width, y + height);
    Surface s = dc->surface();
    switch (rop) {
    case PATCOPY:
        FillSurfaceRect(dc, s, r, BrushPixel(dc, dc->brush), R2_COPYPEN);
        break;
    case PATINVERT:
        FillSurfaceRect(dc, s, r, BrushPixel(dc, dc->brush), R2_XORPEN);
        break;
    case DSTINVERT:
        FillSurfaceRect(dc, s, r, 0, R2_NOT);
        break;
    case BLACKNESS:
        FillSurfaceRect(dc, s, r, 0, R2_COPYPEN);
        break;
    case WHITENESS:
        FillSurfaceRect(dc, s, r, 0xFFFFFF, R2_COPYPEN);
        break;
    default:
        return FALSE;
    }
    return TRUE;
}

// ---- Rectangle helpers
void SetRect(RECT* r, int left, int top, int right, int bottom)
{
    if (r) *r = RECT{left, top, right, bottom};
}
void SetRectEmpty(RECT* r)
{
    if (r) *r = RECT{0, 0, 0, 0};
}
void CopyRect(RECT* d, const RECT* s)
{
    if (d && s) *d = *s;
}
void OffsetRect(RECT* r, int dx, int dy)
{
    if (!r) return;
    r->left += dx;
    r->right += dx;
    r->top += dy;
    r->bottom += dy;
}
void InflateRect(RECT* r, int dx, int dy)
{
    if (!r) return;
    r->left -= dx;
    r->right += dx;
    r->top -= dy;
    r->bottom += dy;
}
BOOL IntersectRect(RECT* d, const RECT* a, const RECT* b)
{
    if (!d || !a || !b) return FALSE;
    RECT r = RectIntersect(*a, *b);
    *d = r;
    return !RectEmpty(r);
}
BOOL UnionRect(RECT* d, const RECT* a, const RECT* b)
{
    if (!d || !a || !b) return FALSE;
    if (RectEmpty(*a))
        *d = *b;
    else if (RectEmpty(*b))
        *d = *a;
    else
        *d = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                  std::max(a->bottom, b->bottom)};
    return !RectEmpty(*d);
}
BOOL SubtractRect(RECT* d, const RECT* a, const RECT* b)
{
    if (!d || !a || !b) return FALSE;
    Region r(*a);
    r.Subtract(*b);
    if (r.rects.size() == 1)
        *d = r.rects[0];
    else if (r.Empty())
        SetRectEmpty(d);
    else
        *d = *a;
    return !RectEmpty(*d);
}
BOOL IsRectEmpty(const RECT* r) { return !r || RectEmpty(*r); }
BOOL EqualRect(const RECT* a, const RECT* b)
{
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
BOOL PtInRect(const RECT* r, POINT p)
{
    return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}
