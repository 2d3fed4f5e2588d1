// True colour brought to the desktop's 8-bit form, shared by every reader
// whose file holds red, green and blue samples (PNG, PCX, PPM, TIFF).
#pragma once
#include <cstddef>
#include <cstdint>

#include "kernel/imageio.h"

// Builds an image of width x height (both already cut to the kernel's
// limit by the caller) from rows of R, G, B bytes, `stride` bytes apart.
// Every pixel gray (R = G = B): a gray image of those values, silently.
// Otherwise a 256-colour palette image by quantization, renumbered by
// brightness as a colour PCX is, announced once by the warning box
// "Colours reduced to 256" in status. Returns 0 (status says why) when the
// image cannot be made.
HIMAGE TrueColourToImage(const uint8_t* rgb, int width, int height, size_t stride, Status& status);

// An image whose pixel values index the first count colours of rgb (red,
// green, blue triples) made a palette image whose values grow with
// brightness, as a colour PCX's are: palette and lut hold the colours in
// that order, entries past count black, and color is set.
void RenumberPaletteImage(IMAGE& im, uint8_t* block, const uint8_t rgb[768], int count);

// The warning a reader adds once when it converts what the file holds
// (caption "WARNING", information icon): "Colours reduced to 256", "16-bit
// samples reduced to 8 bits".
void ReaderWarning(Status& status, const char* text);
