// libFuzzer target: any bytes through the PCX reader, messages silenced.
#include "kernel/pcx.h"
#include "fuzz/quiet.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SilenceReports();
    // Both decoders, turn about.
    static unsigned calls;
    PCXUseBaseDecoder(++calls & 1);
    DestroyImage(DecodePCX(data, size));
    return 0;
}
