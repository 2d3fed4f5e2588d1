// TIFF through libtiff, the first page of a file. Reading: 8-bit gray and
// palette files keep their values (the palette into palette and lut, color
// set); 1, 2 and 4-bit palette files keep their indices, 1, 2 and 4-bit gray
// are scaled to 0-255; 16-bit samples keep their high byte ("16-bit samples
// reduced to 8 bits"); extra samples (alpha) are dropped. Every other kind
// libtiff can give as RGB (RGB, YCbCr, CMYK, ...) is true colour. Writing
// makes an 8-bit palette file of the pixel values with lut as its palette,
// the same content as the PNG writer's.
#pragma once
#include "kernel/imageio.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// 0 after its error box.
HIMAGE LoadTIFF(const char* path, Status& status, int16_t maxSide = IMAGE_MAX_SIZE);
HIMAGE DecodeTIFF(const uint8_t* data, size_t size, Status& status, int16_t maxSide = IMAGE_MAX_SIZE);

// 0, or -1 when there is no image or the file cannot be written whole (the
// old file is left as it was).
int16_t SaveTIFF(HIMAGE image, const char* path, Status& status);
bool EncodeTIFF(HIMAGE image, std::vector<uint8_t>& out);
