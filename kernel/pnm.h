// The binary portable maps PGM and PPM share their writer: a header of magic,
// size and maxval 255, then the image's rows, each turned into samples by the
// format.
#pragma once
#include "kernel/imageio.h"

#include <cstdint>
#include <vector>

// Plain values, no pointers, so the formats are read-only data.
struct PNMFORMAT {
    char magic;        // the digit after 'P'
    int32_t channels;  // samples a pixel: 1, the pixel values; 3, the displayed colours lut[p]
};

// The samples of one row of pixels: the pixels themselves (one channel), or
// samples (channels * width bytes) filled in.
const uint8_t* PnmRow(const PNMFORMAT& format, const IMAGE& im, const uint8_t* pixels, uint8_t* samples);

bool EncodePNM(HIMAGE image, const PNMFORMAT& format, std::vector<uint8_t>& out);
// 0, or -1 (the old file is left as it was).
int16_t SavePNM(HIMAGE image, const PNMFORMAT& format, const char* path, Status& status);
