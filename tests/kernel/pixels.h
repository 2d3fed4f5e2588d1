// Test helpers for the readers' fixtures: file bytes, and an image's pixels
// one at a time.
#pragma once
#include "kernel/imageio.h"

#include <cstdint>
#include <vector>

using Bytes = std::vector<unsigned char>;

// The pixel at (x, y); 0xEE where GetImagePixel gives none.
inline uint8_t Px(HIMAGE h, int x, int y)
{
    uint8_t v = 0xEE;
    GetImagePixel(h, (int16_t)x, (int16_t)y, &v);
    return v;
}
