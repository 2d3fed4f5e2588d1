// Progress strips ("InfoBoxChild"): a 20-pixel bar along the bottom of a
// dialog with one line of text and a percentage bar. Text, style and the
// last percent are one state shared by every strip.
#pragma once
#include <cstddef>
#include <cstdint>
#include "control/ids.h"
#include "platform/win16.h"

constexpr int16_t STATBAR_HEIGHT = 20;
constexpr size_t STATBAR_TEXT_LEN = 80;

// Width of the raised part of the bar at p percent of a strip F wide
// (32-bit product, truncated).
int16_t PercentBarWidth(int16_t clientWidth, int16_t percent);
// "%d%": 50 gives "50%".
void FormatPercent(char* out, size_t size, int16_t percent);

// A strip along the bottom of a window's client area; 0 when the class
// cannot be registered. Texts: SBM_SETTEXT; percentages: SBM_SETPERCENT
// (control/ids.h). Both sent.
HWND CreateStatBar(HWND hWnd);
LRESULT CALLBACK WP_INFOBOX(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
