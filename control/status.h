// The status window ("StatusPopup"): a 20-pixel bar docked along the bottom
// of the desktop that describes the current source image in four panels:
// the application palette, the image size, the pixel under the pointer with
// its colour and level bars, and the comment.
#pragma once
#include <cstddef>
#include <cstdint>
#include "kernel/imageio.h"
#include "platform/win16.h"

constexpr int16_t STATUS_HEIGHT = 20;
constexpr size_t STATUS_TEXT_LEN = 80;

// Parts of a status redraw (wParam of its WM_USER).
enum StatusPart { SP_ALL = 0, SP_PALETTE = 1, SP_SIZE = 2, SP_READING = 3, SP_COMMENT = 4 };

// Panels P1-P4 of a client area W x H; neighbours share one pixel column.
void StatusPanels(int16_t w, int16_t h, IRECT panels[4]);
// P2: "%03dx%03dx%d".
void FormatImageSize(char* out, size_t size, int16_t width, int16_t height, int16_t bits);
// P3: "%03d:%03d   d:%03d r:%03d g:%03d b:%03d".
void FormatPixelReading(char* out, size_t size, int16_t x, int16_t y, uint8_t value, int16_t red, int16_t green,
                        int16_t blue);

// The three level bars of P3 start this far right of the panel's left edge;
// each well is 10 wide with 4 between, from y 2 to 18.
constexpr int16_t LEVEL_BAR_OFFSET = 180;
// Bar k (0 red, 1 green, 2 blue) of a reading: its well and its filled part,
// 1 + level / 16 pixels high, growing upwards from y 18.
IRECT LevelBarWell(int16_t panelLeft, int k);
IRECT LevelBar(int16_t panelLeft, int k, int16_t level);

struct PIXELREADING {
    int16_t x, y;
    uint8_t value;
    int16_t red, green, blue;
};
// Takes a reading at image (x, y): the position always, the value and its
// lut colour only when the point lies inside the image (else they stay).
void TakePixelReading(HIMAGE image, int16_t x, int16_t y, PIXELREADING& reading);

// Creates the status window into hWndStatus (once, from the desktop's WM_CREATE).
void Status(HWND hWndParent);
LRESULT CALLBACK WP_STATUS(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
