// libFuzzer target: any bytes through the PNG reader, messages silenced.
#include "kernel/png.h"
#include "fuzz/quiet.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Status status;
    CheckRead(DecodePNG(data, size, status), status);
    return 0;
}
