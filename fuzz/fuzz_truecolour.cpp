// libFuzzer target: any bytes as a true-colour picture (the first byte its
// width, the rest red, green, blue), through the conversion to 8 bits.
#include "kernel/truecolour.h"
#include "fuzz/quiet.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4) return 0;
    const int width = data[0] + 1;
    const size_t pixels = (size - 1) / 3;
    const int height = (int)(pixels / (size_t)width);
    if (height < 1 || height > IMAGE_MAX_SIZE) return 0;
    Status status;
    CheckRead(TrueColourToImage(data + 1, width, height, (size_t)width * 3, status), status);
    return 0;
}
