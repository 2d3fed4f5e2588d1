// TIFF through libtiff, the first page of a file. Reading: 8-bit gray and
// palette files keep their values (the palette into palette and lut, color
// set); 1, 2 and 4-bit palette files keep their indices, 1, 2 and 4-bit gray
// are scaled to 0-255; integer samples of 9 to 32 bits keep their top 8 bits
// ("N-bit samples reduced to 8 bits"); float samples (32 and 64-bit) map as
// float FITS does (MapLinear); extra samples (alpha) are dropped. RGB of
// those depths is read the same way (16-bit by its high byte) before the
// true-colour rule; every other kind libtiff can give as RGBA (YCbCr, CMYK,
// CIE L*a*b*, ...) is true colour through libtiff's RGBA reading. Strips past
// the file's end read as black rows, announced once: "NAME ends early: N rows
// are missing". Messages name the file as it was given. Writing makes an
// 8-bit palette file of the pixel values with lut as its palette, the same
// content as the PNG writer's.
#pragma once
#include "kernel/imageio.h"
#include "kernel/limits.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// 0 after its error box. limits (kernel/limits.h) other than `auto` map
// gray float samples, and gray integers of 9 to 32 bits (signed ones by their
// sign), by the display limits instead of the rules above.
HIMAGE LoadTIFF(const char* path, Status& status, int16_t maxSide = IMAGE_MAX_SIZE, const DisplayLimits& limits = {});
// name stands for the file in messages; without one, missing rows are not announced.
HIMAGE DecodeTIFF(const uint8_t* data, size_t size, Status& status, int16_t maxSide = IMAGE_MAX_SIZE,
                  const char* name = nullptr, const DisplayLimits& limits = {});

// 0, or -1 when there is no image or the file cannot be written whole (the
// old file is left as it was).
int16_t SaveTIFF(HIMAGE image, const char* path, Status& status);
bool EncodeTIFF(HIMAGE image, std::vector<uint8_t>& out);
