// libFuzzer target: any bytes through the IMG reader, messages silenced.
#include "kernel/img.h"
#include "fuzz/quiet.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Status status;
    CheckRead(DecodeIMG(data, size, status), status);
    return 0;
}
