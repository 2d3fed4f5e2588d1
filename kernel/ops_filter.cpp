// The neighbourhood and frame operations' rows: the convolution tool's
// Process (filter) and Frame to Frame (combine).
#include "kernel/frameop.h"
#include "kernel/operations.h"

#include <cstring>

namespace {

// Defines the rows filter and combine, each an argument table paired with a function of the OpRun
// shape. Front ends read and check values against the table; the function then fetches them by
// name, so names used in its lookups must match the table's. Both functions hand the work to an
// image routine, store the handle it returns and turn a handle of 0 into false, with status passed
// along for the failure.
bool ValidOperator(const std::string& text)
{
    ImageFilter filter;
    return ParseImageFilter(text, filter);
}

// The names as FilterOperatorHelp lists them, after its "OPERATOR must be ".
std::string OperatorNames()
{
    // OpMust writes the argument's name and "must be" itself, so the 17 characters of the lead are
    // cut off here. Help text that starts otherwise is returned whole.
    const std::string help = FilterOperatorHelp();
    const char* lead = "OPERATOR must be ";
    return help.compare(0, std::strlen(lead), lead) == 0 ? help.substr(std::strlen(lead)) : help;
}

constexpr OpArg kFilter[] = {
    OpImage("image", "IN"),
    OpOutput("OUT"),
    OpString("operator", "OPERATOR")
        .Valid(ValidOperator, OperatorNames)
        .Help("a kernel's name from the tool's table (case ignored, blanks folded: \"high pass 3\", \"gaussian\", "
              "\"emboss north\"), prewitt, sobel, median, or kernel=c0,...,c8/divisor (divisor 0 is taken as 1)"),
    OpRectOption("rect", "--rect")
        .Help("the area to process in place of the image's area of interest (the whole image unless set)"),
};

bool Filter(const OpCall& call, OpResult& result, Status& status)
{
    ImageFilter filter;
    // The parse result is not tested because ValidOperator has already accepted the same text
    // through the table's check.
    ParseImageFilter(call.Value("operator").text, filter);
    const IRECT rect = call.Rect("rect");
    // A null pointer selects the image's own area of interest, so the value of rect counts only
    // when the option was given.
    result.image = FilterImage(call.images[0], filter, call.Given("rect") ? &rect : nullptr, status, call.threads);
    return result.image != 0;
}

constexpr OpArg kCombine[] = {
    OpChoice("op", "OP", "add sub min max and or xor").Help("how each pair of pixels is combined"),
    OpImage("src", "SRC"),
    OpImage("dst", "DST"),
    OpOutput("OUT"),
};

bool Combine(const OpCall& call, OpResult& result, Status& status)
{
    // images holds IMAGE arguments only: SRC is images[0] although OP comes before it in the
    // table. MadeAnew is called before the handle is tested, so it also sees the 0 of a failed
    // combination.
    result.image = MadeAnew(call, FrameOpImage(call.images[0], call.images[1],
                                               FrameOpFromWord(call.Value("op").text.c_str()), status, call.threads));
    return result.image != 0;
}

}  // namespace

// extern gives the constant external linkage, which a const at namespace scope lacks by default;
// the operations list needs it to refer to the row.
extern const Operation opFilter{
    "filter",
    "The convolution tool's Process over the image's area of interest (or rect), less the one-pixel border.",
    OpGives::IMAGE,
    kFilter,
    std::size(kFilter),
    Filter,
    OP_EVERYWHERE | OP_THREADED,
    "The result keeps the area of interest it had before the border was taken off."};
extern const Operation opCombine{"combine",
                                 "Frame to Frame: SRC the source (A) and DST the destination (B), pixel by pixel.",
                                 OpGives::IMAGE,
                                 kCombine,
                                 std::size(kCombine),
                                 Combine,
                                 OP_EVERYWHERE | OP_THREADED,
                                 "add and sub wrap modulo 256; the result is the common top-left part of the two."};
