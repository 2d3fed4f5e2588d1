// Image windows ("ImageChild"): one image each, zoomed 25..400 percent,
// captioned "name - zoom%", with a Ctrl+drag area of interest and pointer
// forwarding in image pixels. The layout rules are plain routines so they can
// be checked without a window on screen.
#pragma once
#include <cstddef>
#include <cstdint>
#include "kernel/imageio.h"
#include "platform/win16.h"

constexpr int16_t IMAGE_CLIENT_MAX_CX = 800;  // larger zoomed images are cut, no scroll bars
constexpr int16_t IMAGE_CLIENT_MAX_CY = 600;
constexpr size_t IMAGE_TITLE_LEN = 40;  // caption buffer, terminator included
constexpr int IMAGE_BARE_NAME_LEN = 8;  // bare file name shown in the caption
extern const char DST_MARKER[];         // " > DST"

// Window words of an image window.
constexpr int IW_ZOOM = 0;
constexpr int IW_IMAGE = 2;
// The image's standing against its file, a set of the IS_ bits below.
constexpr int IW_STATE = 4;
constexpr WORD IS_MODIFIED = 1;  // changed since it was read or last saved
constexpr WORD IS_NOFILE = 2;    // a name the program made: Save goes through Save As
// Adds bits to an image window's state (0 for a stale handle).
void MarkImageWindow(HWND hWnd, WORD bits);
WORD ImageWindowState(HWND hWnd);

struct ZOOMSIZE {
    int16_t cx, cy;
};
// The client size for an image at a zoom: size x zoom / 100 (32-bit
// products, truncated), capped at 800 x 600.
ZOOMSIZE ImageClientSize(int16_t width, int16_t height, int16_t zoom);
// A client coordinate in image pixels: c x 100 / zoom, truncated.
int16_t ImagePoint(int16_t c, int16_t zoom);
// The area of interest from a drag, corner for corner as dragged (a drag to
// the left or upwards gives left > right or top > bottom).
IRECT SelectionRect(int16_t ax, int16_t ay, int16_t cx, int16_t cy, int16_t zoom);

// The file name without directory and extension, cut to 8 characters.
void BareFileName(const char* path, char* out, size_t outSize);
// "%s - %d%" with the bare name and the zoom: "lena - 100%".
void ImageCaption(const char* path, int16_t zoom, char* out, size_t outSize);
// Destination marker on a caption held in a buffer of IMAGE_TITLE_LEN:
// RemoveDstMarker cuts it from the end when it is there (non-zero then);
// AppendDstMarker appends it, never past the buffer.
int RemoveDstMarker(char* title);
void AppendDstMarker(char* title, size_t size);

// The window: the first free slot, zoom 100, the focus (which makes it the
// source). 0 after its message when the desktop is full or creation fails.
HWND CreateImageWindow(HWND hWndParent);
// Makes image window hWnd the destination (as a right double-click on it
// does): its caption takes the marker, the previous destination's loses it.
void MakeDestination(HWND hWnd);
LRESULT CALLBACK WP_IMAGE(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Draws an image at (x, y) at a zoom: unscaled at the image's own width,
// stretched otherwise.
void DrawImage(HDC hDC, int16_t x, int16_t y, HIMAGE image, int16_t zoom);
void DrawRect(HDC hDC, const RECT* rect);
