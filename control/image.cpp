// Image windows: layout rules, caption, the area of interest.
#include "control/image.h"
#include "control/showstatus.h"
#include <cstdio>
#include <cstring>
#include <vector>
#include "control/file.h"
#include "control/desktop_state.h"
#include "control/status.h"
#include "control/winext.h"

// Runs the image windows: creates them in the desktop's free slots, sizes, captions and paints
// them, and passes pointer messages on in image pixels to the module and status windows. Zoom,
// image handle and state live in each window's own words, while the source, the destination, the
// palette and the drag band are shared through Desk(). WP_IMAGE takes the messages: WM_USER lays
// the window out, WM_SETFOCUS makes it the source, a right double-click the destination. A new
// window has zero size until its image word is set and WM_USER follows.
const char DST_MARKER[] = " > DST";

// ---- Layout rules

ZOOMSIZE ImageClientSize(int16_t width, int16_t height, int16_t zoom)
{
    int32_t cx = (int32_t)width * zoom / 100;
    int32_t cy = (int32_t)height * zoom / 100;
    // The cap comes before the narrowing to 16 bits: a width of 16384 at 400% is 65536, which
    // would narrow to 0, but is cut to 800 here.
    if (cx > IMAGE_CLIENT_MAX_CX) cx = IMAGE_CLIENT_MAX_CX;
    if (cy > IMAGE_CLIENT_MAX_CY) cy = IMAGE_CLIENT_MAX_CY;
    return ZOOMSIZE{(int16_t)cx, (int16_t)cy};
}

int16_t ImagePoint(int16_t c, int16_t zoom)
{
    if (zoom <= 0) return c;  // a window whose zoom word was never set
    // Multiplying first keeps the precision: 100 at 300% gives 10000 / 300 = 33. Division
    // truncates towards zero, so -1 at 200% gives 0.
    return (int16_t)((int32_t)c * 100 / zoom);
}

IRECT SelectionRect(int16_t ax, int16_t ay, int16_t cx, int16_t cy, int16_t zoom)
{
    return IRECT{ImagePoint(ax, zoom), ImagePoint(ay, zoom), ImagePoint(cx, zoom), ImagePoint(cy, zoom)};
}

// ---- Caption

void BareFileName(const char* path, char* out, size_t outSize)
{
    if (!outSize) return;
    const char* file = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\' || *p == ':') file = p + 1;
    // The dot is looked for only behind the last separator, so one in a directory name does not
    // count: "C:\a.b\lena.tif" gives "lena".
    const char* dot = std::strrchr(file, '.');
    size_t n = dot ? (size_t)(dot - file) : std::strlen(file);
    if (n > IMAGE_BARE_NAME_LEN) n = IMAGE_BARE_NAME_LEN;
    if (n >= outSize) n = outSize - 1;
    // A cut name ends on a whole UTF-8 character, never inside one.
    if (n < std::strlen(file))
        while (n > 0 && ((unsigned char)file[n] & 0xC0) == 0x80) --n;
    std::memcpy(out, file, n);
    out[n] = 0;
}

void ImageCaption(const char* path, int16_t zoom, char* out, size_t outSize)
{
    char bare[IMAGE_BARE_NAME_LEN + 1];
    BareFileName(path, bare, sizeof bare);
    std::snprintf(out, outSize, "%s - %d%%", bare, zoom);
}

int RemoveDstMarker(char* title)
{
    size_t n = std::strlen(title), m = std::strlen(DST_MARKER);
    // The length test comes first, since a title shorter than the marker would put the compared
    // tail before the start of the buffer.
    if (n < m || std::strcmp(title + n - m, DST_MARKER) != 0) return 0;
    title[n - m] = 0;
    return 1;
}

void AppendDstMarker(char* title, size_t size)
{
    size_t n = std::strlen(title);
    // The test keeps size - n from wrapping round, as both are unsigned.
    if (n < size) std::snprintf(title + n, size - n, "%s", DST_MARKER);
}

// ---- State

void MarkImageWindow(HWND hWnd, WORD bits)
{
    // Bits are only ever added here; clearing one takes a direct write of the IW_STATE word.
    if (IsWindow(hWnd)) SetWindowWord(hWnd, IW_STATE, (WORD)(GetWindowWord(hWnd, IW_STATE) | bits));
}

WORD ImageWindowState(HWND hWnd) { return IsWindow(hWnd) ? (WORD)GetWindowWord(hWnd, IW_STATE) : 0; }

// ---- The window

namespace {
const char IMAGE_CLASS[] = "ImageChild";

int16_t Zoom(HWND hWnd) { return (int16_t)GetWindowWord(hWnd, IW_ZOOM); }
HIMAGE Image(HWND hWnd) { return (HIMAGE)GetWindowWord(hWnd, IW_IMAGE); }

void ReLayout(HWND hWnd)
{
    int16_t z = Zoom(hWnd);
    HIMAGE image = Image(hWnd);
    IMAGE* im = ImageRecord(image);
    if (!im) return;
    ZOOMSIZE s = ImageClientSize(im->width, im->height, z);
    // The client size grows by the frame: 2 pixels across, the caption's height and 1 more down.
    // The position arguments are ignored under SWP_NOMOVE.
    SetWindowPos(hWnd, 0, 0, 0, s.cx + 2, s.cy + GetSystemMetrics(SM_CYCAPTION) + 1, SWP_NOMOVE | SWP_NOZORDER);
    char caption[IMAGE_TITLE_LEN];
    ImageCaption(im->name, z, caption, sizeof caption);
    SetWindowText(hWnd, caption);
    BringWindowToTop(hWnd);
    InvalidateRect(hWnd, nullptr, TRUE);
    UpdateWindow(hWnd);
    if (IsWindow(Desk().hWndStatus)) PostMessage(Desk().hWndStatus, WM_USER, SP_ALL, 0);
}

// The desktop's palette takes the colours of the image with the focus.
void LoadPalette(const IMAGE* im)
{
    PALENTRY entries[IMAGE_COLORS];
    ImagePaletteEntries(*im, entries);
    // This changes the palette object's entries only; they reach the display when Paint or the
    // status window realizes the palette.
    SetPaletteEntries(Desk().hPalMain, 0, IMAGE_COLORS, (const PALETTEENTRY*)entries);
}

void Paint(HWND hWnd)
{
    PAINTSTRUCT ps;
    HDC hDC = BeginPaint(hWnd, &ps);
    HIMAGE image = Image(hWnd);
    IMAGE* im = ImageRecord(image);
    if (!im) {
        MessageBeep(MB_ICONHAND);
        MessageBox(hWnd, "No image data!", "WP_IMAGE", MB_OK | MB_ICONHAND);
        EndPaint(hWnd, &ps);
        return;
    }
    // A window without the focus leaves the shared palette alone and is drawn through the colours
    // of the image that loaded it last.
    if (GetFocus() == hWnd) LoadPalette(im);
    HPALETTE old = SelectPalette(hDC, Desk().hPalMain, FALSE);
    RealizePalette(hDC);
    DrawImage(hDC, 0, 0, image, Zoom(hWnd));
    SelectPalette(hDC, old, FALSE);
    EndPaint(hWnd, &ps);
}

void TakeSource(HWND hWnd, LPARAM lParam)
{
    // FlashWindow with TRUE flips a caption's look, so the old source loses the highlight and the
    // new one gains it. When the focus returns to the same source, the two flips cancel out.
    if (IsWindow(Desk().hWndSrc)) FlashWindow(Desk().hWndSrc, TRUE);
    FlashWindow(hWnd, TRUE);
    // Set before the status window handles its posted WM_SETFOCUS, which it obeys only if the
    // focus is on hWndSrc.
    Desk().hWndSrc = hWnd;
    // The new source's colours now, not at its next repaint: the status bar's
    // strip draws from this palette as soon as it hears of the change.
    if (const IMAGE* im = ImageRecord(Image(hWnd))) LoadPalette(im);
    PostMessage(GetParent(hWnd), WM_USER, (WPARAM)hWnd, 0);
    if (IsWindow(Desk().hWndStatus)) PostMessage(Desk().hWndStatus, WM_SETFOCUS, (WPARAM)hWnd, lParam);
}

void MarkDestination(HWND hWnd)
{
    char title[IMAGE_TITLE_LEN];
    // The old marker goes before the new one is added, so marking the current destination again
    // strips and restores its marker instead of doubling it.
    if (IsWindow(Desk().hWndDst)) {
        GetWindowText(Desk().hWndDst, title, sizeof title);
        if (RemoveDstMarker(title)) SetWindowText(Desk().hWndDst, title);
    }
    Desk().hWndDst = hWnd;
    GetWindowText(hWnd, title, sizeof title);
    AppendDstMarker(title, sizeof title);
    SetWindowText(hWnd, title);
}

void DrawBand(HDC hDC)
{
    const SELECTIONBAND& band = Desk().band;
    // Rectangle leaves out its right and bottom edges, hence the + 1. The caller sets the
    // inverting mode and the hollow brush.
    Rectangle(hDC, band.anchor.x, band.anchor.y, band.current.x + 1, band.current.y + 1);
}

void Pointer(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN) BringWindowToTop(hWnd);
    // The casts keep the sign: with the mouse captured a point can lie left of the window, and
    // 0xFFFB must read as -5.
    POINT pt = {(int16_t)LOWORD(lParam), (int16_t)HIWORD(lParam)};
    RECT client;
    GetClientRect(hWnd, &client);
    // Only the source window reacts, and points outside the client area are dropped, so the band's
    // corners stay inside it.
    if (hWnd != Desk().hWndSrc || !PtInRect(&client, pt)) return;
    int16_t z = Zoom(hWnd);
    SELECTIONBAND& band = Desk().band;
    // Taken before the press below can set band.on, so the message that starts a drag does not
    // also go through the drawing branch.
    bool wasTracking = band.on != 0;
    if (!wasTracking) {
        if (msg == WM_LBUTTONDOWN && (wParam & MK_CONTROL)) {
            band.anchor = pt;
            SetCapture(hWnd);
            band.on = 1;
        }
        band.current = pt;
    } else {
        HDC hDC = GetDC(hWnd);
        // R2_NOT inverts the pixels, so drawing the same frame twice restores the image. A move
        // therefore draws the old frame again to erase it, then draws the new one.
        int oldRop = SetROP2(hDC, R2_NOT);
        HGDIOBJ oldBrush = SelectObject(hDC, GetStockObject(NULL_BRUSH));
        if (msg == WM_MOUSEMOVE) {
            DrawBand(hDC);
            band.current = pt;
            DrawBand(hDC);
        } else if (msg == WM_LBUTTONUP) {
            band.current = pt;
            DrawBand(hDC);
            ReleaseCapture();
            band.on = 0;
        }
        // The area is stored at each step of the drag, not just at its end. At 200%, a drag from
        // (20, 10) to (120, 60) stores (10, 5, 60, 30).
        IMAGE* im = ImageRecord(Image(hWnd));
        if (im)
            im->rect = SelectionRect((int16_t)band.anchor.x, (int16_t)band.anchor.y, (int16_t)band.current.x,
                                     (int16_t)band.current.y, z);
        SelectObject(hDC, oldBrush);
        SetROP2(hDC, oldRop);
        ReleaseDC(hWnd, hDC);
    }
    LPARAM image =
        MAKELPARAM((uint16_t)ImagePoint((int16_t)band.current.x, z), (uint16_t)ImagePoint((int16_t)band.current.y, z));
    // band.on is read afresh: the module window misses the press that starts a drag and the moves
    // within it, but gets the release that ends it, with the area already stored. The status
    // window gets them all.
    if (!band.on && IsWindow(Desk().hWndMod)) PostMessage(Desk().hWndMod, msg, (WPARAM)hWnd, image);
    if (IsWindow(Desk().hWndStatus)) PostMessage(Desk().hWndStatus, msg, (WPARAM)hWnd, image);
}
}  // namespace

void MakeDestination(HWND hWnd)
{
    if (IsWindow(hWnd)) MarkDestination(hWnd);
}

HWND CreateImageWindow(HWND hWndParent)
{
    // A slot is free when its handle is no longer a window, so closing an image window frees its
    // slot without any bookkeeping.
    int slot = 0;
    while (slot < IMAGE_SLOTS && IsWindow(Desk().hWndImage[slot])) ++slot;
    if (slot == IMAGE_SLOTS) {
        MessageBox(hWndParent, "OXL Image desktop full", "", MB_OK);
        return 0;
    }
    HINSTANCE inst = GetWindowInstance(hWndParent);
    WNDCLASS wc{};
    if (!GetClassInfo(inst, IMAGE_CLASS, &wc)) {
        // Without CS_DBLCLKS no double-click messages arrive, and with them go picking a
        // destination and offering an image to the module.
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = WP_IMAGE;
        // Three 2-byte words at offsets 0, 2 and 4: IW_ZOOM, IW_IMAGE and IW_STATE. A further word
        // needs more room here.
        wc.cbWndExtra = 6;
        wc.hInstance = inst;
        wc.hIcon = LoadIcon(inst, "GLYPH");
        wc.hCursor = LoadCursor(inst, "CROSSHAIR");
        wc.hbrBackground = (HBRUSH)(COLOR_APPWORKSPACE + 1);
        wc.lpszClassName = IMAGE_CLASS;
        if (!RegisterClass(&wc)) {
            MessageError("Unable to register class! Class: %s", IMAGE_CLASS);
            return 0;
        }
    }
    HWND hWnd = CreateWindow(IMAGE_CLASS, "untitled",
                             WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 30, 30,
                             0, 0, hWndParent, 0, inst, nullptr);
    // Stored even when creation failed: a null handle leaves the slot free and becomes the return
    // value.
    Desk().hWndImage[slot] = hWnd;
    if (hWnd) {
        // The words are set before SetFocus, which sends WM_SETFOCUS at once and so runs
        // TakeSource before it returns.
        SetWindowWord(hWnd, IW_ZOOM, 100);
        SetWindowWord(hWnd, IW_STATE, 0);
        SetFocus(hWnd);
    } else {
        char text[80];
        std::snprintf(text, sizeof text, "Unable to create window! Class: %s", IMAGE_CLASS);
        MessageBeep(MB_ICONEXCLAMATION);
        MessageBox(0, text, nullptr, MB_OK | MB_ICONEXCLAMATION);
    }
    return Desk().hWndImage[slot];
}

LRESULT CALLBACK WP_IMAGE(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CREATE:
        return 0;
    case WM_USER:
        ReLayout(hWnd);
        return 0;
    case WM_PAINT:
        Paint(hWnd);
        return 0;
    case WM_SETFOCUS:
        TakeSource(hWnd, lParam);
        return 0;
    case WM_KILLFOCUS:
        if (IsWindow(Desk().hWndStatus)) PostMessage(Desk().hWndStatus, WM_KILLFOCUS, (WPARAM)hWnd, lParam);
        return 0;
    case WM_LBUTTONDBLCLK:
        InvalidateRect(hWnd, nullptr, FALSE);
        UpdateWindow(hWnd);
        SetFocus(hWnd);
        // WM_USER offers this image window to the module window, the handle in wParam.
        if (IsWindow(Desk().hWndMod)) PostMessage(Desk().hWndMod, WM_USER, (WPARAM)hWnd, 0);
        return 0;
    case WM_RBUTTONDBLCLK:
        MarkDestination(hWnd);
        return 0;
    case WM_KEYUP:
        if (IsWindow(Desk().hWndMod)) PostMessage(Desk().hWndMod, WM_KEYUP, wParam, lParam);
        return 0;
    case WM_CLOSE:
        // The window stays open when OfferToSave returns false.
        if (OfferToSave(hWnd)) DestroyWindow(hWnd);
        return 0;
    case WM_DESTROY:
        DestroyImageShown(Image(hWnd));
        // Cleared so that nothing can fetch the destroyed image's handle from this window
        // afterwards.
        SetWindowWord(hWnd, IW_IMAGE, 0);
        if (Desk().hWndSrc == hWnd) {
            PostMessage(GetParent(hWnd), WM_USER, 0, 0);
            Desk().hWndSrc = 0;
        }
        if (Desk().band.on && GetCapture() == hWnd) ReleaseCapture();
        Desk().band.on = 0;
        return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
        Pointer(hWnd, msg, wParam, lParam);
        return 0;
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

// ---- Drawing

void DrawImage(HDC hDC, int16_t x, int16_t y, HIMAGE image, int16_t zoom)
{
    IMAGE* im = ImageRecord(image);
    if (!im || !im->hPixels) return;
    // BITMAPINFO has room for one colour only, so header and full colour table are laid out in a
    // byte block that frees itself on each way out.
    std::vector<uint8_t> block(sizeof(BITMAPINFOHEADER) + IMAGE_COLORS * sizeof(RGBQUAD));
    BITMAPINFO* bi = (BITMAPINFO*)block.data();
    bi->bmiHeader.biSize = 40;
    // The row length with its padding is given as the width, so the rows line up; the copies below
    // then take only im->width columns of it.
    bi->bmiHeader.biWidth = im->stride;
    bi->bmiHeader.biHeight = im->height;
    bi->bmiHeader.biPlanes = 1;
    bi->bmiHeader.biBitCount = (WORD)im->bits;
    bi->bmiHeader.biCompression = BI_RGB;
    for (int i = 0; i < IMAGE_COLORS; ++i)
        bi->bmiColors[i] = RGBQUAD{im->lut[i].blue, im->lut[i].green, im->lut[i].red, 0};
    int32_t dw = (int32_t)im->width * zoom / 100;
    int32_t dh = (int32_t)im->height * zoom / 100;
    const uint8_t* bits = LockImagePixels(image);
    if (!bits) return;
    if (dw == im->width) {
        HBITMAP bm = CreateDIBitmap(hDC, &bi->bmiHeader, 0, nullptr, nullptr, DIB_RGB_COLORS);
        SetDIBits(hDC, bm, 0, im->height, bits, bi, DIB_RGB_COLORS);
        HDC mem = CreateCompatibleDC(hDC);
        HGDIOBJ old = SelectObject(mem, bm);
        BitBlt(hDC, x, y, im->width, im->height, mem, 0, 0, SRCCOPY);
        // The bitmap has to leave the memory DC before it can be deleted.
        SelectObject(mem, old);
        DeleteDC(mem);
        DeleteObject(bm);
    } else {
        // COLORONCOLOR drops surplus rows and columns when shrinking; the default mode would
        // combine their pixels with AND and darken the picture.
        SetStretchBltMode(hDC, COLORONCOLOR);
        StretchDIBits(hDC, x, y, dw, dh, 0, 0, im->width, im->height, bits, bi, DIB_RGB_COLORS, SRCCOPY);
    }
    UnlockImagePixels(image);
}

void DrawRect(HDC hDC, const RECT* rect)
{
    HGDIOBJ old = SelectObject(hDC, GetStockObject(NULL_BRUSH));
    Rectangle(hDC, rect->left, rect->top, rect->right, rect->bottom);
    SelectObject(hDC, old);
}
