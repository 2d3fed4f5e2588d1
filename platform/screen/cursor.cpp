// cursor.cpp: icons, cursors and bitmap resources. The system's own pictures
// (arrow, hourglass, cross, I-beam, sizing arrows; the message-box icons and
// the application icon) are drawn here; the program registers its own by
// name as pictures in text (AddIconArt and friends).
#include "platform/gdi/paint.h"
#include "platform/backend/backend.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <strings.h>

// One picture, used for icons and cursors alike: width * height ARGB pixels, top row first with no
// padding, alpha in the high byte, so 0 is fully transparent. An HICON or HCURSOR handed out here
// is simply the address of one of these.
struct Icon {
    int width = 0, height = 0, xHot = 0, yHot = 0;
    std::vector<uint32_t> argb;
    bool shared = true;  // loaded by name: never really destroyed
};

namespace {

// Ordering for the name maps that ignores letter case, so "Main" and "MAIN" are one key and
// registering the second replaces the first.
struct NoCase {
    bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};
// These maps only point at icons; the objects belong to allIcons.
std::map<std::string, Icon*, NoCase> icons, cursors;
// Holds a copy of the ICONART struct, not of the text behind its pointers. The rows, keys and
// colors must therefore stay valid for as long as LoadBitmap may be called.
std::map<std::string, ICONART, NoCase> bitmaps;
std::map<std::string, std::vector<std::string>, NoCase> bitmapRows;
// The owner of each Icon and also the test for a valid handle: I() accepts only pointers found
// here. Code that creates an Icon must push it, or the handle will be refused and never freed.
std::vector<Icon*> allIcons;
// Built on first request and keyed by numeric id, so asking twice for the same id gives the same
// handle.
std::map<unsigned, Icon*> systemIcons, systemCursors;

// Turns text rows into pixels. The position of a character in keys selects the entry in colors, so
// colors needs at least as many entries as keys has characters. Characters not in keys, and the
// part of a row that is shorter than w, stay transparent. rows must hold at least h strings.
Icon* FromArt(const char* const* rows, int w, int h, int hx, int hy, const char* keys, const uint32_t* colors)
{
    auto* ic = new Icon;
    ic->width = w;
    ic->height = h;
    ic->xHot = hx;
    ic->yHot = hy;
    ic->argb.assign((size_t)w * h, 0);
    for (int y = 0; y < h; ++y) {
        const char* row = rows[y];
        size_t len = std::strlen(row);
        for (int x = 0; x < w && (size_t)x < len; ++x) {
            const char* k = keys ? std::strchr(keys, row[x]) : nullptr;
            // strchr also matches the terminating zero of keys, which would index past the last
            // color; the row[x] test rules that out.
            if (k && row[x]) ic->argb[(size_t)y * w + x] = colors[k - keys];
        }
    }
    allIcons.push_back(ic);
    return ic;
}

// Shorthand for the built-in cursors: X is black, o is white, anything else is transparent. The
// size comes from the art itself, the longest row giving the width, so only the hot spot must be
// kept in step when a picture is edited.
Icon* Art(std::initializer_list<const char*> rows, int hx, int hy)
{
    std::vector<const char*> v(rows);
    int w = 0;
    for (const char* r : v) w = std::max(w, (int)std::strlen(r));
    static const uint32_t colors[] = {0xFF000000, 0xFFFFFFFF};
    return FromArt(v.data(), w, (int)v.size(), hx, hy, "Xo", colors);
}

// The message-box icons: a disc, a triangle, a bubble, drawn with soft edges.
Icon* Procedural(int kind)
{
    auto* ic = new Icon;
    ic->width = ic->height = 32;
    ic->argb.assign(32 * 32, 0);
    // Stores a pixel with its alpha scaled by cover, replacing rather than blending, and only if
    // the new alpha is at least the old one. This keeps outlines intact: at distance 14.3 the
    // black disc of radius 15 is opaque, while the red disc of radius 14 covers 0.2, giving alpha
    // 51, and is dropped.
    auto put = [&](int x, int y, uint32_t c, double cover) {
        if (x < 0 || y < 0 || x >= 32 || y >= 32 || cover <= 0) return;
        unsigned a = (unsigned)std::lround(std::min(1.0, cover) * ((c >> 24) & 255));
        uint32_t& d = ic->argb[y * 32 + x];
        unsigned da = d >> 24;
        if (a >= da) d = (a << 24) | (c & 0xFFFFFF);
    };
    // Coverage falls from 1 to 0 over one pixel around the radius, measured from the pixel's
    // centre: full at r - 0.5, nothing at r + 0.5.
    auto disc = [&](double cx, double cy, double r, uint32_t c) {
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
                put(x, y, c, r - d + 0.5);
            }
    };
    // The right and bottom edges are excluded. Unlike put, this does no bounds check, so the
    // coordinates must stay within 0 to 32.
    auto box = [&](int x0, int y0, int x1, int y1, uint32_t c) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) ic->argb[y * 32 + x] = c;
    };
    switch (kind) {
    case 1: {  // stop: red disc, white cross
        disc(16, 16, 15, 0xFF000000);
        disc(16, 16, 14, 0xFFD01010);
        // Both strokes are three pixels wide; with i from 9 to 22, the columns run from 8 to 23
        // and stay inside the picture.
        for (int i = 9; i < 23; ++i)
            for (int t = -1; t <= 1; ++t) {
                ic->argb[(i)*32 + (i + t)] = 0xFFFFFFFF;
                ic->argb[(i)*32 + (31 - i + t)] = 0xFFFFFFFF;
            }
        break;
    }
    case 2: {  // question: white bubble, blue "?"
        disc(16, 14, 13, 0xFF000000);
        disc(16, 14, 12, 0xFFFFFFFF);
        // The bubble's tail: seven pixels wide at y 24, shrinking to one at y 30. It must come
        // after the discs, because its opaque white overwrites the black rim where the tail joins,
        // as at (11, 25), and so opens the bubble into it.
        for (int y = 24; y < 31; ++y)
            for (int x = 8; x < 8 + (31 - y); ++x) put(x, y, y == 30 || x == 8 ? 0xFF000000 : 0xFFFFFFFF, 1);
        static const char* q[] = {"  XXXX  ", " XX  XX ", "     XX ", "    XX  ",
                                  "   XX   ", "   XX   ", "        ", "   XX   "};
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                if (q[y][x] == 'X') box(8 + 2 * x, 6 + 2 * y, 10 + 2 * x, 8 + 2 * y, 0xFF0000C0);
        break;
    }
    case 3: {  // exclamation: yellow triangle, black "!"
        for (int y = 2; y < 30; ++y) {
            // The half width grows by half a pixel per row. At y 10 it is 4.5, which fills x 11 to
            // 20, with 11 and 20 black as the outline and yellow between them. Row 29 is black
            // throughout and closes the base.
            double half = (y - 2) * 14.0 / 28.0 + 0.5;
            for (int x = 0; x < 32; ++x) {
                double d = std::fabs(x + 0.5 - 16);
                if (d <= half + 0.5) put(x, y, (d > half - 1 || y >= 29) ? 0xFF000000 : 0xFFFFD800, 1);
            }
        }
        box(15, 10, 17, 22, 0xFF000000);
        box(15, 24, 17, 26, 0xFF000000);
        break;
    }
    case 4: {  // information: white bubble, blue "i"
        disc(16, 14, 13, 0xFF000000);
        disc(16, 14, 12, 0xFFFFFFFF);
        for (int y = 24; y < 31; ++y)
            for (int x = 8; x < 8 + (31 - y); ++x) put(x, y, y == 30 || x == 8 ? 0xFF000000 : 0xFFFFFFFF, 1);
        box(14, 6, 18, 10, 0xFF0000C0);
        box(14, 12, 18, 22, 0xFF0000C0);
        box(12, 21, 20, 23, 0xFF0000C0);
        break;
    }
    default: {  // application: a small window
        box(2, 4, 30, 28, 0xFF000000);
        box(3, 5, 29, 27, 0xFFFFFFFF);
        box(3, 5, 29, 10, 0xFF000080);
        box(4, 6, 8, 9, 0xFFC0C0C0);
        break;
    }
    }
    allIcons.push_back(ic);
    return ic;
}

// An id outside the four cases keeps kind 0 and gets the application window, so this never returns
// null. The result is cached under the id asked for.
Icon* SystemIcon(unsigned id)
{
    auto it = systemIcons.find(id);
    if (it != systemIcons.end()) return it->second;
    int kind = 0;
    switch (id) {
    case 32513:
        kind = 1;
        break;
    case 32514:
        kind = 2;
        break;
    case 32515:
        kind = 3;
        break;
    case 32516:
        kind = 4;
        break;
    }
    Icon* ic = Procedural(kind);
    systemIcons[id] = ic;
    return ic;
}

// Builds a new Icon on each call; SystemCursor does the caching. The last two arguments of Art are
// the hot spot, as column and row within the picture.
Icon* MakeSystemCursor(unsigned id)
{
    switch (id) {
    case 32513:  // I-beam
        return Art({"XXX.XXX", "...X...", "...X...", "...X...", "...X...", "...X...", "...X...", "...X...", "...X...",
                    "...X...", "...X...", "...X...", "...X...", "...X...", "...X...", "XXX.XXX"},
                   3, 8);
    case 32514:  // hourglass
        return Art({"XXXXXXXXXXXXXXX", "XoooooooooooooX", "XXXXXXXXXXXXXXX", ".XoooooooooooX.", ".XooXoXoXoXooX.",
                    "..XooXoXoXooX..", "...XooXoXooX...", "....XooXooX....", ".....XoooX.....", "......XoX......",
                    ".....XoooX.....", "....XooXooX....", "...XoooXoooX...", "..XoooXoXoooX..", ".XooXoXoXoXooX.",
                    ".XoXoXoXoXoXoX.", "XXXXXXXXXXXXXXX", "XoooooooooooooX", "XXXXXXXXXXXXXXX"},
                   7, 9);
    case 32515:  // cross
        // The hot spot (7, 7) falls in the gap at the centre, so the pixel being pointed at stays
        // visible.
        return Art({".......X.......", ".......X.......", ".......X.......", ".......X.......", ".......X.......",
                    ".......X.......", "...............", "XXXXXX...XXXXXX", "...............", ".......X.......",
                    ".......X.......", ".......X.......", ".......X.......", ".......X.......", ".......X......."},
                   7, 7);
    case 32516:  // up arrow
        return Art({"....X....", "...XoX...", "..XoooX..", ".XoooooX.", "XXXXoXXXX", "...XoX...", "...XoX...",
                    "...XoX...", "...XoX...", "...XoX...", "...XXX..."},
                   4, 0);
    case 32644:  // west-east
        return Art({"...X.......X...", "..XX.......XX..", ".XoXXXXXXXXXoX.", "XoooooooooooooX", ".XoXXXXXXXXXoX.",
                    "..XX.......XX..", "...X.......X..."},
                   7, 3);
    case 32645:  // north-south
        return Art({"...X...", "..XoX..", ".XoooX.", "XXXoXXX", "..XoX..", "..XoX..", "..XoX..", "..XoX..", "..XoX..",
                    "XXXoXXX", ".XoooX.", "..XoX..", "...X..."},
                   3, 6);
    case 32642:  // north-west / south-east
        return Art({"XXXXX......", "XoooX......", "XooX.......", "XoXoX......", "XX.XoX.....", ".....XoX.XX",
                    "......XoXoX", ".......XooX", "......XoooX", "......XXXXX"},
                   5, 5);
    case 32643:  // north-east / south-west
        return Art({"......XXXXX", "......XoooX", ".......XooX", "......XoXoX", ".....XoX.XX", "XX.XoX.....",
                    "XoXoX......", "XooX.......", "XoooX......", "XXXXX......"},
                   5, 5);
    case 32640:  // size (four arrows)
        return Art({"......X......", ".....XoX.....", "....XoooX....", "......o......", "..X...o...X..",
                    ".Xo...o...oX.", "XoooooooooooX", ".Xo...o...oX.", "..X...o...X..", "......o......",
                    "....XoooX....", ".....XoX.....", "......X......"},
                   6, 6);
    // Also the answer for unknown ids, so a system cursor request always yields a shape. The hot
    // spot is the tip, at the top left.
    default:  // arrow
        return Art({"X...........", "XX..........", "XoX.........", "XooX........", "XoooX.......", "XooooX......",
                    "XoooooX.....", "XooooooX....", "XoooooooX...", "XooooooooX..", "XoooooXXXXX.", "XooXooX.....",
                    "XoX.XooX....", "XX..XooX....", "X....XooX...", ".....XooX...", "......XooX..", "......XooX..",
                    ".......XX..."},
                   0, 0);
    }
}

// Turns a handle into an Icon by comparing addresses only, without dereferencing it, so null or a
// foreign handle gives nullptr instead of a bad read.
Icon* I(HICON h)
{
    auto* ic = (Icon*)h;
    return std::find(allIcons.begin(), allIcons.end(), ic) != allIcons.end() ? ic : nullptr;
}

}  // namespace

BOOL AddIconResource(HINSTANCE, LPCSTR name, const ICONIMAGE* image)
{
    if (!name || !image || !image->pixels || image->width <= 0 || image->height <= 0) return FALSE;
    auto* ic = new Icon;
    ic->width = image->width;
    ic->height = image->height;
    ic->xHot = image->xHotspot;
    ic->yHot = image->yHotspot;
    // The pixels are copied, so the caller's array is not needed after this call. It must be
    // packed, width values per row.
    ic->argb.assign(image->pixels, image->pixels + (size_t)image->width * image->height);
    allIcons.push_back(ic);
    // Registering a name again only redirects the name. The earlier Icon stays in allIcons, so
    // handles already given out keep working.
    icons[ResourceKey(name)] = ic;
    return TRUE;
}

BOOL AddIconArt(HINSTANCE, LPCSTR name, const ICONART* a)
{
    if (!name || !a || !a->rows) return FALSE;
    // The art is converted to pixels here, at registration, unlike bitmap art, which is kept as
    // text until it is loaded.
    icons[ResourceKey(name)] = FromArt(a->rows, a->width, a->height, a->xHotspot, a->yHotspot, a->keys, a->colors);
    return TRUE;
}

BOOL AddCursorArt(HINSTANCE, LPCSTR name, const ICONART* a)
{
    if (!name || !a || !a->rows) return FALSE;
    cursors[ResourceKey(name)] = FromArt(a->rows, a->width, a->height, a->xHotspot, a->yHotspot, a->keys, a->colors);
    return TRUE;
}

BOOL AddBitmapArt(HINSTANCE, LPCSTR name, const ICONART* a)
{
    if (!name || !a || !a->rows) return FALSE;
    bitmaps[ResourceKey(name)] = *a;
    return TRUE;
}

HICON LoadIcon(HINSTANCE instance, LPCSTR name)
{
    // Without an instance, a numeric name means a system icon, and registered icons are not
    // consulted.
    if (!instance && IS_INTRESOURCE(name)) return (HICON)SystemIcon((unsigned)(UINT_PTR)name);
    auto it = icons.find(ResourceKey(name));
    if (it != icons.end()) return (HICON)it->second;
    // With an instance, registered icons come first and the system range is the fallback: an
    // unregistered 101 gives null, while an unregistered 32513 gives the stop icon.
    if (IS_INTRESOURCE(name) && (UINT_PTR)name >= 32512) return (HICON)SystemIcon((unsigned)(UINT_PTR)name);
    return nullptr;
}

HCURSOR SystemCursor(LPCSTR name)
{
    // A text name cannot denote a system cursor, so it is treated as 32512, the arrow.
    unsigned id = IS_INTRESOURCE(name) ? (unsigned)(UINT_PTR)name : 32512;
    auto it = systemCursors.find(id);
    if (it != systemCursors.end()) return (HCURSOR)it->second;
    Icon* c = MakeSystemCursor(id);
    systemCursors[id] = c;
    return (HCURSOR)c;
}

HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name)
{
    // Same order of lookup as LoadIcon: system first without an instance, otherwise registered
    // cursors and then the system range.
    if (!instance && IS_INTRESOURCE(name)) return SystemCursor(name);
    auto it = cursors.find(ResourceKey(name));
    if (it != cursors.end()) return (HCURSOR)it->second;
    if (IS_INTRESOURCE(name) && (UINT_PTR)name >= 32512) return SystemCursor(name);
    return nullptr;
}

HBITMAP LoadBitmap(HINSTANCE, LPCSTR name)
{
    auto it = bitmaps.find(ResourceKey(name));
    if (it == bitmaps.end()) return nullptr;
    const ICONART& a = it->second;
    // Each call makes a separate bitmap, so drawing into one does not affect the next load.
    Bitmap* b = NewBitmap(a.width, a.height);
    for (int y = 0; y < a.height; ++y) {
        const char* row = a.rows[y];
        size_t len = std::strlen(row);
        for (int x = 0; x < a.width && (size_t)x < len; ++x) {
            const char* k = a.keys ? std::strchr(a.keys, row[x]) : nullptr;
            // Bitmaps carry no transparency: the alpha byte is cut off, and a character without a
            // key becomes white.
            b->pixels[(size_t)y * a.width + x] = (k && row[x]) ? (a.colors[k - a.keys] & 0xFFFFFF) : 0xFFFFFF;
        }
    }
    return (HBITMAP)b;
}

BOOL DrawIcon(HDC hdc, int x, int y, HICON icon)
{
    DC* dc = D(hdc);
    Icon* ic = I(icon);
    if (!dc || !ic) return FALSE;
    Surface s = dc->surface();
    if (!s.bits) return FALSE;
    // Only the position is converted; the icon is drawn at its own pixel size, without scaling.
    POINT p = ToSurface(dc, x, y);
    RECT box{p.x, p.y, p.x + ic->width, p.y + ic->height};
    for (const RECT& c0 : dc->clip.rects) {
        // Clipping to the icon's box as well as the surface keeps both the source and the target
        // index in range, even when p is negative.
        RECT c = RectIntersect(RectIntersect(c0, box), RECT{0, 0, s.width, s.height});
        if (RectEmpty(c)) continue;
        for (int yy = c.top; yy < c.bottom; ++yy) {
            uint32_t* out = s.bits + (size_t)yy * s.stride;
            const uint32_t* in = &ic->argb[(size_t)(yy - p.y) * ic->width];
            for (int xx = c.left; xx < c.right; ++xx) {
                uint32_t src = in[xx - p.x];
                unsigned a = src >> 24;
                if (a == 0) continue;
                if (a == 255) {
                    out[xx] = src & 0xFFFFFF;
                    continue;
                }
                uint32_t d = out[xx];
                auto ch = [&](int sh) {
                    // Weighted mean of old and new, with 127 added for rounding. Old 100, new 200
                    // and alpha 128 give (12700 + 25600 + 127) / 255 = 150.
                    return ((((d >> sh) & 255) * (255 - a) + ((src >> sh) & 255) * a + 127) / 255) << sh;
                };
                out[xx] = ch(16) | ch(8) | ch(0);
            }
        }
        // Reports just the clipped part as changed; a memory DC is skipped.
        if (dc->kind != DC::MemoryDC) MarkDirty(c);
    }
    return TRUE;
}

// Only reports whether the handle is known. The Icon may still be reachable by name or through a
// system cache, so it is freed in ScreenShutdown alone.
BOOL DestroyIcon(HICON icon) { return I(icon) != nullptr; }
BOOL DestroyCursor(HCURSOR cursor) { return I(cursor) != nullptr; }

HCURSOR SetCursor(HCURSOR cursor)
{
    HCURSOR old = g.cursorShape;
    g.cursorShape = cursor;
    // The shape is remembered even while the cursor is hidden, and ShowCursor applies it later.
    // The back end is told only when the shape changes, and gets null while the count is negative.
    if (g.backend && old != cursor) g.backend->SetCursorShape(g.cursorCount >= 0 ? cursor : nullptr);
    return old;
}

int ShowCursor(BOOL show)
{
    // Calls are counted, and the cursor shows while the count is 0 or more. From 0, two hides give
    // -2, so one show is not enough and a second is needed.
    g.cursorCount += show ? 1 : -1;
    if (g.backend) g.backend->SetCursorShape(g.cursorCount >= 0 ? g.cursorShape : nullptr);
    return g.cursorCount;
}

void UpdateCursorShape(void)
{
    // Supplies the arrow only when no shape is set. Going through SetCursor keeps a hidden cursor
    // hidden.
    if (!g.cursorShape) SetCursor(SystemCursor(IDC_ARROW));
}

// The picture of a cursor for a back end that draws it.
const uint32_t* CursorImage(HCURSOR cursor, int* width, int* height, int* xHot, int* yHot)
{
    Icon* ic = I(cursor);
    // For an unknown handle the four outputs are left untouched, so callers must check the result
    // before using them.
    if (!ic) return nullptr;
    *width = ic->width;
    *height = ic->height;
    *xHot = ic->xHot;
    *yHot = ic->yHot;
    // Points into the Icon's own storage: the caller must not free it or use it after
    // ScreenShutdown.
    return ic->argb.data();
}

void ScreenShutdown(void)
{
    // Deleting through allIcons frees each Icon exactly once, though several maps may point to it.
    // The maps must be emptied too, or a later load would return a deleted Icon. Handles given out
    // earlier are dead after this.
    for (Icon* ic : allIcons) delete ic;
    allIcons.clear();
    systemIcons.clear();
    systemCursors.clear();
    icons.clear();
    cursors.clear();
    bitmaps.clear();
}
