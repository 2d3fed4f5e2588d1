// FITS through cfitsio. Reading: the first HDU holding a 2-D image (primary
// or extension, tile-compressed too; of a cube its first plane), the first
// row in the file on top. BITPIX 16 keeps the first reader's rule (the stored
// sample, BZERO 32768 added back, a right shift, the low 8 bits); BITPIX 8
// keeps its bytes; BITPIX 32, 64, -32 and -64 map their finite physical
// values (BSCALE and BZERO applied) linearly from their minimum to their
// maximum onto 0-255, not-a-number to 0. The comment is the sixth card of the
// image's header from its byte 9. A header cfitsio cannot parse is read by
// the first reader's card positions: the width after the '=' of the fourth
// card, the height after that of the fifth, samples from byte 2880. The
// image keeps the cards of the header it was read from (IMAGE::cards).
// Writing: one HDU of BITPIX 8, the pixel values, after the image's cards
// less those the writer makes itself and those whose text is damaged.
#pragma once
#include "kernel/imageio.h"
#include "kernel/limits.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr size_t FITS_CARD = IMAGE_CARD;
constexpr size_t FITS_RECORD = 2880;
constexpr size_t FITS_TEXT_LENGTH = 71;

// 0 silently when the file cannot be opened; 0 after a message when its sizes
// are missing or unsound, it holds no image, or its data is damaged. Samples
// a short file does not hold stay black, with a warning.
// limits: what BITPIX 16, 32, 64, -32 and -64 show (kernel/limits.h); `auto`
// is the rules above.
HIMAGE LoadFTS(const char* path, int16_t shift, Status& status, int16_t maxSide = IMAGE_MAX_SIZE,
               const DisplayLimits& limits = {});
// name: the file as the user gave it, named in "NAME ends early: N rows are
// missing" when kept rows are cut off (nullptr: no such warning).
HIMAGE DecodeFTS(const uint8_t* data, size_t size, int16_t shift, Status& status, int16_t maxSide = IMAGE_MAX_SIZE,
                 const char* name = nullptr, const DisplayLimits& limits = {});

// True when the first header record holds BZERO = 32768 before its END card:
// unsigned samples stored as signed ones.
bool FitsUnsignedOffset(const uint8_t* data, size_t size);

// ---- Header cards
// Whether the writer makes this card itself or it describes data the written
// file no longer holds: SIMPLE, XTENSION, BITPIX, NAXIS and NAXISn, EXTEND,
// PCOUNT, GCOUNT, GROUPS, END, BSCALE, BZERO, BLANK (the written samples are
// the pixel values), CHECKSUM and DATASUM, and the table and tile-compression
// keywords of a compressed image's table.
bool FitsStructuralCard(const char* card);
// Whether a card's text may be written: printable characters only, a keyword
// of the standard's characters, and a value that is text, a number, a
// logical or a complex pair.
bool FitsCardWritable(const char* card);
// The cards the writer puts after its own, in order: the image's cards less
// the structural and damaged ones (and a CONTINUE of a card left out).
std::vector<const char*> FitsCardsWritten(const IMAGE& im);
// "HISTORY ordwell TEXT" as whole cards, folded at a blank where it can be
// into as many as it takes (72 characters of text a card); bytes that are not
// printable become '?'.
std::string FitsHistoryCards(const std::string& text);

// 0, or -1 when there is no image or the file cannot be written whole (the
// old file is left as it was).
int16_t SaveFTS(HIMAGE image, const char* path, Status& status);
bool EncodeFTS(HIMAGE image, std::vector<uint8_t>& out);
