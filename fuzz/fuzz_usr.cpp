// libFuzzer target: the user raw reader. The first 8 bytes are the settings
// (bits selector, shift, then width, height and header as 16-bit little-endian),
// the rest is the file; messages silenced.
#include "kernel/usr.h"
#include "fuzz/quiet.h"

#include <cstddef>
#include <cstdint>

namespace {
int16_t Le16(const uint8_t* p) { return (int16_t)(uint16_t)(p[0] | (p[1] << 8)); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 8) return 0;
    static const int16_t bits[4] = {8, 16, 12, 0};
    int16_t w = Le16(data + 2), h = Le16(data + 4);
    // Keep the sides near the largest image so each run stays short.
    w = (int16_t)(w % 1100);
    h = (int16_t)(h % 1100);
    Status status;
    CheckRead(DecodeUSR(data + 8, size - 8, Le16(data + 6), w, h, bits[data[0] & 3], (int8_t)data[1], status), status);
    return 0;
}
