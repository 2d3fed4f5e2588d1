// PNG through libpng. Reading takes every kind: palette files keep their
// indices (1 to 8 bits; the palette into palette and lut, color set), gray
// files are gray values (1, 2 and 4 bits expanded to 0-255), 16-bit samples
// keep their high byte ("16-bit samples reduced to 8 bits"), alpha and
// transparency are dropped, RGB follows the true-colour rule
// (kernel/truecolour.h). Sides above 1024 are cut, up to PNG's own limit.
// Writing makes an 8-bit palette file of the pixel values with lut as its
// palette, so a round trip keeps both.
#pragma once
#include "kernel/imageio.h"
#include "kernel/limits.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// 0 after its error box. limits other than `auto` map 16-bit gray samples
// by the display limits instead of their high byte (kernel/limits.h).
HIMAGE LoadPNG(const char* path, Status& status, int16_t maxSide = IMAGE_MAX_SIZE, const DisplayLimits& limits = {});
HIMAGE DecodePNG(const uint8_t* data, size_t size, Status& status, int16_t maxSide = IMAGE_MAX_SIZE,
                 const DisplayLimits& limits = {});

// 0, or -1 when there is no image or the file cannot be written whole (the
// old file is left as it was).
int16_t SavePNG(HIMAGE image, const char* path, Status& status);
bool EncodePNG(HIMAGE image, std::vector<uint8_t>& out);

// A true-colour picture (0x00RRGGBB pixels, rows top first) as an RGB PNG:
// for drawings that mix colours no palette holds, such as the render tool's.
bool EncodeRGBPNG(int width, int height, const uint32_t* pixels, std::vector<uint8_t>& out);
int16_t SaveRGBPNG(int width, int height, const uint32_t* pixels, const char* path, Status& status);
