// The sample module pair, the pattern tool modules are written after: a
// modeless dialog ("SAMPDLG", modules/samp_dlg.cpp) and a popup window
// ("SAMPWINUser", modules/samp_win.cpp). Neither processes images; each
// claims the module role and reports what it can read from the image
// window that forwarded a button release.
#pragma once
#include <cstddef>
#include <cstdint>

#include "kernel/imageio.h"
#include "platform/win16.h"

// Their windows are ToolWindow(IDM_SAMPWIN) and ToolWindow(IDM_SAMPDLG),
// not cleared when they go; tested with IsWindow.
constexpr int16_t IDM_SAMPWIN = 1000;  // module button "Window"
constexpr int16_t IDM_SAMPDLG = 1001;  // module button "Dialog"

// The report's lines, drawn at (10, 10), (10, 25), (10, 40). From an image
// window: "Message from image window", "File: %s", "Scale: %d  Width: %d
// Height: %d"; from the module's own client area only "Message from user
// window". Returns the number of lines.
constexpr int SAMPLE_REPORT_LINES = 3;
constexpr size_t SAMPLE_REPORT_LEN = 4200;  // the name is a whole path
struct SAMPLEREPORT {
    int count;
    char line[SAMPLE_REPORT_LINES][SAMPLE_REPORT_LEN];
};
// fromImage: the message came from an image window showing `image` (which
// may be 0 while the window has none) at `zoom` percent.
void FormatSampleReport(bool fromImage, HIMAGE image, int zoom, SAMPLEREPORT* report);
// The colours of both modules' icons: black, navy, light gray, white.
inline constexpr uint32_t SampleIconColors[] = {0xFF000000, 0xFF000080, 0xFFC0C0C0, 0xFFFFFFFF};
// Fills the client area with light gray and draws the report for a button
// release whose wParam was `from`.
void DrawSampleReport(HWND hWnd, WPARAM from);

void SampDlg(HWND hWndMain);
INT_PTR CALLBACK DP_SAMPDLG(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
void SampWin(HWND hWndMain);
LRESULT CALLBACK WP_SAMPWIN(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
// The dialog "SAMPDLG" with its menu and icon of the same name.
void RegisterSampDlgResources(HINSTANCE instance);
// The window's menu and icon "SAMPWIN".
void RegisterSampWinResources(HINSTANCE instance);
