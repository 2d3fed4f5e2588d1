// The command line's whole-image operations with the desktop's rules: the
// convolution tool's Process, the palette manager's tables, the histogram
// over an area and the profiler's samples. The command line and the Python
// package both run these, so the two give the same result for the same input.
// None changes its source image unless it says so. Each reports through the
// caller's Status (kernel/status.h): BAD_ARGUMENT for a value or a point the
// image does not take, NO_MEMORY when the result cannot be made, and the
// code of the reason a LUT file does not open. Those that take `threads`
// split their rows across threads (kernel/parallel.h; 0: the default count)
// and give the same result for every count.
#pragma once
#include "kernel/area.h"
#include "kernel/graytables.h"
#include "kernel/imageio.h"
#include "kernel/status.h"

#include <cstdint>
#include <string>
#include <vector>

// ---- scale
// The Scale dialog's sizes (0 ... 65535, read as unsigned 16-bit numbers):
// above what a side can hold they are cut to 32767, which CreateImage then
// cuts to maxSide (the desktop's 1024 unless said) with its message;
// keepAspect takes the height from the width.
HIMAGE ScaleImageTo(HIMAGE source, long width, long height, bool keepAspect, Status& status,
                    int16_t maxSide = IMAGE_MAX_SIZE, int threads = 0);

// ---- filter
enum FilterType { FILTER_CONVOLVE = 1, FILTER_PREWITT, FILTER_SOBEL, FILTER_MEDIAN };
// A filter type is the number of the area operator that runs it.
static_assert(FILTER_CONVOLVE == (int)AREA_CONVOLVE && FILTER_PREWITT == (int)AREA_PREWITT &&
              FILTER_SOBEL == (int)AREA_SOBEL && FILTER_MEDIAN == (int)AREA_MEDIAN);

struct ImageFilter {
    FilterType type = FILTER_CONVOLVE;
    CONVKERNEL kernel{};
};

// OPERATOR: a named kernel, prewitt, sobel, median, or kernel=c0,...,c8/divisor
// (a divisor of 0 taken as 1, as the tool's divisor box stores it).
bool ParseImageFilter(const std::string& text, ImageFilter& filter);
// The text a bad OPERATOR gets: every name as it may be typed.
std::string FilterOperatorHelp();
// A new image: the source with its rect (or *rect when given) processed,
// clipped to the one-pixel border; the result keeps the rect from before the
// clipping. 0 when it cannot be made (status says why).
HIMAGE FilterImage(HIMAGE source, const ImageFilter& filter, const IRECT* rect, Status& status, int threads = 0);

// ---- histogram
// The counts over the image's rect (or *rect), smoothed three times when
// asked; the image itself is not touched, so any number of threads may count
// the same image at once.
void ImageHistogram(HIMAGE image, const IRECT* rect, bool smooth, int32_t counts[HISTO_BINS], int threads = 0);

// ---- map
struct MapRequest {
    int16_t low = 0, high = 255;  // the stretch
    bool equalize = false;        // the stretch from the histogram instead
    bool gamma = false;           // gammaValue relative to the image's gamma
    float gammaValue = 1.0f;
    int16_t black = 0, white = 255;  // the usage
    const char* lutFile = nullptr;   // the file LUT; nullptr: the gray ramp
    bool apply = false;
};
// Builds the tables on image, in place, in tables of its own: without apply
// the pixels stay and lut[i] = file LUT[m(i)]; with apply the pixels become
// m(p), lut the file LUT and gamma the requested one. False when the LUT file
// does not open ("map", "cannot open LUT file PATH", with the reason's code)
// or there is no image; the image is then unchanged.
bool MapImage(HIMAGE image, const MapRequest& request, Status& status, int threads = 0);

// ---- profile
struct ProfileSample {
    int32_t x, y;
    int16_t value, brightness;
    bool hasGradient;  // every sample but the last
    int16_t gradient;
};
// The line from (x0, y0) towards (x1, y1), its end held to one axis as the
// profiler does. False for a start point outside the image (BAD_ARGUMENT,
// caption "profile", the text naming the point and the image's size).
bool ImageProfile(HIMAGE image, long x0, long y0, long x1, long y1, std::vector<ProfileSample>& samples,
                  Status& status);
