// The render tool's window ("RenderPopup"), its drawing and its settings
// dialog ("RENDER"), with the resources they load by name.
//
// Sections:
//   Drawing
//   Window
//   Settings dialog
//   Resources
#include "modules/render.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "control/desktop_state.h"
#include "modules/module.h"
#include "modules/tools.h"
#include "control/winext.h"
#include "kernel/report.h"

// ---- Drawing

namespace {

// Cells drawn between two looks at whether to stop (a few hundred microseconds' worth).
constexpr int32_t STOP_CELLS = 2048;

void DrawFrame(HDC hdc, int16_t z)
{
    POINT p[5];
    RenderFrame(z, p);
    MoveTo(hdc, p[0].x, p[0].y);
    for (int i = 1; i < 5; ++i) LineTo(hdc, p[i].x, p[i].y);
}

// A palette-relative RGB colour is drawn as the nearest entry of the palette
// selected in the device context. A rendering has at most a few hundred
// distinct cell colours but hundreds of thousands of cells, so each colour
// is looked up once and its pens and brushes name the entry found: the
// pixels are the same, the palette search runs once per colour, not twice
// per cell.
class NearestEntries {
public:
    void Reset(HPALETTE palette)
    {
        palette_ = palette;
        for (Slot& slot : slots_) slot.used = false;
    }
    COLORREF operator()(COLORREF colour)
    {
        if (!palette_ || (colour >> 24) != 0x02) return colour;
        uint32_t rgb = colour & 0xFFFFFF;
        Slot& slot = slots_[(rgb * 2654435761u) >> (32 - CACHE_BITS)];
        if (!slot.used || slot.rgb != rgb) {
            slot.used = true;
            slot.rgb = rgb;
            slot.entry = PALETTEINDEX(GetNearestPaletteIndex(palette_, rgb));
        }
        return slot.entry;
    }

private:
    static constexpr int CACHE_BITS = 12;
    struct Slot {
        bool used = false;
        uint32_t rgb = 0;
        COLORREF entry = 0;
    };
    HPALETTE palette_ = 0;
    Slot slots_[1 << CACHE_BITS];
};
NearestEntries nearest;  // 48 KB, for one rendering at a time

// The palette selected in a device context (the window system has no call
// that only reads it).
HPALETTE SelectedPalette(HDC hdc)
{
    HPALETTE palette = SelectPalette(hdc, (HPALETTE)GetStockObject(DEFAULT_PALETTE), FALSE);
    if (palette) SelectPalette(hdc, palette, FALSE);
    return palette;
}

}  // namespace

void DrawRendering(HDC hdc, HIMAGE image, int16_t s) { DrawRendering(hdc, image, s, nullptr); }

bool DrawRendering(HDC hdc, HIMAGE image, int16_t s, bool (*stop)())
{
    ShowCursor(FALSE);
    HGDIOBJ oldPen = SelectObject(hdc, GetStockObject(BLACK_PEN));
    DrawFrame(hdc, 0);
    nearest.Reset(SelectedPalette(hdc));
    // Each cell has a pen and a brush of its own. Selecting the next cell's
    // pair hands back the previous cell's, which are deleted then: the same
    // objects and pixels as restoring after every cell, half the selections.
    HGDIOBJ basePen = 0, baseBrush = 0;
    bool first = true, stopped = false;
    int32_t count = 0;
    ForEachRenderCell(image, s, [&](const RENDERCELL& cell) {
        if (stop && ++count % STOP_CELLS == 0 && stop()) {
            stopped = true;
            return false;
        }
        HPEN pen = CreatePen(PS_SOLID, 1, nearest(cell.pen));
        HBRUSH brush = CreateSolidBrush(nearest(cell.brush));
        HGDIOBJ previousPen = SelectObject(hdc, pen);
        HGDIOBJ previousBrush = SelectObject(hdc, brush);
        if (first) {
            basePen = previousPen;
            baseBrush = previousBrush;
            first = false;
        } else {
            DeleteObject(previousBrush);
            DeleteObject(previousPen);
        }
        Polygon(hdc, cell.corner, 4);
        return true;
    });
    if (!first) {
        DeleteObject(SelectObject(hdc, baseBrush));
        DeleteObject(SelectObject(hdc, basePen));
    }
    SelectObject(hdc, GetStockObject(BLACK_PEN));
    if (!stopped) DrawFrame(hdc, 255);
    SelectObject(hdc, oldPen);
    ShowCursor(TRUE);
    return !stopped;
}

SIZE RenderClientSize()
{
    // Measured on a hidden window of the popup's style and menu, so the size
    // is the one the window system lays out, menu bar included.
    HINSTANCE instance = PlatformInstance();
    WNDCLASS wc = {};
    if (!GetClassInfo(instance, "RenderMeasure", &wc)) {
        wc.lpfnWndProc = DefWindowProc;
        wc.hInstance = instance;
        wc.lpszClassName = "RenderMeasure";
        RegisterClass(&wc);
    }
    HMENU menu = LoadMenu(instance, "Render");
    HWND probe = CreateWindow("RenderMeasure", "Render", RENDER_STYLE, RENDER_X, RENDER_Y, RENDER_CX, RENDER_CY, 0,
                              menu, instance, 0);
    if (probe) {
        RECT client;
        GetClientRect(probe, &client);
        DestroyWindow(probe);
        return SIZE{client.right, client.bottom};
    }
    if (menu) DestroyMenu(menu);
    RECT frame = {0, 0, 0, 0};
    AdjustWindowRect(&frame, RENDER_STYLE, TRUE);
    return SIZE{RENDER_CX - (frame.right - frame.left), RENDER_CY - (frame.bottom - frame.top)};
}

bool RenderToPixels(HIMAGE image, int16_t s, int* width, int* height, std::vector<uint32_t>& pixels,
                    void (*draw)(HDC, HIMAGE, int16_t))
{
    pixels.clear();
    IMAGE* im = ImageRecord(image);
    if (!im) return false;
    SIZE size = RenderClientSize();
    if (size.cx <= 0 || size.cy <= 0) return false;
    // The palette the source window loads into hPalMain when it paints (the
    // command line draws here too, with no desktop).
    PALSECTIONS sections;
    FillColors(sections);
    HPALETTE palette = CreateImagePalette(*im, sections);
    HDC hdc = CreateCompatibleDC(0);
    HBITMAP bitmap = hdc ? CreateCompatibleBitmap(hdc, size.cx, size.cy) : 0;
    if (!palette || !hdc || !bitmap) {
        if (bitmap) DeleteObject(bitmap);
        if (hdc) DeleteDC(hdc);
        if (palette) DeleteObject(palette);
        return false;
    }
    HGDIOBJ oldBitmap = SelectObject(hdc, bitmap);
    HPALETTE oldPalette = SelectPalette(hdc, palette, FALSE);
    RealizePalette(hdc);
    RECT client = {0, 0, size.cx, size.cy};
    FillRect(hdc, &client, (HBRUSH)GetStockObject(LTGRAY_BRUSH));
    draw(hdc, image, s);
    SelectPalette(hdc, oldPalette, FALSE);
    SelectObject(hdc, oldBitmap);

    // Read back as a 24-bit bottom-up DIB, rows padded to four bytes.
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = size.cx;
    info.bmiHeader.biHeight = size.cy;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    size_t stride = ((size_t)size.cx * 3 + 3) / 4 * 4;
    std::vector<uint8_t> dib(stride * (size_t)size.cy);
    int rows = GetDIBits(hdc, bitmap, 0, (UINT)size.cy, dib.data(), &info, DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(hdc);
    DeleteObject(palette);
    if (rows != size.cy) return false;
    pixels.resize((size_t)size.cx * (size_t)size.cy);
    for (int y = 0; y < size.cy; ++y) {
        const uint8_t* row = dib.data() + (size_t)(size.cy - 1 - y) * stride;
        for (int x = 0; x < size.cx; ++x)
            pixels[(size_t)y * size.cx + x] =
                0xFF000000u | (uint32_t)row[3 * x + 2] << 16 | (uint32_t)row[3 * x + 1] << 8 | row[3 * x];
    }
    *width = size.cx;
    *height = size.cy;
    return true;
}

// ---- Window

namespace {

const char RENDER_CLASS[] = "RenderPopup";

void CreateFailure(const char* call) { ModuleWindowFailure(call, RENDER_CLASS); }

HIMAGE SourceImage()
{
    if (!IsWindow(Desk().hWndSrc)) return 0;
    HIMAGE image = (HIMAGE)GetWindowWord(Desk().hWndSrc, 2);
    return ImageRecord(image) ? image : 0;
}

void RenderCommand(HWND hWnd, HIMAGE image)
{
    HDC hdc = GetDC(hWnd);
    HPALETTE oldPalette = Desk().hPalMain ? SelectPalette(hdc, Desk().hPalMain, FALSE) : 0;
    if (Desk().hPalMain) RealizePalette(hdc);
    RECT client;
    GetClientRect(hWnd, &client);
    // The picture is drawn in a memory bitmap and copied to the window in one
    // transfer: the whole client area is painted anew, so the pixels are
    // those drawing on the window gives, and the screen is told of one
    // change instead of one for every span of every cell.
    HDC memory = CreateCompatibleDC(hdc);
    HBITMAP bitmap = memory ? CreateCompatibleBitmap(hdc, client.right, client.bottom) : 0;
    HDC target = bitmap ? memory : hdc;
    HGDIOBJ oldBitmap = bitmap ? SelectObject(memory, bitmap) : 0;
    HPALETTE memoryPalette = bitmap && Desk().hPalMain ? SelectPalette(memory, Desk().hPalMain, FALSE) : 0;
    if (memoryPalette) RealizePalette(memory);
    FillRect(target, &client, (HBRUSH)GetStockObject(LTGRAY_BRUSH));
    GetAsyncKeyState(VK_ESCAPE);  // an Escape handled before Render does not stop it
    // Escape stops the drawing (also one typed ahead): the window keeps the picture it had.
    bool drawn = DrawRendering(target, image, RenderCellSize(), [] { return (GetAsyncKeyState(VK_ESCAPE) & 1) != 0; });
    if (bitmap) {
        if (drawn) {
            ShowCursor(FALSE);
            BitBlt(hdc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
            ShowCursor(TRUE);
        }
        if (memoryPalette) SelectPalette(memory, memoryPalette, FALSE);
        SelectObject(memory, oldBitmap);
        DeleteObject(bitmap);
    }
    if (!drawn) {
        MessageBeep(0);
        if (!bitmap) InvalidateRect(hWnd, nullptr, TRUE);
    }
    if (memory) DeleteDC(memory);
    if (oldPalette) SelectPalette(hdc, oldPalette, FALSE);
    ReleaseDC(hWnd, hdc);
}

}  // namespace

void Render(HWND hWndMain)
{
    HWND& hWndRender = ToolWindow(IDM_RENDER);
    if (IsWindow(hWndRender)) {
        ShowWindow(hWndRender, SW_SHOW);
        SetFocus(hWndRender);
        return;
    }
    HINSTANCE instance = GetWindowInstance(hWndMain);
    if (!RegisterModuleClass(instance, RENDER_CLASS, WP_RENDER, "Render", nullptr, "Render")) return;
    hWndRender = CreateWindow(RENDER_CLASS, "Render", RENDER_STYLE, RENDER_X, RENDER_Y, RENDER_CX, RENDER_CY, hWndMain,
                              0, instance, 0);
    if (!hWndRender) {
        CreateFailure("CreateWindow");
        return;
    }
    ShowWindow(hWndRender, SW_SHOW);
    SetFocus(hWndRender);
}

LRESULT CALLBACK WP_RENDER(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    HIMAGE image = SourceImage();
    switch (message) {
    case WM_CREATE:
        Desk().hWndMod = hWnd;
        return 0;
    case WM_SETFOCUS:
        if (FlashWindow(hWnd, TRUE)) FlashWindow(hWnd, TRUE);
        Desk().hWndMod = hWnd;
        BringWindowToTop(hWnd);
        InvalidateRect(hWnd, 0, FALSE);
        UpdateWindow(hWnd);
        return 0;
    case WM_PAINT:
        // The rendering is not kept.
        PaintNothing(hWnd);
        return 0;
    case WM_KILLFOCUS:
        return 0;
    case WM_COMMAND:
        if (!image) {
            MessageBox(0, "No image is selected.", "Render Tool", MB_OK);
            return 0;
        }
        switch (GET_WM_COMMAND_ID(wParam, lParam)) {
        case CM_RENDER_DRAW:
            RenderCommand(hWnd, image);
            break;
        case CM_RENDER_SETTINGS:
            CallDialogBox(hWnd, DP_RENDER, "Render");
            break;
        }
        return 0;
    }
    return DefWindowProc(hWnd, message, wParam, lParam);
}

// ---- Settings dialog

INT_PTR CALLBACK DP_RENDER(HWND hDlg, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        CheckRadioButton(hDlg, ID_CELL_FIRST, ID_CELL_LAST, ID_CELL_FIRST + cellChoice);
        CheckRadioButton(hDlg, ID_PALETTE_GREY, ID_PALETTE_COLOR, ID_PALETTE_GREY + paletteChoice);
        CheckDlgButton(hDlg, ID_GRID_LINES, gridLines ? 1 : 0);
        SetFocus(GetDlgItem(hDlg, ID_PALETTE_GREY + paletteChoice));
        return FALSE;
    case WM_PAINT:
        PaintGray(hDlg);
        return TRUE;
    case WM_COMMAND: {
        int id = (int)LOWORD(wParam);
        if (id >= ID_CELL_FIRST && id <= ID_CELL_LAST) {
            cellChoice = (int16_t)(id - ID_CELL_FIRST);
            CheckRadioButton(hDlg, ID_CELL_FIRST, ID_CELL_LAST, id);
            return TRUE;
        }
        if (id == ID_PALETTE_GREY || id == ID_PALETTE_COLOR) {
            paletteChoice = (int16_t)(id - ID_PALETTE_GREY);
            CheckRadioButton(hDlg, ID_PALETTE_GREY, ID_PALETTE_COLOR, id);
            return TRUE;
        }
        if (id == IDOK) {
            gridLines = (int16_t)(IsDlgButtonChecked(hDlg, ID_GRID_LINES) ? 1 : 0);
            EndDialog(hDlg, 1);
            return TRUE;
        }
        if (id == IDCANCEL) {
            // Choices made before Cancel stay in force.
            gridLines = (int16_t)(IsDlgButtonChecked(hDlg, ID_GRID_LINES) ? 1 : 0);
            EndDialog(hDlg, 0);
            return FALSE;
        }
        return FALSE;
    }
    }
    return FALSE;
}

// ---- Resources

namespace {

const MENUITEMTEMPLATE RenderMenu[] = {
    {MF_POPUP | MF_END, 0, "&Options"},
    {MF_STRING, CM_RENDER_DRAW, "&Render"},
    {MF_STRING | MF_END, CM_RENDER_SETTINGS, "&Settings..."},
};

// The palette and grid controls lie left of the client area, as the
// template has always placed them, so only the cell sizes show.
const DLGITEMTEMPLATE RenderItems[] = {
    {105, "BorShade", "Polygon", 10, 8, 50, 62, BSS_GROUP},
    {110, "BorShade", "", 11, 18, 48, 2, BSS_HDIP},
    {ID_CELL_FIRST, "BorRadio", "1 Pixel", 15, 21, 42, 10, BS_RADIOBUTTON | WS_TABSTOP | WS_GROUP},
    {ID_CELL_FIRST + 1, "BorRadio", "2 Pixels", 15, 33, 42, 10, BS_RADIOBUTTON},
    {ID_CELL_FIRST + 2, "BorRadio", "5 Pixels", 15, 45, 42, 10, BS_RADIOBUTTON},
    {ID_CELL_FIRST + 3, "BorRadio", "10 Pixels", 15, 57, 42, 10, BS_RADIOBUTTON},
    {IDOK, "BorBtn", "OK", 72, 26, 38, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP},
    {IDCANCEL, "BorBtn", "Cancel", 72, 50, 38, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {108, "BorShade", "Palette", -56, 8, 48, 38, BSS_GROUP},
    {110, "BorShade", "", -56, 18, 46, 1, BSS_HDIP},
    {ID_PALETTE_GREY, "BorRadio", "Grey", -52, 21, 32, 10, BS_RADIOBUTTON | WS_TABSTOP | WS_GROUP},
    {ID_PALETTE_COLOR, "BorRadio", "Color", -52, 33, 32, 10, BS_RADIOBUTTON},
    {111, "BorShade", "", -56, 52, 48, 18, BSS_GROUP},
    {ID_GRID_LINES, "BorCheck", "Grid lines", -53, 56, 40, 10, BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP},
};

const DLGTEMPLATE RenderDialog = DialogTemplate(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 80, 66, 118, 79, 0,
                                                "BorDlg", "Render", RenderItems);

// A relief of three ridges over a floor.
const char* const RenderIconRows[] = {
    "................................", "................................", "................................",
    "................................", "................................", "..........#.....................",
    ".........#y#..........#.........", "........#yyy#........#y#........", ".......#yyyyy#..#...#yyy#.......",
    "......#yyyyyyy##y#.#yyyyy#......", ".....#yyyyyyyyy#yy#yyyyyyy#.....", "....#yyyyyyyyyyyyyyyyyyyyyy#....",
    "...#yyyyyyyyyyyyyyyyyyyyyyyy#...", "..#oooooooooooooooooooooooooo#..", "..#oooooooooooooooooooooooooo#..",
    "..#rrrrrrrrrrrrrrrrrrrrrrrrrr#..", "..#rrrrrrrrrrrrrrrrrrrrrrrrrr#..", "..#bbbbbbbbbbbbbbbbbbbbbbbbbb#..",
    "..#bbbbbbbbbbbbbbbbbbbbbbbbbb#..", "..############################..", "................................",
    "................................", "................................", "................................",
    "................................", "................................", "................................",
    "................................", "................................", "................................",
    "................................", "................................",
};
const uint32_t RenderIconColors[] = {0xFF000000, 0xFFFFFF00, 0xFFFF8000, 0xFFFF0000, 0xFF0000C0};
const ICONART RenderIcon = {32, 32, 0, 0, RenderIconRows, "#yorb", RenderIconColors};

}  // namespace

void RegisterRenderResources(HINSTANCE instance)
{
    AddMenuResource(instance, "RENDER", RenderMenu, (int)(sizeof RenderMenu / sizeof RenderMenu[0]));
    AddDialogResource(instance, "RENDER", &RenderDialog);
    AddIconArt(instance, "RENDER", &RenderIcon);
}
