// PPM writer: the colours the image is displayed in.
#include "kernel/ppm.h"

#include "kernel/pnm.h"

namespace {

const uint8_t* ColourRow(const IMAGE& im, const uint8_t* pixels, uint8_t* samples)
{
    uint8_t* o = samples;
    for (int32_t x = 0; x < im.width; ++x) {
        const PALENTRY& c = im.lut[pixels[x]];
        *o++ = c.red;
        *o++ = c.green;
        *o++ = c.blue;
    }
    return samples;
}

constexpr PNMFORMAT kPPM{'6', 3, ColourRow};

}  // namespace

int16_t SavePPM(HIMAGE image, const char* path, Status& status) { return SavePNM(image, kPPM, path, status); }
