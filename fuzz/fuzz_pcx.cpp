// libFuzzer target: any bytes through the PCX reader, messages silenced.
// Both decoders (the AVX2 one and the one without) must give the same image.
#include "kernel/pcx.h"
#include "fuzz/quiet.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// Two null records count as equal, so a file that both decoders reject passes; one null record
// alone is a difference.
bool SameImage(HIMAGE a, HIMAGE b)
{
    IMAGE* x = ImageRecord(a);
    IMAGE* y = ImageRecord(b);
    if (!x || !y) return !x && !y;
    if (x->width != y->width || x->height != y->height || x->color != y->color) return false;
    if (std::memcmp(x->lut, y->lut, sizeof x->lut) != 0) return false;
    const uint8_t* p = LockImagePixels(a);
    const uint8_t* q = LockImagePixels(b);
    bool same = true;
    // Each row is found by its own image's stride and only width bytes are compared, so padding
    // may differ. A mismatch ends the loop rather than returning, so both blocks still get
    // unlocked.
    for (int32_t row = 0; row < x->height && same; ++row)
        same = std::memcmp(p + (size_t)row * x->stride, q + (size_t)row * y->stride, (size_t)x->width) == 0;
    UnlockImagePixels(a);
    UnlockImagePixels(b);
    return same;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Status wideStatus, baseStatus;
    HIMAGE wide = DecodePCX(data, size, wideStatus, IMAGE_MAX_SIZE, PcxCodec::WIDEST);
    HIMAGE base = DecodePCX(data, size, baseStatus, IMAGE_MAX_SIZE, PcxCodec::BASE);
    // Only the wide handle is checked against its status; equal codes here and SameImage below
    // hold the base decoder to the same result.
    if ((wide != 0) != wideStatus.ok() || wideStatus.code != baseStatus.code) __builtin_trap();
    if (!SameImage(wide, base)) __builtin_trap();
    DestroyImage(wide);
    DestroyImage(base);
    return 0;
}
