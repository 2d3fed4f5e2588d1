// Painting and drawing on small scenes whose right answers are known,
// compared pixel by pixel on the virtual screen.
//
// Sections:
//   Erasing and clipping
//   Lines, shapes and fills
//   Bitmaps and mapping modes
//   Colours and text
//   Checks, popups and text encodings
#include "fixture.h"

namespace {

// Without a border or caption, client point (a, b) of the window is screen point (x + a, y + b),
// which is how the tests below choose the pixels they read.
HWND Popup(LPCSTR cls, int x, int y, int w, int h)
{
    return CreateWindow(cls, "", WS_POPUP | WS_VISIBLE, x, y, w, h, 0, 0, PlatformInstance(), nullptr);
}

// Framebuffer order, 0xRRGGBB. A COLORREF has red in its low byte, so RGB(255, 0, 0) is 0x0000FF
// and must not be compared with these; drawing calls take RGB(), pixel checks take these or Rgb().
const uint32_t kRed = 0xFF0000, kBlack = 0, kWhite = 0xFFFFFF, kBlue = 0x0000FF;

}  // namespace

// ---- Erasing and clipping

TEST_F(Headless, AnInvalidatedAreaIsErasedWithTheClassBrushAndDrawingStaysUntilThen)
{
    // The class keeps using this brush for each erase, so it is deleted only after the window has
    // been destroyed.
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RegisterRecorder("Red", 0, red);
    HWND w = Popup("Red", 10, 10, 40, 40);
    // Lets the first erase and paint finish. If they were still pending, they would wipe out the
    // black drawn below.
    RunUntilIdle();
    EXPECT_EQ(Pixel(20, 20), kRed);
    HDC dc = GetDC(w);
    RECT all{0, 0, 40, 40};
    FillRect(dc, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
    ReleaseDC(w, dc);
    RunUntilIdle();
    EXPECT_EQ(Pixel(20, 20), kBlack);  // no repaint without invalidation
    // Client columns 0 to 9 are screen columns 10 to 19, as the window stands at x = 10. So 15
    // lies inside the invalidated part and 25 outside it.
    RECT part{0, 0, 10, 40};
    InvalidateRect(w, &part, TRUE);
    RunUntilIdle();
    EXPECT_EQ(Pixel(15, 20), kRed);    // erased inside the invalidated part
    EXPECT_EQ(Pixel(25, 20), kBlack);  // kept outside it
    DestroyWindow(w);
    DeleteObject(red);
}

TEST_F(Headless, AnUncoveredPartIsRepaintedAndAMovedWindowKeepsItsPixels)
{
    RegisterRecorder("White", 0, (HBRUSH)GetStockObject(WHITE_BRUSH));
    RegisterRecorder("Black", 0, (HBRUSH)GetStockObject(BLACK_BRUSH));
    HWND under = Popup("White", 0, 0, 100, 100);
    RunUntilIdle();
    HDC dc = GetDC(under);
    // The dot works as a probe: blue would mean the old pixels survived, white that the window was
    // erased again.
    SetPixel(dc, 50, 50, RGB(0, 0, 255));  // drawn outside WM_PAINT
    ReleaseDC(under, dc);
    // Covers 40 to 69 both ways, the dot included.
    HWND cover = Popup("Black", 40, 40, 30, 30);
    RunUntilIdle();
    EXPECT_EQ(Pixel(50, 50), kBlack);
    // From here the log holds only what the move causes; both windows were painted before.
    Log().clear();
    MoveWindow(cover, 150, 40, 30, 30, TRUE);
    RunUntilIdle();
    EXPECT_EQ(Pixel(50, 50), kWhite);  // lost under the cover, repainted on uncovering
    // The cover now starts at x = 150, so this is a point inside it. Black here with no WM_PAINT
    // logged for it means its pixels travelled with the window.
    EXPECT_EQ(Pixel(160, 50), kBlack);
    EXPECT_FALSE(MessagesOf(under, {WM_PAINT}).empty());
    EXPECT_TRUE(MessagesOf(cover, {WM_PAINT}).empty());  // a move copies what it can keep
}

TEST_F(Headless, AChildIsClippedByTheSiblingAboveIt)
{
    RegisterRecorder("Gray", 0, (HBRUSH)GetStockObject(GRAY_BRUSH));
    RegisterRecorder("White", 0, (HBRUSH)GetStockObject(WHITE_BRUSH));
    HWND parent = Popup("Gray", 0, 0, 200, 100);
    // WS_CLIPSIBLINGS is what keeps a child's drawing out of the siblings above it; without it the
    // fill below could run over the upper one.
    DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
    HWND lower = CreateWindow("White", "", style, 10, 10, 60, 60, parent, (HMENU)1, PlatformInstance(), nullptr);
    HWND upper = CreateWindow("White", "", style, 40, 40, 60, 40, parent, (HMENU)2, PlatformInstance(), nullptr);
    RunUntilIdle();
    HDC dc = GetDC(lower);
    // The lower child's whole client area, screen 10 to 69. It overlaps the upper child in columns
    // and rows 40 to 69, and that part must not change.
    RECT r{0, 0, 60, 60};
    FillRect(dc, &r, (HBRUSH)GetStockObject(BLACK_BRUSH));
    ReleaseDC(lower, dc);
    EXPECT_EQ(Pixel(20, 20), kBlack);
    EXPECT_EQ(Pixel(60, 60), kWhite);  // the upper sibling's pixels are untouched
    // Row 60 crosses the upper child's left edge, so the neighbours 39 and 40 show that the
    // clipping is exact to the pixel.
    EXPECT_EQ(Pixel(39, 60), kBlack);
    EXPECT_EQ(Pixel(40, 60), kWhite);
    (void)upper;
}

// ---- Lines, shapes and fills

TEST_F(Headless, LinesLeaveOutTheirEndPoint)
{
    RegisterRecorder("White", 0, (HBRUSH)GetStockObject(WHITE_BRUSH));
    HWND w = Popup("White", 0, 0, 40, 40);
    RunUntilIdle();
    HDC dc = GetDC(w);
    MoveTo(dc, 2, 5);
    // Draws x = 2 to 7, six pixels; the end point 8 stays white.
    LineTo(dc, 8, 5);
    MoveTo(dc, 3, 10);
    LineTo(dc, 3, 14);
    // The corner (14, 20) is left out as the end of the first segment but drawn as the start of
    // the second. Only the end of the whole line, (14, 23), stays white.
    POINT zig[3] = {{10, 20}, {14, 20}, {14, 23}};
    Polyline(dc, zig, 3);
    ReleaseDC(w, dc);
    // Row gives one character per pixel from the first x up to, but not including, the second: '#'
    // where the pixel has the given colour, '.' for anything else.
    EXPECT_EQ(Row(5, 0, 10, kBlack), "..######..");
    EXPECT_EQ(Pixel(3, 13), kBlack);
    EXPECT_EQ(Pixel(3, 14), kWhite);
    EXPECT_EQ(Row(20, 9, 16, kBlack), ".#####.");
    EXPECT_EQ(Pixel(14, 22), kBlack);
    EXPECT_EQ(Pixel(14, 23), kWhite);
}

TEST_F(Headless, AnInvertedRubberBandDrawnTwiceLeavesTheScreenAsItWas)
{
    RegisterRecorder("White", 0, (HBRUSH)GetStockObject(WHITE_BRUSH));
    HWND w = Popup("White", 0, 0, 120, 120);
    RunUntilIdle();
    HDC dc = GetDC(w);
    RECT stripe{0, 30, 120, 60};
    FillRect(dc, &stripe, (HBRUSH)GetStockObject(GRAY_BRUSH));
    // Taken after the stripe is drawn, so that the band crosses both white and gray.
    std::vector<uint32_t> before = Snapshot();
    // R2_NOT inverts what is on the screen and ignores the pen's colour. Doing it twice restores
    // any pixel, provided that one outline touches each pixel just once.
    SetROP2(dc, R2_NOT);
    // A filled rectangle would have its inside inverted too; the null brush limits the effect to
    // the outline.
    HGDIOBJ old = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, 10, 10, 81, 71);
    // A corner belongs to two sides. Inverted by both it would be white again, so black shows that
    // it was touched once.
    EXPECT_EQ(Pixel(10, 10), kBlack);              // white inverted
    // The gray is 128 in each channel, and 255 - 128 = 127.
    EXPECT_EQ(Pixel(10, 40), Rgb(127, 127, 127));  // gray inverted
    EXPECT_EQ(Pixel(40, 40), Rgb(128, 128, 128));  // inside: untouched (null brush)
    EXPECT_EQ(Pixel(80, 70), kBlack);              // the outline includes right-1, bottom-1
    Rectangle(dc, 10, 10, 81, 71);
    SelectObject(dc, old);
    ReleaseDC(w, dc);
    // Compares the whole screen, so a stray pixel anywhere would show.
    EXPECT_TRUE(Snapshot() == before);
}

TEST_F(Headless, RectanglesPolygonsAndFillsExcludeRightAndBottomEdges)
{
    RegisterRecorder("White", 0, (HBRUSH)GetStockObject(WHITE_BRUSH));
    HWND w = Popup("White", 0, 0, 60, 60);
    RunUntilIdle();
    HDC dc = GetDC(w);
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    HGDIOBJ oldBrush = SelectObject(dc, blue);
    // With the null pen only the fill is seen, so the polygon's own edges can be checked: corners
    // at 0 and 10 fill 0 to 9.
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    POINT square[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    Polygon(dc, square, 4);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    // The black outline takes columns 20 to 29 and rows 0 to 5, so the right and bottom values 30
    // and 6 are not drawn; the blue brush fills what lies within.
    Rectangle(dc, 20, 0, 30, 6);
    RECT f{40, 0, 45, 3};
    FillRect(dc, &f, (HBRUSH)GetStockObject(BLACK_BRUSH));
    // The old pen and brush go back before blue is deleted, because an object still selected into
    // a DC cannot be deleted.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(blue);
    ReleaseDC(w, dc);
    EXPECT_EQ(Row(0, 0, 12, kBlue), "##########..");
    EXPECT_EQ(Pixel(9, 9), kBlue);
    EXPECT_EQ(Pixel(9, 10), kWhite);
    EXPECT_EQ(Row(0, 19, 31, kBlack), ".##########.");
    EXPECT_EQ(Row(2, 19, 31, kBlack), ".#........#.");
    // Row prints '.' for blue as well as for white, so the fill needs a check of its own.
    EXPECT_EQ(Pixel(21, 2), kBlue);
    EXPECT_EQ(Row(5, 19, 31, kBlack), ".##########.");
    EXPECT_EQ(Row(2, 39, 46, kBlack), ".#####.");
    EXPECT_EQ(Pixel(41, 3), kWhite);
}

// ---- Bitmaps and mapping modes

TEST_F(Headless, ATwoByTwoDibStretchedToFourByFourRepeatsPixels)
{
    RegisterRecorder("White", 0, (HBRUSH)GetStockObject(WHITE_BRUSH));
    HWND w = Popup("White", 0, 0, 40, 40);
    RunUntilIdle();
    // 8-bit bottom-up, rows padded to 4 bytes: bottom row 2 3, top row 0 1.
    struct {
        // The colour table must follow the header directly in memory, since StretchDIBits reads
        // both through one BITMAPINFO pointer.
        BITMAPINFOHEADER h;
        RGBQUAD colors[4];
    } info{};
    info.h.biSize = 40;
    info.h.biWidth = 2;
    info.h.biHeight = 2;
    info.h.biPlanes = 1;
    info.h.biBitCount = 8;
    info.h.biClrUsed = 4;                        // a short colour table must say so
    // RGBQUAD lists blue first, then green, then red, so 255 in the third place is red.
    info.colors[0] = RGBQUAD{0, 0, 255, 0};      // red
    info.colors[1] = RGBQUAD{0, 255, 0, 0};      // green
    info.colors[2] = RGBQUAD{255, 0, 0, 0};      // blue
    info.colors[3] = RGBQUAD{255, 255, 255, 0};  // white
    // Each row takes four bytes, two pixels and two of padding. The first four bytes are the
    // bottom row, the last four the top one.
    uint8_t bits[8] = {2, 3, 0, 0, 0, 1, 0, 0};
    HDC dc = GetDC(w);
    // Keeps the stretch to whole source pixels, so that each result is one of the four table
    // colours.
    SetStretchBltMode(dc, COLORONCOLOR);
    // The return value counts source scan lines, hence 2 and not the 4 rows drawn.
    EXPECT_EQ(StretchDIBits(dc, 5, 5, 4, 4, 0, 0, 2, 2, bits, (BITMAPINFO*)&info, DIB_RGB_COLORS, SRCCOPY), 2);
    ReleaseDC(w, dc);
    const uint32_t R = 0xFF0000, G = 0x00FF00, B = 0x0000FF, Wt = 0xFFFFFF;
    // Listed from the top of the screen: each source pixel becomes a 2 x 2 block, with the top
    // row's red and green first.
    uint32_t expect[4][4] = {{R, R, G, G}, {R, R, G, G}, {B, B, Wt, Wt}, {B, B, Wt, Wt}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(Pixel(5 + x, 5 + y), expect[y][x]) << x << "," << y;
    EXPECT_EQ(Pixel(9, 5), Wt);  // nothing beyond the 4 x 4
}

TEST_F(Headless, TheUnscaledPathThroughADeviceBitmapShowsTheSamePixels)
{
    RegisterRecorder("White", 0, (HBRUSH)GetStockObject(WHITE_BRUSH));
    HWND w = Popup("White", 0, 0, 40, 40);
    RunUntilIdle();
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colors[256];
    } info{};
    info.h.biSize = 40;
    info.h.biWidth = 4;
    info.h.biHeight = 2;
    info.h.biPlanes = 1;
    info.h.biBitCount = 8;
    // A gray ramp in which index i is gray i, so each byte of the bitmap can be read straight off
    // the screen.
    for (int i = 0; i < 256; ++i) info.colors[i] = RGBQUAD{(BYTE)i, (BYTE)i, (BYTE)i, 0};
    // A row of four pixels already fills four bytes, so there is no padding.
    uint8_t bits[8] = {10, 20, 30, 40, 50, 60, 70, 80};  // bottom row first
    HDC dc = GetDC(w);
    // With the flag 0 and no bits the bitmap is created without defined content; SetDIBits fills
    // it next.
    HBITMAP bm = CreateDIBitmap(dc, &info.h, 0, nullptr, nullptr, 0);
    ASSERT_EQ(SetDIBits(dc, bm, 0, 2, bits, (BITMAPINFO*)&info, DIB_RGB_COLORS), 2);
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, bm);
    BitBlt(dc, 2, 3, 4, 2, mem, 0, 0, SRCCOPY);
    // The bitmap has to leave the memory DC before either of them is deleted.
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(bm);
    ReleaseDC(w, dc);
    EXPECT_EQ(Pixel(2, 3), Rgb(50, 50, 50));  // the top row is stored last
    EXPECT_EQ(Pixel(5, 3), Rgb(80, 80, 80));
    EXPECT_EQ(Pixel(2, 4), Rgb(10, 10, 10));
    // The copy covers columns 2 to 5, so 6 is the first column past it.
    EXPECT_EQ(Pixel(6, 4), kWhite);
}

TEST_F(Headless, AnAnisotropicMappingOf256By2048Onto100By50)
{
    RegisterRecorder("White", 0, (HBRUSH)GetStockObject(WHITE_BRUSH));
    HWND w = Popup("White", 0, 0, 120, 80);
    RunUntilIdle();
    HDC dc = GetDC(w);
    // The mode comes first: under the fixed modes, such as the default MM_TEXT, GDI ignores calls
    // that set the extents.
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExt(dc, 256, 2048);
    SetViewportExt(dc, 100, 50);
    // Device x is x * 100 / 256 and device y is y * 50 / 2048, so the middle point (128, 1024)
    // gives (50, 25).
    POINT p[3] = {{256, 2048}, {128, 1024}, {255, 0}};
    LPtoDP(dc, p, 3);
    EXPECT_EQ(p[0].x, 100);
    EXPECT_EQ(p[0].y, 50);
    EXPECT_EQ(p[1].x, 50);
    EXPECT_EQ(p[1].y, 25);
    EXPECT_EQ(p[2].x, 100);  // 99.6 rounds, as the mapping's scaling does
    // FillRect takes logical units, so this covers device columns 0 to 99 and rows 0 to 49. The
    // points with x = 100 and y = 50 checked below are just outside.
    RECT all{0, 0, 256, 2048};
    FillRect(dc, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
    ReleaseDC(w, dc);
    EXPECT_EQ(Pixel(99, 49), kBlack);
    EXPECT_EQ(Pixel(100, 20), kWhite);
    EXPECT_EQ(Pixel(20, 50), kWhite);
}

TEST_F(Headless, IsotropicMappingKeepsEqualScales)
{
    RegisterRecorder("White", 0, (HBRUSH)GetStockObject(WHITE_BRUSH));
    HWND w = Popup("White", 0, 0, 100, 100);
    HDC dc = GetDC(w);
    SetMapMode(dc, MM_ISOTROPIC);
    // In this mode the window extent has to be set before the viewport extent, because GDI adjusts
    // the viewport to the window's proportions.
    SetWindowExt(dc, 100, 100);
    // Taken as given, the scales would be 2 across and 0.5 down. The smaller one is used for both,
    // so (100, 100) lands on (50, 50).
    SetViewportExt(dc, 200, 50);
    POINT p{100, 100};
    LPtoDP(dc, &p, 1);
    EXPECT_EQ(p.x, 50);
    EXPECT_EQ(p.y, 50);
    ReleaseDC(w, dc);
}

// ---- Colours and text

TEST_F(Headless, PaletteRelativeColoursComeFromTheSelectedPalette)
{
    RegisterRecorder("White", 0, (HBRUSH)GetStockObject(WHITE_BRUSH));
    HWND w = Popup("White", 0, 0, 40, 40);
    RunUntilIdle();
    // LOGPALETTE declares room for a single entry. This struct has the same layout with four, and
    // is cast when passed on.
    struct {
        WORD version, count;
        PALETTEENTRY e[4];
    } lp{0x300, 4, {{0, 0, 0, 0}, {10, 20, 30, 0}, {200, 100, 50, 0}, {255, 255, 0, 0}}};
    HPALETTE pal = CreatePalette((LOGPALETTE*)&lp);
    HDC dc = GetDC(w);
    HPALETTE old = SelectPalette(dc, pal, FALSE);
    RealizePalette(dc);
    // Indexes count from 0, so 2 picks the third entry, {200, 100, 50}.
    SetPixel(dc, 1, 1, PALETTEINDEX(2));
    // Yellow differs from the request by 5, 5 and 10, while the entry {200, 100, 50} is 50, 150
    // and 40 away.
    SetPixel(dc, 2, 1, PALETTERGB(250, 250, 10));  // nearest entry: yellow
    SetPixel(dc, 3, 1, RGB(1, 2, 3));              // plain RGB draws as it is
    // The former palette is selected back first, so that pal is no longer in use when it is
    // deleted.
    SelectPalette(dc, old, FALSE);
    ReleaseDC(w, dc);
    DeleteObject(pal);
    EXPECT_EQ(Pixel(1, 1), Rgb(200, 100, 50));
    EXPECT_EQ(Pixel(2, 1), Rgb(255, 255, 0));
    EXPECT_EQ(Pixel(3, 1), Rgb(1, 2, 3));
}

TEST_F(Headless, TextIsDrawnInTheCellItsMetricsDescribe)
{
    RegisterRecorder("White", 0, (HBRUSH)GetStockObject(WHITE_BRUSH));
    HWND w = Popup("White", 0, 0, 200, 60);
    RunUntilIdle();
    HDC dc = GetDC(w);
    HGDIOBJ old = SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
    TEXTMETRIC tm;
    ASSERT_TRUE(GetTextMetrics(dc, &tm));
    EXPECT_GE(tm.tmAveCharWidth, 5);
    EXPECT_LE(tm.tmAveCharWidth, 8);
    EXPECT_GE(tm.tmHeight, 12);
    EXPECT_LE(tm.tmHeight, 15);
    // The result packs two numbers: the width in the low word and the height in the high word.
    DWORD ext = GetTextExtent(dc, "Hello World!", 12);
    EXPECT_GT(LOWORD(ext), 40);
    EXPECT_EQ(HIWORD(ext), tm.tmHeight);
    SetBkColor(dc, RGB(0, 0, 255));
    TextOut(dc, 10, 5, "Hello World!", 12);
    // With TA_CENTER the x given to TextOut is the middle of the text instead of its left edge.
    SetTextAlign(dc, TA_CENTER | TA_TOP);
    // A transparent background leaves the white around the letters alone, so the scan below finds
    // only the strokes.
    SetBkMode(dc, TRANSPARENT);
    MoveTo(dc, 100, 30);
    TextOut(dc, 100, 30, "Mid", 3);
    SelectObject(dc, old);
    ReleaseDC(w, dc);
    // The opaque cell is the extent, filled with the background colour.
    EXPECT_EQ(Pixel(10, 5), kBlue);
    // The cell's last pixel, bottom right. Together with the first one and the white pixel just
    // past the right edge it ties the filled area to the reported extent.
    EXPECT_EQ(Pixel(10 + LOWORD(ext) - 1, 5 + tm.tmHeight - 1), kBlue);
    EXPECT_EQ(Pixel(10 + LOWORD(ext), 5), kWhite);
    // The starting values lie beyond either end of the scanned columns, so the first dark pixel
    // found replaces both. The scan reads the lowest byte, the blue channel, which is high for
    // white and for blue alike, so only the black letters count as dark.
    int dark = 0, left = 1000, right = -1;
    for (int y = 30; y < 30 + tm.tmHeight; ++y)
        for (int x = 60; x < 140; ++x)
            if ((Pixel(x, y) & 0xFF) < 128) {
                ++dark;
                left = std::min(left, x);
                right = std::max(right, x);
            }
    EXPECT_GT(dark, 10);
    // The middle between the outermost dark columns may be off by 2, since letters do not fill
    // their cells evenly.
    EXPECT_LE(std::abs((left + right) / 2 - 100), 2);  // centred on x = 100
}

// The layouts were drawn for the classic faces: "MS Sans Serif" 8 must give
// dialog units of 6 x 13 and the stock ANSI font the same cell, or dialogs grow
// and the status bar's texts run into the next panel (the size in a panel 67
// wide, text at 5; the reading in the 175 pixels before the level bars).
TEST_F(Headless, ClassicFacesKeepTheClassicMetrics)
{
    HDC dc = GetDC(0);
    // One row for each font, with the average character width and the height it must report.
    struct Case {
        HFONT font;
        int avg, height;
    } cases[] = {
        {(HFONT)GetStockObject(ANSI_VAR_FONT), 6, 13},
        {CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, VARIABLE_PITCH | FF_SWISS,
                    "MS Sans Serif"),
         6, 13},
        {CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, VARIABLE_PITCH | FF_SWISS, "Arial"), 6,
         13},
        {(HFONT)GetStockObject(SYSTEM_FONT), 8, 15},
    };
    for (const Case& c : cases) {
        HGDIOBJ old = SelectObject(dc, c.font);
        TEXTMETRIC tm;
        ASSERT_TRUE(GetTextMetrics(dc, &tm));
        EXPECT_EQ(tm.tmAveCharWidth, c.avg);
        EXPECT_EQ(tm.tmHeight, c.height);
        // Puts the former font back in every round, so the created fonts are free to be deleted at
        // the end.
        SelectObject(dc, old);
    }
    SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
    // The panel is 67 wide and the text starts at 5; keeping one pixel free at the right leaves
    // 61.
    EXPECT_LE(LOWORD(GetTextExtent(dc, "000x000x8", 9)), 67 - 5 - 1);
    EXPECT_LE(LOWORD(GetTextExtent(dc, "000:000   d:000 r:000 g:000 b:000", 33)), 180 - 5 - 4);
    // Only entries 1 and 2 were made with CreateFont. The other two are stock fonts and are not
    // this test's to delete.
    DeleteObject(cases[1].font);
    DeleteObject(cases[2].font);
    ReleaseDC(0, dc);
}

// ---- Checks, popups and text encodings

TEST_F(Headless, TheChecksReportAnUnreleasedDcAndADeletedSelectedObject)
{
    static HWND leaker;
    struct P {
        static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM wp, LPARAM lp)
        {
            // Takes a DC and returns without releasing it, which is the first of the three faults
            // counted below.
            if (m == WM_USER) GetDC(h);
            return DefWindowProc(h, m, wp, lp);
        }
    };
    WNDCLASS wc{};
    wc.lpfnWndProc = P::Proc;
    wc.lpszClassName = "Leak";
    RegisterClass(&wc);
    leaker = Popup("Leak", 0, 0, 10, 10);
    // Posted, so that the DC is taken inside a message handler run by the loop.
    PostMessage(leaker, WM_USER, 0, 0);
    RunUntilIdle();
    HDC dc = GetDC(leaker);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
    SelectObject(dc, pen);
    // The second fault: the pen is still selected, so the delete is refused and the pen lives on.
    EXPECT_FALSE(DeleteObject(pen));
    // The third fault: the DC is released with the pen still in it. After that the pen is free,
    // and the same delete succeeds.
    ReleaseDC(leaker, dc);
    EXPECT_TRUE(DeleteObject(pen));
    char faults[1024];
    // The exact count matters as much as the texts: each mistake is to be reported once and
    // nothing else with it.
    EXPECT_EQ(PlatformTakeFaults(faults, sizeof faults), 3) << faults;
    EXPECT_NE(std::string(faults).find("unreleased"), std::string::npos);
    EXPECT_NE(std::string(faults).find("deleted while selected"), std::string::npos);
    EXPECT_NE(std::string(faults).find("still selected"), std::string::npos);
    // Stock objects belong to the system, so the delete is refused. It comes after the faults were
    // read and cannot alter their count.
    EXPECT_FALSE(DeleteObject(GetStockObject(BLACK_PEN)));
}

TEST_F(Headless, AnOverlappingPopupClipsTheChildrenOfTheWindowsBelowIt)
{
    RegisterRecorder("Gray", 0, (HBRUSH)GetStockObject(GRAY_BRUSH));
    RegisterRecorder("White", 0, (HBRUSH)GetStockObject(WHITE_BRUSH));
    HWND desk = CreateWindow("Gray", "", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 200, 150, 0, 0,
                             PlatformInstance(), nullptr);
    HWND child =
        CreateWindow("White", "", WS_CHILD | WS_VISIBLE, 10, 10, 100, 100, desk, (HMENU)1, PlatformInstance(), nullptr);
    // Without WS_CHILD the parent argument makes desk the owner, not the parent: the popup is a
    // top-level window placed in screen coordinates, covering 60 to 139 both ways.
    HWND popup = CreateWindow("White", "", WS_POPUP | WS_VISIBLE, 60, 60, 80, 80, desk, 0, PlatformInstance(), nullptr);
    RunUntilIdle();
    HDC dc = GetDC(child);
    RECT all{0, 0, 100, 100};
    // Would cover screen 10 to 109, but from (60, 60) on the popup lies above the child and has to
    // stay white.
    FillRect(dc, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
    ReleaseDC(child, dc);
    dc = GetDC(desk);
    RECT whole{0, 0, 200, 150};
    FillRect(dc, &whole, (HBRUSH)GetStockObject(BLACK_BRUSH));  // clip children: the child stays
    ReleaseDC(desk, dc);
    EXPECT_EQ(Pixel(59, 59), kBlack);
    EXPECT_EQ(Pixel(60, 60), kWhite);  // the popup is above the child
    // The child's last pixel, which is also under the popup, so it tests the far end of the
    // overlap.
    EXPECT_EQ(Pixel(109, 109), kWhite);
    EXPECT_EQ(Pixel(150, 20), kBlack);   // the desktop itself
    // Outside the child but inside desk, so this pixel tests the clipping of the second fill.
    EXPECT_EQ(Pixel(139, 139), kWhite);  // and the popup above it too
    (void)popup;
}

TEST_F(Headless, TextReadsUtf8FileNamesAndLatin1Alike)
{
    HDC dc = GetDC(0);
    HGDIOBJ old = SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
    // The literal is split because a hex escape takes all the hex digits that follow: the 'e'
    // after \x9F would otherwise become part of the number.
    const char* utf8 =
        "Gr\xC3\xB6\xC3\x9F"
        "e.pcx";  // "Größe.pcx" as a Linux file name
    const char* latin1 =
        "Gr\xF6\xDF"
        "e.pcx";  // the same in Latin-1
    const char* broken =
        "Gr\xC3"
        "e.pcx";  // a cut sequence reads byte by byte
    // The lengths are in bytes: the two accented letters take two bytes each in UTF-8, hence 11
    // against 9. Equal extents mean that both were read as the same nine characters.
    EXPECT_EQ(GetTextExtent(dc, utf8, 11), GetTextExtent(dc, latin1, 9));
    // The lone 0xC3 must still count as a character, so the text comes out wider than the one
    // without it.
    EXPECT_GT(LOWORD(GetTextExtent(dc, broken, 8)), LOWORD(GetTextExtent(dc, "Gre.pcx", 7)));
    SelectObject(dc, old);
    ReleaseDC(0, dc);
}

TEST_F(Headless, ASaveBitsPopupPutsBackThePixelsUnderItUnlessSomethingBeneathChanged)
{
    RegisterRecorder("White", 0, (HBRUSH)GetStockObject(WHITE_BRUSH));
    RegisterRecorder("Saver", CS_SAVEBITS, (HBRUSH)GetStockObject(BLACK_BRUSH));
    HWND under = Popup("White", 0, 0, 200, 150);
    RunUntilIdle();
    HDC dc = GetDC(under);
    SetPixel(dc, 50, 50, RGB(0, 0, 255));  // drawn outside WM_PAINT: a repaint would lose it
    ReleaseDC(under, dc);
    // Round 0 leaves the window beneath alone; round 1 invalidates it while the popup is up. The
    // blue dot put back in round 0 is what round 1 then loses.
    for (int round = 0; round < 2; ++round) {
        HWND saver = Popup("Saver", 30, 30, 60, 60);
        RunUntilIdle();
        EXPECT_EQ(Pixel(50, 50), kBlack);
        if (round == 1) InvalidateRect(under, nullptr, TRUE);  // beneath changes: the saved pixels are stale
        // Cleared after the popup has been painted, so the log shows only what follows from
        // destroying it. In round 1 the repaint of the window beneath is still to come, and so is
        // recorded.
        Log().clear();
        DestroyWindow(saver);
        RunUntilIdle();
        if (round == 0) {
            EXPECT_EQ(Pixel(50, 50), kBlue);  // put back, no repaint
            EXPECT_TRUE(MessagesOf(under, {WM_PAINT}).empty());
        } else {
            EXPECT_EQ(Pixel(50, 50), kWhite);  // repainted instead
            EXPECT_FALSE(MessagesOf(under, {WM_PAINT}).empty());
        }
    }
}
