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

bool InPython(const OpArg& a) { return a.type != OpType::OUTPUT; }

std::string ThreadsHelp()
{
    return "threads: int, 0 to " + std::to_string(OP_THREADS_MAX) +
           "; how many threads the work splits its rows across (0: ORDWELL_THREADS, else the processors); the "
           "result is the same for every count";
}

// What a value must be, without the name: "0 to 4", "L,T,R,B", ...
std::string Range(const OpArg& a)
{
    const std::string must = OpMust(a, "");
    const char* lead = " must be ";
    return must.compare(0, std::strlen(lead), lead) == 0 ? must.substr(std::strlen(lead)) : must;
}

// The argument's kind for Python readers.
std::string PythonKind(const OpArg& a)
{
    switch (a.type) {
    case OpType::IMAGE:
        return "an Image, a 2-D array or a path";
    case OpType::INT:
        return "int, " + Range(a);
    case OpType::FLOAT:
        return "float, " + Range(a);
    case OpType::STRING:
        return "str";
    case OpType::RECT:
        return "(left, top, right, bottom)";
    case OpType::POINT:
        return "(int, int), " + Range(a);
    case OpType::FLAG:
        return "bool";
    case OpType::CHOICE:
        return "one of " + ChoiceList(a.choices);
    case OpType::PATH:
        return "a path";
    case OpType::OUTPUT:
        break;
    }
    return "";
}

std::string PythonDefault(const OpArg& a) { return a.type == OpType::FLAG ? "False" : "None"; }

std::string Sentence(std::string text)
{
    if (!text.empty() && text.back() != '.') text += '.';
    if (!text.empty()) text[0] = (char)std::toupper((unsigned char)text[0]);
    return text;
}

const char* GivesText(OpGives gives)
{
    switch (gives) {
    case OpGives::IMAGE:
        return "a new Image (the source is never changed)";
    case OpGives::HISTOGRAM:
        return "256 counts (numpy int64)";
    case OpGives::PROFILE:
        return "a list of (x, y, value, brightness, gradient), the last gradient None";
    case OpGives::PICTURE:
        return "a rows x columns x 3 RGB array (numpy uint8)";
    }
    return "";
}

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
    if (Threaded(op)) out += std::string(keywords ? ", " : ", *, ") + "threads=0";
    return out + ")";
}

std::string OperationDocstring(const Operation& op)
{
    std::string doc = PythonSignature(op) + "\n\n" + Sentence(op.summary) + "\n";
    if (*op.more) doc += "\n" + std::string(op.more) + "\n";
    doc += "\n";
    for (size_t i = 0; i < op.argCount; ++i) {
        const OpArg& a = op.args[i];
        if (!InPython(a)) continue;
        doc += std::string(a.name) + ": " + PythonKind(a);
        if (*a.help) doc += "; " + std::string(a.help);
        if (a.def) doc += "; default " + std::string(a.def);
        if (a.excludes) doc += "; not with " + std::string(a.excludes);
        doc += "\n";
    }
    if (Threaded(op)) doc += ThreadsHelp() + "\n";
    doc += "\nReturns " + std::string(GivesText(op.gives)) + ".\n";
    doc += "The command line's: ordwell " + std::string(op.name) + " " + OpSynopsis(op) + "\n";
    return doc;
}

// ---- The manual page

namespace {

// Text as roff shows it: hyphens and backslashes escaped.
std::string Roff(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '-')
            out += "\\-";
        else if (c == '\\')
            out += "\\e";
        else
            out += c;
    }
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
    return out;
}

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
        if (!a.option) {
            out += " \\fI" + Roff(a.word) + "\\fR";
            continue;
        }
        std::string text = ManOption(a);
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
        if (!(op.fronts & OP_COMMAND_LINE)) continue;
        out += ".TP\n" + ManSynopsis(op) + "\n" + Roff(Sentence(op.summary)) + "\n";
        if (*op.more) out += Roff(op.more) + "\n";
        out += Roff(Sentence(std::string("It ") + CommandGivesText(op.gives))) + "\n";
        bool any = false;
        for (size_t j = 0; j < op.argCount; ++j) {
            const OpArg& a = op.args[j];
            if (a.type == OpType::IMAGE || a.type == OpType::OUTPUT) continue;
            if (!any) out += ".RS\n";
            any = true;
            out += ".TP\n" + (a.option ? ManOption(a) : "\\fI" + Roff(a.word) + "\\fR") + "\n";
            std::string text = a.help;
            if (a.type != OpType::FLAG && a.type != OpType::PATH && a.type != OpType::STRING && a.type != OpType::RECT)
                text += " (" + Range(a) + ")";
            text = Sentence(text);
            if (a.def) text += " Default " + std::string(a.def) + ".";
            out += Roff(text) + "\n";
        }
        if (any) out += ".RE\n";
    }
    return out;
}

// ---- docs/operations.md

namespace {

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
            const bool ranged = a.type != OpType::IMAGE && a.type != OpType::OUTPUT && a.type != OpType::FLAG &&
                                a.type != OpType::PATH && !(a.type == OpType::STRING && !a.mustText);
            std::string what = *a.help                    ? a.help
                               : a.type == OpType::IMAGE  ? "an image file (Python: also an Image or a 2-D array)"
                               : a.type == OpType::OUTPUT ? "the result's file; its extension picks the writer"
                                                          : "";
            if (a.excludes) what += std::string(what.empty() ? "" : "; ") + "not with " + a.excludes;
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
        return a.option ? "tuple[int, int] | None" : "tuple[int, int]";
    case OpType::FLAG:
        return "bool";
    case OpType::CHOICE: {
        std::string out = "Literal[";
        std::string words = a.choices;
        bool numeric = std::isdigit((unsigned char)words[0]);
        size_t start = 0;
        bool first = true;
        while (start < words.size()) {
            size_t end = words.find(' ', start);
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

const char* StubReturn(OpGives gives)
{
    switch (gives) {
    case OpGives::IMAGE:
        return "Image";
    case OpGives::HISTOGRAM:
        return "npt.NDArray[np.int64]";
    case OpGives::PROFILE:
        return "list[tuple[int, int, int, int, int | None]]";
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
        if (text[i] == '\n' && i + 1 < text.size() && text[i + 1] != '\n') out += pad;
    }
    return out;
}

}  // namespace

std::string PythonStub()
{
    std::string out =
        "# The package's types. Made from the operation table (kernel/operations.h,\n"
        "# kernel/ops_*.cpp) by `cmake --build build --target opdocs`; edit the rows, not this file.\n"
        "import os\n"
        "from collections.abc import Iterable, Iterator, Mapping\n"
        "from typing import Any, Literal\n\n"
        "import numpy as np\n"
        "import numpy.typing as npt\n\n"
        "from ordwell._errors import Error as Error, OrdwellWarning as OrdwellWarning\n\n"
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
        "    def copy(self) -> Image: ...\n\n\n"
        "ImageLike = Image | npt.NDArray[Any] | PathLike\n\n\n"
        "def read(path: PathLike, *, ext: str | None = None, header: int | None = None, width: int | None = None,\n"
        "         height: int | None = None, bits: int | None = None, shift: int | None = None,\n"
        "         max_side: int | None = None, limits: Limits | None = None) -> Image: ...\n"
        "def write(image: Image | npt.NDArray[np.uint8], path: PathLike) -> None: ...\n"
        "def read_stack(paths: Iterable[PathLike], **read_options: Any) -> Any:\n"
        "    \"\"\"A lazy Dask array (frames x rows x columns, uint8) of equally sized frames\n"
        "    (ordwell.batch.read_stack).\"\"\"\n";
    std::string all = "__all__ = [\"Image\", \"Error\", \"OrdwellWarning\", \"read\", \"write\", \"read_stack\"";
    for (size_t i = 0; i < operationCount; ++i) {
        const Operation& op = *operations[i];
        if (!(op.fronts & OP_PYTHON)) continue;
        const std::string name = PythonName(op);
        out += "\n\ndef " + name + "(";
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
        out += ") -> " + std::string(StubReturn(op.gives)) + ":\n    \"\"\"" +
               Indented(OperationDocstring(op), "    ").substr(4) + "    \"\"\"\n";
        if (name != "map" && name != "filter") all += ", \"" + name + "\"";
    }
    out +=
        "\n\n# map and filter are attributes of the package but not in __all__: a star import\n"
        "# never hides Python's own.\n" +
        all + "]\n";
    return out;
}
