// MTX: raw 8-bit gray frames of 512 x 480 pixels, top row first, no header.
#pragma once
#include "kernel/imageio.h"

#include <cstdio>
#include <string>

constexpr int16_t MTX_WIDTH = 512;
constexpr int16_t MTX_HEIGHT = 480;

// A new 512 x 480 image from the file (missing rows stay black, with a
// warning that it ends early); 0 after a message.
HIMAGE LoadMTX(const char* path, Status& status);
// Writes the image's rows whatever its size; the colour tables are not kept.
// 0, or -1 when the output cannot be created or written whole (the old file stays).
int16_t SaveMTX(HIMAGE image, const char* path, Status& status);

// What saving an image as MTX costs when it is not a 512 x 480 frame: "MTX
// files hold 512 x 480 frames: NAME will not read back as it is." ("" for a
// frame of that size). The desktop asks before such a save, the command line
// warns; the file is written as the format says either way.
std::string MtxFrameWarning(const IMAGE& im, const char* name);

// The steps of the two routines.
void LoadMTXHeader(HIMAGE image);
// False when the file does not hold the whole row.
bool LoadMTXScan(FILE* file, HIMAGE image, int16_t row);
void LoadMTXPalette(HIMAGE image);
bool SaveMTXScan(FILE* file, HIMAGE image, int16_t row);
