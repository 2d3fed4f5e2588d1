// The geometric operations' rows: convert, the Transform dialog's four, the
// Scale dialog and reduce.
#include "kernel/geo.h"
#include "kernel/operations.h"
#include "kernel/target.h"

namespace {

// Defines the rows that copy, turn, scale or reduce one image, with the functions behind them. The
// rows without further arguments share this table, and all of those but convert also share the
// template Made, which takes the image routine as a template argument. Scale and Reduce read their
// numbers from the call by name. Each function leaves a handle in result.image and reports failure
// as a handle of 0, while the remaining details go through status.
constexpr OpArg kInOut[] = {
    OpImage("image", "IN"),
    OpOutput("OUT"),
};

// The result of a function of the source alone, on the call's threads; a
// turn's result is made anew, a mirror's copies its source's record.
template <HIMAGE (*Make)(HIMAGE, Status&, int), bool anew = false>
bool Made(const OpCall& call, OpResult& result, Status& status)
{
    // Make is fixed at compile time and must have exactly the signature (HIMAGE, Status&, int).
    result.image = Make(call.images[0], status, call.threads);
    // The returned handle can be dropped because MadeAnew gives back the image it was passed; only
    // its effect on the area of interest matters. It runs before the test for 0, so a failed turn
    // reaches it too.
    if (anew) MadeAnew(call, result.image);
    return result.image != 0;
}

// RotateImage needs a direction as well, which Made has no place for; these two wrappers fix it
// and leave the signature Made expects.
HIMAGE Left(HIMAGE source, Status& status, int threads) { return RotateImage(source, ROTATE_LEFT, status, threads); }
HIMAGE Right(HIMAGE source, Status& status, int threads) { return RotateImage(source, ROTATE_RIGHT, status, threads); }

// The command line writes the source as it was read; elsewhere a copy.
bool Convert(const OpCall& call, OpResult& result, Status& status)
{
    // Result and source are then the same handle, so a caller that releases both must release it
    // once.
    if (call.mayChangeSource) {
        result.image = call.images[0];
        return true;
    }
    // The duplicate is made first and filled afterwards; the copy is skipped when no target could
    // be made, and the 0 is reported as failure.
    result.image = DuplicateTarget(call.images[0], status);
    if (result.image) CopyImageData(call.images[0], result.image);
    return result.image != 0;
}

// The Scale dialog reads its boxes as unsigned 16-bit numbers.
constexpr OpArg kScale[] = {
    OpImage("image", "IN"),
    OpOutput("OUT"),
    OpInt("width", "WIDTH", 0, 65535).Help("the new width"),
    OpInt("height", "HEIGHT", 0, 65535).Help("the new height (ignored with keep-aspect)"),
    OpFlag("keep_aspect", "--keep-aspect").Help("the height from the width, as the source's sides stand"),
};

bool Scale(const OpCall& call, OpResult& result, Status& status)
{
    // HEIGHT is a required word even with keep_aspect, which makes it irrelevant. maxSide comes
    // from the call, so each front end sets its own limit on the result's sides.
    result.image = MadeAnew(call, ScaleImageTo(call.images[0], call.Int("width"), call.Int("height"),
                                               call.Flag("keep_aspect"), status, call.maxSide, call.threads));
    return result.image != 0;
}

constexpr OpArg kReduce[] = {
    OpImage("image", "IN"),
    OpOutput("OUT"),
    OpInt("level", "LEVEL", 0, REDUCE_MAX_LEVEL).Help("how many times both sides are halved"),
};

bool Reduce(const OpCall& call, OpResult& result, Status& status)
{
    // CheckOpValue has held the level to 0 ... REDUCE_MAX_LEVEL before this narrowing. ReduceImage
    // gets no thread count, which is why the row is not marked OP_THREADED.
    result.image = MadeAnew(call, ReduceImage(call.images[0], (int16_t)call.Int("level"), status));
    return result.image != 0;
}

}  // namespace

// OP_PYTHON is left out, so Python gets no convert function.
extern const Operation opConvert{
    "convert", "Reads IN and writes it as OUT's extension says.", OpGives::IMAGE, kInOut, std::size(kInOut),
    Convert,   OP_COMMAND_LINE | OP_BATCH | OP_NO_HISTORY};
// anew keeps its default of false: the sides do not change, so the source's area of interest still
// fits the result.
extern const Operation opMirror{"mirror",
                                "The Transform dialog's Mirror: left and right swapped.",
                                OpGives::IMAGE,
                                kInOut,
                                std::size(kInOut),
                                Made<MirrorImage>,
                                OP_EVERYWHERE | OP_THREADED};
extern const Operation opFlip{"flip",
                              "The Transform dialog's Flip: top and bottom swapped.",
                              OpGives::IMAGE,
                              kInOut,
                              std::size(kInOut),
                              Made<FlipImage>,
                              OP_EVERYWHERE | OP_THREADED};
// The second template argument asks for a fresh area of interest. A quarter turn swaps the sides:
// 100 x 50 becomes 50 x 100, where an area reaching column 100 would lie outside.
extern const Operation opRotateLeft{"rotate-left",
                                    "The Transform dialog's quarter turn counter-clockwise.",
                                    OpGives::IMAGE,
                                    kInOut,
                                    std::size(kInOut),
                                    Made<Left, true>,
                                    OP_EVERYWHERE | OP_THREADED};
extern const Operation opRotateRight{"rotate-right",
                                     "The Transform dialog's quarter turn clockwise.",
                                     OpGives::IMAGE,
                                     kInOut,
                                     std::size(kInOut),
                                     Made<Right, true>,
                                     OP_EVERYWHERE | OP_THREADED};
// By the keep-aspect rule in the text below, a 300 x 200 source with WIDTH 100 gets 200 x 100 /
// 300 = 66 rows, the fraction dropped.
extern const Operation opScale{
    "scale",
    "The Scale dialog: nearest neighbour from the top-left.",
    OpGives::IMAGE,
    kScale,
    std::size(kScale),
    Scale,
    OP_EVERYWHERE | OP_THREADED,
    "With keep-aspect the height is the source's height x WIDTH / the source's width, truncated. Sides above 1024 "
    "are cut to 1024 with the kernel's warning."};
// LEVEL 2 means squares of 4 x 4, so one pixel in 16 is kept; LEVEL 0 means squares of one pixel.
// fronts is left at its default, OP_EVERYWHERE.
extern const Operation opReduce{
    "reduce", "Keeps the top-left pixel of each 2^LEVEL square.", OpGives::IMAGE, kReduce, std::size(kReduce), Reduce};
