// DT-IRIS PIC: a 10-byte header, then run-length coded 8-bit pixels of a
// 512 x 480 image in blocks of 512 bytes. Read only.
#pragma once
#include "kernel/imageio.h"

#include <cstddef>
#include <cstdint>

constexpr int16_t PIC_WIDTH = 512;
constexpr int16_t PIC_HEIGHT = 480;
constexpr size_t PIC_BLOCK = 512;
constexpr size_t PIC_HEADER_SIZE = 10;

// 0 silently when the file cannot be opened; rows the file never completes stay black.
HIMAGE LoadPIC(const char* path, Status& status);
// A short file warns naming name (none when it is nullptr).
HIMAGE DecodePIC(const uint8_t* data, size_t size, Status& status, const char* name = nullptr);
