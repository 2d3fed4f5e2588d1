// Imaging Technology IMG: "IM", a comment length, width, height and x and y
// offsets (16-bit little-endian) in a 64-byte header, the comment at 64, then
// width x height bytes, top row first. Read only.
#pragma once
#include "kernel/imageio.h"

#include <cstddef>
#include <cstdint>

constexpr size_t IMG_HEADER_SIZE = 64;

// 0 silently when the file cannot be opened; 0 after a message when it is not
// a sound IMG file.
HIMAGE LoadIMG(const char* path, Status& status, int16_t maxSide = IMAGE_MAX_SIZE);
// a sound IMG file. Rows a short file does not hold stay black, with a
// warning naming name (none when it is nullptr).
HIMAGE DecodeIMG(const uint8_t* data, size_t size, Status& status, int16_t maxSide = IMAGE_MAX_SIZE,
                 const char* name = nullptr);
