// Test helpers for the operators: images filled from a rule or at random,
// single pixels, and the whole picture as one vector for comparisons.
#pragma once
#include "kernel/imageio.h"
#include "tests/test_image.h"

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace ops_test {

inline HIMAGE Filled(int w, int h, const std::function<int(int, int)>& value)
{
    HIMAGE im = TestImage((int16_t)w, (int16_t)h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) SetImagePixel(im, (int16_t)x, (int16_t)y, (int16_t)value(x, y));
    return im;
}

inline HIMAGE Random(int w, int h, unsigned seed)
{
    std::mt19937 rng(seed);
    return Filled(w, h, [&](int, int) { return (int)(rng() & 0xFF); });
}

inline uint8_t Px(HIMAGE im, int x, int y)
{
    uint8_t v = 0;
    GetImagePixel(im, (int16_t)x, (int16_t)y, &v);
    return v;
}

// Every pixel, top row first.
inline std::vector<uint8_t> Pixels(HIMAGE im)
{
    const IMAGE* r = ImageRecord(im);
    std::vector<uint8_t> v;
    for (int y = 0; y < r->height; ++y)
        for (int x = 0; x < r->width; ++x) v.push_back(Px(im, x, y));
    return v;
}

// The whole block, row tails included.
inline std::vector<uint8_t> Block(HIMAGE im)
{
    const IMAGE* r = ImageRecord(im);
    const uint8_t* p = LockImagePixels(im);
    std::vector<uint8_t> v(p, p + (size_t)r->stride * r->height);
    UnlockImagePixels(im);
    return v;
}

}  // namespace ops_test
