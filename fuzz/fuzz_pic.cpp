// libFuzzer target: any bytes through the PIC reader, messages silenced.
#include "kernel/pic.h"
#include "fuzz/quiet.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Status status;
    CheckRead(DecodePIC(data, size, status), status);
    return 0;
}
