// region.h: regions as lists of non-overlapping rectangles (right and bottom
// exclusive). The visible region of a window and update regions are small
// lists, so plain splitting is fast enough and easy to trust.
#pragma once
#include "platform/win16.h"

#include <vector>

struct Region {
    std::vector<RECT> rects;

    Region() = default;
    explicit Region(const RECT& r) { Add(r); }
    bool Empty() const { return rects.empty(); }
    void Clear() { rects.clear(); }
    RECT Bounds() const;
    void Add(const RECT& r);  // union with a rectangle
    void Add(const Region& other);
    void Subtract(const RECT& r);
    void Subtract(const Region& other);
    void Intersect(const RECT& r);
    void Intersect(const Region& other);
    void Offset(int dx, int dy);
    bool Contains(int x, int y) const;
    bool Intersects(const RECT& r) const;
};

inline bool RectEmpty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }
RECT RectIntersect(const RECT& a, const RECT& b);
