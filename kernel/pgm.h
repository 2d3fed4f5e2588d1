// PGM: binary (P5) portable graymaps with maxval at most 255. Pixel values
// are kept as they stand, under gray ramps.
#pragma once
#include "kernel/imageio.h"

#include <cstddef>
#include <cstdint>
#include <vector>

HIMAGE LoadPGM(const char* path);
HIMAGE DecodePGM(const uint8_t* data, size_t size);
// The pixel values, maxval 255. 0, or -1 (the old file is left as it was).
int16_t SavePGM(HIMAGE image, const char* path);
bool EncodePGM(HIMAGE image, std::vector<uint8_t>& out);
