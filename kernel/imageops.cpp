// The command line's whole-image operations.
#include "kernel/imageops.h"

#include "kernel/geo.h"
#include "kernel/kernels.h"
#include "kernel/parallel.h"
#include "kernel/profile.h"
#include "kernel/target.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// Reads a decimal integer with strtol and stores it only when the whole text is a number from lo
// to hi, both included; on false, value keeps what it held.
bool WholeNumber(const std::string& text, long lo, long hi, long& value)
{
    // strtol reads empty text as 0 and stops at the terminator, so without this test a missing
    // field would count as 0.
    if (text.empty()) return false;
    // strtol sets errno on overflow but never clears it, so an earlier error would otherwise
    // reject a good number.
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    value = v;
    return true;
}

}  // namespace

HIMAGE ScaleImageTo(HIMAGE source, long width, long height, bool keepAspect, Status& status, int16_t maxSide,
                    int threads)
{
    const IMAGE* s = ImageRecord(source);
    if (!s) return status.Fail(StatusCode::BAD_ARGUMENT), 0;
    // Limited before the cast, so a request for 40000 becomes 32767 instead of wrapping to a
    // negative side.
    int16_t w = (int16_t)std::min<long>(width, INT16_MAX);
    int16_t h = keepAspect ? KeepAspectHeight(s->width, s->height, (uint16_t)width)
                           : (int16_t)std::min<long>(height, INT16_MAX);
    return ScaleImage(source, w, h, status, maxSide, threads);
}

bool ParseImageFilter(const std::string& text, ImageFilter& filter)
{
    // Resets the type to FILTER_CONVOLVE, which the kernel branches below rely on; only prewitt,
    // sobel and median change it.
    filter = ImageFilter{};
    if (strcasecmp(text.c_str(), "prewitt") == 0) return filter.type = FILTER_PREWITT, true;
    if (strcasecmp(text.c_str(), "sobel") == 0) return filter.type = FILTER_SOBEL, true;
    if (strcasecmp(text.c_str(), "median") == 0) return filter.type = FILTER_MEDIAN, true;
    if (strncasecmp(text.c_str(), "kernel=", 7) == 0) {
        std::string coefficients = text.substr(7);
        long divisor = 1;
        // The divisor is cut off before the commas are split, so the ninth coefficient ends
        // cleanly. Without a slash it stays 1; a slash with nothing after it is refused.
        if (size_t slash = coefficients.find('/'); slash != std::string::npos) {
            if (!WholeNumber(coefficients.substr(slash + 1), INT16_MIN, INT16_MAX, divisor)) return false;
            coefficients.resize(slash);
        }
        long c[9];
        size_t start = 0;
        for (int i = 0; i < 9; ++i) {
            size_t end = coefficients.find(',', start);
            // Only the ninth field may lack a following comma. "1,2,3" fails at i = 2, where no
            // comma is found, and a list of ten fails at i = 8, where one still is.
            if ((end == std::string::npos) != (i == 8)) return false;
            if (!WholeNumber(coefficients.substr(start, end == std::string::npos ? std::string::npos : end - start),
                             INT16_MIN, INT16_MAX, c[i]))
                return false;
            // After the ninth field end is npos and this wraps to 0, but the loop is over and
            // start is not read again.
            start = end + 1;
        }
        // Starts from the table's user entry, so fields other than the coefficients and divisor
        // have its values.
        filter.kernel = kernelTable[KERNEL_USER];
        for (int i = 0; i < 9; ++i) filter.kernel.coef[i] = (int16_t)c[i];
        filter.kernel.divisor = (int16_t)(divisor == 0 ? 1 : divisor);
        return true;
    }
    int index = FindNamedKernel(text.c_str());
    if (index < 0) return false;
    filter.kernel = kernelTable[(size_t)index];
    return true;
}

std::string FilterOperatorHelp()
{
    std::string names;
    for (const CONVKERNEL& k : kernelTable) {
        std::string folded;  // as it may be typed: lower case, blanks folded
        for (const char* p = k.name; *p; ++p) {
            // Drops leading blanks and reduces each inner run to one; the loop below removes a
            // trailing one. "  Low   Pass " becomes "low pass".
            if (*p == ' ' && (folded.empty() || folded.back() == ' ')) continue;
            folded += (char)std::tolower((unsigned char)*p);
        }
        while (!folded.empty() && folded.back() == ' ') folded.pop_back();
        names += (names.empty() ? "" : ", ") + folded;
    }
    return "OPERATOR must be a kernel name (" + names +
           "), prewitt, sobel, median, or kernel=c0,c1,c2,c3,c4,c5,c6,c7,c8/divisor";
}

HIMAGE FilterImage(HIMAGE source, const ImageFilter& filter, const IRECT* rect, Status& status, int threads)
{
    const IMAGE* s = ImageRecord(source);
    if (!s) return status.Fail(StatusCode::BAD_ARGUMENT), 0;
    HIMAGE target = DuplicateTarget(source, status);
    IMAGE* t = ImageRecord(target);
    // Also catches a failed duplicate, since handle 0 has no record.
    if (!t) return 0;
    // Every pixel first, so those outside the area keep their values: in
    // bands, as a whole frame's copy takes as long as the filter itself.
    if (const uint8_t* sp = LockImagePixels(source)) {
        if (uint8_t* tp = LockImagePixels(target)) {
            ParallelRows(
                s->height, threads,
                [&](int64_t begin, int64_t end) {
                    // Offsets for both blocks come from the source's record, so the target must
                    // have the same height and stride. Row padding is not copied.
                    for (int64_t y = begin; y < end; ++y)
                        std::memcpy(tp + PixelOffset(*s, 0, (int)y), sp + PixelOffset(*s, 0, (int)y), (size_t)s->width);
                },
                s->width);
            UnlockImagePixels(target);
        }
        UnlockImagePixels(source);
    }
    CopyImagePal(source, target);
    if (rect) t->rect = *rect;
    // The one-pixel border is never processed.
    IRECT r{std::max<int16_t>(t->rect.left, 1), std::max<int16_t>(t->rect.top, 1),
            std::min<int16_t>(t->rect.right, (int16_t)(s->width - 1)),
            std::min<int16_t>(t->rect.bottom, (int16_t)(s->height - 1))};
    // A full rect on a 100 x 80 image arrives here as 1, 1, 99, 79. A side of 2 pixels or fewer
    // leaves r empty.
    AreaImageRows(source, target, r, (AreaOperator)filter.type, &filter.kernel, threads);
    return target;
}

void ImageHistogram(HIMAGE image, const IRECT* rect, bool smooth, int32_t counts[HISTO_BINS], int threads)
{
    // Cleared before the handle is checked, so an image that does not exist yields zeros rather
    // than stale counts.
    std::fill(counts, counts + HISTO_BINS, 0);
    if (!ImageRecord(image)) return;
    GrayTables tables;
    tables.smooth = smooth ? 1 : 0;
    GetHistogram(image, rect, tables, nullptr, threads);
    std::copy(tables.histogram, tables.histogram + HISTO_BINS, counts);
}

bool MapImage(HIMAGE image, const MapRequest& q, Status& status, int threads)
{
    IMAGE* im = ImageRecord(image);
    if (!im) return status.Fail(StatusCode::BAD_ARGUMENT);
    // The palette manager's opening state: identity stages, gray file LUT.
    GrayTables t;
    // Loaded before anything on the image is touched, so a failed load leaves it unchanged. The
    // load reports into its own Status, and the caller gets that code with a text naming the path.
    if (q.lutFile) {
        // The desktop's box is its own; the command line names the file.
        Status lut;
        if (LoadLUT(q.lutFile, t, lut) == 0)
            return status.Fail(lut.code, "map", std::string("cannot open LUT file ") + q.lutFile, KB_OK);
    }
    // Equalizing takes the place of the stretch, so low and high are ignored here.
    if (q.equalize) {
        GetHistogram(image, nullptr, t, nullptr, threads);
        EqualizeGray(t.histogram, t);
    } else {
        StretchGray(t.stretch, q.low, q.high);
    }
    // Must run while the record still holds its old gamma, which the requested value is relative
    // to; im->gamma is replaced only after the pixels are mapped.
    if (q.gamma) SetGamma(image, t.gamma, q.gammaValue);
    SetUsage(t.usage, q.black, q.white);
    if (q.apply) {
        // Both branches display the same colours. If m(10) = 20, applying turns pixel 10 into 20
        // and shows fileLUT[20]; otherwise the pixel stays 10 and lut[10] becomes fileLUT[20].
        // Composing m into the lut here as well would map twice.
        ApplyPalette(image, t, nullptr, threads);
        for (int i = 0; i < IMAGE_COLORS; ++i) {
            im->lut[i].red = t.fileLUT[i].red;
            im->lut[i].green = t.fileLUT[i].green;
            im->lut[i].blue = t.fileLUT[i].blue;
        }
        if (q.gamma) im->gamma = q.gammaValue;
    } else {
        uint8_t m[HISTO_BINS];
        ComposeGray(t, m);
        for (int i = 0; i < IMAGE_COLORS; ++i) {
            const RGBENTRY& c = t.fileLUT[m[i]];
            im->lut[i].red = c.red;
            im->lut[i].green = c.green;
            im->lut[i].blue = c.blue;
        }
    }
    return true;
}

bool ImageProfile(HIMAGE image, long x0, long y0, long x1, long y1, std::vector<ProfileSample>& samples, Status& status)
{
    samples.clear();
    const IMAGE* im = ImageRecord(image);
    if (!im) return status.Fail(StatusCode::BAD_ARGUMENT);
    // Only the start must lie inside. This keeps x0 and y0 within 16 bits for the casts below and
    // leaves room for at least one sample.
    if (x0 < 0 || y0 < 0 || x0 >= im->width || y0 >= im->height)
        return status.Fail(StatusCode::BAD_ARGUMENT, "profile",
                           "the start point " + std::to_string(x0) + "," + std::to_string(y0) + " lies outside the " +
                               std::to_string(im->width) + " x " + std::to_string(im->height) + " image",
                           KB_OK);
    int16_t ex = (int16_t)x1, ey = (int16_t)y1;
    HoldProfileAxis((int16_t)x0, (int16_t)y0, &ex, &ey);
    // The profiler's rule (GetProfile) for a line of any length: a whole
    // frame's row is longer than the profiler's PROFILE_MAX samples.
    const bool vertical = !(ex > x0) && ey > y0;
    // The end point is excluded and the line stops at the image's edge: from x0 = 90 to 200 in a
    // 100-wide image, wanted is 110, room is 10 and count is 10. A line running left or up gives
    // no samples, yet still succeeds.
    const long wanted = vertical ? ey - y0 : ex - x0;
    const long room = vertical ? im->height - y0 : im->width - x0;
    const int count = wanted <= 0 ? 0 : (int)std::min(wanted, room);
    std::vector<uint8_t> values((size_t)count);
    if (count > 0) {
        if (vertical)
            GetImageCol(image, (int16_t)x0, (int16_t)y0, values.data(), (int16_t)count);
        else
            GetImageRow(image, (int16_t)x0, (int16_t)y0, values.data(), (int16_t)count);
    }
    // The displayed brightness, not the stored value: the pixel's lut entry averaged in whole
    // numbers, so 10, 20, 31 gives 20.
    auto brightness = [&](int i) {
        const PALENTRY& e = im->lut[values[(size_t)i]];
        return (int16_t)((e.red + e.green + e.blue) / 3);
    };
    samples.reserve((size_t)count);
    for (int i = 0; i < count; ++i) {
        // Keeps brightness(i + 1) inside values. The gradient is the step to the next sample:
        // brightnesses 20, 50, 40 give 30, -10, and 0 for the last.
        const bool more = i + 1 < count;
        samples.push_back(ProfileSample{(int32_t)(vertical ? x0 : x0 + i), (int32_t)(vertical ? y0 + i : y0),
                                        values[(size_t)i], brightness(i), more,
                                        (int16_t)(more ? brightness(i + 1) - brightness(i) : 0)});
    }
    return true;
}
