// FITS, as a plain two-dimensional 16-bit file: the width after the '=' of
// the fourth 80-character card, the height after that of the fifth, the
// sixth card from its byte 9 as the comment, and from byte 2880 big-endian
// samples, first row on top, reduced to 8 bits by a right shift. Read only.
#pragma once
#include "kernel/imageio.h"

#include <cstddef>
#include <cstdint>

constexpr size_t FITS_CARD = 80;
constexpr size_t FITS_RECORD = 2880;
constexpr size_t FITS_TEXT_LENGTH = 71;

// 0 silently when the file cannot be opened; 0 after a message when its sizes
// are missing or unsound. Samples a short file does not hold stay black.
HIMAGE LoadFTS(const char* path, int16_t shift);
HIMAGE DecodeFTS(const uint8_t* data, size_t size, int16_t shift);

// True when the first header record holds BZERO = 32768 before its END card:
// unsigned samples stored as signed ones.
bool FitsUnsignedOffset(const uint8_t* data, size_t size);
