// Test helpers for the readers' fixtures: file bytes, an image's pixels one
// at a time, and a patterned image to write.
#pragma once
#include "kernel/imageio.h"
#include "tests/test_image.h"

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

// A w x h image whose pixel (x, y) is (7x + 13y) mod 256.
inline HIMAGE Pattern(int16_t w, int16_t h)
{
    HIMAGE im = TestImage(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) SetImagePixel(im, (int16_t)x, (int16_t)y, (int16_t)((x * 7 + y * 13) & 0xFF));
    return im;
}
