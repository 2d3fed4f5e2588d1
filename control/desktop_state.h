// The desktop's shared header: its one record of state (DESKTOP, reached
// through Desk()), the application palette's three sections, the undo slot,
// the zoom steps and the desktop's size by screen. Everything here is plain
// computation or plain state, so the tool modules, the command line and the
// tests reach it without a window on screen.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include "kernel/formats.h"
#include "kernel/imageio.h"
#include "platform/win16.h"

// ---- Named capacities
constexpr int IMAGE_SLOTS = 10;         // image windows the desktop holds at once
constexpr int MODULE_BUTTONS = 8;       // captions of the module-button row
constexpr int MODULE_BUTTONS_MADE = 7;  // buttons made from them: the eighth caption only ends the row
constexpr int MODULE_NAME_LEN = 20;
constexpr size_t CWD_IMAGE_LEN = 4096;  // the file dialogs' directory: a whole path, never cut

// ---- Application palette sections (entries 0-63, 64-127, 128-255 of hPalMain)
constexpr int GRAY_ENTRIES = 64;
constexpr int PSEUDO_ENTRIES = 64;
constexpr int USER_ENTRIES = 128;
struct PALSECTIONS {
    PALENTRY peGray[GRAY_ENTRIES];
    PALENTRY pePseudo[PSEUDO_ENTRIES];
    PALENTRY peUser[USER_ENTRIES];
};
// The three sections as the desktop fills them at every start: a gray ramp,
// a pseudo-colour scale, a 5 x 5 x 5 colour cube.
void FillColors(PALSECTIONS& sections);
// The 256 entries hPalMain takes for an image: its own palette when `color`
// is set, the three sections otherwise.
void ImagePaletteEntries(const IMAGE& image, const PALSECTIONS& sections, PALENTRY out[IMAGE_COLORS]);
// A logical palette of n entries (1 ... 256), all black when entries is
// null; 0 for any other n or when the window system has no room.
HPALETTE CreatePaletteOf(const PALETTEENTRY* entries, int n);
// The palette of ImagePaletteEntries, the one the source window loads into
// hPalMain when it paints.
HPALETTE CreateImagePalette(const IMAGE& image, const PALSECTIONS& sections);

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

// ---- The desktop's record
// Everything the desktop keeps between messages, in one place: the windows
// every part reaches, the application palette and its sections, the image
// slots, the undo slot, the module buttons and each tool module's window.
// The window handles are tested with IsWindow before use: hWndDst and
// hWndMod are never cleared.
constexpr int TOOL_SLOTS = 16;  // tool modules the desktop can hold (rows of the tool table)
// The selection band while the source is being dragged over: one for all
// image windows, as only the source tracks.
struct SELECTIONBAND {
    int16_t on;
    POINT anchor, current;  // client pixels
};
struct DESKTOP {
    HINSTANCE hInst;
    HWND hWndMain;                               // the desktop, "OXLMain"
    HWND hWndSrc;                                // the image window that last took the focus
    HWND hWndDst;                                // the last image window double-clicked with the right button
    HWND hWndMod;                                // the tool window that hears pointer activity
    HWND hWndImage[IMAGE_SLOTS];                 // a slot is free when its handle is not a live window
    HWND hWndStatus;                             // the status window along the bottom
    HPALETTE hPalMain;                           // the application palette every image window paints with
    PALSECTIONS sections;                        // hPalMain's gray, pseudo-colour and user sections
    HIMAGE undo;                                 // the undo slot: one image or 0, owned by the slot
    char name[MODULE_BUTTONS][MODULE_NAME_LEN];  // module-button captions; an empty one ends the row
    HWND hWndTool[MODULE_BUTTONS];               // the module buttons, in caption order
    HWND toolWindow[TOOL_SLOTS];                 // each tool module's window or dialog, by its row of the tool table
    SELECTIONBAND band;
    // The remembered Open filter row (1-based) and the directory both file
    // dialogs start in.
    int16_t filterIndex = 1;
    char cwdImage[CWD_IMAGE_LEN];
    // A path that answers the next Open dialog instead of the user (the
    // script's `open`, files named at start, dropped files); the checks
    // before and after the dialog run as usual.
    const char* openAnswer;
    // What Open reads with: the user raw type (from the settings file and
    // the User File Type dialog), the 16-bit shift, and the desktop's side
    // limit of 1024, which it has always kept.
    ReadSettings readSettings;
    // The paths waiting to answer an Open of their own, oldest first, and
    // the one answering now (openAnswer points into it). Opens wait until
    // the start's About box is answered (opensReady), and one open waits
    // for the one before it (opening).
    std::vector<std::string> pendingOpens;
    std::string openPath;
    bool opensReady, opening;
    // hPalMain's entries at the last palette change the desktop passed on.
    PALETTEENTRY lastRealized[IMAGE_COLORS];
};

// The one record, reached through one pointer as an immediate-mode GUI
// reaches its context. The desktop's start (app/) makes the record and
// hands it down with SetDesk before any window exists, and takes it back
// after the last window is gone; tests hand down one of their own. Desk()
// with none handed down is a programmer error.
DESKTOP& Desk();
// Hands `desk` down (nullptr: none); returns the one it replaces.
DESKTOP* SetDesk(DESKTOP* desk);
bool HaveDesk();

// The desktop's sections filled (FillColors on Desk().sections), and the
// entries and palette an image takes with them.
void FillColors();
void ImagePaletteEntries(const IMAGE& image, PALENTRY out[IMAGE_COLORS]);
HPALETTE CreateImagePalette(const IMAGE& image);

// ---- Undo slot (Desk().undo)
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
