// libFuzzer target: any bytes through the TIFF reader, messages silenced.
#include "kernel/tiff.h"
#include "fuzz/quiet.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Status status;
    CheckRead(DecodeTIFF(data, size, status), status);
    return 0;
}
