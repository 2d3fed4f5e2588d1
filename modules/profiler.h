// The profiler: a modeless dialog ("PROFILER") that plots an intensity
// profile along a horizontal or vertical line the user draws on the source
// image window (first click, rubber band, second click). The plot is drawn
// straight onto the image window in image pixel coordinates and is gone at
// the window's next repaint.
//
// The plot's coordinates are plain computation (modules/profplot.cpp); the
// dialog and the drawing are in modules/profiler.cpp.
#pragma once
#include <cstdint>

#include "kernel/profile.h"
#include "platform/win16.h"

// ---- State for the whole run (nothing is reset when the dialog opens)
extern int16_t profileLine;             // 1 between the first and the second click
extern int16_t profileRefresh;          // repaint the image window when a new line starts [1]
extern int16_t profileBrightness;       // plot the brightness curve [1]
extern int16_t profileGradient;         // plot the gradient curve [1]
extern COLORREF brightnessColour;       // [yellow]
extern COLORREF gradientColour;         // [green]
extern COLORREF scanColour;             // [red]
extern POINT profileStart, profileEnd;  // image pixel coordinates

// The three curves of one profile, in image pixel coordinates: each list
// starts with the point moved to and goes on with the points drawn to.
struct PROFILEPLOT {
    int16_t plotted;  // 0: the line runs left or up (or nowhere): nothing drawn
    POINT scan[2];
    int16_t brightnessCount;
    POINT brightness[PROFILE_MAX];
    int16_t gradientCount;
    POINT gradient[PROFILE_MAX];
};

// The plot of the line from (x0, y0) to (x1, y1), the end point already
// held to one axis, on an image of that size. The brightness curve lies in
// the 128 rows below a horizontal line in the upper half of the image
// (y0 <= height / 2), above it otherwise; right of a vertical line in the
// left half (x0 < width / 2), in the 128 columns left of it otherwise. The
// gradient is the forward difference, unscaled, around the line.
void ProfilePlot(const PROFILE& profile, int16_t x1, int16_t y1, int16_t width, int16_t height, PROFILEPLOT* plot);

// "Coordinates: x:%d  y:%d"
void ProfileCoordinates(char* out, size_t size, POINT point);

// ---- The dialog (modules/profiler.cpp)
constexpr int ID_PROFILE_REFRESH = 51;  // the "Display" check boxes
constexpr int ID_PROFILE_BRIGHTNESS = 52;
constexpr int ID_PROFILE_GRADIENT = 53;
constexpr int CM_BRIGHTNESS_COLOUR = 111;  // the "&Colours" menu
constexpr int CM_GRADIENT_COLOUR = 112;
constexpr int CM_SCAN_COLOUR = 113;
constexpr int CM_PROFILER_ABOUT = 999;
// The dialog's handle is ToolWindow(IDM_PROFILE).
constexpr int16_t IDM_PROFILE = 620;  // Tools > Profile...
void Profiler(HWND hWndMain);
INT_PTR CALLBACK DP_PROFILER(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK DP_PROFILERABOUT(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
// The dialogs "PROFILER" and "PROFILER_ABOUT", the menu "PROFILER" and the
// icon "PROFILER".
void RegisterProfilerResources(HINSTANCE instance);
