// The desktop's shared state and its pure rules: palette formulas, placement
// by screen width, zoom steps and the undo slot.
#include "control/desktop_state.h"
#include <cstring>
#include <vector>
#include "kernel/report.h"

PALENTRY peGray[GRAY_ENTRIES];
PALENTRY pePseudo[PSEUDO_ENTRIES];
PALENTRY peUser[USER_ENTRIES];
ReadSettings g_readSettings;
HIMAGE _undo = 0;
HWND hWndSrc, hWndDst, hWndMod;
HWND _hWndImage[IMAGE_SLOTS];
HWND hWndStatus;
HPALETTE hPalMain;
HWND hDlgPalMgr, hDlgProfiler, hDlgConvolver, hDlgSampDlg;

// ---- Palette

void FillColors()
{
    for (int i = 0; i < GRAY_ENTRIES; ++i) {
        uint8_t v = (uint8_t)(4 * i);
        peGray[i] = PALENTRY{v, v, v, 0};
    }
    // Eight bands of eight steps from dark blue through green and yellow to red.
    for (int b = 0; b < 8; ++b) {
        for (int j = 0; j < 8; ++j) {
            int a = 17 * j;
            int r = 0, g = 0, bl = 0;
            switch (b) {
            case 0:
                r = 0;
                g = 0;
                bl = 128 + a;
                break;
            case 1:
                r = 0;
                g = a;
                bl = 255;
                break;
            case 2:
                r = 0;
                g = 128 + a;
                bl = 255 - a;
                break;
            case 3:
                r = 0;
                g = 255 - a;
                bl = 127 - a;
                break;
            case 4:
                r = a;
                g = 128;
                bl = 0;
                break;
            case 5:
                r = 128 + a;
                g = 128 + a;
                bl = 0;
                break;
            case 6:
                r = 255;
                g = 255 - a;
                bl = 0;
                break;
            case 7:
                r = 255;
                g = 127 - a;
                bl = 0;
                break;
            }
            pePseudo[8 * b + j] = PALENTRY{(uint8_t)r, (uint8_t)g, (uint8_t)bl, 0};
        }
    }
    for (int i = 0; i < USER_ENTRIES; ++i) {
        if (i < 125)
            peUser[i] =
                PALENTRY{(uint8_t)(63 * (i % 5)), (uint8_t)(63 * ((i / 5) % 5)), (uint8_t)(63 * ((i / 25) % 5)), 0};
        else
            peUser[i] = PALENTRY{0, 0, 0, 0};
    }
}

void ImagePaletteEntries(const IMAGE& image, PALENTRY out[IMAGE_COLORS])
{
    if (image.color) {
        std::memcpy(out, image.palette, sizeof(PALENTRY) * IMAGE_COLORS);
        return;
    }
    std::memcpy(out, peGray, sizeof peGray);
    std::memcpy(out + GRAY_ENTRIES, pePseudo, sizeof pePseudo);
    std::memcpy(out + GRAY_ENTRIES + PSEUDO_ENTRIES, peUser, sizeof peUser);
}

HPALETTE CreatePaletteOf(const PALETTEENTRY* entries, int n)
{
    if (n <= 0 || n > IMAGE_COLORS) return 0;
    std::vector<uint8_t> block(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * n);
    auto* log = reinterpret_cast<LOGPALETTE*>(block.data());
    log->palVersion = 0x300;
    log->palNumEntries = (WORD)n;
    if (entries) std::memcpy(log->palPalEntry, entries, sizeof(PALETTEENTRY) * n);
    return CreatePalette(log);
}

HPALETTE CreateImagePalette(const IMAGE& image)
{
    PALENTRY entries[IMAGE_COLORS];
    ImagePaletteEntries(image, entries);
    PALETTEENTRY logical[IMAGE_COLORS];
    for (int i = 0; i < IMAGE_COLORS; ++i)
        logical[i] = PALETTEENTRY{entries[i].red, entries[i].green, entries[i].blue, 0};
    return CreatePaletteOf(logical, IMAGE_COLORS);
}

// ---- Placement

DESKTOPPLACE DesktopPlacement(int16_t cx, int16_t cy)
{
    switch (cx) {
    case 640:
        return DESKTOPPLACE{false, 0, 0, cx, cy};
    case 800:
        return DESKTOPPLACE{false, 0, 0, cx, (int16_t)(cy - 60)};
    case 1024:
        return DESKTOPPLACE{false, 0, 0, cx, (int16_t)(cy - 80)};
    case 1280:
        return DESKTOPPLACE{false, 100, 100, (int16_t)(cx - 200), (int16_t)(cy - 200)};
    default:
        return DESKTOPPLACE{true, 0, 0, 0, 0};
    }
}

// ---- Zoom

int16_t ZoomOneToOne(int16_t zoom) { return zoom != 100 ? (int16_t)100 : zoom; }
int16_t ZoomIn(int16_t zoom) { return zoom < ZOOM_MAX ? (int16_t)(zoom * 2) : zoom; }
int16_t ZoomOut(int16_t zoom) { return zoom > ZOOM_MIN ? (int16_t)(zoom / 2) : zoom; }

// ---- Undo slot

int SetUndoImage(HIMAGE image)
{
    if (_undo) {
        _undo = DestroyImage(_undo);
        if (_undo) {
            KernelBox("Image Ordwell", "Unable to free undo buffer", KB_OK);
            return 0;
        }
    }
    _undo = image;
    return 1;
}

HIMAGE GetUndoImage() { return _undo; }

HIMAGE ExchangeUndoImage(HIMAGE current)
{
    HIMAGE saved = _undo;
    if (saved) _undo = current;
    return saved;
}

void ReleaseUndoImage()
{
    if (_undo) _undo = DestroyImage(_undo);
}
