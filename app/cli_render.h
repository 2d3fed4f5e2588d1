// The render operation's work: the render window's client area as the
// Render command draws it. The kernel's table holds its row (it needs the
// window system, which the kernel does not link); this layer binds it.
#pragma once
#include "app/cli.h"

#include <cstdint>
#include <vector>

// The rendering at cell size `cell` (0xAARRGGBB, rows top first), drawn with
// the window system started headless for the call and stopped after it;
// false with an "ERROR" failure ("Unable to draw the rendering!") in status.
bool RenderImagePixels(HIMAGE image, int16_t cell, int& width, int& height, std::vector<uint32_t>& pixels,
                       Status& status);
