// Texts made from the operation table: signatures, docstrings, the manual
// page's operations, docs/operations.md and the package's stub.
//
// Sections:
//   Arguments in words
//   Python
//   The manual page
//   docs/operations.md
//   The stub
#include "app/opdocs.h"

#include <cstring>

// ---- Arguments in words

namespace {

// The result file is a command line matter: a Python function returns its result instead. The
// signature, the docstring and the stub all filter by this test, which keeps their argument lists
// alike.
bool InPython(const OpArg& a) { return a.type != OpType::OUTPUT; }

// The thread count is no row of an operation's arguments, so its help is written here and added
// for operations that Threaded accepts. The upper limit comes from OP_THREADS_MAX, so the text
// follows the constant.
std::string ThreadsHelp()
{
    return "threads : int, 0 to " + std::to_string(OP_THREADS_MAX) +
           ", default 0\n    How many threads the work splits its rows across (0: ORDWELL_THREADS, else the "
           "processors); the result is the same for every count.\n";
}

// What a value must be, without the name: "0 to 4", "L,T,R,B", ...
std::string Range(const OpArg& a)
{
    const std::string must = OpMust(a, "");
    const char* lead = " must be ";
    // The lead is cut off only when the text really starts with it: " must be 0 to 4" becomes "0
    // to 4". A rule worded in another way is returned whole.
    return must.compare(0, std::strlen(lead), lead) == 0 ? must.substr(std::strlen(lead)) : must;
}

// The argument's kind for Python readers.
std::string PythonKind(const OpArg& a)
{
    // The switch has no default label, so a compiler can warn when a new OpType lacks a text.
    // OUTPUT ends in the empty string; the docstring skips such arguments before it asks.
    switch (a.type) {
    case OpType::IMAGE:
        return "Image, 2-D numpy array or path";
    case OpType::INT:
        return "int, " + Range(a);
    case OpType::FLOAT:
        return "float, " + Range(a);
    case OpType::STRING:
        return "str";
    case OpType::RECT:
        return "(left, top, right, bottom), inside the image: 0 <= left < right <= width, 0 <= top < bottom <= "
               "height";
    case OpType::POINT:
        return "(int, int), " + Range(a);
    case OpType::FLAG:
        return "bool";
    case OpType::CHOICE:
        return "one of " + ChoiceList(a.choices);
    case OpType::PATH:
        return "path (str, bytes or os.PathLike)";
    case OpType::OUTPUT:
        break;
    }
    return "";
}

// The signature shows None for an option that was not given, even where the row has a default of
// its own. That value is told in words, from a.def, in the docstring.
std::string PythonDefault(const OpArg& a) { return a.type == OpType::FLAG ? "False" : "None"; }

// Makes a table text into a sentence: "flips the rows" becomes "Flips the rows." A full stop
// already there is not doubled, and an empty text stays empty.
std::string Sentence(std::string text)
{
    if (!text.empty() && text.back() != '.') text += '.';
    // toupper is undefined for negative values other than EOF, so a char above 127 has to go
    // through unsigned char first.
    if (!text.empty()) text[0] = (char)std::toupper((unsigned char)text[0]);
    return text;
}

// These are noun phrases because MarkdownOperations puts them after the word "returns".
const char* GivesText(OpGives gives)
{
    switch (gives) {
    case OpGives::IMAGE:
        return "a new Image (the source is never changed)";
    case OpGives::HISTOGRAM:
        return "256 counts (numpy int64)";
    case OpGives::PROFILE:
        return "a Profile: numpy arrays x, y, value, brightness and gradient (one shorter)";
    case OpGives::PICTURE:
        return "a rows x columns x 3 RGB array (numpy uint8)";
    }
    return "";
}

// Each text starts with a verb, since it is used in two ways: ManOperations puts "It " before it
// to make a sentence, and MarkdownOperations sets it after the synopsis and a comma.
const char* CommandGivesText(OpGives gives)
{
    switch (gives) {
    case OpGives::IMAGE:
        return "writes the result to OUT";
    case OpGives::HISTOGRAM:
        return "prints 256 lines \"value count\"";
    case OpGives::PROFILE:
        return "prints CSV with the header x,y,value,brightness,gradient";
    case OpGives::PICTURE:
        return "writes the picture to OUT as an RGB PNG";
    }
    return "";
}

}  // namespace

// ---- Python

std::string PythonSignature(const Operation& op)
{
    // An image, an output and an option named cell give "(image, *, cell=None)": the output is
    // dropped, and the star goes in once, before the first option. PythonStub builds its
    // definitions by the same steps with types added, so a change to the order or the star belongs
    // in both.
    std::string out = PythonName(op) + "(";
    bool first = true, keywords = false;
    for (size_t i = 0; i < op.argCount; ++i) {
        const OpArg& a = op.args[i];
        if (!InPython(a)) continue;
        if (!first) out += ", ";
        first = false;
        if (a.option && !keywords) {
            out += "*, ";
            keywords = true;
        }
        out += a.name;
        if (a.option) out += "=" + PythonDefault(a);
    }
    // The star is added here only if no option has brought it: "(image, *, threads=0)" against
    // "(image, *, cell=None, threads=0)". Both forms begin with a comma, so a threaded operation
    // needs at least one Python argument before this.
    if (Threaded(op)) out += std::string(keywords ? ", " : ", *, ") + "threads=0";
    return out + ")";
}

namespace {

// The Returns section's type and sentence (numpy's docstring style).
std::string ReturnsText(OpGives gives)
{
    // Each text is a type line followed by its description, indented by four spaces. The closing
    // newline matters because the docstring goes on with a blank line and the next heading.
    switch (gives) {
    case OpGives::IMAGE:
        return "Image\n    A new image; the source is never changed.\n";
    case OpGives::HISTOGRAM:
        return "numpy.ndarray of int64, shape (256,)\n    The count of each pixel value.\n";
    case OpGives::PROFILE:
        return "Profile\n    A named tuple of numpy arrays, one a sample: x and y (int32) the pixel's place, value "
               "(uint8), brightness (int16) that of its displayed colour, and gradient (int16), the forward "
               "difference of the brightness, one shorter than the others.\n";
    case OpGives::PICTURE:
        return "numpy.ndarray of uint8, shape (rows, columns, 3)\n    The RGB picture.\n";
    }
    return "";
}

}  // namespace

// Builds the text in the section order of numpy's style: signature, summary, Parameters, Returns,
// Raises, Notes. It ends in a newline, which PythonStub needs to put the closing quotes on a line
// of their own.
std::string OperationDocstring(const Operation& op)
{
    std::string doc = PythonSignature(op) + "\n\n" + Sentence(op.summary) + "\n";
    // Absence is marked in two ways in the table: more, help and metavar are empty strings and
    // must not be null, while def and excludes are null pointers. The tests here and below follow
    // that difference.
    if (*op.more) doc += "\n" + std::string(op.more) + "\n";
    doc += "\nParameters\n----------\n";
    for (size_t i = 0; i < op.argCount; ++i) {
        const OpArg& a = op.args[i];
        if (!InPython(a)) continue;
        doc += std::string(a.name) + " : " + PythonKind(a);
        if (a.option) doc += ", optional";
        doc += "\n    ";
        // An image argument gets this fixed text whatever its row says, since only Python also
        // takes arrays and Image objects.
        if (a.type == OpType::IMAGE)
            doc += "The image: a 2-D array is taken as by Image(array), a path read as by read(path).";
        else
            doc += std::string(a.help) + (*a.help && a.help[std::strlen(a.help) - 1] == '.' ? "" : ".");
        if (a.def) doc += " Default " + std::string(a.def) + ".";
        if (a.excludes) doc += " Not with " + std::string(a.excludes) + ".";
        doc += "\n";
    }
    if (Threaded(op)) doc += ThreadsHelp();
    doc += "\nReturns\n-------\n" + ReturnsText(op.gives);
    doc +=
        "\nRaises\n------\nValueError\n    A value outside its range, its text naming the keyword.\nTypeError\n"
        "    A value of the wrong kind.\nordwell.Error\n    The kernel's failure (for a path that does not open "
        "FileNotFoundError, PermissionError or IsADirectoryError, which are ordwell.Error too).\n";
    // The synopsis is the command line's, so it also shows the output argument that the parameters
    // above leave out.
    doc += "\nNotes\n-----\nThe command line's: ordwell " + std::string(op.name) + " " + OpSynopsis(op) + "\n";
    return doc;
}

// ---- The manual page

namespace {

// Text as roff shows it: hyphens and backslashes escaped.
std::string Roff(const std::string& text)
{
    // Only plain text may be passed in: markup such as \fB would have its backslash turned into \e
    // and be printed. Callers therefore escape the pieces first and put the font changes around
    // them. For example, a-b becomes a\-b.
    std::string out;
    for (char c : text) {
        if (c == '-')
            out += "\\-";
        else if (c == '\\')
            out += "\\e";
        else
            out += c;
    }
    // A line that starts with a dot or an apostrophe is a request to roff and would vanish from
    // the page. The zero-width \& in front makes it text. Only the start of the whole string is
    // tested.
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
    return out;
}

// The option's word is bold and its value's name italic. An option with an empty metavar, such as
// a flag, is the word alone.
std::string ManOption(const OpArg& a)
{
    std::string out = "\\fB" + Roff(a.word) + "\\fR";
    if (*a.metavar) out += " \\fI" + Roff(a.metavar) + "\\fR";
    return out;
}

std::string ManSynopsis(const Operation& op)
{
    std::string out = "\\fB" + Roff(op.name) + "\\fR";
    for (size_t i = 0; i < op.argCount; ++i) {
        const OpArg& a = op.args[i];
        // Arguments that are not options, the output file among them, stand bare in italics;
        // options go into brackets.
        if (!a.option) {
            out += " \\fI" + Roff(a.word) + "\\fR";
            continue;
        }
        std::string text = ManOption(a);
        // Two options that exclude each other share one bracket, as in [--a X | --b Y], if the
        // second is the very next row. The increment of i consumes that row so that it is not
        // listed again. Excluded options further apart get brackets of their own. The match is on
        // name, not on the word typed at the command line.
        if (a.excludes && i + 1 < op.argCount && std::strcmp(op.args[i + 1].name, a.excludes) == 0)
            text += " | " + ManOption(op.args[++i]);
        out += " [" + text + "]";
    }
    return out;
}

}  // namespace

std::string ManOperations()
{
    std::string out;
    for (size_t i = 0; i < operationCount; ++i) {
        const Operation& op = *operations[i];
        // fronts is a set of bits, one for each way to reach an operation. The manual page covers
        // the command line, so an operation without that bit is left out.
        if (!(op.fronts & OP_COMMAND_LINE)) continue;
        out += ".TP\n" + ManSynopsis(op) + "\n" + Roff(Sentence(op.summary)) + "\n";
        if (*op.more) out += Roff(op.more) + "\n";
        out += Roff(Sentence(std::string("It ") + CommandGivesText(op.gives))) + "\n";
        bool any = false;
        for (size_t j = 0; j < op.argCount; ++j) {
            const OpArg& a = op.args[j];
            // The source image and the output are already named in the synopsis, so only the other
            // arguments get an entry.
            if (a.type == OpType::IMAGE || a.type == OpType::OUTPUT) continue;
            // .RS is written at the first argument that is listed, and any remembers it, so that
            // .RE below closes an indent only if one was opened.
            if (!any) out += ".RS\n";
            any = true;
            out += ".TP\n" + (a.option ? ManOption(a) : "\\fI" + Roff(a.word) + "\\fR") + "\n";
            std::string text = a.help;
            // The range is added before Sentence runs, so the full stop lands after the bracket:
            // "cell size" with the range "1 to 9" becomes "Cell size (1 to 9)." Flags, paths,
            // strings and rectangles get no range here.
            if (a.type != OpType::FLAG && a.type != OpType::PATH && a.type != OpType::STRING && a.type != OpType::RECT)
                text += " (" + Range(a) + ")";
            text = Sentence(text);
            // The default comes after Sentence as a second short sentence, and the whole is
            // escaped afterwards, so a default of -1 gets its hyphen escaped too.
            if (a.def) text += " Default " + std::string(a.def) + ".";
            out += Roff(text) + "\n";
        }
        if (any) out += ".RE\n";
    }
    return out;
}

// ---- docs/operations.md

namespace {

// A bar ends a table column in Markdown, even between backquotes, so a text with one would shift
// the cells after it.
std::string Cell(std::string text)
{
    std::string out;
    for (char c : text) out += c == '|' ? std::string("\\|") : std::string(1, c);
    return out;
}

}  // namespace

std::string MarkdownOperations()
{
    std::string out =
        "# Operations\n\n"
        "<!-- Made from the operation table (kernel/operations.h, kernel/ops_*.cpp) by\n"
        "     `cmake --build build --target opdocs`; edit the rows, not this page. -->\n\n"
        "Every operation below is a command of `ordwell` and a function of the Python package\n"
        "`ordwell` (its name with `_` for `-`), and `ordwell.batch.run` runs it on many files. The\n"
        "command line's options are the function's keyword-only arguments; an option not given is\n"
        "`None` (a flag `False`). A bad value is refused before any work: on the command line with\n"
        "the text below and exit status 2, in Python with a `ValueError` naming the keyword.\n\n";
    // No operation is skipped here, unlike in the manual page and the stub; its bits in fronts
    // decide which of the lines for command line, Python and batch it gets.
    for (size_t i = 0; i < operationCount; ++i) {
        const Operation& op = *operations[i];
        out += "## " + std::string(op.name) + "\n\n" + Sentence(op.summary) + "\n";
        if (*op.more) out += "\n" + std::string(op.more) + "\n";
        out += "\n";
        if (op.fronts & OP_COMMAND_LINE)
            out += "- command line: `ordwell " + std::string(op.name) + " " + OpSynopsis(op) + "`, " +
                   CommandGivesText(op.gives) + "\n";
        if (op.fronts & OP_PYTHON)
            out += "- Python: `ordwell." + PythonSignature(op) + "` returns " + GivesText(op.gives) + "\n";
        if (Threaded(op))
            out +=
                "- its work splits rows across threads: `threads=N` in Python (0, the default: "
                "`ORDWELL_THREADS`, else the processors), `ORDWELL_THREADS` for the command line; the same "
                "result for every count\n";
        if (op.fronts & OP_BATCH) out += "- batch: `ordwell.batch.run(\"" + PythonName(op) + "\", ...)`\n";
        out += "\n| command line | Python | type | must be | default | what |\n|---|---|---|---|---|---|\n";
        for (size_t j = 0; j < op.argCount; ++j) {
            const OpArg& a = op.args[j];
            // Decides whether the "must be" column is filled. Strings have an entry only if their
            // row brings a mustText; a rectangle has one here, though the manual page leaves it
            // out.
            const bool ranged = a.type != OpType::IMAGE && a.type != OpType::OUTPUT && a.type != OpType::FLAG &&
                                a.type != OpType::PATH && !(a.type == OpType::STRING && !a.mustText);
            // The row's own help comes first. Image and output arguments without help get a
            // standard text, and others start empty, which the separator on the next line allows
            // for.
            std::string what = *a.help                    ? a.help
                               : a.type == OpType::IMAGE  ? "an image file (Python: also an Image or a 2-D array)"
                               : a.type == OpType::OUTPUT ? "the result's file; its extension picks the writer"
                                                          : "";
            if (a.excludes) what += std::string(what.empty() ? "" : "; ") + "not with " + a.excludes;
            // An output keeps its row in the table, but its Python cell reads "(returned)" because
            // the function has no such argument.
            out += "| `" + Cell(std::string(a.word) + (*a.metavar ? " " + std::string(a.metavar) : "")) + "` | " +
                   (InPython(a) ? "`" + std::string(a.name) + "`" : "(returned)") + " | " + OpTypeName(a.type) + " | " +
                   (ranged ? Cell(Range(a)) : "") + " | " + (a.def ? Cell(a.def) : "") + " | " + Cell(what) + " |\n";
        }
        out += "\n";
    }
    return out;
}

// ---- The stub

namespace {

// The names ImageLike and PathLike are declared in the fixed text of PythonStub; a new name used
// here must be declared or imported there too.
std::string StubType(const OpArg& a)
{
    switch (a.type) {
    case OpType::IMAGE:
        return "ImageLike";
    case OpType::INT:
        return "int";
    case OpType::FLOAT:
        return "float | None";
    case OpType::STRING:
        return "str";
    case OpType::RECT:
        return "tuple[int, int, int, int] | None";
    case OpType::POINT:
        // None is allowed only for an option, where it is the default shown; a required point must
        // be given.
        return a.option ? "tuple[int, int] | None" : "tuple[int, int]";
    case OpType::FLAG:
        return "bool";
    case OpType::CHOICE: {
        std::string out = "Literal[";
        std::string words = a.choices;
        // The first character decides for the whole list: "1 2 4" gives Literal[1, 2, 4], and
        // "near far" gives Literal["near", "far"]. The words of one list must therefore be all
        // numbers or all names, with a single space between them.
        bool numeric = std::isdigit((unsigned char)words[0]);
        size_t start = 0;
        bool first = true;
        while (start < words.size()) {
            size_t end = words.find(' ', start);
            // The last word has no space after it and runs to the end; start then passes the size,
            // which ends the loop.
            if (end == std::string::npos) end = words.size();
            std::string w = words.substr(start, end - start);
            out += (first ? "" : ", ") + (numeric ? w : "\"" + w + "\"");
            first = false;
            start = end + 1;
        }
        return out + "]" + (a.option ? " | None" : "");
    }
    case OpType::PATH:
        return "PathLike | None";
    case OpType::OUTPUT:
        break;
    }
    return "object";
}

// These are annotations, so they have to match the classes and the np and npt imports in the
// stub's fixed text.
const char* StubReturn(OpGives gives)
{
    switch (gives) {
    case OpGives::IMAGE:
        return "Image";
    case OpGives::HISTOGRAM:
        return "npt.NDArray[np.int64]";
    case OpGives::PROFILE:
        return "Profile";
    case OpGives::PICTURE:
        return "npt.NDArray[np.uint8]";
    }
    return "object";
}

std::string Indented(const std::string& text, const char* pad)
{
    std::string out = pad;
    for (size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        // Blank lines get no pad, and neither does the end of the text, so no trailing spaces
        // arise: with a pad of two spaces, "a\n\nb\n" becomes "  a\n\n  b\n".
        if (text[i] == '\n' && i + 1 < text.size() && text[i + 1] != '\n') out += pad;
    }
    return out;
}

}  // namespace

std::string PythonStub()
{
    // This head is fixed text, not made from the table: the classes, aliases and the read and
    // write functions are kept here by hand. A change to them in the package has to be made here
    // as well.
    std::string out =
        "# The package's types. Made from the operation table (kernel/operations.h,\n"
        "# kernel/ops_*.cpp) by `cmake --build build --target opdocs`; edit the rows, not this file.\n"
        "import os\n"
        "from collections.abc import Iterable, Iterator, Mapping\n"
        "from typing import Any, Literal, NamedTuple\n\n"
        "import numpy as np\n"
        "import numpy.typing as npt\n\n"
        "from ordwell._errors import Error as Error, OrdwellWarning as OrdwellWarning\n"
        "from ordwell._errors import FileNotFoundError as FileNotFoundError\n"
        "from ordwell._errors import IsADirectoryError as IsADirectoryError\n"
        "from ordwell._errors import PermissionError as PermissionError\n\n"
        "PathLike = str | bytes | os.PathLike[str] | os.PathLike[bytes]\n"
        "Limits = str | tuple[float, float]\n\n"
        "__version__: str\n\n\n"
        "class Header(Mapping[str, Any]):\n"
        "    \"\"\"A FITS header: keyword to value (int, float, bool, complex, str, None; COMMENT and\n"
        "    HISTORY lists of texts), read-only; empty for images from other files.\"\"\"\n"
        "    def __init__(self, cards: tuple[str, ...] = ()) -> None: ...\n"
        "    @property\n"
        "    def cards(self) -> tuple[str, ...]: ...\n"
        "    def __getitem__(self, key: str) -> Any: ...\n"
        "    def __iter__(self) -> Iterator[str]: ...\n"
        "    def __len__(self) -> int: ...\n\n\n"
        "class Image:\n"
        "    \"\"\"An 8-bit image: pixel values with a 256-entry display table.\"\"\"\n"
        "    pixels: npt.NDArray[np.uint8]\n"
        "    lut: npt.NDArray[np.uint8]\n"
        "    palette: npt.NDArray[np.uint8]\n"
        "    rect: tuple[int, int, int, int]\n"
        "    text: str\n"
        "    name: str\n"
        "    color: bool\n"
        "    gamma: float\n"
        "    def __init__(self, pixels: npt.ArrayLike, limits: Limits | None = None) -> None: ...\n"
        "    @property\n"
        "    def width(self) -> int: ...\n"
        "    @property\n"
        "    def height(self) -> int: ...\n"
        "    @property\n"
        "    def bits(self) -> int: ...\n"
        "    @property\n"
        "    def cards(self) -> tuple[str, ...]: ...\n"
        "    @property\n"
        "    def header(self) -> Header: ...\n"
        "    def copy(self) -> Image: ...\n"
        "    def to_numpy(self, contiguous: bool = True) -> npt.NDArray[np.uint8]: ...\n"
        "    def __array__(self, dtype: npt.DTypeLike | None = None, copy: bool | None = None) -> npt.NDArray[Any]: "
        "...\n"
        "    def _repr_png_(self) -> bytes: ...\n\n\n"
        "class Profile(NamedTuple):\n"
        "    \"\"\"A profile's samples, one numpy array a column (gradient one shorter).\"\"\"\n"
        "    x: npt.NDArray[np.int32]\n"
        "    y: npt.NDArray[np.int32]\n"
        "    value: npt.NDArray[np.uint8]\n"
        "    brightness: npt.NDArray[np.int16]\n"
        "    gradient: npt.NDArray[np.int16]\n\n\n"
        "ImageLike = Image | npt.NDArray[Any] | PathLike\n\n\n"
        "def read(path: PathLike, *, ext: str | None = None, header: int | None = None, width: int | None = None,\n"
        "         height: int | None = None, bits: int | None = None, shift: int | None = None,\n"
        "         max_side: int | None = None, limits: Limits | None = None) -> Image: ...\n"
        "def write(image: Image | npt.NDArray[np.uint8], path: PathLike) -> None: ...\n"
        "def read_stack(paths: Iterable[PathLike], **read_options: Any) -> Any:\n"
        "    \"\"\"A lazy Dask array (frames x rows x columns, uint8) of equally sized frames\n"
        "    (ordwell.batch.read_stack).\"\"\"\n";
    // The list of public names grows in the same loop that writes the functions, and is left open;
    // the closing bracket is added when it is appended after the loop.
    std::string all =
        "__all__ = [\"Image\", \"Profile\", \"Error\", \"OrdwellWarning\", \"read\", \"write\", \"read_stack\"";
    for (size_t i = 0; i < operationCount; ++i) {
        const Operation& op = *operations[i];
        if (!(op.fronts & OP_PYTHON)) continue;
        const std::string name = PythonName(op);
        out += "\n\ndef " + name + "(";
        // The same walk as in PythonSignature, with a type after each name. The docstring below
        // begins with that signature, so a difference between the two would show within one
        // definition.
        bool first = true, keywords = false;
        for (size_t j = 0; j < op.argCount; ++j) {
            const OpArg& a = op.args[j];
            if (!InPython(a)) continue;
            if (!first) out += ", ";
            first = false;
            if (a.option && !keywords) {
                out += "*, ";
                keywords = true;
            }
            out += std::string(a.name) + ": " + StubType(a);
            if (a.option) out += " = " + PythonDefault(a);
        }
        if (Threaded(op)) out += std::string(keywords ? ", " : ", *, ") + "threads: int = 0";
        // Indented pads the first line as well, but that line follows the opening quotes directly,
        // so substr(4) takes the pad off again. The 4 must equal the length of the pad.
        out += ") -> " + std::string(StubReturn(op.gives)) + ":\n    \"\"\"" +
               Indented(OperationDocstring(op), "    ").substr(4) + "    \"\"\"\n";
        // Both functions are still defined in the stub; only the list of exported names passes
        // over them.
        if (name != "map" && name != "filter") all += ", \"" + name + "\"";
    }
    out +=
        "\n\n# map, filter and the OSError kinds are attributes of the package but not in __all__:\n"
        "# a star import never hides Python's own.\n" +
        all + "]\n";
    return out;
}
