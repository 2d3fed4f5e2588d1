// scene.h: the window-system demonstration: a desktop with overlapping
// children, an owned tool popup and every drawing primitive, shared by the
// demo program and the tests that check it pixel by pixel.
#pragma once
#include "platform/win16.h"

// Creates the scene on a started window system; returns the desktop window.
HWND DemoCreate(HINSTANCE instance);

// Markers the tests find: a magenta 6 x 6 square at (2, 2) of the desktop's
// client area and a cyan one this far to the right and below it.
constexpr int kDemoMark2DX = 598, kDemoMark2DY = 12;
