// The desktop's shared header: the application palette and its three
// sections, the undo slot, the zoom steps and the desktop's size by screen.
// Everything here is plain computation or plain state, so the tool modules,
// the command line and the tests reach it without a window on screen.
#pragma once
#include <cstdint>
#include "kernel/formats.h"
#include "kernel/imageio.h"
#include "platform/win16.h"

// ---- Named capacities
constexpr int IMAGE_SLOTS = 10;    // image windows the desktop holds at once
constexpr int MODULE_BUTTONS = 8;  // captions of the module-button row
constexpr int MODULE_NAME_LEN = 20;

// ---- Application palette sections (entries 0-63, 64-127, 128-255 of hPalMain)
constexpr int GRAY_ENTRIES = 64;
constexpr int PSEUDO_ENTRIES = 64;
constexpr int USER_ENTRIES = 128;
extern PALENTRY peGray[GRAY_ENTRIES];
extern PALENTRY pePseudo[PSEUDO_ENTRIES];
extern PALENTRY peUser[USER_ENTRIES];
void FillColors();
// The 256 entries hPalMain takes for an image: its own palette when `color`
// is set, the three sections otherwise.
void ImagePaletteEntries(const IMAGE& image, PALENTRY out[IMAGE_COLORS]);
// A logical palette of n entries (1 ... 256), all black when entries is
// null; 0 for any other n or when the window system has no room.
HPALETTE CreatePaletteOf(const PALETTEENTRY* entries, int n);
// The palette of ImagePaletteEntries, the one the source window loads into
// hPalMain when it paints (after FillColors).
HPALETTE CreateImagePalette(const IMAGE& image);

// ---- Desktop placement by screen width
struct DESKTOPPLACE {
    bool useDefault;  // the window system's default size and position
    int16_t x, y, width, height;
};
DESKTOPPLACE DesktopPlacement(int16_t screenWidth, int16_t screenHeight);

// ---- Zoom steps of the View menu (the zoom stays within 25..400)
constexpr int16_t ZOOM_MIN = 25;
constexpr int16_t ZOOM_MAX = 400;
int16_t ZoomOneToOne(int16_t zoom);
int16_t ZoomIn(int16_t zoom);
int16_t ZoomOut(int16_t zoom);

// ---- What Open reads with: the user raw type (from the settings file and
// the User File Type dialog), the 16-bit shift, and the desktop's side limit
// of 1024, which it has always kept.
extern ReadSettings g_readSettings;

// ---- Undo slot: one image or 0, owned by the slot
extern HIMAGE _undo;
// Takes the image; when the old one cannot be freed, says so and keeps the
// old one (the offered image is then not taken and stays the caller's).
// Returns non-zero when the slot took the image.
int SetUndoImage(HIMAGE image);
HIMAGE GetUndoImage();
// Undo's exchange: the slot takes `current` and the result is what the slot
// held. 0 when the slot is empty (then nothing changes).
HIMAGE ExchangeUndoImage(HIMAGE current);
// Frees the slot's image at the end of a run.
void ReleaseUndoImage();

// ---- Selection and the windows every Part reaches (tested with IsWindow
// before use: hWndDst and hWndMod are never cleared)
extern HWND hWndSrc;                  // the image window that last took the focus
extern HWND hWndDst;                  // the last image window double-clicked with the right button
extern HWND hWndMod;                  // the tool window that hears pointer activity
extern HWND _hWndImage[IMAGE_SLOTS];  // a slot is free when its handle is not a live window
extern HWND hWndStatus;
extern HPALETTE hPalMain;
// The modeless tool dialogs the message loop offers keys to, in this order:
// palette manager, profiler, convolution tool; then the sample dialog. Each
// tool's opener stores its dialog here.
extern HWND hDlgPalMgr, hDlgProfiler, hDlgConvolver, hDlgSampDlg;
