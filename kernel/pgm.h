// The portable maps, read by one reader whatever their extension: PBM, PGM
// and PPM, binary and plain, maxval up to 65535. 8-bit binary graymaps keep
// their samples as pixel values; other samples are scaled to 0-255
// (rounded; maxval past 255 announced as "16-bit samples reduced to 8
// bits"), bitmaps give 0 (black) and 255, pixmaps follow the true-colour
// rule. Gray images come under gray ramps. Writing makes 8-bit P5 files.
#pragma once
#include "kernel/imageio.h"
#include "kernel/limits.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Sides past maxSide are cut; of a binary map only the kept columns of the
// kept rows are read from the file.
// limits (kernel/limits.h) other than `auto` map a binary 16-bit graymap's
// samples by the display limits instead of scaling them by maxval.
HIMAGE LoadPGM(const char* path, Status& status, int16_t maxSide = IMAGE_MAX_SIZE, const DisplayLimits& limits = {});
HIMAGE DecodePGM(const uint8_t* data, size_t size, Status& status, int16_t maxSide = IMAGE_MAX_SIZE,
                 const DisplayLimits& limits = {});
// The pixel values, maxval 255. 0, or -1 (the old file is left as it was).
int16_t SavePGM(HIMAGE image, const char* path, Status& status);
bool EncodePGM(HIMAGE image, std::vector<uint8_t>& out);
