// libFuzzer target: any bytes through the SBI reader, with the shift taken
// from the last byte, messages silenced.
#include "kernel/sbi.h"
#include "fuzz/quiet.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int16_t shift = size ? (int16_t)(int8_t)data[size - 1] : 8;
    Status status;
    CheckRead(DecodeSBI(data, size, shift, status), status);
    return 0;
}
