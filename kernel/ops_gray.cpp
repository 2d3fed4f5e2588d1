// The gray-table operations' rows: the palette manager's histogram and
// tables (map) and the profiler's samples.
#include "kernel/operations.h"
#include "kernel/target.h"

namespace {

// Defines the rows histogram, map and profile, which measure an image's gray values or change its
// tables. Their functions take checked values from the call by name and fill different parts of
// the result: counts, an image handle or a list of samples. Map is the one that alters an image,
// so it works on a duplicate unless the call lets it change the source. Its options are gathered
// into one MapRequest before any image is touched.
constexpr OpArg kHistogram[] = {
    OpImage("image", "IN"),
    OpRectOption("rect", "--rect")
        .Help("the area to count in place of the image's area of interest (the whole image unless set)"),
    OpFlag("smooth", "--smooth").Help("smoothed three times, as the palette manager shows it"),
};

bool Histogram(const OpCall& call, OpResult& result, Status&)
{
    const IRECT rect = call.Rect("rect");
    // The counts go straight into the array inside the result, so no image is made and there is
    // nothing to release. Status is unused and the function returns true in every case.
    ImageHistogram(call.images[0], call.Given("rect") ? &rect : nullptr, call.Flag("smooth"), result.counts,
                   call.threads);
    return true;
}

// Each excluding pair is declared on one side only, stretch against equalize and usage against
// invert. Ordered refuses a stretch of 10,10 or 200,10, whereas usage has no order, so 255,0 is
// accepted and sets the same levels as invert.
constexpr OpArg kMap[] = {
    OpImage("image", "IN"),
    OpOutput("OUT"),
    OpOption(OpPoint("stretch", "--stretch", 0, 255), "LO,HI")
        .Ordered()
        .Must("LO,HI with 0 <= LO < HI <= 255")
        .Excludes("equalize")
        .Default("0,255")
        .Help("the stretch stage: LO to black, HI to white"),
    OpFlag("equalize", "--equalize").Help("the stretch from the histogram instead"),
    OpFloatOption("gamma", "--gamma", 0.2, 1.0, "G")
        .Must("a number from 0.2 to 1.0")
        .Help("the gamma stage, relative to the image's own gamma"),
    OpOption(OpPoint("usage", "--usage", INT16_MIN, INT16_MAX), "B,W")
        .Must("B,W (16-bit numbers)")
        .Excludes("invert")
        .Default("0,255")
        .Help("the usage stage: the black and white levels"),
    OpFlag("invert", "--invert").Help("the usage 255,0"),
    OpPathOption("lut", "--lut", "F").Help("a file LUT in place of the gray ramp"),
    OpFlag("apply", "--apply").Help("the pixels of the area of interest become m(p) and the display table the LUT"),
    OpRectOption("rect", "--rect")
        .Help("the area equalize counts and apply maps, in place of the image's area of "
              "interest (the result keeps it)"),
};

bool Map(const OpCall& call, OpResult& result, Status& status)
{
    // Options that were not given leave the request's own initial values standing, so only given
    // ones are written below.
    MapRequest request;
    if (call.Given("stretch")) {
        // The narrowing loses nothing: the table holds both numbers to 0 ... 255, and those of
        // usage to the 16-bit range.
        request.low = (int16_t)call.Value("stretch").n[0];
        request.high = (int16_t)call.Value("stretch").n[1];
    }
    request.equalize = call.Flag("equalize");
    if (call.Given("gamma")) {
        request.gamma = true;
        request.gammaValue = (float)call.Value("gamma").real;
    }
    if (call.Given("usage")) {
        request.black = (int16_t)call.Value("usage").n[0];
        request.white = (int16_t)call.Value("usage").n[1];
    }
    // Usage and invert write the same two fields. The table makes them exclude each other; if both
    // did arrive, invert would win because it comes last.
    if (call.Flag("invert")) {
        request.black = 255;
        request.white = 0;
    }
    // Value returns a reference to the call's own entry, so the text behind c_str() outlives the
    // MapImage call below.
    if (call.Given("lut")) request.lutFile = call.Value("lut").text.c_str();
    request.apply = call.Flag("apply");

    HIMAGE image = call.images[0];
    // MapImage works on the handle it is given, so a source that belongs to the caller has to be
    // duplicated first.
    if (!call.mayChangeSource) {
        image = DuplicateTarget(call.images[0], status);
        if (!image) return false;
        CopyImageData(call.images[0], image);
    }
    // The area is set on the image to be mapped rather than passed as an argument, so it stays
    // with the result. Doing this after the duplication keeps the caller's image at its own area.
    if (call.Given("rect")) ImageRecord(image)->rect = call.Rect("rect");
    if (!MapImage(image, request, status, call.threads)) {
        // Only a duplicate made here is destroyed on failure; the source stays the caller's to
        // release.
        if (image != call.images[0]) DestroyImage(image);
        return false;
    }
    result.image = image;
    return true;
}

constexpr OpArg kProfile[] = {
    OpImage("image", "IN"),
    OpPoint("start", "X0,Y0", INT16_MIN, INT16_MAX)
        .Must("two numbers")
        .Help("where the line starts (x, y): a pixel of the image"),
    OpPoint("end", "X1,Y1", INT16_MIN, INT16_MAX)
        .Must("two numbers")
        .Help("where it heads (x, y), held to one axis; a line leftwards or upwards takes no sample"),
};

// The references point into the call's values and need no copies. ImageProfile writes its samples
// into the result, and its own success or failure is returned unchanged.
bool Profile(const OpCall& call, OpResult& result, Status& status)
{
    const OpValue &start = call.Value("start"), &end = call.Value("end");
    return ImageProfile(call.images[0], start.n[0], start.n[1], end.n[0], end.n[1], result.samples, status);
}

}  // namespace

// The table has no OUT argument because the result is 256 counts, not an image to be written.
extern const Operation opHistogram{"histogram",
                                   "The palette manager's counts over the image's area of interest (or rect).",
                                   OpGives::HISTOGRAM,
                                   kHistogram,
                                   std::size(kHistogram),
                                   Histogram,
                                   OP_EVERYWHERE | OP_THREADED};
extern const Operation opMap{
    "map",
    "The palette manager's tables: stretch, gamma, usage and file LUT.",
    OpGives::IMAGE,
    kMap,
    std::size(kMap),
    Map,
    OP_EVERYWHERE | OP_THREADED,
    "Without apply the pixels stay and the display table becomes LUT[m(i)]; with apply the pixels of the area of "
    "interest become m(p) and the display table the LUT."};
// OP_THREADED is absent because ImageProfile takes no thread count.
extern const Operation opProfile{
    "profile",
    "The profiler's samples along a line, held to one axis as the profiler holds it: CSV "
    "x,y,value,brightness,gradient.",
    OpGives::PROFILE,
    kProfile,
    std::size(kProfile),
    Profile,
    OP_EVERYWHERE,
    "Brightness is that of the displayed colour, the gradient the forward difference (empty on the last row); a "
    "line to the left or upwards gives the header only."};
