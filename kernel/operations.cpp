// The operation table and what every front end shares: reading an
// argument's value, its range check, the texts for bad values and the usage
// synopsis. Each row lives in its family's file (ops_*.cpp).
#include "kernel/operations.h"

#include "kernel/fts.h"

#include <cassert>
#include <cerrno>
#include <climits>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// The rows are defined in the family files. A const object is private to its file unless declared
// extern, so a new operation needs a declaration here as well as an entry in the table.
extern const Operation opConvert, opMirror, opFlip, opRotateLeft, opRotateRight, opScale, opReduce, opFilter, opCombine,
    opHistogram, opMap, opProfile, opRender;

// The order of the usage lines, the pages and Python's module.
const Operation* const operations[] = {
    &opConvert, &opMirror,  &opFlip,      &opRotateLeft, &opRotateRight, &opScale,  &opReduce,
    &opFilter,  &opCombine, &opHistogram, &opMap,        &opProfile,     &opRender,
};
// Computed from the table, so adding a row needs no count to be updated.
const size_t operationCount = sizeof operations / sizeof operations[0];

// values runs parallel to op->args: entry i belongs to argument i, and values needs at least
// argCount entries. Asking for a name the row lacks is a programming error, caught by the
// assertion in builds that keep it.
const OpValue& OpCall::Value(const char* name) const
{
    for (size_t i = 0; i < op->argCount; ++i)
        if (std::strcmp(op->args[i].name, name) == 0) return values[i];
    assert(!"an argument the row does not hold");
    return values.front();
}

// Narrows four longs to 16 bits in the order left, top, right, bottom, so the range checks must
// have passed before this is called.
IRECT OpCall::Rect(const char* name) const
{
    const OpValue& v = Value(name);
    return IRECT{(int16_t)v.n[0], (int16_t)v.n[1], (int16_t)v.n[2], (int16_t)v.n[3]};
}

// Accepts the table's spelling and the underscore form alike. The first matching row wins, and a
// null name finds nothing.
const Operation* FindOperation(const char* name)
{
    if (!name) return nullptr;
    for (const Operation* op : operations)
        if (std::strcmp(op->name, name) == 0 || PythonName(*op) == name) return op;
    return nullptr;
}

// Python identifiers cannot hold a hyphen, so each one becomes an underscore.
std::string PythonName(const Operation& op)
{
    std::string name = op.name;
    for (char& c : name)
        if (c == '-') c = '_';
    return name;
}

size_t ImageCount(const Operation& op)
{
    size_t n = 0;
    for (size_t i = 0; i < op.argCount; ++i) n += op.args[i].type == OpType::IMAGE;
    return n;
}

const char* OpTypeName(OpType type)
{
    switch (type) {
    case OpType::IMAGE:
        return "image";
    case OpType::OUTPUT:
        return "output";
    case OpType::INT:
        return "int";
    case OpType::FLOAT:
        return "float";
    case OpType::STRING:
        return "string";
    case OpType::RECT:
        return "rect";
    case OpType::POINT:
        return "point";
    case OpType::FLAG:
        return "flag";
    case OpType::CHOICE:
        return "choice";
    case OpType::PATH:
        return "path";
    }
    // Reached only when type matches none of the cases above.
    return "";
}

// The entire text must be the number. strtol skips leading blanks, so " 12" passes, while "12 "
// and "12x" leave characters over and fail. On failure value is left untouched.
bool ReadWholeNumber(const char* text, long lo, long hi, long& value)
{
    if (!text || !*text) return false;
    // strtol sets errno on overflow but does not clear it, so an old error would otherwise reject
    // a good number.
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    value = v;
    return true;
}

namespace {

// Runs of blanks count as one separator, and blanks at either end give no empty word. text must
// not be null.
std::vector<std::string> Words(const char* text)
{
    std::vector<std::string> words;
    const char* p = text;
    while (*p) {
        while (*p == ' ') ++p;
        const char* end = p;
        while (*end && *end != ' ') ++end;
        if (end > p) words.emplace_back(p, end);
        p = end;
    }
    return words;
}

bool Whole(const char* text, long lo, long hi, long& value) { return ReadWholeNumber(text, lo, hi, value); }

// Exactly n numbers separated by commas.
bool Numbers(const char* text, size_t n, long* out)
{
    std::string s = text;
    size_t start = 0;
    for (size_t i = 0; i < n; ++i) {
        size_t end = s.find(',', start);
        // Every part but the last must end in a comma, and the last must not. With n = 2, "1,2"
        // passes, "1" fails at the first part and "1,2,3" at the second. Parts already read stay
        // in out after a failure.
        if ((end == std::string::npos) != (i == n - 1)) return false;
        std::string part = s.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!Whole(part.c_str(), LONG_MIN, LONG_MAX, out[i])) return false;
        start = end + 1;
    }
    return true;
}

// The first character of the first word decides for the whole list, so a row's choices should be
// all numbers or all words.
bool NumericChoices(const OpArg& a)
{
    std::vector<std::string> words = Words(a.choices);
    return !words.empty() && std::isdigit((unsigned char)words[0][0]);
}

}  // namespace

std::string ChoiceList(const char* choices, const char* last)
{
    std::vector<std::string> words = Words(choices);
    std::string out;
    // The last separator goes before the final word only: "a b c" with " or " gives "a, b or c",
    // and "a b" gives "a or b".
    for (size_t i = 0; i < words.size(); ++i) out += (i == 0 ? "" : i + 1 == words.size() ? last : ", ") + words[i];
    return out;
}

// The row's own wording comes first, mustText before must; only without either is the text made
// from the type. An INT from 1 to 10 named X reads "X must be 1 to 10".
std::string OpMust(const OpArg& a, const std::string& as)
{
    std::string must;
    if (a.mustText)
        must = a.mustText();
    else if (a.must)
        must = a.must;
    else if (a.type == OpType::INT)
        must = std::to_string(a.lo) + " to " + std::to_string(a.hi);
    else if (a.type == OpType::RECT)
        must = "L,T,R,B";
    else if (a.type == OpType::CHOICE)
        must = ChoiceList(a.choices);
    else
        must = "given";
    return as + " must be " + must;
}

// Checks a value and, for a CHOICE, also rewrites it in the table's form, so later code can rely
// on choice, text and n[0] only after this has returned true.
bool CheckOpValue(const OpArg& a, OpValue& v)
{
    switch (a.type) {
    case OpType::INT:
        return v.n[0] >= a.lo && v.n[0] <= a.hi;
    case OpType::POINT:
        for (int i = 0; i < 2; ++i)
            if (v.n[i] < a.lo || v.n[i] > a.hi) return false;
        // An ordered pair must rise strictly: 10,20 passes, while 10,10 fails.
        return !a.ordered || v.n[0] < v.n[1];
    case OpType::RECT:
        for (long x : v.n)
            if (x < a.lo || x > a.hi) return false;
        return true;
    case OpType::FLOAT: {
        // The kernel keeps its numbers in float (gamma): checked as it will hold them.
        const double kept = (double)(float)v.real;
        // Finiteness is tested on the double and the range on the rounded float. 1e-50 rounds to 0
        // as a float, so a row whose low limit is above 0 refuses it.
        return std::isfinite(v.real) && kept >= a.low && kept <= a.high;
    }
    case OpType::STRING:
        // A row without a valid function accepts any text.
        return !a.valid || a.valid(v.text);
    case OpType::CHOICE: {
        std::vector<std::string> words = Words(a.choices);
        const bool numeric = NumericChoices(a);
        for (size_t i = 0; i < words.size(); ++i) {
            // Numbers are compared by value and words without regard to case, so "016" matches 16
            // and "GREEN" matches green.
            bool same =
                numeric ? std::atol(words[i].c_str()) == v.n[0] : strcasecmp(words[i].c_str(), v.text.c_str()) == 0;
            if (same) {
                v.choice = (int)i;
                v.text = words[i];
                // n[0] ends up as the number itself in a numeric list but as the index in a list
                // of words. For "8 16 32", the input "016" gives choice 1, text "16" and n[0] 16;
                // for "red green", "GREEN" gives choice 1, text "green" and n[0] 1.
                v.n[0] = numeric ? std::atol(words[i].c_str()) : (long)i;
                return true;
            }
        }
        return false;
    }
    case OpType::IMAGE:
    case OpType::OUTPUT:
    case OpType::FLAG:
    case OpType::PATH:
        // Nothing is tested for these types here; in particular, no path is opened.
        return true;
    }
    return false;
}

// Parses the text by type, then leaves ranges and choices to CheckOpValue. given is set first and
// v is filled as parsing goes, so after a false return v may be partly changed. A FLAG does not
// look at text.
bool ReadOpValue(const OpArg& a, const char* text, OpValue& v)
{
    v.given = true;
    switch (a.type) {
    case OpType::INT:
        // Within long, then the range: "99999999999999999999" is as bad as "ten".
        if (!Whole(text, LONG_MIN, LONG_MAX, v.n[0])) return false;
        break;
    case OpType::POINT:
        if (!Numbers(text, 2, v.n)) return false;
        break;
    case OpType::RECT:
        if (!Numbers(text, 4, v.n)) return false;
        break;
    case OpType::FLOAT: {
        char* end = nullptr;
        errno = 0;
        v.real = std::strtod(text, &end);
        // Refuses empty text, leftover characters and numbers out of double's range. "inf" and
        // "nan" do parse here and are turned away by the finiteness test in CheckOpValue.
        if (!*text || *end || errno) return false;
        break;
    }
    case OpType::CHOICE:
        v.text = text;
        // A numeric list is compared through n[0], so the number has to be read before
        // CheckOpValue runs.
        if (NumericChoices(a) && !Whole(text, LONG_MIN, LONG_MAX, v.n[0])) return false;
        break;
    case OpType::FLAG:
        v.n[0] = 1;
        break;
    case OpType::STRING:
    case OpType::PATH:
    case OpType::IMAGE:
    case OpType::OUTPUT:
        v.text = text;
        break;
    }
    return CheckOpValue(a, v);
}

namespace {

std::string Pair(long a, long b) { return std::to_string(a) + "," + std::to_string(b); }

std::string Sides(int width, int height) { return std::to_string(width) + " x " + std::to_string(height); }

}  // namespace

// Returns "" for a good rectangle, otherwise the rest of a "must be" sentence. right and bottom
// are exclusive: in a 100 x 50 image 0,0,100,50 passes and 0,0,101,50 does not.
std::string RectMustText(int width, int height, const long r[4])
{
    const bool known = width > 0 && height > 0;
    // Without a known size the sides are held to the largest an image may have, so a rectangle can
    // be checked before its image is read.
    const long w = known ? width : IMAGE_SIDE_MAX, h = known ? height : IMAGE_SIDE_MAX;
    if (0 <= r[0] && r[0] < r[2] && r[2] <= w && 0 <= r[1] && r[1] < r[3] && r[3] <= h) return "";
    const std::string given = ", not " + Pair(r[0], r[1]) + "," + Pair(r[2], r[3]);
    if (!known) return "inside the image, 0 <= left < right and 0 <= top < bottom" + given;
    return "inside the " + Sides(width, height) + " image, 0 <= left < right <= " + std::to_string(width) +
           " and 0 <= top < bottom <= " + std::to_string(height) + given;
}

// Only the first image sets the size. With no image, or no record for it, the answer is -1, as
// when nothing is wrong.
int CheckOpImages(const OpCall& call, std::string& must)
{
    const IMAGE* im = call.images.empty() ? nullptr : ImageRecord(call.images[0]);
    return im ? CheckOpArea(call, im->width, im->height, must) : -1;
}

// Returns the index of the first argument that does not fit, with must saying what it should be,
// or -1 when all fit. call.values must have an entry for each argument of the row.
int CheckOpArea(const OpCall& call, int width, int height, std::string& must)
{
    const Operation& op = *call.op;
    const bool known = width > 0 && height > 0;
    const long w = known ? width : IMAGE_SIDE_MAX, h = known ? height : IMAGE_SIDE_MAX;
    int start = -1;
    for (size_t i = 0; i < op.argCount; ++i) {
        const OpArg& a = op.args[i];
        const OpValue& v = call.values[i];
        // A rectangle that was not given is passed over, so a row's default is not measured
        // against the image.
        if (a.type == OpType::RECT && v.given) {
            must = RectMustText(width, height, v.n);
            if (!must.empty()) return (int)i;
        }
        if (op.gives != OpGives::PROFILE || a.type != OpType::POINT) continue;
        // Only the first point is checked; start remembers that it has been met.
        if (start >= 0) continue;
        // The line's start: a pixel of the image. Its end may lie anywhere:
        // the line is held to one axis and sampled rightwards or downwards to
        // the image's edge, and one leftwards or upwards takes no sample.
        start = (int)i;
        // Unlike a rectangle's right and bottom edges, a point names a pixel, so x must stay below
        // the width: in a 100 x 50 image 99,49 is the last one allowed.
        if (v.n[0] < 0 || v.n[0] >= w || v.n[1] < 0 || v.n[1] >= h) {
            must = known ? "a point of the " + Sides(width, height) + " image, 0 <= x < " + std::to_string(width) +
                               " and 0 <= y < " + std::to_string(height)
                         : std::string("a point of the image, 0 <= x and 0 <= y");
            must += ", not " + Pair(v.n[0], v.n[1]);
            return (int)i;
        }
    }
    return -1;
}

// Writes only the right and bottom edges; left and top keep the values they hold.
void WholeArea(HIMAGE image)
{
    if (IMAGE* im = ImageRecord(image)) {
        im->rect.right = im->width;
        im->rect.bottom = im->height;
    }
}

// Hands back the same handle, so an operation can wrap its result in this call as it returns it.
HIMAGE MadeAnew(const OpCall& call, HIMAGE image)
{
    if (call.wholeArea) WholeArea(image);
    return image;
}

// Gives the indices of two options that may not be used together, the one that names the other
// first, or -1,-1. The inner loop searches the whole row, so it is enough for one of the two to
// name the other.
std::pair<int, int> ExcludedOptions(const Operation& op, const std::vector<OpValue>& values)
{
    for (size_t i = 0; i < op.argCount; ++i) {
        const char* other = op.args[i].excludes;
        if (!other || !values[i].given) continue;
        for (size_t j = 0; j < op.argCount; ++j)
            if (std::strcmp(op.args[j].name, other) == 0 && values[j].given) return {(int)i, (int)j};
    }
    return {-1, -1};
}

std::string OpSynopsis(const Operation& op)
{
    std::string out;
    auto add = [&](const std::string& s) { out += (out.empty() ? "" : " ") + s; };
    // An empty metavar adds neither a name nor a blank, so such an option shows as its word alone.
    auto optionText = [](const OpArg& a) { return std::string(a.word) + (*a.metavar ? " " : "") + a.metavar; };
    for (size_t i = 0; i < op.argCount; ++i) {
        const OpArg& a = op.args[i];
        if (!a.option) {
            add(a.word);
            continue;
        }
        // An option and the one it excludes (the next row) share one bracket.
        std::string text = optionText(a);
        // Only a neighbour in the next row shares the bracket, as in "[--a N | --b]"; an excluded
        // option elsewhere in the row gets a bracket of its own.
        if (a.excludes && i + 1 < op.argCount && std::strcmp(op.args[i + 1].name, a.excludes) == 0) {
            text += " | " + optionText(op.args[i + 1]);
            // Skips the partner just printed, which would otherwise appear a second time.
            ++i;
        }
        add("[" + text + "]");
    }
    return out;
}

namespace {

// A text as one word of the history: quoted when it holds a blank or nothing.
std::string HistoryWord(const std::string& text)
{
    if (!text.empty() && text.find_first_of(" \"") == std::string::npos) return text;
    return "\"" + text + "\"";
}

// The fewest digits that read back as the same number: 1.5, not 1.5000000000000000.
std::string ShortestNumber(double x)
{
    char text[32];
    // 17 significant digits are enough for any finite double to read back exactly, so the loop
    // ends with a faithful text. For 1.5, one digit gives "2", which differs, and two give "1.5".
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, x);
        if (std::strtod(text, nullptr) == x) break;
    }
    return text;
}

std::string Joined(const long* n, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i) out += (i ? "," : "") + std::to_string(n[i]);
    return out;
}

}  // namespace

// Writes the call as a command line would: the operation's name, then the given arguments in row
// order, options preceded by their word. Defaults are left out, as are images and outputs.
std::string OperationHistory(const OpCall& call)
{
    const Operation& op = *call.op;
    std::string out = op.name;
    for (size_t i = 0; i < op.argCount && i < call.values.size(); ++i) {
        const OpArg& a = op.args[i];
        const OpValue& v = call.values[i];
        if (!v.given || a.type == OpType::IMAGE || a.type == OpType::OUTPUT) continue;
        std::string value;
        switch (a.type) {
        case OpType::INT:
            value = std::to_string(v.n[0]);
            break;
        case OpType::POINT:
            value = Joined(v.n, 2);
            break;
        case OpType::RECT:
            value = Joined(v.n, 4);
            break;
        case OpType::FLOAT:
            value = ShortestNumber(v.real);
            break;
        case OpType::STRING:
        case OpType::PATH:
            value = HistoryWord(v.text);
            break;
        case OpType::CHOICE:
            // CheckOpValue has put the table's spelling here, so "GREEN" is recorded as green.
            value = v.text;
            break;
        case OpType::FLAG:
        case OpType::IMAGE:
        case OpType::OUTPUT:
            break;
        }
        if (a.option) out += std::string(" ") + a.word;
        // A flag has no value and leaves only its word. An empty string still shows, because
        // HistoryWord has turned it into a pair of quotes.
        if (!value.empty()) out += " " + value;
    }
    return out;
}

// Runs the operation first and records history only once it has succeeded, so a failed run leaves
// no cards.
bool RunOperationCall(OpRun run, const OpCall& call, OpResult& result, Status& status)
{
    if (!run(call, result, status)) return false;
    // History goes only onto a result that is an image with a record, and only when the row does
    // not opt out with OP_NO_HISTORY; other successful calls end here.
    if (call.op->gives != OpGives::IMAGE || !ImageRecord(result.image) || (call.op->fronts & OP_NO_HISTORY))
        return true;
    const std::string cards = FitsHistoryCards(OperationHistory(call));
    // The cards lie end to end at IMAGE_CARD characters each, so the length divided by that is
    // their number. If they cannot be added the call returns false, although result.image is
    // already set.
    return AddImageCards(result.image, cards.data(), (int32_t)(cards.size() / IMAGE_CARD), status);
}
