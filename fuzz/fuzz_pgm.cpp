// libFuzzer target: any bytes through the PGM reader, messages silenced.
#include "kernel/pgm.h"
#include "fuzz/quiet.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Status status;
    CheckRead(DecodePGM(data, size, status), status);
    return 0;
}
