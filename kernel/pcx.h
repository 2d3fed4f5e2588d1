// PCX: 8-bit, version 5 files with the 256-colour palette at their end (run-
// length encoded, or not at all); 24-bit files (three planes) by the true-
// colour rule (kernel/truecolour.h); 2 to 16-colour files (1, 2 or 4 bits in
// one plane, 1 bit in up to four) with the header's colour table. Reading
// renumbers palettes so pixel values grow with brightness; writing saves
// 8-bit files of the displayed colours (lut).
#pragma once
#include "kernel/imageio.h"

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr size_t PCX_HEADER_SIZE = 128;
constexpr size_t PCX_TRAILER_SIZE = 769;  // marker 12, then 256 x (red, green, blue)

// Which forms of the run-length codec run: the widest the machine has
// (AVX2 where there is), or the plain ones everywhere (the tests and the
// fuzzer compare the two).
enum class PcxCodec : uint8_t { WIDEST, BASE };

// The file at path, opened for reading only; 0 with status saying why.
HIMAGE LoadPCX(const char* path, Status& status, int16_t maxSide = IMAGE_MAX_SIZE, PcxCodec codec = PcxCodec::WIDEST);
// The same from bytes in memory (the fuzzer and the benchmarks call it).
// Kept rows a short file does not complete stay black, with a warning naming
// name (none when it is nullptr).
HIMAGE DecodePCX(const uint8_t* data, size_t size, Status& status, int16_t maxSide = IMAGE_MAX_SIZE,
                 PcxCodec codec = PcxCodec::WIDEST, const char* name = nullptr);

// The palette renumbering of colour files: new index j holds the j-th
// darkest entry of rgb (red, green, blue triples; gray = their mean), the
// lowest index first among equal grays. inverse is the other direction.
void RenumberByBrightness(const uint8_t rgb[768], int16_t order[256], int16_t inverse[256]);

// 0 on success; -1 for no image, an output that cannot be created, or one that
// could not be written whole (then the old file is left as it was).
int16_t PCXSave(HIMAGE image, const char* path, Status& status);
// The whole file in memory; false for no image.
bool EncodePCX(HIMAGE image, std::vector<uint8_t>& out, PcxCodec codec = PcxCodec::WIDEST);
// The file in pieces handed to put in order; false for no image or when put
// returned false (the rest is then not made).
typedef bool (*PCXSink)(void* context, const uint8_t* bytes, size_t n);
bool EncodePCXTo(HIMAGE image, PCXSink put, void* context, PcxCodec codec = PcxCodec::WIDEST);
