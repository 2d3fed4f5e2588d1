// The command line's `render`: the render window's client area as the Render
// command draws it, written as a PNG.
#pragma once
#include "app/cli.h"

#include <cstdint>
#include <vector>

int RenderCliCommand(CliCall& call);
// Whether n is one of the tool's cell sizes (1, 2, 5, 10).
bool RenderCellAllowed(long n);
// The rendering at cell size `cell` (0xAARRGGBB, rows top first), drawn with
// the window system started headless for the call and stopped after it;
// false after the kernel's "ERROR" box.
bool RenderImagePixels(HIMAGE image, int16_t cell, int& width, int& height, std::vector<uint32_t>& pixels);
