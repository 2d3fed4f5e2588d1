// The status window: panel geometry, text formats, pointer readings.
#include "control/status.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include "control/image.h"
#include "control/desktop_state.h"
#include "control/winext.h"

// ---- Pure rules

void StatusPanels(int16_t w, int16_t h, IRECT p[4])
{
    // Neighbouring panels overlap by one pixel and so share a border: the first ends at 260, the
    // second starts at 259. The last takes whatever is left, 464 pixels in a window 1024 wide.
    p[0] = IRECT{0, 0, 260, h};
    p[1] = IRECT{259, 0, 326, h};
    p[2] = IRECT{325, 0, 561, h};
    p[3] = IRECT{560, 0, w, h};
}

void FormatImageSize(char* out, size_t size, int16_t width, int16_t height, int16_t bits)
{
    // Sizes are padded to three digits but never cut: 64 by 48 at 8 bits gives "064x048x8", and
    // 1024 keeps its four digits.
    std::snprintf(out, size, "%03dx%03dx%d", width, height, bits);
}

void FormatPixelReading(char* out, size_t size, int16_t x, int16_t y, uint8_t value, int16_t red, int16_t green,
                        int16_t blue)
{
    std::snprintf(out, size, "%03d:%03d   d:%03d r:%03d g:%03d b:%03d", x, y, value, red, green, blue);
}

IRECT LevelBarWell(int16_t panelLeft, int k)
{
    // Wells are 10 pixels wide and 14 apart, which leaves 4 between them; k runs from 0 to 2 for
    // red, green and blue.
    int16_t bx = (int16_t)(panelLeft + LEVEL_BAR_OFFSET + 14 * k);
    return IRECT{bx, 2, (int16_t)(bx + 10), 18};
}

IRECT LevelBar(int16_t panelLeft, int k, int16_t level)
{
    IRECT r = LevelBarWell(panelLeft, k);
    // The bar grows upwards from the bottom at 18, one pixel for 16 levels: 0 gives top 17, a bar
    // one pixel high, and 255 gives 17 - 15 = 2, the full well.
    r.top = (int16_t)(17 - level / 16);
    return r;
}

void TakePixelReading(HIMAGE image, int16_t x, int16_t y, PIXELREADING& r)
{
    r.x = x;
    r.y = y;
    const IMAGE* im = ImageRecord(image);
    // Outside the image the new position is kept, but value and colours stay those of the last
    // reading in r.
    if (!im || x < 0 || y < 0 || x >= im->width || y >= im->height) return;
    uint8_t v = 0;
    GetImagePixel(image, x, y, &v);
    r.value = v;
    r.red = im->lut[v].red;
    r.green = im->lut[v].green;
    r.blue = im->lut[v].blue;
}

// ---- The window

namespace {
const char STATUS_CLASS[] = "StatusPopup";

// There is a single instance of this state, so the code supports one status window at a time.
// WM_CREATE makes the brushes and fonts, WM_DESTROY deletes them, and Dock fills in the rectangles
// that all drawing relies on.
struct STATUSSTATE {
    char text[STATUS_TEXT_LEN];
    PIXELREADING reading;
    RECT client;
    RECT panel[4];
    HBRUSH red, green, blue;
    HFONT comment;
    HFONT panels;  // size and reading; 0 while the ANSI font fits
} st;

RECT ToRect(const IRECT& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

// The widest texts the size and reading panels show must stay inside them
// (the reading ahead of the level bars) with a pixel to spare: the panels'
// face at the largest height, from the ANSI font's down, at which they do.
bool WidestFit(HDC hDC)
{
    char size[STATUS_TEXT_LEN], reading[STATUS_TEXT_LEN];
    FormatImageSize(size, sizeof size, 1024, 1024, 8);
    FormatPixelReading(reading, sizeof reading, 1023, 1023, 255, 255, 255, 255);
    IRECT p[4];
    // The width of 1024 affects the last panel only, which is not tested here.
    StatusPanels(1024, STATUS_HEIGHT, p);
    SIZE a{}, b{};
    GetTextExtentPoint(hDC, size, (int)strlen(size), &a);
    GetTextExtentPoint(hDC, reading, (int)strlen(reading), &b);
    // The second panel is 326 - 259 = 67 pixels wide, so with 5 pixels ahead of it the size text
    // may take at most 59.
    return 5 + a.cx + 2 <= p[1].right - p[1].left - 1 && 5 + b.cx + 1 < LEVEL_BAR_OFFSET;
}

HFONT PanelFont()
{
    HDC hDC = GetDC(0);
    HGDIOBJ old = SelectObject(hDC, GetStockObject(ANSI_VAR_FONT));
    HFONT chosen = 0;
    // The first test runs with the stock font, and if that fits, the result stays 0. Otherwise
    // heights 10, 9 and 8 are tried in turn; 8 is kept without a further test. Negative heights
    // ask for character height rather than cell height.
    for (int height = -10; height <= -8 && !WidestFit(hDC); ++height) {
        // The font tried last must be out of the DC before it is deleted.
        SelectObject(hDC, old);
        if (chosen) DeleteObject(chosen);
        chosen = CreateFont(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                            CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif");
        SelectObject(hDC, chosen);
    }
    SelectObject(hDC, old);
    ReleaseDC(0, hDC);
    return chosen;
}

HGDIOBJ PanelTextFont() { return st.panels ? (HGDIOBJ)st.panels : GetStockObject(ANSI_VAR_FONT); }

void Dock(HWND hWnd, HWND desktop)
{
    RECT rc;
    GetClientRect(desktop, &rc);
    MoveWindow(hWnd, 0, rc.bottom - STATUS_HEIGHT, rc.right - rc.left, STATUS_HEIGHT, TRUE);
    // The panels are worked out from the client area the window really got after the move.
    GetClientRect(hWnd, &st.client);
    IRECT p[4];
    StatusPanels((int16_t)(st.client.right - st.client.left), (int16_t)(st.client.bottom - st.client.top), p);
    for (int i = 0; i < 4; ++i) st.panel[i] = ToRect(p[i]);
    BringWindowToTop(hWnd);
    InvalidateRect(hWnd, nullptr, TRUE);
}

void DrawPart(HWND hWnd, WPARAM part)
{
    // Without a source window and its image nothing is drawn, and the panels keep what they show.
    if (!IsWindow(Desk().hWndSrc)) return;
    HIMAGE image = (HIMAGE)GetWindowWord(Desk().hWndSrc, IW_IMAGE);
    IMAGE* im = ImageRecord(image);
    if (!im) return;
    HDC hDC = GetDC(hWnd);
    SelectObject(hDC, GetStockObject(BLACK_PEN));
    SetBkColor(hDC, RGB(192, 192, 192));
    if (part == SP_ALL || part == SP_PALETTE) {
        HPALETTE old = 0;
        if (Desk().hPalMain) {
            // The palette must be selected first, because PALETTEINDEX(i) below means entry i of
            // the palette in this DC.
            old = SelectPalette(hDC, Desk().hPalMain, FALSE);
            RealizePalette(hDC);
        }
        for (int i = 0; i < IMAGE_COLORS; ++i) {
            HPEN pen = CreatePen(PS_SOLID, 1, PALETTEINDEX(i));
            HGDIOBJ prev = SelectObject(hDC, pen);
            // Each palette entry is a vertical line one pixel wide, starting 2 pixels inside the
            // panel.
            MoveTo(hDC, st.panel[0].left + 2 + i, 2);
            LineTo(hDC, st.panel[0].left + 2 + i, 18);
            SelectObject(hDC, prev);
            DeleteObject(pen);
        }
        if (old) SelectPalette(hDC, old, FALSE);
    }
    if (part == SP_ALL || part == SP_SIZE) {
        SculptPanel(hDC, &st.panel[1]);
        SelectObject(hDC, PanelTextFont());
        FormatImageSize(st.text, sizeof st.text, im->width, im->height, im->bits);
        TextOut(hDC, st.panel[1].left + 5, 3, st.text, (int)strlen(st.text));
    }
    if (part == SP_ALL || part == SP_READING) {
        SelectObject(hDC, PanelTextFont());
        const PIXELREADING& r = st.reading;
        FormatPixelReading(st.text, sizeof st.text, r.x, r.y, r.value, r.red, r.green, r.blue);
        // The panel is not sculpted again for a reading. The opaque text background, in the grey
        // set above, covers the old digits, and the zero padding keeps the new text about as long.
        SetBkMode(hDC, OPAQUE);
        TextOut(hDC, st.panel[2].left + 5, 3, st.text, (int)strlen(st.text));
        SelectObject(hDC, GetStockObject(BLACK_PEN));
        SelectObject(hDC, GetStockObject(BLACK_BRUSH));
        int16_t left = (int16_t)st.panel[2].left;
        for (int k = 0; k < 3; ++k) {
            // The black wells are filled again each time, which wipes the old bars; otherwise a
            // falling level would leave its taller bar showing.
            IRECT w = LevelBarWell(left, k);
            Rectangle(hDC, w.left, w.top, w.right, w.bottom);
        }
        HBRUSH brushes[3] = {st.red, st.green, st.blue};
        int16_t levels[3] = {r.red, r.green, r.blue};
        for (int k = 0; k < 3; ++k) {
            IRECT b = LevelBar(left, k, levels[k]);
            SelectObject(hDC, brushes[k]);
            Rectangle(hDC, b.left, b.top, b.right, b.bottom);
        }
        // Puts a stock brush back, so none of the window's own brushes is still selected when the
        // DC is released.
        SelectObject(hDC, GetStockObject(BLACK_BRUSH));
    }
    if (part == SP_ALL || part == SP_COMMENT) {
        SculptPanel(hDC, &st.panel[3]);
        SelectObject(hDC, st.comment);
        TextOut(hDC, st.panel[3].left + 5, 3, im->text, (int)strlen(im->text));
    }
    SelectObject(hDC, GetStockObject(BLACK_PEN));
    SelectObject(hDC, GetStockObject(ANSI_VAR_FONT));
    ReleaseDC(hWnd, hDC);
}
}  // namespace

void Status(HWND hWndParent)
{
    HINSTANCE inst = GetWindowInstance(hWndParent);
    WNDCLASS wc{};
    if (!GetClassInfo(inst, STATUS_CLASS, &wc)) {
        wc.lpfnWndProc = WP_STATUS;
        wc.hInstance = inst;
        wc.hbrBackground = (HBRUSH)GetStockObject(LTGRAY_BRUSH);
        wc.lpszClassName = STATUS_CLASS;
        if (!RegisterClass(&wc)) {
            MessageError("Unable to register <%s> class", STATUS_CLASS);
            return;
        }
    }
    // Created with no size; the window gets its place when a WM_SIZE carrying the desktop's handle
    // reaches Dock.
    Desk().hWndStatus = CreateWindow(STATUS_CLASS, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0, hWndParent,
                                     0, inst, nullptr);
    SetWindowPos(Desk().hWndStatus, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

LRESULT CALLBACK WP_STATUS(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CREATE:
        st.text[0] = 0;
        st.reading = PIXELREADING{};
        st.red = CreateSolidBrush(RGB(255, 0, 0));
        st.green = CreateSolidBrush(RGB(0, 127, 0));
        st.blue = CreateSolidBrush(RGB(0, 0, 255));
        st.comment = CreateFont(12, 0, 0, 0, FW_DONTCARE, TRUE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                                CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "MS Sans Serif");
        st.panels = PanelFont();
        return 0;
    case WM_DESTROY:
        DeleteObject(st.red);
        DeleteObject(st.green);
        DeleteObject(st.blue);
        DeleteObject(st.comment);
        if (st.panels) DeleteObject(st.panels);
        // PanelTextFont tests this handle, so it must not outlive the font.
        st.panels = 0;
        return 0;
    case WM_SIZE:
        // The desktop passes its own handle in wParam, where the system's WM_SIZE has a small code
        // that is no window. So the WM_SIZE caused by the MoveWindow in Dock does not dock again.
        if (IsWindow((HWND)wParam)) Dock(hWnd, (HWND)wParam);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC hDC = BeginPaint(hWnd, &ps);
        for (const RECT& p : st.panel) SculptPanel(hDC, &p);
        // Only the panel frames are drawn here; the contents follow from the posted message,
        // through a DC not clipped to the update region.
        PostMessage(hWnd, WM_USER, SP_ALL, 0);
        EndPaint(hWnd, &ps);
        return 0;
    }
    case WM_SETFOCUS:
        // The message was posted, so the focus may have moved on since; it counts only if the
        // source still has it.
        if (GetFocus() == Desk().hWndSrc && IsWindow(Desk().hWndSrc)) {
            // A new source (Ctrl+Tab, a click) is read where the last reading
            // was, kept inside its image, so the readout never shows the
            // pixel of the image that was the source before.
            const IMAGE* im = ImageRecord((HIMAGE)GetWindowWord(Desk().hWndSrc, IW_IMAGE));
            if (im && im->width > 0 && im->height > 0) {
                PIXELREADING r{};
                // A last reading at (700, 500) is taken at (511, 479) in a new source of 512 by
                // 480.
                TakePixelReading((HIMAGE)GetWindowWord(Desk().hWndSrc, IW_IMAGE),
                                 (int16_t)std::clamp<int>(st.reading.x, 0, im->width - 1),
                                 (int16_t)std::clamp<int>(st.reading.y, 0, im->height - 1), r);
                st.reading = r;
            }
            PostMessage(hWnd, WM_USER, SP_ALL, 0);
        }
        return 0;
    case WM_MOUSEMOVE:
        // An image window forwards its handle in wParam with image pixels in lParam, while the
        // window's own mouse moves carry key flags there and are ignored.
        if (IsWindow((HWND)wParam)) {
            HIMAGE image = (HIMAGE)GetWindowWord((HWND)wParam, IW_IMAGE);
            TakePixelReading(image, (int16_t)LOWORD(lParam), (int16_t)HIWORD(lParam), st.reading);
            PostMessage(hWnd, WM_USER, SP_READING, 0);
        }
        return 0;
    case WM_PALETTECHANGED:
        // Only the palette strip is invalidated, but the WM_PAINT that follows posts SP_ALL, so
        // the other panels are drawn again too.
        InvalidateRect(hWnd, &st.panel[0], FALSE);
        return 0;
    case WM_USER:
        DrawPart(hWnd, wParam);
        return 0;
    case WM_MOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_KILLFOCUS:
        if (IsWindow((HWND)wParam)) return 0;  // forwarded: nothing to show
        break;
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}
