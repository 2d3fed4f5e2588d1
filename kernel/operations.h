// The operation table: every operation the command line, the Python package
// and the batches run, each declared once with its arguments (name, type,
// range, default, help), what it takes and gives, and the function that runs
// it. The command line's parsing and usage lines, the Python functions with
// their signatures, docstrings and stub, the batch's list of operations and
// the operations' pages in docs/ are all made from these rows.
//
// One file per family holds its rows and functions (ops_geo.cpp,
// ops_filter.cpp, ops_gray.cpp, ops_render.cpp); operations.cpp lists them in
// `operations` and holds what every front end shares: reading a value from
// its text, checking it against its range, and the texts a bad one gets.
//
// A row whose work needs the window system (render draws text) has no
// function here: the layer that links the window system binds it (app/).
//
// Sections:
//   Arguments
//   Values
//   Rows
//   What the front ends share
#pragma once
#include "kernel/imageio.h"
#include "kernel/imageops.h"
#include "kernel/parallel.h"
#include "kernel/status.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// ---- Arguments

enum class OpType : uint8_t {
    IMAGE,   // an image read from a path (Python: an Image, an array or a path)
    OUTPUT,  // the command line's output path; Python returns the result instead
    INT,     // a whole number within lo ... hi
    FLOAT,   // a number within low ... high
    STRING,  // a text, checked by `valid` when the row gives one
    RECT,    // "L,T,R,B": four whole numbers within lo ... hi (Python: a 4-tuple)
    POINT,   // "A,B": two whole numbers within lo ... hi (Python: a 2-tuple)
    FLAG,    // an option without a value (Python: a bool)
    CHOICE,  // one of the words in `choices` (case ignored), or of its numbers
    PATH,    // a file's path (Python: str, bytes or os.PathLike)
};

struct OpArg {
    const char* name;  // the Python keyword
    const char* word;  // the command line's placeholder ("LEVEL") or its option ("--rect")
    OpType type;
    bool option = false;             // an option of the command line, keyword-only in Python
    const char* help = "";           // one sentence for the usage pages and docstrings
    long lo = 0, hi = 0;             // INT, POINT, RECT: each number's range
    double low = 0, high = 0;        // FLOAT
    const char* choices = "";        // CHOICE: blank-separated
    const char* metavar = "";        // an option's value as the usage shows it ("L,T,R,B")
    const char* must = nullptr;      // what follows "NAME must be " for a bad value; nullptr: made from the range
    const char* def = nullptr;       // the default as the pages show it; nullptr: none (or "not given")
    const char* excludes = nullptr;  // the name of an option that may not be given with this one
    bool ordered = false;            // POINT: the first number below the second
    bool (*valid)(const std::string& text) = nullptr;  // STRING: its own check
    std::string (*mustText)() = nullptr;               // a `must` made when asked (a list of names)

    // Modifiers, so a row reads as one line per argument.
    constexpr OpArg Help(const char* text) const
    {
        OpArg a = *this;
        a.help = text;
        return a;
    }
    constexpr OpArg Must(const char* text) const
    {
        OpArg a = *this;
        a.must = text;
        return a;
    }
    constexpr OpArg Default(const char* text) const
    {
        OpArg a = *this;
        a.def = text;
        return a;
    }
    constexpr OpArg Excludes(const char* other) const
    {
        OpArg a = *this;
        a.excludes = other;
        return a;
    }
    constexpr OpArg Ordered() const
    {
        OpArg a = *this;
        a.ordered = true;
        return a;
    }
    constexpr OpArg Metavar(const char* text) const
    {
        OpArg a = *this;
        a.metavar = text;
        return a;
    }
    constexpr OpArg Valid(bool (*check)(const std::string&), std::string (*text)()) const
    {
        OpArg a = *this;
        a.valid = check;
        a.mustText = text;
        return a;
    }
};

// Makers of the argument kinds. A positional word's `word` is its
// placeholder; an option's is "--name".
constexpr OpArg OpImage(const char* name, const char* word) { return OpArg{name, word, OpType::IMAGE}; }
constexpr OpArg OpOutput(const char* word) { return OpArg{"out", word, OpType::OUTPUT}; }
constexpr OpArg OpInt(const char* name, const char* word, long lo, long hi)
{
    OpArg a{name, word, OpType::INT};
    a.lo = lo;
    a.hi = hi;
    return a;
}
constexpr OpArg OpPoint(const char* name, const char* word, long lo, long hi)
{
    OpArg a = OpInt(name, word, lo, hi);
    a.type = OpType::POINT;
    return a;
}
constexpr OpArg OpString(const char* name, const char* word) { return OpArg{name, word, OpType::STRING}; }
constexpr OpArg OpChoice(const char* name, const char* word, const char* choices)
{
    OpArg a{name, word, OpType::CHOICE};
    a.choices = choices;
    return a;
}
constexpr OpArg OpOption(OpArg a, const char* metavar)
{
    a.option = true;
    a.metavar = metavar;
    return a;
}
constexpr OpArg OpFlag(const char* name, const char* word)
{
    OpArg a{name, word, OpType::FLAG};
    a.option = true;
    return a;
}
constexpr OpArg OpRectOption(const char* name, const char* word)
{
    OpArg a{name, word, OpType::RECT, true};
    a.lo = INT16_MIN;
    a.hi = INT16_MAX;
    a.metavar = "L,T,R,B";
    return a;
}
constexpr OpArg OpFloatOption(const char* name, const char* word, double low, double high, const char* metavar)
{
    OpArg a{name, word, OpType::FLOAT, true};
    a.low = low;
    a.high = high;
    a.metavar = metavar;
    return a;
}
constexpr OpArg OpPathOption(const char* name, const char* word, const char* metavar)
{
    OpArg a{name, word, OpType::PATH, true};
    a.metavar = metavar;
    return a;
}

// ---- Values

// One argument's value as a front end read it.
struct OpValue {
    bool given = false;
    long n[4] = {};    // INT n[0]; POINT n[0], n[1]; RECT left, top, right, bottom; FLAG 1; a numeric CHOICE
    double real = 0;   // FLOAT
    std::string text;  // STRING, PATH, IMAGE, OUTPUT; CHOICE: the word as the row spells it
    int choice = -1;   // CHOICE: its index in `choices`
};

// A whole decimal number within lo ... hi, the whole text and nothing else,
// as the command line has always read its numbers.
bool ReadWholeNumber(const char* text, long lo, long hi, long& value);

struct Operation;

// One call of an operation: its values in the row's order and its images
// (one per IMAGE argument, in order).
struct OpCall {
    const Operation* op = nullptr;
    std::vector<OpValue> values;
    std::vector<HIMAGE> images;
    // The command line lets an operation work on its source in place (it
    // writes the result and ends); Python never does (the source is the
    // caller's).
    bool mayChangeSource = false;
    int threads = 0;  // an OP_THREADED row's thread count; 0: the default
    // The largest side a result may have (the command line's --max-side; the
    // desktop's 1024 gives its results byte for byte).
    int16_t maxSide = IMAGE_SIDE_MAX;
    // The command line and Python start every image they read or make with
    // the whole image as its area of interest (as Edit, Select All sets it);
    // a result made anew (a turn, a scale, a reduction, a combination) starts
    // so too. The desktop keeps the classic start (the last row and column
    // out), which CreateImage gives.
    bool wholeArea = false;

    const OpValue& Value(const char* name) const;  // a name the row holds (a programmer's error otherwise)
    long Int(const char* name) const { return Value(name).n[0]; }
    bool Flag(const char* name) const { return Value(name).given; }
    bool Given(const char* name) const { return Value(name).given; }
    IRECT Rect(const char* name) const;
};

enum class OpGives : uint8_t {
    IMAGE,      // a new image (the command line writes it to OUT)
    HISTOGRAM,  // 256 counts (printed as "value count" lines)
    PROFILE,    // samples along a line (printed as CSV)
    PICTURE,    // an RGB picture (written as a PNG)
};

struct OpResult {
    HIMAGE image = 0;  // IMAGE; may be the call's source when mayChangeSource
    int32_t counts[HISTO_BINS] = {};
    std::vector<ProfileSample> samples;
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;  // PICTURE: 0x00RRGGBB, rows top first
};

// The work itself, on values the front end has read and checked: true with
// the result, or false with the failure in status.
using OpRun = bool (*)(const OpCall& call, OpResult& result, Status& status);

// ---- Rows

enum OpFronts : unsigned {
    OP_COMMAND_LINE = 1,
    OP_PYTHON = 2,
    OP_BATCH = 4,
    OP_EVERYWHERE = 7,
    // Its work splits rows across threads: Python's function takes threads=
    // (0: the default count), the command line ORDWELL_THREADS.
    OP_THREADED = 8,
    // Gives its source as it is (convert): no HISTORY card names it.
    OP_NO_HISTORY = 16,
};
constexpr int OP_THREADS_MAX = PARALLEL_MAX_THREADS;  // the most threads= asks for

struct Operation {
    const char* name;     // the command line's ("rotate-left"); Python's has "_" for "-"
    const char* summary;  // one sentence: what it does
    OpGives gives;
    const OpArg* args;
    size_t argCount;
    OpRun run;  // nullptr: bound by the layer that can run it (the window system's)
    unsigned fronts = OP_EVERYWHERE;
    const char* more = "";  // further paragraphs for the pages (rules, defaults)
};

extern const Operation* const operations[];
extern const size_t operationCount;

// The row named name, by the command line's or by Python's spelling; nullptr.
const Operation* FindOperation(const char* name);
// "rotate_left" for "rotate-left".
std::string PythonName(const Operation& op);
// Whether the row's function takes a thread count (threads=).
inline bool Threaded(const Operation& op) { return (op.fronts & OP_THREADED) != 0; }
// "int", "rect", ...: the type's name in the pages and for Python.
const char* OpTypeName(OpType type);
// How many IMAGE arguments the row takes.
size_t ImageCount(const Operation& op);

// ---- What the front ends share

// Runs the call's row function (run: the row's own, or the one the window
// system's layer binds). An image it gives carries the header cards of the
// call's first image, as the kernel's routines make their results, with a
// HISTORY card naming the call after them (OperationHistory), so a FITS file
// written from it says what was done; a row marked OP_NO_HISTORY adds none.
// false with the failure in status (NO_MEMORY when the cards find no room;
// the result is then still the caller's to release).
bool RunOperationCall(OpRun run, const OpCall& call, OpResult& result, Status& status);
// The call as the command line spells it, images and OUT left out:
// "filter median", "scale 100 80 --keep-aspect", "map --stretch 10,200".
std::string OperationHistory(const OpCall& call);

// "NAME must be ..." for a bad value of a, NAME as the front end calls it
// (the command line its word, Python its keyword).
std::string OpMust(const OpArg& a, const std::string& as);
// Checks a value against its range or list (the one place every front end's
// range checks are made); a CHOICE sets its word and index. false: bad.
bool CheckOpValue(const OpArg& a, OpValue& value);
// Reads a value from the command line's text, then checks it. false: bad.
bool ReadOpValue(const OpArg& a, const char* text, OpValue& value);
// The checks that need the size of the call's first image, after every
// value's own: a RECT inside it (0 <= left < right <= width, 0 <= top <
// bottom <= height) and a PROFILE's start inside it with a line that takes
// at least one sample. The index of the first bad argument and its text
// after "NAME must be " (the rule, the image's size and the value given); -1
// when all fit. Sides of 0 stand for an image not yet read (a batch's
// arguments before its files): only the rules no image's size can mend.
int CheckOpArea(const OpCall& call, int width, int height, std::string& must);
// CheckOpArea for the call's first image (-1 when it has none).
int CheckOpImages(const OpCall& call, std::string& must);
// What follows "rect must be " for a rectangle that does not fit a width x
// height image ("" when it fits): the rule with the sides (none for sides of
// 0: an image not yet read), then the value.
std::string RectMustText(int width, int height, const long rect[4]);
// The area of interest the command line and Python give an image: right and
// bottom at the width and height (left and top as they stand).
void WholeArea(HIMAGE image);
// image, given the whole area when the call's front end asks for it
// (OpCall::wholeArea): for a result the kernel made anew.
HIMAGE MadeAnew(const OpCall& call, HIMAGE image);
// The first pair of options given together that exclude each other
// (values in the row's order), as (index, index); (-1, -1) when none.
std::pair<int, int> ExcludedOptions(const Operation& op, const std::vector<OpValue>& values);
// What follows the name in the command's usage line: "IN OUT LEVEL",
// "IN OUT OPERATOR [--rect L,T,R,B]", "[--stretch LO,HI | --equalize]".
std::string OpSynopsis(const Operation& op);
// The choices of a CHOICE as a sentence: "add, sub, min, max, and, or or xor".
std::string ChoiceList(const char* choices, const char* last = " or ");
