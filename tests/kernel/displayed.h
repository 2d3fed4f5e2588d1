// Test helpers for readers that convert: the colours an image shows against
// the true-colour picture it came from.
#pragma once
#include "kernel/imageio.h"
#include "tests/kernel/pixels.h"

#include <cmath>
#include <cstdint>
#include <vector>

// Peak signal-to-noise ratio in dB of the displayed colours (lut[p]) against
// rgb (width * 3 bytes a row, top first); infinity when they are equal.
inline double DisplayedPSNR(HIMAGE h, const uint8_t* rgb, int width, int height)
{
    const IMAGE* im = ImageRecord(h);
    double sum = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const PALENTRY& e = im->lut[Px(h, x, y)];
            const uint8_t* p = rgb + ((size_t)y * width + x) * 3;
            double d[3] = {(double)e.red - p[0], (double)e.green - p[1], (double)e.blue - p[2]};
            sum += d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        }
    if (sum == 0) return INFINITY;
    return 10 * std::log10(255.0 * 255.0 / (sum / (3.0 * width * height)));
}

// A photograph-like picture: smooth fields of brightness and hue under a
// fine grain, as a sensor's noise is, so no small palette holds it exactly.
inline std::vector<uint8_t> PhotoLike(int width, int height)
{
    std::vector<uint8_t> rgb((size_t)width * height * 3);
    uint32_t seed = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            seed = seed * 1103515245u + 12345u;
            int grain = (int)((seed >> 16) % 7) - 3;
            double u = x / (double)width, v = y / (double)height;
            // Brightness varies most, hue slowly, as in most scenes.
            double light = 120 + 90 * std::sin(5 * u + 3 * v * v) * std::cos(2 * v - u);
            double warm = 40 * std::sin(3 * u + 1), green = 30 * std::cos(4 * v - 2 * u);
            double c[3] = {light + warm, light + green - warm / 3, light - warm - green / 2};
            for (int k = 0; k < 3; ++k) {
                int s = (int)std::lround(c[k]) + grain;
                rgb[((size_t)y * width + x) * 3 + k] = (uint8_t)(s < 0 ? 0 : s > 255 ? 255 : s);
            }
        }
    return rgb;
}
