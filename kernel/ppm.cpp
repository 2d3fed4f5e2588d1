// PPM writer: the colours the image is displayed in.
#include "kernel/ppm.h"

#include "kernel/pnm.h"

namespace {

constexpr PNMFORMAT kPPM{'6', 3};  // the displayed colours, lut[p] for each pixel

}  // namespace

int16_t SavePPM(HIMAGE image, const char* path, Status& status) { return SavePNM(image, kPPM, path, status); }
