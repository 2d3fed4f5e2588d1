// PPM: binary (P6) portable pixmaps of the displayed colours, lut[p] for each pixel.
#pragma once
#include "kernel/imageio.h"

#include <cstdint>
#include <vector>

int16_t SavePPM(HIMAGE image, const char* path, Status& status);
