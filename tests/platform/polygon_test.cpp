// Filled polygons against the pixel rule worked out exactly, on a window
// clipped to one rectangle and on one cut into several by a window above it.
#include <cstdint>
#include <vector>

#include "fixture.h"

namespace {

HWND Popup(LPCSTR cls, int x, int y, int w, int h)
{
    return CreateWindow(cls, "", WS_POPUP | WS_VISIBLE, x, y, w, h, 0, 0, PlatformInstance(), nullptr);
}

// Pixel (x, y) is inside when the edges crossing scan line y (top end in,
// bottom end out) at or left of x number odd, or wind to non-zero.
bool Inside(const std::vector<POINT>& p, int x, int y, int mode)
{
    int odd = 0, wind = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        // The modulo joins the last corner to the first, so the outline is closed without
        // repeating a point.
        POINT a = p[i], b = p[(i + 1) % p.size()];
        if (a.y == b.y) continue;
        // The direction is taken before the ends are swapped, since afterwards each edge runs
        // downwards and the sign would be lost.
        int dir = a.y < b.y ? 1 : -1;
        if (a.y > b.y) std::swap(a, b);
        // Leaving out the bottom end makes a corner shared by two edges count once when the
        // outline passes through it, not twice.
        if (y < a.y || y >= b.y) continue;
        int64_t dy = b.y - a.y;
        // crossing <= x, times dy
        if ((int64_t)a.x * dy + (int64_t)(y - a.y) * (b.x - a.x) <= (int64_t)x * dy) {
            odd ^= 1;
            wind += dir;
        }
    }
    return mode == WINDING ? wind != 0 : odd != 0;
}

// The fixed seed gives each test the same shapes on every run, so a failure can be repeated. The
// unsigned arithmetic wraps around by definition.
struct Random {
    uint32_t seed = 20261222;
    int Next(int lo, int hi)
    {
        seed = seed * 1664525u + 1013904223u;
        // The low bits of such a generator repeat quickly, so eight are dropped. The 24 left still
        // cover the widest span used, about six million. Both ends are included: Next(3, 7) is 3
        // plus a remainder of 0 to 4.
        return lo + (int)((seed >> 8) % (uint32_t)(hi - lo + 1));
    }
};

const int kW = 90, kH = 70;

}  // namespace

TEST_F(Headless, FilledPolygonsFollowThePixelRuleWithOneClipRectangleOrSeveral)
{
    RegisterRecorder("White", 0, (HBRUSH)GetStockObject(WHITE_BRUSH));
    RegisterRecorder("Black", 0, (HBRUSH)GetStockObject(BLACK_BRUSH));
    HWND whole = Popup("White", 0, 0, kW, kH);
    HWND cut = Popup("White", 200, 0, kW, kH);
    Popup("Black", 230, 20, 25, 30);  // over the middle of `cut`: its clip is four rectangles
    RunUntilIdle();
    HDC wholeDC = GetDC(whole), cutDC = GetDC(cut);
    // The expected picture, row by row, starts as the white both windows were erased with.
    std::vector<uint32_t> expect((size_t)kW * kH, 0xFFFFFF);
    Random random;
    for (int mode : {ALTERNATE, WINDING})
        for (int n = 0; n < 120; ++n) {
            // Three to seven corners, some far outside the window, some (every
            // tenth shape) millions of pixels away.
            int far = n % 10 == 9 ? 3000000 : 40;
            std::vector<POINT> p((size_t)random.Next(3, 7));
            for (POINT& q : p) q = POINT{random.Next(-far, kW + far), random.Next(-far, kH + far)};
            // The colour is kept and taken apart again below, so the screen and the expected
            // picture use the same three values.
            COLORREF colour = RGB(random.Next(0, 255), random.Next(0, 255), random.Next(0, 255));
            HBRUSH brush = CreateSolidBrush(colour);
            for (HDC dc : {wholeDC, cutDC}) {
                // XOR lets all 240 shapes pile up in one picture. Each one leaves its trace
                // instead of being painted over, so a single comparison at the end covers them
                // all.
                SetROP2(dc, R2_XORPEN);
                SetPolyFillMode(dc, mode);
                HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
                HGDIOBJ oldBrush = SelectObject(dc, brush);
                Polygon(dc, p.data(), (int)p.size());
                SelectObject(dc, oldBrush);
                SelectObject(dc, oldPen);
            }
            // Both DCs have given the brush back by now, so it can be deleted.
            DeleteObject(brush);
            uint32_t pixel = Rgb(GetRValue(colour), GetGValue(colour), GetBValue(colour));
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x)
                    if (Inside(p, x, y, mode)) expect[(size_t)y * kW + x] ^= pixel;
        }
    ReleaseDC(whole, wholeDC);
    ReleaseDC(cut, cutDC);
    // Wrong pixels are counted rather than reported one by one, since a single bad edge could
    // otherwise print thousands of lines.
    int wrong = 0, wrongCut = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            uint32_t want = expect[(size_t)y * kW + x];
            if (Pixel(x, y) != want) ++wrong;
            bool covered = x >= 30 && x < 55 && y >= 20 && y < 50;
            if (Pixel(200 + x, y) != (covered ? 0u : want)) ++wrongCut;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(wrongCut, 0);
}

// No outline is worked out here. The window with one clip rectangle is the reference for the one
// cut into several, so this shows that they agree, not that the pixels are right.
TEST_F(Headless, PolygonOutlinesAreTheSameWithOneClipRectangleOrSeveral)
{
    RegisterRecorder("White", 0, (HBRUSH)GetStockObject(WHITE_BRUSH));
    RegisterRecorder("Black", 0, (HBRUSH)GetStockObject(BLACK_BRUSH));
    HWND whole = Popup("White", 0, 0, kW, kH);
    HWND cut = Popup("White", 200, 0, kW, kH);
    Popup("Black", 230, 20, 25, 30);
    RunUntilIdle();
    HDC wholeDC = GetDC(whole), cutDC = GetDC(cut);
    Random random;
    for (int n = 0; n < 150; ++n) {
        std::vector<POINT> p((size_t)random.Next(3, 6));
        for (POINT& q : p) q = POINT{random.Next(-20, kW + 20), random.Next(-20, kH + 20)};
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(random.Next(0, 255), random.Next(0, 255), random.Next(0, 255)));
        HBRUSH brush = CreateSolidBrush(RGB(random.Next(0, 255), random.Next(0, 255), random.Next(0, 255)));
        for (HDC dc : {wholeDC, cutDC}) {
            // Odd shapes are drawn with XOR and every third has no fill. Six shapes in a row
            // therefore meet all four pairings of drawing mode and fill.
            SetROP2(dc, n % 2 ? R2_XORPEN : R2_COPYPEN);
            HGDIOBJ oldPen = SelectObject(dc, pen);
            HGDIOBJ oldBrush = SelectObject(dc, n % 3 ? brush : GetStockObject(NULL_BRUSH));
            Polygon(dc, p.data(), (int)p.size());
            SelectObject(dc, oldBrush);
            SelectObject(dc, oldPen);
        }
        DeleteObject(brush);
        DeleteObject(pen);
    }
    ReleaseDC(whole, wholeDC);
    ReleaseDC(cut, cutDC);
    int wrong = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            bool covered = x >= 30 && x < 55 && y >= 20 && y < 50;
            if (Pixel(200 + x, y) != (covered ? 0u : Pixel(x, y))) ++wrong;
        }
    EXPECT_EQ(wrong, 0);
}
