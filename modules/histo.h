// The gray palette manager ("PALMGR"): a modeless dialog over the source
// image's histogram, with two level markers, a bar of the 256 display
// colours, and the commands that build the gray tables and finally write
// the mapping into the pixels. The tables and their algorithms live in
// kernel/graytables; this module is the dialog and its rules.
//
// The rules (level commands, the level strip, the panel geometry, the box
// texts) are plain routines so the tests call them without a window.
#pragma once
#include <cstddef>
#include <cstdint>
#include "kernel/graytables.h"
#include "kernel/imageio.h"
#include "platform/win16.h"

// ---- Commands and controls
enum PalMgrCommand {
    PM_STRETCH = 1,
    PM_INVERT = 2,
    PM_EQUAL = 3,
    PM_APPLY = 4,
    PM_LOAD = 5,
    PM_REFRESH = 6,
    PM_LEVEL_FIRST = 10,  // 10..18: the level buttons under the palette bar
    PM_BLACK_HOME = 10,
    PM_BLACK_DOWN = 11,
    PM_BLACK_UP = 12,
    PM_NARROW = 13,
    PM_COLLAPSE = 14,
    PM_WIDEN = 15,
    PM_WHITE_DOWN = 16,
    PM_WHITE_UP = 17,
    PM_WHITE_HOME = 18,
    PM_LEVEL_LAST = 18,
    PM_LOCK = 21,
    PM_LIMITS = 22,
    PM_SMOOTH = 23,
    PM_GRID = 24,
    PM_BOX_B = 31,
    PM_BOX_W = 32,
    PM_BOX_G = 33,
    PM_SCALE_FIRST = 101,  // 101..105: 1K .. 16K
    PM_SCALE_LAST = 105,
    PM_BLACK_COLOR = 241,
    PM_WHITE_COLOR = 242,
    PM_ABOUT = 999,
};
constexpr int ID_HISTOPANEL = 50;
constexpr int ID_PALETTEBAR = 51;

// ---- Dialog state, for the whole run (values at program start); the
// dialog's handle is ToolWindow(IDM_HISTOGRAM)
extern int16_t palB, palW;                   // the usage ramp's ends [0, 255]; reset on opening
extern float palG;                           // the gamma asked for [0.5]
extern int16_t palLock, palLimits, palGrid;  // [0, 0, 1]; Smooth is the tables' flag
extern uint16_t histScale;                   // pixel count filling the panel's height [2048]
extern COLORREF g_blackColor, g_whiteColor;  // [blue, red]
// The gray tables the dialog computes on (histogram, stages, file LUT, levels,
// Smooth). Each opening starts them afresh as the palette manager always has:
// zero histogram, gray file LUT, levels 0 and 255, the stages rebuilt from
// the boxes; only Smooth carries over, as its check box does (and the gamma
// stage, when G holds a value SetGamma does not take).
GrayTables& PalMgrTables();

// ---- Level rules. Every one keeps 0 <= black < white <= 255 when it held before.
// One of the level buttons 10..18; other commands change nothing.
void LevelCommand(int command, int16_t& black, int16_t& white, int16_t lock);
// The level strip: a 256-pixel-wide strip at the top of the dialog's client
// area; column x stands for gray value x - 11.
constexpr RECT LEVEL_STRIP = {11, 2, 267, 17};
BOOL InLevelStrip(POINT client);
inline int16_t LevelStripValue(int x) { return (int16_t)(x - LEVEL_STRIP.left); }
// A button release in the strip at value v: the left button sets the black
// level, the right one the white level; with Lock the other follows.
void LevelStripRelease(BOOL left, int16_t v, int16_t& black, int16_t& white, int16_t lock);

// ---- Histogram panel, in its logical coordinates: 256 wide, `scale` high,
// y downwards with y = scale at the bottom edge.
// The top of bin x's bar: scale - count, or 0 when the count fills the panel.
int BarTop(int32_t count, uint16_t scale);
// The horizontal grid lines' heights above the bottom: 1024, 2048, ... while
// below the scale; returns how many were written (at most `max`).
int GridLevels(uint16_t scale, int levels[], int max);
// Scale of the Scale menu's items 101..105: 1024 .. 16384; 0 for others.
uint16_t ScaleFromCommand(int command);

// ---- Box texts
// Box G: at most four characters read as a float, 0 when they hold no number.
float GammaFromText(const char* text);
// "%1.1f": how G and the image's gamma are shown.
void FormatGamma(char* out, size_t size, float g);

// ---- The palette bar writes the display colours into the image's lut:
// lut[i] = file LUT[m(i)] for every i, then with Limits the clipped ends
// 0..black and white..255 in the level colours. Flags bytes stay. Image 0
// writes nothing.
// PaletteBarColours computes the same colours without an image.
void PaletteBarColours(PALENTRY out[256], const GrayTables& tables, int16_t limits, int16_t black, int16_t white,
                       COLORREF blackColor, COLORREF whiteColor);
void WritePaletteBar(HIMAGE image, const GrayTables& tables, int16_t limits, int16_t black, int16_t white,
                     COLORREF blackColor, COLORREF whiteColor);

// ---- Load's start: "*.lut" in the user's pictures folder when there is
// one, else in the current directory.
void DefaultLutPattern(char* out, size_t size);

// ---- The dialog
constexpr int16_t IDM_HISTOGRAM = 610;  // Tools > Histogram...
// Sent to the palette manager when Edit, Undo has exchanged the source
// window's image: the dialog then shows the image as it now is.
constexpr UINT PM_IMAGE_EXCHANGED = WM_USER + 2;
void Histogram(HWND main);
INT_PTR CALLBACK DP_HISTOGRAM(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK DP_PALMGRABOUT(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The "PALMGR" and "PALMGR_ABOUT" templates, the "PALMGR" menu and icon.
void RegisterPalMgrResources(HINSTANCE instance);
