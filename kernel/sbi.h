// Santa Barbara SBI: a text header whose 11th line holds the height and 12th
// the width (after an equals sign), then from byte 2048 16-bit little-endian
// samples, top row first, reduced to 8 bits by a right shift. Read only.
#pragma once
#include "kernel/imageio.h"

#include <cstddef>
#include <cstdint>

constexpr size_t SBI_DATA_OFFSET = 2048;

// 0 silently when the file cannot be opened; 0 after a message when its sizes
// are missing or unsound. Samples a short file does not hold stay black.
HIMAGE LoadSBI(const char* path, int16_t shift, Status& status, int16_t maxSide = IMAGE_MAX_SIZE);
// A short file warns naming name (none when it is nullptr).
HIMAGE DecodeSBI(const uint8_t* data, size_t size, int16_t shift, Status& status, int16_t maxSide = IMAGE_MAX_SIZE,
                 const char* name = nullptr);
