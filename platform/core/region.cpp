// region.cpp: rectangle-list regions.
#include "platform/core/region.h"

#include <algorithm>

// Set arithmetic on lists of rectangles. Adding and subtracting both cut rectangles into the
// pieces that lie outside another one, while intersecting overlaps the two lists pair by pair.
// Each operation yields disjoint pieces from disjoint input, which adding relies on. Neighbouring
// pieces are never merged, so the same area can be held as different lists.
RECT RectIntersect(const RECT& a, const RECT& b)
{
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (RectEmpty(r)) r = RECT{0, 0, 0, 0};
    return r;
}

RECT Region::Bounds() const
{
    if (rects.empty()) return RECT{0, 0, 0, 0};
    // Starts from a real rectangle: starting from zeros would stretch the box to the origin.
    RECT b = rects[0];
    for (const RECT& r : rects) {
        b.left = std::min(b.left, r.left);
        b.top = std::min(b.top, r.top);
        b.right = std::max(b.right, r.right);
        b.bottom = std::max(b.bottom, r.bottom);
    }
    return b;
}

// Pieces of `a` outside `b`, at most four, appended to `out`.
static void SplitOutside(const RECT& a, const RECT& b, std::vector<RECT>& out)
{
    RECT i = RectIntersect(a, b);
    if (RectEmpty(i)) {
        out.push_back(a);
        return;
    }
    // The strips above and below take the full width and the side pieces only the height of the
    // overlap, so no corner is listed twice. Cutting {2,3,6,7} out of {0,0,10,10} gives
    // {0,0,10,3}, {0,7,10,10}, {0,3,2,7} and {6,3,10,7}.
    if (a.top < i.top) out.push_back(RECT{a.left, a.top, a.right, i.top});
    if (i.bottom < a.bottom) out.push_back(RECT{a.left, i.bottom, a.right, a.bottom});
    if (a.left < i.left) out.push_back(RECT{a.left, i.top, i.left, i.bottom});
    if (i.right < a.right) out.push_back(RECT{i.right, i.top, a.right, i.bottom});
}

void Region::Add(const RECT& r)
{
    if (RectEmpty(r)) return;
    // Keep the list disjoint: add only the parts of r not covered yet.
    std::vector<RECT> pieces{r};
    for (const RECT& have : rects) {
        std::vector<RECT> next;
        for (const RECT& p : pieces) SplitOutside(p, have, next);
        pieces.swap(next);
        if (pieces.empty()) return;
    }
    // Appended only after the loop, which walks this same list.
    rects.insert(rects.end(), pieces.begin(), pieces.end());
}

void Region::Add(const Region& other)
{
    for (const RECT& r : other.rects) Add(r);
}

void Region::Subtract(const RECT& r)
{
    if (RectEmpty(r) || rects.empty()) return;
    std::vector<RECT> next;
    next.reserve(rects.size() + 4);
    for (const RECT& have : rects) SplitOutside(have, r, next);
    rects.swap(next);
}

void Region::Subtract(const Region& other)
{
    for (const RECT& r : other.rects) Subtract(r);
}

void Region::Intersect(const RECT& r)
{
    std::vector<RECT> next;
    for (const RECT& have : rects) {
        RECT i = RectIntersect(have, r);
        if (!RectEmpty(i)) next.push_back(i);
    }
    rects.swap(next);
}

void Region::Intersect(const Region& other)
{
    // Pairs from two disjoint lists cannot overlap each other, so no splitting is needed. An empty
    // `other` leaves this region empty.
    std::vector<RECT> next;
    for (const RECT& a : rects)
        for (const RECT& b : other.rects) {
            RECT i = RectIntersect(a, b);
            if (!RectEmpty(i)) next.push_back(i);
        }
    rects.swap(next);
}

void Region::Offset(int dx, int dy)
{
    for (RECT& r : rects) {
        r.left += dx;
        r.right += dx;
        r.top += dy;
        r.bottom += dy;
    }
}

bool Region::Contains(int x, int y) const
{
    for (const RECT& r : rects)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
    return false;
}

bool Region::Intersects(const RECT& r) const
{
    for (const RECT& have : rects)
        if (!RectEmpty(RectIntersect(have, r))) return true;
    return false;
}
