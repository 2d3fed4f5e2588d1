// bitmap.cpp: logical palettes, device-independent bitmaps (1, 4, 8 and 24
// bits, bottom-up or top-down, with RGB or palette-index colour tables),
// device bitmaps (true colour like the screen), BitBlt, StretchBlt and
// StretchDIBits with nearest-neighbour stretching.
//
// Sections:
//   Palettes
//   DIB decoding
//   Bitmaps
#include "platform/gdi/paint.h"

#include <algorithm>
#include <cstring>

// ---- Palettes
HPALETTE CreatePalette(const LOGPALETTE* lp)
{
    // A palette without entries is refused, so a palette made here has an entry 0 for ColorToPixel
    // to fall back on.
    if (!lp || lp->palNumEntries == 0) return nullptr;
    Palette* p = NewPalette();
    p->entries.assign(lp->palPalEntry, lp->palPalEntry + lp->palNumEntries);
    return (HPALETTE)p;
}

// Goes through O(), so a stale or foreign handle gives null instead of being dereferenced, and the
// type check keeps a pen or bitmap handle from being read as a palette.
static Palette* P(HPALETTE h)
{
    GdiObject* o = O(h);
    return o && o->type == GdiType::Palette ? (Palette*)o : nullptr;
}

// Stock palettes are read-only here, since fresh device contexts share them. The palette never
// grows: count is cut to what fits, so start 250 with count 10 on 256 entries writes 6 and returns
// 6.
UINT SetPaletteEntries(HPALETTE h, UINT start, UINT count, const PALETTEENTRY* entries)
{
    Palette* p = P(h);
    if (!p || !entries || p->stock || start >= p->entries.size()) return 0;
    count = std::min<UINT>(count, (UINT)p->entries.size() - start);
    std::copy(entries, entries + count, p->entries.begin() + start);
    return count;
}

// With a null buffer it returns the palette's size and ignores start and count, so a caller can
// ask first and allocate after. Otherwise it copies at most the entries from start to the end and
// returns how many.
UINT GetPaletteEntries(HPALETTE h, UINT start, UINT count, PALETTEENTRY* entries)
{
    Palette* p = P(h);
    if (!p) return 0;
    if (!entries) return (UINT)p->entries.size();
    if (start >= p->entries.size()) return 0;
    count = std::min<UINT>(count, (UINT)p->entries.size() - start);
    std::copy(p->entries.begin() + start, p->entries.begin() + start + count, entries);
    return count;
}

// Squared distance in RGB space, by linear search. Equal distances keep the lower index because
// the comparison is strict. The largest possible distance is 3 * 255 * 255 = 195075, well under
// the starting value, so the first entry is taken at once.
UINT GetNearestPaletteIndex(HPALETTE h, COLORREF c)
{
    Palette* p = P(h);
    if (!p || p->entries.empty()) return 0;
    int r = GetRValue(c), gg = GetGValue(c), b = GetBValue(c);
    UINT best = 0;
    int bestD = 1 << 30;
    for (size_t i = 0; i < p->entries.size(); ++i) {
        const PALETTEENTRY& e = p->entries[i];
        int d = (e.peRed - r) * (e.peRed - r) + (e.peGreen - gg) * (e.peGreen - gg) + (e.peBlue - b) * (e.peBlue - b);
        if (d < bestD) {
            bestD = d;
            best = (UINT)i;
            // An exact match cannot be beaten, so the rest of the palette is not searched.
            if (d == 0) break;
        }
    }
    return best;
}

// The background flag is stored on the device context before the selection, and RealizePalette
// reads it later: a palette selected with forceBackground never becomes the system palette through
// this context.
HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL forceBackground)
{
    DC* dc = D(hdc);
    if (!dc || !P(palette)) return nullptr;
    dc->paletteBackground = forceBackground != 0;
    return (HPALETTE)SelectObject(hdc, palette);
}

// The colours last realised in the foreground: the "system palette".
static std::vector<PALETTEENTRY> systemPalette;

// Compares the three colour channels only, so palettes that differ just in their peFlags count as
// the same.
static bool SameEntries(const std::vector<PALETTEENTRY>& a, const std::vector<PALETTEENTRY>& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].peRed != b[i].peRed || a[i].peGreen != b[i].peGreen || a[i].peBlue != b[i].peBlue) return false;
    return true;
}

UINT RealizePalette(HDC hdc)
{
    DC* dc = D(hdc);
    if (!dc || !dc->palette) return 0;
    // True colour: nothing on screen changes. But when a foreground
    // realisation brings new colours, the top-level windows are told, as the
    // desktop repaints its other image windows on this message; realising
    // the same colours again tells nobody, so those repaints do not echo.
    if (dc->palette->stock || dc->paletteBackground || !dc->window || dc->window == g.root) return 0;
    if (SameEntries(dc->palette->entries, systemPalette)) return 0;
    // Stored before any message goes out: a window that answers by realising the same colours
    // finds them equal and returns 0, which ends the recursion.
    systemPalette = dc->palette->entries;
    HWND from = H(dc->window);
    // The handles are copied first because a window procedure may create, destroy or reorder
    // top-level windows while the messages run, which would upset a walk over the live child list.
    // IsWindow then skips those destroyed by an earlier handler.
    std::vector<HWND> tops;
    for (Window* t : g.root->children) tops.push_back(H(t));
    for (HWND t : tops)
        if (IsWindow(t)) SendMessage(t, WM_PALETTECHANGED, (WPARAM)from, 0);
    return (UINT)systemPalette.size();
}

// Forgetting the colours makes the next foreground realisation count as new, even with the same
// palette. GdiShutdown calls this so that nothing carries over to a later start.
void ResetSystemPalette(void) { systemPalette.clear(); }

// ---- DIB decoding
namespace {

// A decoded header that points into the caller's memory: data is borrowed, so the view must not
// outlive the bits it was opened on. The colour table is converted once to screen pixels, which
// leaves a plain array lookup per pixel.
struct DibView {
    int width = 0, height = 0;  // height > 0
    bool bottomUp = true;
    int bits = 0;
    size_t stride = 0;
    const uint8_t* data = nullptr;
    uint32_t colors[256] = {};  // pixels of the colour table
    int colorCount = 0;
};

// Checks the header before any pixel is read and fills the view; on false the view must not be
// used. Only uncompressed DIBs with a positive width pass. The size of the bits buffer is not
// known here, so the caller must supply every row it asks to have read.
bool OpenDib(DC* dc, const BITMAPINFO* info, const void* bits, UINT usage, DibView* v)
{
    if (!info || !bits) return false;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < 40 || h.biWidth <= 0 || h.biHeight == 0 || h.biCompression != BI_RGB) return false;
    if (h.biBitCount != 1 && h.biBitCount != 4 && h.biBitCount != 8 && h.biBitCount != 24 && h.biBitCount != 32)
        return false;
    if (h.biWidth > 32767 || std::abs((long)h.biHeight) > 32767) return false;
    v->width = h.biWidth;
    v->height = h.biHeight > 0 ? h.biHeight : -h.biHeight;
    v->bottomUp = h.biHeight > 0;
    v->bits = h.biBitCount;
    // DIB rows are padded to 4 bytes. A 24-bit row of 5 pixels has 120 bits: (120 + 31) / 32 = 4
    // words, so 16 bytes with one byte of padding.
    v->stride = (((size_t)h.biWidth * h.biBitCount + 31) / 32) * 4;
    v->data = (const uint8_t*)bits;
    if (v->bits <= 8) {
        // A biClrUsed of zero means the full table for the depth, 16 colours at 4 bits. Larger
        // counts are capped at 256, the size of the array, and colours past the count keep pixel
        // value 0.
        int n = h.biClrUsed ? (int)std::min<DWORD>(h.biClrUsed, 256) : 1 << v->bits;
        v->colorCount = n;
        const auto* table = (const uint8_t*)info->bmiColors;
        for (int i = 0; i < n; ++i) {
            // In this form the table holds 16-bit indices into the palette selected in dc, not
            // colours. Without a dc, ColorToPixel falls back on the default palette.
            if (usage == DIB_PAL_COLORS) {
                WORD index = ((const WORD*)table)[i];
                v->colors[i] = ColorToPixel(PALETTEINDEX(index), dc ? dc->palette : nullptr);
            } else {
                // An RGBQUAD is stored blue, green, red, reserved, hence the reversed order.
                const uint8_t* q = table + 4 * i;
                v->colors[i] = PixelFromRGB(q[2], q[1], q[0]);
            }
        }
    }
    return true;
}

// Row y of the picture (0 = top).
const uint8_t* DibRow(const DibView& v, int y)
{
    // A bottom-up DIB stores its last picture row first: with height 10, picture row 0 is stored
    // row 9.
    int stored = v.bottomUp ? v.height - 1 - y : y;
    return v.data + (size_t)stored * v.stride;
}

// Decodes one pixel of a row obtained for this view; x must lie in 0..width-1, which the callers
// check.
uint32_t DibPixel(const DibView& v, const uint8_t* row, int x)
{
    switch (v.bits) {
    case 8:
        return v.colors[row[x]];
    case 4:
        // The high nibble is the left pixel of the pair: for x = 5, byte 2 is taken and its low
        // nibble used.
        return v.colors[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15];
    case 1:
        // The top bit of a byte is its leftmost pixel: x = 10 reads byte 1, shifted right by 5.
        return v.colors[(row[x >> 3] >> (7 - (x & 7))) & 1];
    case 24:
        return PixelFromRGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    case 32:
        return PixelFromRGB(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
    }
    return 0;
}

Bitmap* B(HBITMAP h)
{
    GdiObject* o = O(h);
    return o && o->type == GdiType::Bitmap ? (Bitmap*)o : nullptr;
}

// Source pixel of a blit: the raster operation with source S, destination D.
uint32_t Rop3(DWORD rop, uint32_t s, uint32_t d, uint32_t pat)
{
    // Pixels use the low 24 bits. The masks clear the top byte that the inversions set, so results
    // compare and copy like ordinary pixels. An operation not listed acts as a plain copy of the
    // source.
    switch (rop) {
    case SRCCOPY:
        return s;
    case SRCPAINT:
        return s | d;
    case SRCAND:
        return s & d;
    case SRCINVERT:
        return (s ^ d) & 0xFFFFFF;
    case SRCERASE:
        return s & ~d & 0xFFFFFF;
    case NOTSRCCOPY:
        return ~s & 0xFFFFFF;
    case NOTSRCERASE:
        return ~(s | d) & 0xFFFFFF;
    case MERGEPAINT:
        return (~s | d) & 0xFFFFFF;
    case PATCOPY:
        return pat;
    case PATINVERT:
        return (pat ^ d) & 0xFFFFFF;
    case DSTINVERT:
        return ~d & 0xFFFFFF;
    case BLACKNESS:
        return 0;
    case WHITENESS:
        return 0xFFFFFF;
    }
    return s;
}

// The general stretch: destination rectangle (surface coordinates, possibly
// mirrored by negative extents) from a source fetcher, clipped to the DC.
template <class Fetch>
void StretchInto(DC* dc, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh, DWORD rop, Fetch fetch)
{
    if (dw == 0 || dh == 0 || sw == 0 || sh == 0) return;
    // Mirroring depends on the signs of both rectangles together: negative extents on both sides
    // cancel out. This has to be worked out before the extents are made positive below.
    bool flipX = (dw < 0) != (sw < 0), flipY = (dh < 0) != (sh < 0);
    if (dw < 0) {
        // A negative extent runs left from dx, so the start moves to the other edge: dx 10 with dw
        // -4 becomes dx 6 with dw 4.
        dx += dw;
        dw = -dw;
    }
    if (dh < 0) {
        dy += dh;
        dh = -dh;
    }
    if (sw < 0) {
        sx += sw;
        sw = -sw;
    }
    if (sh < 0) {
        sy += sh;
        sh = -sh;
    }
    Surface s = dc->surface();
    if (!s.bits) return;
    // The brush counts as one solid pixel value, looked up once for the whole blit.
    uint32_t pat = BrushPixel(dc, dc->brush);
    RECT dest{dx, dy, dx + dw, dy + dh};
    // Source columns are the same for every row, so the division is done once per destination
    // column. With sw 2 and dw 4 the columns map to 0, 0, 1, 1; flipped, they map to 1, 1, 0, 0.
    std::vector<int> mapX(dw);
    for (int i = 0; i < dw; ++i) {
        // Nearest neighbour: destination pixel i shows source pixel i*sw/dw.
        int k = (int)((int64_t)i * sw / dw);
        mapX[i] = sx + (flipX ? sw - 1 - k : k);
    }
    for (const RECT& c0 : dc->clip.rects) {
        // Clipping to the destination keeps x - dx inside mapX, and clipping to the surface keeps
        // every write inside the pixel buffer. The source position is not clipped here, so the
        // fetcher must handle rows and columns outside its picture.
        RECT c = RectIntersect(RectIntersect(c0, dest), RECT{0, 0, s.width, s.height});
        if (RectEmpty(c)) continue;
        for (int y = c.top; y < c.bottom; ++y) {
            int j = y - dy;
            int k = (int)((int64_t)j * sh / dh);
            int srcY = sy + (flipY ? sh - 1 - k : k);
            uint32_t* out = s.bits + (size_t)y * s.stride;
            // The fetcher receives the source row and calls back once with a function that reads a
            // pixel by column. Work that depends only on the row is thus done once per row rather
            // than once per pixel.
            fetch(srcY, [&](auto pixelAt) {
                if (rop == SRCCOPY)
                    for (int x = c.left; x < c.right; ++x) out[x] = pixelAt(mapX[x - dx]);
                else
                    for (int x = c.left; x < c.right; ++x) out[x] = Rop3(rop, pixelAt(mapX[x - dx]), out[x], pat);
            });
        }
        // Screen drawing must be reported so that it gets shown; a memory bitmap has nothing to
        // refresh.
        if (dc->kind != DC::MemoryDC) MarkDirty(c);
    }
}

}  // namespace

// ---- Bitmaps
HBITMAP CreateCompatibleBitmap(HDC, int width, int height)
{
    // The limit is 1 << 26 pixels, for example 8192 x 8192, and the product is formed in 64 bits
    // so that it cannot wrap before the test.
    if (width <= 0 || height <= 0 || (int64_t)width * height > (1 << 26)) return nullptr;
    return (HBITMAP)NewBitmap(width, height);
}

HBITMAP CreateBitmap(int width, int height, UINT, UINT bitsPerPixel, const void* bits)
{
    if (width <= 0 || height <= 0 || (int64_t)width * height > (1 << 26)) return nullptr;
    Bitmap* b = NewBitmap(width, height);
    // Initial pixels are taken at 32 bits or 1 bit. At other depths the bits are ignored and the
    // bitmap keeps the zero pixels NewBitmap gave it.
    if (bits && bitsPerPixel == 32)
        std::memcpy(b->pixels.data(), bits, b->pixels.size() * 4);
    else if (bits && bitsPerPixel == 1) {
        // Device bitmap rows are padded to 2 bytes, unlike the 4 of a DIB: a width of 17 gives (17
        // + 15) / 16 = 2 words, 4 bytes.
        size_t stride = ((width + 15) / 16) * 2;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                bool on = (((const uint8_t*)bits)[y * stride + x / 8] >> (7 - x % 8)) & 1;
                b->pixels[(size_t)y * width + x] = on ? 0xFFFFFF : 0;
            }
    }
    return (HBITMAP)b;
}

int SetDIBits(HDC hdc, HBITMAP bitmap, UINT startScan, UINT scanLines, const void* bits, const BITMAPINFO* info,
              UINT usage)
{
    Bitmap* b = B(bitmap);
    DibView v;
    if (!b || !OpenDib(D(hdc), info, bits, usage, &v)) return 0;
    // The scans count from the bottom of the picture, as DIB scans do.
    int done = 0;
    for (UINT k = 0; k < scanLines; ++k) {
        int scan = (int)(startScan + k);  // 0 = bottom row
        // The picture is aligned with the bitmap at the top left. A 10-row DIB put into an 8-row
        // bitmap maps scan 0 to row 9, which is skipped and not counted in the result.
        int y = v.height - 1 - scan;
        if (y < 0 || y >= b->height || scan >= v.height) continue;
        // A bottom-up buffer begins with the row of startScan, hence k and not scan; a top-down
        // one is addressed by picture row from its start.
        const uint8_t* row = v.data + (size_t)(v.bottomUp ? k : (v.height - 1 - scan)) * v.stride;
        int w = std::min(v.width, b->width);
        uint32_t* out = &b->pixels[(size_t)y * b->width];
        for (int x = 0; x < w; ++x) out[x] = DibPixel(v, row, x);
        ++done;
    }
    return done;
}

int GetDIBits(HDC, HBITMAP bitmap, UINT startScan, UINT scanLines, void* bits, BITMAPINFO* info, UINT)
{
    Bitmap* b = B(bitmap);
    if (!b || !info) return 0;
    BITMAPINFOHEADER& h = info->bmiHeader;
    // With no buffer this is a query: the header is filled with the 24-bit format the copy below
    // produces, including the buffer size needed, and no pixels are read.
    if (!bits) {
        h.biSize = 40;
        h.biWidth = b->width;
        h.biHeight = b->height;
        h.biPlanes = 1;
        h.biBitCount = 24;
        h.biCompression = BI_RGB;
        h.biSizeImage = (DWORD)((((size_t)b->width * 24 + 31) / 32) * 4 * b->height);
        return b->height;
    }
    if (h.biBitCount != 24) return 0;
    // The row size follows the bitmap's own width, not biWidth from the header, so the caller's
    // buffer must be sized from the bitmap, as the query reports it.
    size_t stride = (((size_t)b->width * 24 + 31) / 32) * 4;
    int done = 0;
    for (UINT k = 0; k < scanLines; ++k) {
        int scan = (int)(startScan + k);
        int y = b->height - 1 - scan;
        // Scans count upwards from the bottom row, so once one lies above the top all later ones
        // do too.
        if (y < 0) break;
        uint8_t* out = (uint8_t*)bits + (size_t)k * stride;
        for (int x = 0; x < b->width; ++x) {
            uint32_t p = b->pixels[(size_t)y * b->width + x];
            out[3 * x] = (uint8_t)p;
            out[3 * x + 1] = (uint8_t)(p >> 8);
            out[3 * x + 2] = (uint8_t)(p >> 16);
        }
        ++done;
    }
    return done;
}

// The size comes from header, while info describes the bits. The pixels are copied only when
// CBM_INIT is set; otherwise the new bitmap stays zeroed.
HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info,
                       UINT usage)
{
    if (!header || header->biWidth <= 0 || header->biHeight == 0) return nullptr;
    int h = header->biHeight > 0 ? header->biHeight : -header->biHeight;
    HBITMAP bm = CreateCompatibleBitmap(hdc, header->biWidth, h);
    if (bm && (init & CBM_INIT) && bits && info) SetDIBits(hdc, bm, 0, (UINT)h, bits, info, usage);
    return bm;
}

BOOL StretchBlt(HDC destination, int x, int y, int width, int height, HDC source, int xs, int ys, int ws, int hs,
                DWORD rop)
{
    DC* dc = D(destination);
    if (!dc) return FALSE;
    RECT d = ToSurfaceRect(dc, x, y, x + width, y + height);
    int dw = d.right - d.left, dh = d.bottom - d.top;
    // The sign of the request is put back on the extents, and the start moves to the opposite
    // edge, because StretchInto recognises mirroring by negative extents. A width below zero over
    // surface columns 10 to 30 becomes dx 30, dw -20.
    if (width < 0) dw = -dw;
    if (height < 0) dh = -dh;
    int dx = width < 0 ? d.right : d.left, dy = height < 0 ? d.bottom : d.top;
    // These operations need no source, so they are handed on before the source handle is examined;
    // callers may pass a null source for them.
    if (rop == PATCOPY || rop == BLACKNESS || rop == WHITENESS || rop == DSTINVERT || rop == PATINVERT)
        return PatBlt(destination, x, y, width, height, rop);
    DC* sdc = D(source);
    if (!sdc) return FALSE;
    Surface ss = sdc->surface();
    if (!ss.bits) return FALSE;
    POINT so = ToSurface(sdc, xs, ys);
    POINT se = ToSurface(sdc, xs + ws, ys + hs);
    int sw = se.x - so.x, sh = se.y - so.y;
    // A copy from the screen onto itself reads a snapshot of the source.
    std::vector<uint32_t> snapshot;
    const uint32_t* sbits = ss.bits;
    if (sdc->kind != DC::MemoryDC && dc->kind != DC::MemoryDC) {
        // Without the copy, an overlapping move such as a scroll would read pixels this same blit
        // had already overwritten. The snapshot has the framebuffer's layout, so the source stride
        // still applies.
        snapshot.assign(g.framebuffer.begin(), g.framebuffer.end());
        sbits = snapshot.data();
    }
    StretchInto(dc, dx, dy, dw, dh, so.x, so.y, sw, sh, rop, [&](int srcY, auto&& emit) {
        bool rowIn = srcY >= 0 && srcY < ss.height;
        const uint32_t* row = rowIn ? sbits + (size_t)srcY * ss.stride : nullptr;
        // Columns and rows outside the source surface read as white, while StretchDIBits uses 0
        // for the same case.
        emit([&](int sx) -> uint32_t { return (row && sx >= 0 && sx < ss.width) ? row[sx] & 0xFFFFFF : 0xFFFFFF; });
    });
    return TRUE;
}

// A blit without scaling is a stretch whose source and destination extents are equal.
BOOL BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int xs, int ys, DWORD rop)
{
    return StretchBlt(destination, x, y, width, height, source, xs, ys, width, height, rop);
}

int StretchDIBits(HDC hdc, int xDest, int yDest, int widthDest, int heightDest, int xs, int ys, int ws, int hs,
                  const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop)
{
    DC* dc = D(hdc);
    DibView v;
    if (!dc || !OpenDib(dc, info, bits, usage, &v)) return 0;
    RECT d = ToSurfaceRect(dc, xDest, yDest, xDest + widthDest, yDest + heightDest);
    int dw = d.right - d.left, dh = d.bottom - d.top;
    if (widthDest < 0) dw = -dw;
    if (heightDest < 0) dh = -dh;
    int dx = widthDest < 0 ? d.right : d.left, dy = heightDest < 0 ? d.bottom : d.top;
    // The source rectangle's y counts from the bottom of a bottom-up DIB, as
    // callers written for DIBs expect: ys = 0 with hs = height is the whole picture.
    int topRow = v.bottomUp ? v.height - (ys + hs) : ys;
    StretchInto(dc, dx, dy, dw, dh, xs, topRow, ws, hs, rop, [&](int srcY, auto&& emit) {
        bool rowIn = srcY >= 0 && srcY < v.height;
        const uint8_t* row = rowIn ? DibRow(v, srcY) : nullptr;
        // The 8-bit case gets its own reader, which indexes the converted table directly and
        // avoids the switch on depth for each pixel.
        if (row && v.bits == 8) {
            const uint32_t* colors = v.colors;
            int w = v.width;
            emit([=](int sx) -> uint32_t { return (sx >= 0 && sx < w) ? colors[row[sx]] : 0; });
        } else {
            emit([&](int sx) -> uint32_t { return (row && sx >= 0 && sx < v.width) ? DibPixel(v, row, sx) : 0; });
        }
    });
    return hs;
}

// The two unnamed parameters, the first scan and the scan count, are ignored, so bits must hold
// the whole picture that info describes.
int SetDIBitsToDevice(HDC hdc, int xDest, int yDest, int width, int height, int xs, int ys, UINT, UINT,
                      const void* bits, const BITMAPINFO* info, UINT usage)
{
    return StretchDIBits(hdc, xDest, yDest, width, height, xs, ys, width, height, bits, info, usage, SRCCOPY);
}
