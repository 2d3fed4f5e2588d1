// scene.cpp: the demonstration scene. Each window draws with a share of the
// primitives: the desktop its markers, the image child a zoomed and an
// unzoomed DIB, the drawing child lines, shapes, fills, mix modes, palettes
// and text, the tool popup a mapped plot, icons and wrapped text.
#include "scene.h"

#include <cstdio>
#include <cstring>

namespace {

// Builds a main window with two child windows and a tool popup, whose paint procedures between
// them use most of the drawing calls. DemoCreate fills the palette, the bitmap header and the
// pixels kept here before it creates a window, because the procedures read them when they paint.
// Each procedure draws its picture afresh on WM_PAINT and puts back what it selected before
// deleting its own objects. A timer message closes the main window, and its destruction posts the
// quit message that ends the caller's message loop.
HINSTANCE inst;
HPALETTE palette;

// A header followed directly by 256 colours has the layout of a BITMAPINFO with a full 8-bit
// table, which is what makes the casts in ImageProc valid.
struct Dib {
    BITMAPINFOHEADER h;
    RGBQUAD colors[256];
};
Dib dib;
uint8_t pixels[100 * 128];  // 128 x 100, bottom-up; stride 128

void MakeDib()
{
    // Clearing sets the compression to none and the count of used colours to 0, which for 8 bits
    // means the full table of 256.
    dib.h = BITMAPINFOHEADER{};
    dib.h.biSize = 40;
    dib.h.biWidth = 128;
    dib.h.biHeight = 100;
    dib.h.biPlanes = 1;
    dib.h.biBitCount = 8;
    // RGBQUAD starts with blue, so entry 200 is blue 55, green 200, red 100.
    for (int i = 0; i < 256; ++i) dib.colors[i] = RGBQUAD{(BYTE)(255 - i), (BYTE)i, (BYTE)(i / 2), 0};
    // A positive height means the bottom row is stored first, so the top row, y = 0, goes to
    // offset 99 * 128. Values wrap at 256: the last pixel is 254 + 99 = 353, stored as 97.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 128; ++x) pixels[(99 - y) * 128 + x] = (uint8_t)((x * 2 + y) & 255);
}

// The right and bottom edges are not filled. For a palette colour the caller must have selected
// the palette into dc first.
void Fill(HDC dc, int l, int t, int r, int b, COLORREF c)
{
    HBRUSH br = CreateSolidBrush(c);
    RECT rc{l, t, r, b};
    FillRect(dc, &rc, br);
    DeleteObject(br);
}

LRESULT CALLBACK MainProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        Fill(dc, 2, 2, 8, 8, RGB(255, 0, 255));
        Fill(dc, 2 + kDemoMark2DX, 2 + kDemoMark2DY, 8 + kDemoMark2DX, 8 + kDemoMark2DY, RGB(0, 255, 255));
        EndPaint(hwnd, &ps);
        return 0;
    }
    // The only timer this window expects is the one that limits how long it is shown, so its
    // number isn't checked.
    case WM_TIMER:
        DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wp, lp);
}

LRESULT CALLBACK ImageProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        // The palette must be selected and realized before the transfers, so that their colours
        // are matched against it.
        HPALETTE old = SelectPalette(dc, palette, FALSE);
        RealizePalette(dc);
        SetStretchBltMode(dc, COLORONCOLOR);
        // Doubles the whole bitmap, 128 x 100 to 256 x 200, each pixel becoming a 2 x 2 block.
        StretchDIBits(dc, 0, 0, 256, 200, 0, 0, 128, 100, pixels, (BITMAPINFO*)&dib, DIB_RGB_COLORS, SRCCOPY);
        // The unscaled path: a device bitmap and a block transfer.
        HBITMAP bm = CreateDIBitmap(dc, &dib.h, CBM_INIT, pixels, (BITMAPINFO*)&dib, DIB_RGB_COLORS);
        HDC mem = CreateCompatibleDC(dc);
        HGDIOBJ oldBm = SelectObject(mem, bm);
        BitBlt(dc, 150, 120, 64, 50, mem, 0, 0, SRCCOPY);
        // A bitmap can't be deleted properly while a device context holds it, so the old one goes
        // back in first.
        SelectObject(mem, oldBm);
        DeleteDC(mem);
        DeleteObject(bm);
        SelectPalette(dc, old, FALSE);
        EndPaint(hwnd, &ps);
        return 0;
    }
    // Swallowing the message keeps the child open when Close is picked from its system menu.
    if (msg == WM_CLOSE) return 0;
    return DefWindowProc(hwnd, msg, wp, lp);
}

LRESULT CALLBACK DrawProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg != WM_PAINT) return DefWindowProc(hwnd, msg, wp, lp);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HGDIOBJ oldPen = SelectObject(dc, red);
    MoveTo(dc, 5, 5);
    LineTo(dc, 95, 5);
    LineTo(dc, 95, 40);
    LineTo(dc, 5, 5);
    POINT zig[5] = {{5, 50}, {25, 70}, {45, 50}, {65, 70}, {85, 50}};
    SelectObject(dc, GetStockObject(BLACK_PEN));
    Polyline(dc, zig, 5);
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 200));
    HGDIOBJ oldBrush = SelectObject(dc, blue);
    Rectangle(dc, 110, 5, 150, 35);
    Ellipse(dc, 155, 5, 195, 35);
    POINT star[5] = {{130, 40}, {142, 75}, {112, 53}, {148, 53}, {118, 75}};
    // The star's edges cross, and winding mode fills its centre too; the default mode would leave
    // it empty.
    SetPolyFillMode(dc, WINDING);
    Polygon(dc, star, 5);
    // Without a brush the rectangle draws only its outline, and R2_NOT makes the pen invert what
    // lies beneath it.
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    SetROP2(dc, R2_NOT);
    Rectangle(dc, 100, 2, 198, 80);  // an inverted band over the shapes
    SetROP2(dc, R2_COPYPEN);
    RECT frame{5, 80, 60, 100};
    FrameRect(dc, &frame, (HBRUSH)GetStockObject(BLACK_BRUSH));
    // Inverts the frame just drawn: its black border turns white and the white inside turns black.
    InvertRect(dc, &frame);
    SetPixel(dc, 70, 90, PALETTEINDEX(200));
    HGDIOBJ oldPal = SelectPalette(dc, palette, FALSE);
    // Index 10 of the demo palette is (10, 245, 128). The next fill asks for pure red, whose
    // nearest entry is the last, (255, 0, 128).
    Fill(dc, 70, 82, 100, 100, PALETTEINDEX(10));
    Fill(dc, 100, 82, 130, 100, PALETTERGB(255, 0, 0));
    SelectPalette(dc, (HPALETTE)oldPal, FALSE);
    HFONT bold = CreateFont(12, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
    HFONT italic = CreateFont(12, 0, 0, 0, FW_NORMAL, 1, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
    // Text is drawn opaque by default, so this colour shows as a box behind the letters.
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    TextOut(dc, 5, 105, "ANSI var: 128x100x8", 19);
    SelectObject(dc, bold);
    SetTextColor(dc, RGB(0, 0, 127));
    SetTextAlign(dc, TA_CENTER | TA_TOP);
    // Sets the current position just to read it back below, x in the low word and y in the high
    // word. With centred alignment x = 100 is the middle of the text.
    MoveTo(dc, 100, 120);
    char pct[8];
    std::snprintf(pct, sizeof pct, "%d%%", 50);
    DWORD cp = GetCurrentPosition(dc);
    TextOut(dc, LOWORD(cp), HIWORD(cp), pct, (int)std::strlen(pct));
    SetTextAlign(dc, TA_RIGHT | TA_TOP);
    SelectObject(dc, italic);
    SetBkMode(dc, TRANSPARENT);
    TextOut(dc, 195, 134, "italic, right", 13);
    SetTextAlign(dc, TA_LEFT | TA_TOP);
    // The original font, brush and pen return before the deletions below, since objects still
    // selected must not be deleted.
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(bold);
    DeleteObject(italic);
    DeleteObject(blue);
    DeleteObject(red);
    EndPaint(hwnd, &ps);
    return 0;
}

LRESULT CALLBACK ToolProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg != WM_PAINT) return DefWindowProc(hwnd, msg, wp, lp);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT c;
    GetClientRect(hwnd, &c);
    FillRect(dc, &c, (HBRUSH)GetStockObject(LTGRAY_BRUSH));
    DrawIcon(dc, 4, 4, LoadIcon(0, IDI_EXCLAMATION));
    DrawIcon(dc, 40, 4, LoadIcon(0, IDI_QUESTION));
    DrawIcon(dc, 76, 4, LoadIcon(0, IDI_HAND));
    DrawIcon(dc, 112, 4, LoadIcon(0, IDI_ASTERISK));
    RECT text{4, 40, c.right - 4, 80};
    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
    DrawText(dc, "A &histogram, drawn in a 256 x 100 window mapped onto the panel.", -1, &text, DT_WORDBREAK);
    SelectObject(dc, oldFont);
    // A histogram plotted through an anisotropic mapping.
    int saved = SaveDC(dc);
    // The mode comes before the extents, which are ignored in the fixed mapping modes.
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExt(dc, 256, 100);
    // 256 x 100 logical units are stretched over the client width less 8 and a height of 40, which
    // leaves a margin of 4 at the sides and bottom.
    SetViewportExt(dc, c.right - 8, 40);
    SetViewportOrg(dc, 4, c.bottom - 44);
    for (int x = 0; x < 256; x += 2) {
        // Made-up bar heights from 0 to 99: x = 2 gives 74, a line from y = 100 up to y = 26.
        int h = (x * 37 % 100);
        MoveTo(dc, x, 100);
        LineTo(dc, x, 100 - h);
    }
    // Brings back the mapping mode, extents and origin in one step.
    RestoreDC(dc, saved);
    EndPaint(hwnd, &ps);
    return 0;
}

ATOM Class(LPCSTR name, WNDPROC proc, HBRUSH brush, UINT style = 0)
{
    WNDCLASS wc{};
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.hInstance = inst;
    wc.hIcon = LoadIcon(0, IDI_APPLICATION);
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.hbrBackground = brush;
    wc.lpszClassName = name;
    return RegisterClass(&wc);
}

}  // namespace

HWND DemoCreate(HINSTANCE instance)
{
    inst = instance;
    MakeDib();
    // LOGPALETTE declares just one entry, so this struct repeats its layout with room for 256 and
    // is cast below.
    struct {
        WORD version, count;
        PALETTEENTRY e[256];
    } lp{0x300, 256, {}};
    for (int i = 0; i < 256; ++i) lp.e[i] = PALETTEENTRY{(BYTE)i, (BYTE)(255 - i), 128, 0};
    palette = CreatePalette((LOGPALETTE*)&lp);
    // The classes must be registered before the windows that name them. A system colour used as a
    // background brush is passed as its index plus 1.
    Class("DemoMain", MainProc, (HBRUSH)(COLOR_APPWORKSPACE + 1), CS_DBLCLKS);
    Class("DemoImage", ImageProc, (HBRUSH)(COLOR_APPWORKSPACE + 1), CS_DBLCLKS);
    Class("DemoDraw", DrawProc, (HBRUSH)GetStockObject(WHITE_BRUSH));
    Class("DemoTool", ToolProc, (HBRUSH)GetStockObject(LTGRAY_BRUSH));
    HWND main = CreateWindow("DemoMain", "Window System Demo", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0,
                             640, 460, 0, 0, inst, nullptr);
    DWORD child = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    CreateWindow("DemoImage", "gradient - 200%", child, 30, 30, 258, 221, main, 0, inst, nullptr);
    // Overlaps the image child, which reaches x = 288; WS_CLIPSIBLINGS keeps the two from painting
    // over each other.
    HWND draw = CreateWindow("DemoDraw", "primitives", child, 230, 90, 202, 171, main, 0, inst, nullptr);
    // As a popup it is placed in screen coordinates and owned by main, so it is destroyed along
    // with it.
    CreateWindow("DemoTool", "Tool", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 420, 250, 200, 170, main, 0, inst,
                 nullptr);
    SetFocus(draw);
    return main;
}
