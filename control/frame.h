// Frame to Frame ("Image to Image", DP_FRAME, template "FRAME") and the Edit
// menu's Duplicate: both make a new image window beside the window they
// start from, and both need one of the ten image-window slots.
#pragma once
#include <cstdint>
#include "control/ids.h"
#include "kernel/imageio.h"
#include "platform/win16.h"

constexpr int ID_FRAME_ADD = 21;  // radio buttons 21..27 = 20 + operation
constexpr int ID_FRAME_XOR = 27;
constexpr int FRAME_OFFSET_X = 20;  // a new window stands this far right of its reference
// The self-posted steps are CM_STEP_* of control/ids.h.

// The operation chosen last (1 Add ... 7 XOR), kept for the whole run.
extern int16_t frameOp;

// Makes a window for `image` beside `reference` (its left edge + 20, the same
// top edge, in the parent's client area, behind the reference) and sends it
// its re-layout. The window owns the image from then on. When no window can
// be made the image is destroyed (the window system said why) and 0 is
// returned.
HWND ShowImageBeside(HWND reference, HIMAGE image);

// Combines the source window's image (A) with the destination window's (B)
// by `operation` into a new window; nothing else changes. Every refusal
// shows its own box: "Source image not selected", "Destination image not
// selected", "Too many open images", "Unable to create target image".
void oxl_FrameOp(int16_t operation);

// A new window holding a full copy of `hWnd`'s image (pixels and both colour
// tables). "Too many open images" when the ten slots are taken.
void DuplicateImageWindow(HWND hWnd);

INT_PTR CALLBACK DP_FRAME(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
extern const DLGTEMPLATE FrameDialog;
// Adds "FRAME" to the program's resources.
void RegisterFrameResources(HINSTANCE instance);
