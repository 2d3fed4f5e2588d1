// The gray palette manager: its level rules, panel geometry and box texts,
// and the "PALMGR" dialog that drives the gray tables of kernel/graytables.
//
// Sections:
//   Level rules
//   Panel geometry
//   Box texts
//   Load's start
//   Palette bar
//   Resources
//   The dialog
#include "modules/histo.h"
#include "control/showstatus.h"
#include "kernel/inputfile.h"

#include "control/image.h"
#include "control/desktop_state.h"
#include "control/statbar.h"
#include "control/winext.h"
#include "modules/module.h"
#include "modules/tools.h"
#include "kernel/graytables.h"

#include <sys/stat.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Turns black and white levels, a usage range, a gamma, a contrast table and a loadable LUT into
// one gray mapping for the current source image, and draws it with the image's histogram. Commands
// from buttons, boxes and the level strip change the shared tables in palTables, then ask for a
// repaint. The repaint of the palette bar is what writes the mapping into the image's colour
// table, after a copy has gone to the undo slot; Apply hands the tables to the image itself.
// Filling a box sends a change notification back into Command, so the variables behind the boxes
// must be set before the boxes are.
int16_t palB = 0, palW = 255;
// The last number read from the gamma box or from an image. It may lie outside 0.2 to 1.0, in
// which case the gamma table still belongs to an earlier value.
float palG = 0.5f;
// These mirror the check boxes and outlive the dialog: InitDialog sets the boxes from them, so the
// choices of one opening are still in force at the next.
int16_t palLock = 0, palLimits = 0, palGrid = 1;
// The pixel count that fills the panel's full height. The Scale menu sets it to 1024 times a power
// of two, and larger counts are cut at the top.
uint16_t histScale = 2048;
// The colour of the bar's entries at or below the black level while Limits is checked, and of the
// black level's line in the panel; g_whiteColor does the same for the white level.
COLORREF g_blackColor = RGB(0, 0, 255);
COLORREF g_whiteColor = RGB(255, 0, 0);

namespace {
// The tables the dialog computes on; InitDialog starts each opening's afresh.
GrayTables palTables;
}  // namespace

// Hands out the live tables, not a copy. A change made through the reference reaches the image
// when the bar is next drawn, so whoever makes one has to cause that repaint.
GrayTables& PalMgrTables() { return palTables; }

// ---- Level rules

void LevelCommand(int command, int16_t& black, int16_t& white, int16_t lock)
{
    // Given 0 <= black < white <= 255 on entry, each case leaves the pair in that state. With the
    // lock on, the other level moves by the same amount, as far as the ends allow.
    switch (command) {
    case PM_BLACK_HOME: {
        // With the lock the distance is kept: 50 and 200 become 0 and 150.
        const int16_t d = (int16_t)-black;
        black = 0;
        if (lock) white = (int16_t)(white + d);
        break;
    }
    // The lock moves white only when black really moved; at 0 neither changes, so repeated clicks
    // do not close the gap.
    case PM_BLACK_DOWN:
        if (black > 0) {
            --black;
            if (lock) --white;
        }
        break;
    case PM_BLACK_UP:
        // White moves first to make room. With 99 and 100 locked, white becomes 101 and black can
        // then follow to 100; in the other order black would be stuck below white. At 255 white
        // stays, and black alone closes up to 254.
        if (lock && white < 255) ++white;
        if (black < white - 1) ++black;
        break;
    case PM_NARROW:
        if (black < white - 1) ++black;
        // Tested again after black has moved: 10 and 12 become 11 and 12, not 11 and 11.
        if (black + 1 < white) --white;
        break;
    case PM_COLLAPSE:
        // The midpoint is rounded down and white sits one above it: 100 and 200 give 150 and 151,
        // the steepest stretch the levels allow. The lock plays no part here.
        black = (int16_t)((black + white) / 2);
        white = (int16_t)(black + 1);
        break;
    case PM_WIDEN:
        // Each end is clamped by itself, so with black already at 0 the range still grows on the
        // white side.
        black = black > 0 ? (int16_t)(black - 1) : (int16_t)0;
        white = white < 255 ? (int16_t)(white + 1) : (int16_t)255;
        break;
    case PM_WHITE_DOWN:
        // The mirror of PM_BLACK_UP: black steps down first, so that a locked pair one apart can
        // still move down together.
        if (lock && black > 0) --black;
        if (black + 1 < white) --white;
        break;
    case PM_WHITE_UP:
        if (white < 255) {
            ++white;
            if (lock) ++black;
        }
        break;
    case PM_WHITE_HOME: {
        // With the lock, 50 and 200 become 105 and 255.
        const int16_t d = (int16_t)(255 - white);
        white = 255;
        if (lock) black = (int16_t)(black + d);
        break;
    }
    default:
        break;
    }
}

// Right and bottom are exclusive. The test comes before the point is turned into a level, so a
// release outside the strip changes nothing.
BOOL InLevelStrip(POINT p)
{
    return p.x >= LEVEL_STRIP.left && p.x < LEVEL_STRIP.right && p.y >= LEVEL_STRIP.top && p.y < LEVEL_STRIP.bottom;
}

// The left button places black at v, the right button places white. The placed level stops one
// short of the other, so black < white holds afterwards when both levels and v are within 0 to
// 255.
void LevelStripRelease(BOOL left, int16_t v, int16_t& black, int16_t& white, int16_t lock)
{
    if (left) {
        const int16_t d = (int16_t)(v - black);
        // The partner moves before the limit is applied, so black is measured against the new
        // white. Locked at 50 and 200, a release at 100 gives 100 and 250; a release at 150 would
        // take white to 300, so it stops at 255 and the gap shrinks.
        if (lock) white = white + d >= 255 ? (int16_t)255 : (int16_t)(white + d);
        black = v < white ? v : (int16_t)(white - 1);
    } else {
        const int16_t d = (int16_t)(v - white);
        // Locked at 50 and 100, a right release at 20 asks for black at -30. It stops at 0, and
        // white becomes 20.
        if (lock) black = black + d < 0 ? (int16_t)0 : (int16_t)(black + d);
        white = v > black ? v : (int16_t)(black + 1);
    }
}

// ---- Panel geometry

int BarTop(int32_t count, uint16_t scale) { return count >= (int32_t)scale ? 0 : (int)(scale - count); }

// Fills `levels` with the multiples of 1024 strictly below the scale and returns how many. A scale
// of 4096 gives 1024, 2048 and 3072; 1024 gives none, since that line would lie on the panel's
// edge.
int GridLevels(uint16_t scale, int levels[], int max)
{
    int n = 0;
    for (unsigned k = 1024; k < scale && n < max; k += 1024) levels[n++] = (int)k;
    return n;
}

// Doubles per command: the first gives 1024, the third 4096. Zero means that the command is not a
// scale, which Command relies on to ignore ids it does not know.
uint16_t ScaleFromCommand(int command)
{
    if (command < PM_SCALE_FIRST || command > PM_SCALE_LAST) return 0;
    return (uint16_t)(1024u << (command - PM_SCALE_FIRST));
}

// ---- Box texts

float GammaFromText(const char* text)
{
    // Zeroed and one longer than the copy, because strncpy writes no terminator when the text has
    // four characters or more. "0.456" is read as 0.45; a null, empty or non-numeric text gives 0.
    char four[5] = {};
    std::strncpy(four, text ? text : "", 4);
    return (float)std::atof(four);
}

// One decimal is kept, so 0.75 is shown as 0.8, and that is also what reading the box back
// returns.
void FormatGamma(char* out, size_t size, float g) { std::snprintf(out, size, "%1.1f", g); }

// ---- Load's start

namespace {

// Follows symbolic links, and is false for an empty path, so a lookup that found nothing can be
// passed straight in.
bool IsDirectory(const std::string& path)
{
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// XDG_PICTURES_DIR from the user's user-dirs.dirs ("$HOME/Pictures" form).
std::string XdgPicturesDir(const std::string& home)
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // An unset or empty XDG_CONFIG_HOME means ~/.config.
    const std::string file = (config && *config ? std::string(config) : home + "/.config") + "/user-dirs.dirs";
    FILE* f = OpenRegularStream(file.c_str(), "r");
    if (!f) return "";
    std::string found;
    char line[1024];
    while (std::fgets(line, sizeof line, f)) {
        const char* p = line;
        while (*p == ' ' || *p == '\t') ++p;
        // The prefix is 17 characters long, and the value starts right behind it. Commented-out
        // lines begin with '#' and so do not match.
        if (std::strncmp(p, "XDG_PICTURES_DIR=", 17)) continue;
        std::string v = p + 17;
        while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.pop_back();
        // The line end must be gone before this, or the last character would be the newline and
        // the quotes would stay on.
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        // Replaces the five characters of $HOME by the home directory; a value without that prefix
        // is taken as it stands.
        if (v.rfind("$HOME", 0) == 0) v = home + v.substr(5);
        // Overwritten by later matches, so the last setting in the file counts, as it would in a
        // shell.
        found = v;
    }
    std::fclose(f);
    return found;
}

}  // namespace

void DefaultLutPattern(char* out, size_t size)
{
    // The picker starts in the user's pictures folder, and in the current
    // directory without one.
    const char* home = std::getenv("HOME");
    std::string dir;
    if (home && *home) {
        dir = XdgPicturesDir(home);
        // Catches both a missing setting and one that names a folder that is not there.
        if (!IsDirectory(dir)) dir = std::string(home) + "/Pictures";
        if (!IsDirectory(dir)) dir.clear();
    }
    const std::string pattern = dir.empty() ? "*.lut" : dir + "/*.lut";
    std::snprintf(out, size, "%s", pattern.c_str());
}

// ---- Palette bar

void PaletteBarColours(PALENTRY out[HISTO_BINS], const GrayTables& tables, int16_t limits, int16_t black, int16_t white,
                       COLORREF blackColor, COLORREF whiteColor)
{
    // Each gray i goes first through the combined gray tables to m[i], and that result then picks
    // the colour from the file LUT.
    uint8_t m[HISTO_BINS];
    ComposeGray(tables, m);
    for (int i = 0; i < HISTO_BINS; ++i) {
        const RGBENTRY& c = tables.fileLUT[m[i]];
        out[i] = PALENTRY{c.red, c.green, c.blue, 0};
    }
    if (!limits) return;
    const PALENTRY low = {GetRValue(blackColor), GetGValue(blackColor), GetBValue(blackColor), 0};
    const PALENTRY high = {GetRValue(whiteColor), GetGValue(whiteColor), GetBValue(whiteColor), 0};
    // Both limits are inclusive. With levels 20 and 200, entries 0 to 20 take the black colour, 21
    // to 199 keep the mapping and 200 upwards take the white colour. The start and end tests keep
    // the loops inside the array for levels out of range.
    for (int i = 0; i <= black && i < HISTO_BINS; ++i) out[i] = low;
    for (int i = white < 0 ? 0 : white; i < HISTO_BINS; ++i) out[i] = high;
}

void WritePaletteBar(HIMAGE image, const GrayTables& tables, int16_t limits, int16_t black, int16_t white,
                     COLORREF blackColor, COLORREF whiteColor)
{
    IMAGE* im = ImageRecord(image);
    if (!im) return;
    PALENTRY colours[HISTO_BINS];
    PaletteBarColours(colours, tables, limits, black, white, blackColor, whiteColor);
    for (int i = 0; i < HISTO_BINS; ++i) {  // the flags bytes stay as they are
        im->lut[i].red = colours[i].red;
        im->lut[i].green = colours[i].green;
        im->lut[i].blue = colours[i].blue;
    }
}

// ---- Resources

namespace {

constexpr DWORD BOX = WS_BORDER | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL;
constexpr DWORD PUSH = BS_PUSHBUTTON | WS_TABSTOP;
constexpr DWORD CHECK = BS_AUTOCHECKBOX | WS_TABSTOP;

// The push buttons are the standard class: a "BorBtn" shows the program's
// bitmap 1000 + id in place of its text, and 1011 is the About box's (IDB_ABOUT).
const DLGITEMTEMPLATE PalMgrItems[] = {
    {ID_HISTOPANEL, "BorBtn", "", 6, 14, 147, 80, BBS_OWNERDRAW},
    {15, "BorShade", "", 4, 12, 152, 84, BSS_GROUP},
    {ID_PALETTEBAR, "BorBtn", "", 6, 99, 147, 11, BBS_OWNERDRAW},
    {17, "BorShade", "", 4, 98, 152, 14, BSS_GROUP},
    {PM_STRETCH, "button", "Stretch", 158, 13, 29, 13, PUSH},
    {PM_INVERT, "button", "Invert", 158, 26, 29, 13, PUSH},
    {PM_EQUAL, "button", "Equal", 158, 39, 29, 13, PUSH},
    {PM_APPLY, "button", "Apply", 158, 52, 29, 13, PUSH},
    {PM_LOAD, "button", "Load", 158, 65, 29, 13, PUSH},
    {PM_REFRESH, "button", "Refresh", 158, 78, 29, 13, PUSH},
    {PM_LOCK, "BorCheck", "Lock", 8, 128, 38, 10, CHECK},
    {PM_LIMITS, "BorCheck", "Limits", 8, 137, 38, 10, CHECK},
    {PM_SMOOTH, "BorCheck", "Smooth", 50, 128, 42, 10, CHECK},
    {PM_GRID, "BorCheck", "Grid", 50, 137, 42, 10, CHECK},
    {19, "BorShade", "", 4, 126, 152, 23, BSS_GROUP},
    {PM_BOX_B, "edit", "", 168, 102, 17, 12, BOX},
    {PM_BOX_W, "edit", "", 168, 116, 17, 12, BOX},
    {PM_BOX_G, "edit", "", 168, 130, 17, 12, BOX},
    {-1, "static", "B", 161, 104, 6, 8, SS_LEFT},
    {-1, "static", "W", 160, 118, 7, 8, SS_LEFT},
    {-1, "static", "G", 160, 133, 7, 8, SS_LEFT},
    {20, "BorShade", "", 159, 98, 29, 50, BSS_GROUP},
    {PM_BLACK_HOME, "button", "|<", 5, 113, 16, 11, PUSH},
    {PM_BLACK_DOWN, "button", "<", 21, 113, 16, 11, PUSH},
    {PM_BLACK_UP, "button", ">", 37, 113, 16, 11, PUSH},
    {PM_NARROW, "button", "><", 56, 113, 16, 11, PUSH},
    {PM_COLLAPSE, "button", ">|<", 72, 113, 16, 11, PUSH},
    {PM_WIDEN, "button", "<>", 88, 113, 16, 11, PUSH},
    {PM_WHITE_DOWN, "button", "<", 107, 113, 16, 11, PUSH},
    {PM_WHITE_UP, "button", ">", 123, 113, 16, 11, PUSH},
    {PM_WHITE_HOME, "button", ">|", 139, 113, 16, 11, PUSH},
};
const DLGTEMPLATE PalMgrDialog = DialogTemplate(WS_POPUP | WS_CAPTION | WS_SYSMENU, 171, 60, 191, 165, "PALMGR",
                                                BORDLGCLASS, "Gray Palette Manager", PalMgrItems);

constexpr ModuleAboutItemList PalMgrAboutItems =
    ModuleAboutItems("PALMGR", "Image Palette Manager", "Histogram, levels, gamma, LUTs");
const DLGTEMPLATE PalMgrAboutDialog = ModuleAboutDialog("About Palette Manager", PalMgrAboutItems);

// The nesting comes from the order and from MF_END, which closes the current level. "Pseudo Color"
// ends the Options popup and its two items follow it, so "About..." is back on the menu bar.
// Moving an item means moving its MF_END too.
const MENUITEMTEMPLATE PalMgrMenu[] = {
    {MF_POPUP, 0, "&Scale"},
    {MF_STRING, 101, "1K"},
    {MF_STRING, 102, "2K"},
    {MF_STRING, 103, "4K"},
    {MF_STRING, 104, "8K"},
    {MF_STRING | MF_END, 105, "16K"},
    {MF_POPUP, 0, "Options"},
    {MF_POPUP | MF_END, 0, "&Pseudo Color"},
    {MF_STRING, PM_BLACK_COLOR, "&Black Level"},
    {MF_STRING | MF_END, PM_WHITE_COLOR, "&White Level"},
    {MF_STRING | MF_END, PM_ABOUT, "About..."},
};

// A histogram over a gray ramp.
const char* const PalMgrIconRows[] = {
    "################################", "#..............................#", "#..............................#",
    "#..................k...........#", "#.................kk...........#", "#.................kkk..........#",
    "#................kkkk..........#", "#......k.........kkkk..........#", "#.....kk........kkkkkk.........#",
    "#.....kkk.......kkkkkk.........#", "#....kkkk......kkkkkkkk........#", "#....kkkkk.....kkkkkkkk........#",
    "#...kkkkkk....kkkkkkkkkk.......#", "#...kkkkkkk..kkkkkkkkkkkk......#", "#..kkkkkkkkkkkkkkkkkkkkkkk.....#",
    "#..kkkkkkkkkkkkkkkkkkkkkkkkk...#", "#.kkkkkkkkkkkkkkkkkkkkkkkkkkkk.#", "#.b......................r.....#",
    "#.b......................r.....#", "#..............................#", "################################",
    "#0000111122223333444455556666WW#", "#0000111122223333444455556666WW#", "#0000111122223333444455556666WW#",
    "#0000111122223333444455556666WW#", "#0000111122223333444455556666WW#", "#0000111122223333444455556666WW#",
    "#0000111122223333444455556666WW#", "#0000111122223333444455556666WW#", "#0000111122223333444455556666WW#",
    "#0000111122223333444455556666WW#", "################################",
};
const uint32_t PalMgrIconColors[] = {0xFF000000, 0xFFC0C0C0, 0xFF000000, 0xFF0000FF, 0xFFFF0000, 0xFF000000, 0xFF242424,
                                     0xFF484848, 0xFF6D6D6D, 0xFF919191, 0xFFB6B6B6, 0xFFDADADA, 0xFFFFFFFF};
// The key string and PalMgrIconColors run in parallel: '#' takes the first colour, 'W' the
// thirteenth. Adding a character needs a colour at the same place.
const ICONART PalMgrIcon = {32, 32, 0, 0, PalMgrIconRows, "#.kbr0123456W", PalMgrIconColors};

}  // namespace

void RegisterPalMgrResources(HINSTANCE instance)
{
    AddDialogResource(instance, "PALMGR", &PalMgrDialog);
    AddDialogResource(instance, "PALMGR_ABOUT", &PalMgrAboutDialog);
    AddMenuResource(instance, "PALMGR", PalMgrMenu, (int)(sizeof PalMgrMenu / sizeof PalMgrMenu[0]));
    AddIconArt(instance, "PALMGR", &PalMgrIcon);
}

// ---- The dialog

namespace {

HPEN penBlack = 0, penWhite = 0, penGrid = 0;  // made on opening, deleted on destruction
// Set in InitDialog. palStrip goes back to 0 on destruction, and the two report routines test it
// before sending.
HWND palStrip = 0, palPanel = 0, palBar = 0;
char palPath[4096];       // Load's file name
HIMAGE palUndoTaken = 0;  // the image whose table this opening kept for Undo
// The mapping the bar last wrote, and the image it wrote it to: a repaint
// with the same mapping for the same image writes nothing, so only a change
// of the mapping (or of the source) reaches an image's table.
HIMAGE palWrittenTo = 0;
PALENTRY palWritten[HISTO_BINS];

// On every message the dialog works on the current source window's image.
HIMAGE SourceImage()
{
    // Looked up afresh instead of being remembered, since the source window can change or close
    // while this modeless dialog stays open. A window without a valid image record gives 0.
    const HIMAGE image = IsWindow(Desk().hWndSrc) ? (HIMAGE)GetWindowWord(Desk().hWndSrc, IW_IMAGE) : (HIMAGE)0;
    return ImageRecord(image) ? image : (HIMAGE)0;
}

// The stretch table's closing empty text would blank the strip at every
// level click: an empty text brings back what the strip said before the
// step that just ended.
void ReportText(void*, const char* text)
{
    // One step of memory. With "A" shown, a text "B" followed by an empty one brings "A" back, and
    // a second empty text leaves it there.
    static std::string shown, before;
    if (!IsWindow(palStrip)) return;
    if (text && *text) {
        before = shown;
        shown = text;
    } else {
        shown = before;
    }
    SendMessage(palStrip, SBM_SETTEXT, (WPARAM)shown.c_str(), 0);
}

void ReportPercent(void*, int16_t percent)
{
    if (IsWindow(palStrip)) SendMessage(palStrip, SBM_SETPERCENT, (WPARAM)percent, 0);
}

// The kernel's progress goes to the dialog's strip while there is one.
const HistoProgress palProgress{nullptr, ReportText, ReportPercent};
const HistoProgress* const progress = &palProgress;

void InvalidateSource()
{
    if (IsWindow(Desk().hWndSrc)) InvalidateRect(Desk().hWndSrc, nullptr, FALSE);
}

// Both windows are needed: the bar's repaint writes the image's table, and the source window must
// be painted again to show the new colours.
void RedrawBar()
{
    InvalidateRect(palBar, nullptr, FALSE);
    InvalidateSource();
}

void RedrawAll()
{
    InvalidateRect(palPanel, nullptr, FALSE);
    RedrawBar();
}

void ShowGamma(HWND dialog, float g)
{
    char text[32];
    FormatGamma(text, sizeof text, g);
    SetDlgItemText(dialog, PM_BOX_G, text);  // its change notification runs command 33
}

void DrawHistogramPanel(const DRAWITEMSTRUCT* item)
{
    HDC dc = item->hDC;
    const int scale = histScale;
    FillRect(dc, &item->rcItem, (HBRUSH)GetStockObject(LTGRAY_BRUSH));
    // One logical unit is one gray across and one pixel count down, so the code below draws in
    // histogram units whatever the panel's size is.
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExt(dc, 256, scale);
    SetViewportExt(dc, item->rcItem.right - item->rcItem.left, item->rcItem.bottom - item->rcItem.top);
    // The pen found here is put back at the end, so none of the dialog's pens is still selected
    // when WM_DESTROY deletes them.
    HGDIOBJ old = SelectObject(dc, penGrid);
    if (palGrid) {
        for (int x = 32; x <= 224; x += 32) {
            MoveTo(dc, x, 0);
            LineTo(dc, x, scale);
        }
        // Enough for the largest scale in the menu: 16384 has 15 lines below its top.
        int levels[16];
        const int n = GridLevels(histScale, levels, 16);
        for (int i = 0; i < n; ++i) {
            MoveTo(dc, 0, scale - levels[i]);
            LineTo(dc, 256, scale - levels[i]);
        }
    }
    SelectObject(dc, GetStockObject(BLACK_PEN));
    for (int x = 0; x < HISTO_BINS; ++x) {
        MoveTo(dc, x, scale);
        LineTo(dc, x, BarTop(palTables.histogram[x], histScale));
    }
    // The level lines come after the bars so that tall bars do not hide them.
    SelectObject(dc, penBlack);
    MoveTo(dc, palTables.black, 0);
    LineTo(dc, palTables.black, scale);
    SelectObject(dc, penWhite);
    MoveTo(dc, palTables.white, 0);
    LineTo(dc, palTables.white, scale);
    SelectObject(dc, old);
}

// Looking at an image must not lose its colours: before the bar first
// changes an image's table in this opening, the image as it was goes to the
// undo slot, so Edit, Undo gives the table back.
void KeepTableForUndo(HIMAGE image)
{
    // One copy per image and opening. A second one, taken after the table was changed, would
    // replace the untouched image in the undo slot.
    if (image == palUndoTaken) return;
    const IMAGE* im = ImageRecord(image);
    // A mapping equal to the image's present table changes nothing, so the undo slot keeps what it
    // holds, and the question is asked again at the next change.
    PALENTRY colours[HISTO_BINS];
    PaletteBarColours(colours, palTables, palLimits, palTables.black, palTables.white, g_blackColor, g_whiteColor);
    bool changes = false;
    for (int i = 0; i < HISTO_BINS && !changes; ++i)
        changes = colours[i].red != im->lut[i].red || colours[i].green != im->lut[i].green ||
                  colours[i].blue != im->lut[i].blue;
    if (!changes) return;
    Status status;
    const HIMAGE copy = DuplicateImage(image, status);
    ShowStatus(status);
    if (!copy) return;
    CopyImageData(image, copy);
    CopyImagePal(image, copy);
    // The slot owns the copy once it has accepted it; a refused copy is still ours and must be
    // freed. After any failure palUndoTaken is unchanged, so the next change tries again.
    if (!SetUndoImage(copy)) {
        DestroyImageShown(copy);
        return;
    }
    palUndoTaken = image;
}

void DrawPaletteBar(const DRAWITEMSTRUCT* item)
{
    HDC dc = item->hDC;
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExt(dc, 256, 10);
    SetViewportExt(dc, item->rcItem.right - item->rcItem.left, item->rcItem.bottom - item->rcItem.top);
    // Drawing the bar is the moment the mapping reaches the image's lut.
    // Without a source image the bar still shows the mapping, though it is
    // written nowhere.
    PALENTRY colours[HISTO_BINS];
    const HIMAGE image = SourceImage();
    PaletteBarColours(colours, palTables, palLimits, palTables.black, palTables.white, g_blackColor, g_whiteColor);
    if (image) {
        // Comparing with what was last written, not with the image's table, is what lets
        // ShowExchangedImage declare a mapping as written and leave a restored table alone.
        if (image != palWrittenTo || std::memcmp(colours, palWritten, sizeof colours) != 0) {
            // Must come before the write, while the image still has its earlier table.
            KeepTableForUndo(image);
            WritePaletteBar(image, palTables, palLimits, palTables.black, palTables.white, g_blackColor, g_whiteColor);
            palWrittenTo = image;
            std::memcpy(palWritten, colours, sizeof colours);
        }
        // The bar shows the table the image really has. After an Undo that can differ from the
        // mapping.
        for (int i = 0; i < HISTO_BINS; ++i) colours[i] = ImageRecord(image)->lut[i];
    }
    HPALETTE oldPalette = 0;
    if (Desk().hPalMain) {
        oldPalette = SelectPalette(dc, Desk().hPalMain, FALSE);
        RealizePalette(dc);
    }
    // Each entry fills its share of the bar, from its column up to the next
    // one's, so a bar wider than 256 pixels shows no unpainted columns
    // (one-pixel lines would leave gaps at such widths).
    POINT ends[HISTO_BINS + 1];
    // One point more than there are entries, so the last entry also has a right edge. Points after
    // the first carry the bar's bottom in y.
    for (int i = 0; i <= HISTO_BINS; ++i) ends[i] = POINT{i, i == 0 ? 0 : 10};
    LPtoDP(dc, ends, HISTO_BINS + 1);
    POINT top = {0, 0};
    LPtoDP(dc, &top, 1);
    // The edges are device pixels from here on, so the scaled mapping must be off before they are
    // used for filling.
    SetMapMode(dc, MM_TEXT);
    for (int i = 0; i < HISTO_BINS; ++i) {
        const RECT share = {ends[i].x, top.y, ends[i + 1].x, ends[HISTO_BINS].y};
        // On a bar narrower than 256 pixels neighbouring edges can fall on the same pixel, which
        // leaves such an entry nothing to fill.
        if (share.right <= share.left) continue;
        HBRUSH brush = CreateSolidBrush(PALETTERGB(colours[i].red, colours[i].green, colours[i].blue));
        FillRect(dc, &share, brush);
        DeleteObject(brush);
    }
    if (oldPalette) SelectPalette(dc, oldPalette, FALSE);
}

bool IsEditFocusNote(int id, int note)
{
    return id >= PM_BOX_B && id <= PM_BOX_G && (note == EN_SETFOCUS || note == EN_KILLFOCUS);
}

// Runs one command against the current source image; without an image it is refused. Filling a box
// from here can enter this routine again for that box, before the outer command has finished.
void Command(HWND dialog, int id, int note)
{
    const HIMAGE image = SourceImage();
    if (!image) {
        // The focus notes of the boxes stay silent here: the box would take
        // the focus, its loss would ask again, and the user could never leave.
        if (IsEditFocusNote(id, note)) return;
        MessageBox(0, "No image is selected.", "Palette Manager", MB_OK);
        return;
    }
    IMAGE* im = ImageRecord(image);
    HCURSOR cursor = SetCursor(LoadCursor(0, IDC_WAIT));
    BOOL ok = FALSE;
    // Level commands do their work here, then pass through the switch to its default case, where
    // they are not a scale and do nothing more.
    if (id >= PM_LEVEL_FIRST && id <= PM_LEVEL_LAST) {
        LevelCommand(id, palTables.black, palTables.white, palLock);
        StretchGray(palTables.stretch, palTables.black, palTables.white, progress);
        RedrawAll();
    }
    switch (id) {
    case PM_STRETCH:
        StretchGray(palTables.stretch, palTables.black, palTables.white, progress);
        RedrawBar();
        break;
    case PM_INVERT: {
        // Both values are swapped before either box is filled. The change notification of the
        // first box calls SetUsage with palB and palW, and would otherwise mix a new value with an
        // old one.
        const int16_t b = palB;
        palB = palW;
        palW = b;
        SetUsage(palTables.usage, palB, palW);
        // Through uint16_t so that a value above 32767 reads back as typed: 65535 is stored as -1
        // and is shown as 65535 again.
        SetDlgItemInt(dialog, PM_BOX_B, (UINT)(uint16_t)palB, FALSE);
        SetDlgItemInt(dialog, PM_BOX_W, (UINT)(uint16_t)palW, FALSE);
        RedrawBar();
        break;
    }
    case PM_EQUAL:
        // The equalization is computed from the histogram, so the counts are taken from the image
        // first.
        GetHistogram(image, nullptr, palTables, progress);
        EqualizeGray(palTables.histogram, palTables, progress);
        // The next level command starts from the full range and rebuilds the stretch table from
        // there.
        palTables.black = 0;
        palTables.white = 255;
        RedrawAll();
        break;
    case PM_APPLY:
        // ApplyPalette needs the tables as the user set them, so the levels and the stretch go
        // back to 0 and 255 afterwards. The histogram is taken again from the image as it is now.
        ApplyPalette(image, palTables, progress);
        MarkImageWindow(Desk().hWndSrc, IS_MODIFIED);
        GetHistogram(image, nullptr, palTables, progress);
        // Stored with the image, where Refresh and the display after an Undo read it back.
        im->gamma = palG;
        SetGamma(image, palTables.gamma, palG);
        palTables.black = 0;
        palTables.white = 255;
        StretchGray(palTables.stretch, 0, 255, progress);
        RedrawAll();
        break;
    case PM_LOAD:
        DefaultLutPattern(palPath, sizeof palPath);
        // Messages can run while the picker is open, so the dialog may be gone when it returns.
        if (PickFile(dialog, palPath, sizeof palPath) && IsWindow(dialog)) {
            // Only a regular file is read (a pipe would wait for a writer for
            // ever); anything else says so and leaves the file LUT as it was.
            Status status;
            if (LoadLUT(palPath, palTables, status) == 0)
                for (const Notice& n : status.notices)  // owned by the dialog, as this box always was
                    MessageBox(dialog, n.text.c_str(), n.caption.c_str(), n.style);
            RedrawBar();
        }
        break;
    case PM_REFRESH:
        GetHistogram(image, nullptr, palTables, progress);
        // Putting the gamma into its box runs PM_BOX_G, which rebuilds the gamma table if the
        // value is in range and posts the repaint of the bar.
        palG = im->gamma;
        ShowGamma(dialog, palG);
        InvalidateRect(palPanel, nullptr, FALSE);
        break;
    case PM_LOCK:
        palLock = (int16_t)IsDlgButtonChecked(dialog, PM_LOCK);
        break;
    case PM_LIMITS:
        palLimits = (int16_t)IsDlgButtonChecked(dialog, PM_LIMITS);
        RedrawBar();
        break;
    case PM_SMOOTH:
        // Set before GetHistogram, which is handed the flag inside the tables.
        palTables.smooth = (int16_t)IsDlgButtonChecked(dialog, PM_SMOOTH);
        GetHistogram(image, nullptr, palTables, progress);
        InvalidateRect(palPanel, nullptr, FALSE);
        InvalidateSource();
        break;
    case PM_GRID:
        palGrid = (int16_t)IsDlgButtonChecked(dialog, PM_GRID);
        InvalidateRect(palPanel, nullptr, FALSE);
        break;
    case PM_BOX_B:
        // `ok` is not looked at: an empty box or one without a number counts as 0.
        palB = (int16_t)GetDlgItemInt(dialog, PM_BOX_B, &ok, FALSE);
        SetUsage(palTables.usage, palB, palW);
        PostMessage(dialog, WM_USER + 1, 0, 0);
        break;
    case PM_BOX_W:
        palW = (int16_t)GetDlgItemInt(dialog, PM_BOX_W, &ok, FALSE);
        SetUsage(palTables.usage, palB, palW);
        PostMessage(dialog, WM_USER + 1, 0, 0);
        break;
    case PM_BOX_G: {
        char text[5] = {};
        GetDlgItemText(dialog, PM_BOX_G, text, sizeof text);
        palG = GammaFromText(text);  // kept even when out of range
        // Half-typed text must not disturb the table: on the way to "0.5", "0" and "0." both give
        // 0 and are passed over. A typed 0.2 is accepted, because the nearest float lies just
        // above the double it is compared with.
        if (palG >= 0.2 && palG <= 1.0) {
            SetGamma(image, palTables.gamma, palG);
            PostMessage(dialog, WM_USER + 1, 0, 0);
        }
        break;
    }
    case PM_BLACK_COLOR:
        if (PickColor(dialog, &g_blackColor)) PostMessage(dialog, WM_USER + 1, 0, 0);
        break;
    case PM_WHITE_COLOR:
        if (PickColor(dialog, &g_whiteColor)) PostMessage(dialog, WM_USER + 1, 0, 0);
        break;
    case PM_ABOUT:
        CallDialogBox(dialog, DP_PALMGRABOUT, "PALMGR_ABOUT");
        break;
    default:
        if (const uint16_t scale = ScaleFromCommand(id)) {
            histScale = scale;
            InvalidateRect(palPanel, nullptr, FALSE);
        }
        break;
    }
    // The refusals above return before the wait cursor is set, so this one place is enough to
    // restore it.
    SetCursor(cursor);
}

// After Edit, Undo gave the source window its earlier image: the dialog
// shows that image as it is (its histogram, its own table in the bar, the
// levels and boxes of no mapping), and writes nothing into it until the
// mapping is changed.
void ShowExchangedImage(HWND dialog)
{
    const HIMAGE image = SourceImage();
    if (!image) return;
    // The variables are set before the boxes are filled, so the notifications compute with the new
    // values.
    palTables.black = 0;
    palTables.white = 255;
    palB = 0;
    palW = 255;
    palG = ImageRecord(image)->gamma;
    StretchGray(palTables.stretch, 0, 255, progress);
    SetUsage(palTables.usage, 0, 255);
    SetGamma(image, palTables.gamma, palG);
    GetHistogram(image, nullptr, palTables, progress);
    // The boxes' change notifications post repaints, which find the mapping
    // already counted as written.
    SetDlgItemInt(dialog, PM_BOX_B, (UINT)palB, FALSE);
    SetDlgItemInt(dialog, PM_BOX_W, (UINT)palW, FALSE);
    ShowGamma(dialog, palG);
    // Taken after ShowGamma, whose notification may round palG and rebuild the gamma table. A
    // snapshot from before that could differ from the mapping at the next repaint, which would
    // then write over the restored table.
    PaletteBarColours(palWritten, palTables, palLimits, palTables.black, palTables.white, g_blackColor, g_whiteColor);
    palWrittenTo = image;
    // The exchange used up the earlier copy, so the next real change must keep this image anew.
    palUndoTaken = 0;
    RedrawAll();
}

// Starts from full levels, full usage range and a gray file LUT, but keeps the check boxes, the
// gamma and the colours of the previous opening.
void InitDialog(HWND dialog)
{
    penBlack = CreatePen(PS_SOLID, 1, g_blackColor);
    penWhite = CreatePen(PS_SOLID, 1, g_whiteColor);
    penGrid = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    for (int i = 0; i < HISTO_BINS; ++i) {
        palTables.histogram[i] = 0;
        // The identity: gray i shows as (i, i, i) until Load puts other colours here.
        palTables.fileLUT[i] = RGBENTRY{(uint8_t)i, (uint8_t)i, (uint8_t)i};
    }
    ShowGamma(dialog, palG);
    CheckDlgButton(dialog, PM_LOCK, palLock);
    CheckDlgButton(dialog, PM_LIMITS, palLimits);
    CheckDlgButton(dialog, PM_SMOOTH, palTables.smooth);
    CheckDlgButton(dialog, PM_GRID, palGrid);
    // Created before the tables are computed below, so that their progress has somewhere to go.
    palStrip = CreateStatBar(dialog);
    palPanel = GetDlgItem(dialog, ID_HISTOPANEL);
    palBar = GetDlgItem(dialog, ID_PALETTEBAR);
    palUndoTaken = 0;
    palWrittenTo = 0;
    palTables.black = 0;
    palTables.white = 255;
    palB = 0;
    palW = 255;
    // The boxes show the values in force, not those of the previous opening.
    SetDlgItemInt(dialog, PM_BOX_B, (UINT)palB, FALSE);
    SetDlgItemInt(dialog, PM_BOX_W, (UINT)palW, FALSE);
    const HIMAGE image = SourceImage();
    // Computed last, so these results stand over whatever the boxes' notifications produced while
    // the dialog was half set up.
    StretchGray(palTables.stretch, 0, 255, progress);
    SetGamma(image, palTables.gamma, palG);
    SetUsage(palTables.usage, 0, 255);
    GetHistogram(image, nullptr, palTables, progress);
    // The template has no WS_VISIBLE. The posted message shows the dialog once its set-up is done.
    PostMessage(dialog, WM_USER, 0, 0);
}

}  // namespace

void Histogram(HWND main)
{
    if (!IsWindow(Desk().hWndSrc)) {
        MessageBox(0, "There are no images to process.", "Palette Manager", MB_OK);
        return;
    }
    OpenModuleDialog(main, ToolWindow(IDM_HISTOGRAM), "PALMGR", DP_HISTOGRAM);
}

INT_PTR CALLBACK DP_HISTOGRAM(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        InitDialog(dialog);
        break;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(dialog, &ps);
        if (IsIconic(dialog)) {
            DrawIcon(dc, 0, 0, LoadIcon(GetWindowInstance(dialog), "PALMGR"));
        } else {
            RECT client;
            GetClientRect(dialog, &client);
            FillRect(dc, &client, (HBRUSH)GetStockObject(LTGRAY_BRUSH));
            SculptPanel(dc, &LEVEL_STRIP);
        }
        EndPaint(dialog, &ps);
        break;
    }
    case WM_CTLCOLOR:
        return StaticColor(wParam, lParam);
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT* item = (const DRAWITEMSTRUCT*)lParam;
        if (item->CtlID == ID_HISTOPANEL)
            DrawHistogramPanel(item);
        else if (item->CtlID == ID_PALETTEBAR)
            DrawPaletteBar(item);
        break;
    }
    case WM_COMMAND:
        // The 16-bit packing: the control's id is in wParam and the notification code in the high
        // word of lParam.
        Command(dialog, (int)LOWORD(wParam), (int)HIWORD(lParam));
        break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
        // In the dialog's own mouse messages wParam holds key flags; in a forwarded one it holds a
        // window handle.
        if (IsWindow((HWND)wParam)) break;  // forwarded from an image window
        const BOOL left = message == WM_LBUTTONUP;
        if (left) Desk().hWndMod = dialog;
        const POINT p = MAKEPOINT(lParam);
        if (!InLevelStrip(p)) break;
        // The levels alone change nothing in the bar; the stretch table must be rebuilt from them
        // before the repaint.
        LevelStripRelease(left, LevelStripValue(p.x), palTables.black, palTables.white, palLock);
        StretchGray(palTables.stretch, palTables.black, palTables.white, progress);
        RedrawAll();
        break;
    }
    case WM_SETFOCUS:
    case WM_LBUTTONDBLCLK:
        Desk().hWndMod = dialog;
        break;
    case WM_USER:
        ShowWindow(dialog, SW_SHOW);
        Desk().hWndMod = dialog;
        break;
    // Posted by the box and colour commands, so the repaint is requested after the command that
    // caused it has returned.
    case WM_USER + 1:
        RedrawAll();
        break;
    case PM_IMAGE_EXCHANGED:
        ShowExchangedImage(dialog);
        break;
    case WM_CLOSE:
        DestroyWindow(dialog);
        break;
    case WM_DESTROY:
        DeleteObject(penBlack);
        DeleteObject(penWhite);
        DeleteObject(penGrid);
        penBlack = penWhite = penGrid = 0;
        // Progress reported after this is dropped instead of being sent to a destroyed window.
        palStrip = 0;
        break;
    default:
        break;
    }
    return 0;
}

INT_PTR CALLBACK DP_PALMGRABOUT(HWND dialog, UINT message, WPARAM, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        return 1;
    // Any command closes the box, so Enter and Escape work like its button.
    case WM_COMMAND:
        EndDialog(dialog, 1);
        return 1;
    default:
        return 0;
    }
}
