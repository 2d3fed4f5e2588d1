// The desktop's shared state and its pure rules: palette formulas, placement
// by screen width, zoom steps and the undo slot.
#include "control/desktop_state.h"
#include "control/showstatus.h"
#include <cassert>
#include <cstring>
#include <vector>

// ---- The record

namespace {
// Keeps the pointer to the desktop's record and works out palettes, window placement, zoom steps
// and the undo slot's exchanges. Functions that are given their palette sections leave the record
// alone; the shorter overloads and the undo functions reach it through Desk(), so SetDesk has to
// come first. For a palette, FillColors fills the sections, ImagePaletteEntries picks them or the
// image's own colours, and CreateImagePalette turns the result into a logical palette.
DESKTOP* desk = nullptr;  // the record handed down by the desktop's start
}

DESKTOP& Desk()
{
    assert(desk && "no desktop record handed down");
    return *desk;
}

// Only the pointer is kept: the record stays the caller's and must outlive its use here. The
// returned pointer lets a caller put the earlier record back.
DESKTOP* SetDesk(DESKTOP* d)
{
    DESKTOP* old = desk;
    desk = d;
    return old;
}

bool HaveDesk() { return desk != nullptr; }

// ---- Palette

void FillColors(PALSECTIONS& s)
{
    PALENTRY* peGray = s.peGray;
    PALENTRY* pePseudo = s.pePseudo;
    PALENTRY* peUser = s.peUser;
    for (int i = 0; i < GRAY_ENTRIES; ++i) {
        // The ramp runs 0, 4, 8 and so on up to 4 * 63 = 252, so its brightest gray is just short
        // of 255.
        uint8_t v = (uint8_t)(4 * i);
        peGray[i] = PALENTRY{v, v, v, 0};
    }
    // Eight bands of eight steps from dark blue through green and yellow to red.
    for (int b = 0; b < 8; ++b) {
        for (int j = 0; j < 8; ++j) {
            // a runs from 0 to 119, so 128 + a ends at 247 and 127 - a at 8: every channel below
            // fits a byte without clamping.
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
            // Band 2, step 3 has a = 51 and fills entry 19 with red 0, green 179, blue 204.
            pePseudo[8 * b + j] = PALENTRY{(uint8_t)r, (uint8_t)g, (uint8_t)bl, 0};
        }
    }
    for (int i = 0; i < USER_ENTRIES; ++i) {
        // The index is read as three base-5 digits, red changing fastest, each worth 63. Entry 37
        // is 2 + 5 * 2 + 25 * 1, so it becomes 126, 126, 63. The cube takes 125 entries; the last
        // three are black.
        if (i < 125)
            peUser[i] =
                PALENTRY{(uint8_t)(63 * (i % 5)), (uint8_t)(63 * ((i / 5) % 5)), (uint8_t)(63 * ((i / 25) % 5)), 0};
        else
            peUser[i] = PALENTRY{0, 0, 0, 0};
    }
}

void FillColors() { FillColors(Desk().sections); }

void ImagePaletteEntries(const IMAGE& image, const PALSECTIONS& s, PALENTRY out[IMAGE_COLORS])
{
    if (image.color) {
        std::memcpy(out, image.palette, sizeof(PALENTRY) * IMAGE_COLORS);
        return;
    }
    // The sections go to offsets 0, 64 and 128. Their lengths must add up to IMAGE_COLORS, or
    // these copies would leave a gap or run past the end of out.
    std::memcpy(out, s.peGray, sizeof s.peGray);
    std::memcpy(out + GRAY_ENTRIES, s.pePseudo, sizeof s.pePseudo);
    std::memcpy(out + GRAY_ENTRIES + PSEUDO_ENTRIES, s.peUser, sizeof s.peUser);
}

void ImagePaletteEntries(const IMAGE& image, PALENTRY out[IMAGE_COLORS])
{
    ImagePaletteEntries(image, Desk().sections, out);
}

HPALETTE CreatePaletteOf(const PALETTEENTRY* entries, int n)
{
    // Checked before the block is sized, where a negative n would turn into a huge unsigned
    // length.
    if (n <= 0 || n > IMAGE_COLORS) return 0;
    // The vector starts zeroed, which is what makes the palette black when no entries are given.
    std::vector<uint8_t> block(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * n);
    auto* log = reinterpret_cast<LOGPALETTE*>(block.data());
    log->palVersion = 0x300;
    log->palNumEntries = (WORD)n;
    if (entries) std::memcpy(log->palPalEntry, entries, sizeof(PALETTEENTRY) * n);
    return CreatePalette(log);
}

HPALETTE CreateImagePalette(const IMAGE& image, const PALSECTIONS& sections)
{
    PALENTRY entries[IMAGE_COLORS];
    ImagePaletteEntries(image, sections, entries);
    PALETTEENTRY logical[IMAGE_COLORS];
    // Copied field by field with the flags set to 0, so the two entry types need not share a
    // layout.
    for (int i = 0; i < IMAGE_COLORS; ++i)
        logical[i] = PALETTEENTRY{entries[i].red, entries[i].green, entries[i].blue, 0};
    return CreatePaletteOf(logical, IMAGE_COLORS);
}

HPALETTE CreateImagePalette(const IMAGE& image) { return CreateImagePalette(image, Desk().sections); }

// ---- Placement

DESKTOPPLACE DesktopPlacement(int16_t cx, int16_t cy)
{
    // Only these exact widths have a placement; a width of 1366 gets the system's default. A 1280
    // x 1024 screen gives a window of 1080 x 824 at 100,100.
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
// The limit is tested before the step, so the result stays in range as long as the zoom is one of
// 25, 50, 100, 200 and 400.
int16_t ZoomIn(int16_t zoom) { return zoom < ZOOM_MAX ? (int16_t)(zoom * 2) : zoom; }
int16_t ZoomOut(int16_t zoom) { return zoom > ZOOM_MIN ? (int16_t)(zoom / 2) : zoom; }

// ---- Undo slot

int SetUndoImage(HIMAGE image)
{
    HIMAGE& undo = Desk().undo;
    if (undo) {
        // A result of 0 means the old image was freed; otherwise the handle goes back into the
        // slot, which still owns it.
        undo = DestroyImageShown(undo);
        if (undo) {
            MessageBox(0, "Unable to free undo buffer", "Image Ordwell", MB_OK);
            return 0;
        }
    }
    // From here the slot owns the image; passing 0 just empties it.
    undo = image;
    return 1;
}

HIMAGE GetUndoImage() { return Desk().undo; }

// Nothing is freed: the two images change owners. If the slot holds A and current is B, the call
// returns A and keeps B; a second call with A returns B, which undoes the undo.
HIMAGE ExchangeUndoImage(HIMAGE current)
{
    HIMAGE& undo = Desk().undo;
    HIMAGE saved = undo;
    if (saved) undo = current;
    return saved;
}

void ReleaseUndoImage()
{
    HIMAGE& undo = Desk().undo;
    // If the image cannot be freed its handle stays in the slot, so it is not lost.
    if (undo) undo = DestroyImageShown(undo);
}
