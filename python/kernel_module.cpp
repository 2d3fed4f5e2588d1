// ordwell._kernel: the image record and the command line's operations for
// Python. Reading and writing go through the command line's own CliRead and
// CliWrite, and each operation through the routine the command line calls,
// so a result here is the command line's result.
//
// Every operation is a row of the kernel's operation table
// (kernel/operations.h): one entry, run(), serves them all, and
// ordwell/_operations.py makes each a function with its own signature and
// docstring. Every kernel call releases the GIL while the kernel works.
//
// Sections:
//   The kernel's turn
//   Image
//   Reading and writing
//   The operations
//   Header cards
//   Pickling
//   The module
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "app/cli.h"
#include "app/cli_gray.h"
#include "app/opdocs.h"
#include "kernel/formats.h"
#include "kernel/operations.h"
#include "kernel/png.h"
#include "kernel/truecolour.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <cstring>
#include <strings.h>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace py = pybind11;

namespace {

// ---- The kernel's turn
//
// Every call into the kernel releases the GIL while the kernel works, so
// other Python threads run meanwhile; nothing in a kernel section touches a
// Python object. The operations of the kernel's table keep their state in
// values and report through their Status, and the image handle table takes
// its own lock: they run side by side (Unlocked), and so do the readers and
// writers, which say everything in theirs. What uses the window system
// (render, whose state is process-wide) takes turns on one lock (InKernel),
// always taken with the GIL released: a thread that holds the lock never
// waits for the GIL, so the two cannot deadlock. Every section's messages
// come back in the Status it hands out.

struct Box {
    std::string caption, text;
    StatusCode code = StatusCode::OK;  // a failure's: which exception it raises
};

std::mutex g_kernel;

// Runs work() on the kernel with the GIL released, one section at a time.
template <class Work>
auto InKernel(Work&& work)
{
    py::gil_scoped_release free;
    std::lock_guard<std::mutex> lock(g_kernel);
    return work();
}

// Runs work() with the GIL released, beside any other thread's: for work
// that keeps its state in values and says everything in its Status.
template <class Work>
auto Unlocked(Work&& work)
{
    py::gil_scoped_release free;
    return work();
}

py::object ErrorsModule() { return py::module_::import("ordwell._errors"); }

// Python's captions are the message's kind ("Error", "Warning"), one style
// for every reader and operation; the desktop's boxes and the command line's
// lines keep the kernel's own.
py::str Caption(bool warning) { return ErrorsModule().attr("CAPTIONS")[py::bool_(warning)]; }

// The failure's exception: a file that did not open raises the OSError
// Python raises for it (also an ordwell.Error) naming path; anything else
// ordwell.Error.
[[noreturn]] void RaiseError(const Box& box, const py::object& path)
{
    py::object error = ErrorsModule().attr("failure")(StatusName(box.code), box.text, path);
    PyErr_SetObject(error.get_type().ptr(), error.ptr());
    throw py::error_already_set();
}

void Warn(const Box& box)
{
    py::object warning = ErrorsModule().attr("OrdwellWarning")(Caption(true), box.text);
    py::module_::import("warnings").attr("warn")(warning, py::arg("stacklevel") = 1);
}

// A section's boxes once it is over: each a warning.
void Finish(const std::vector<Box>& said)
{
    for (const Box& b : said) Warn(b);
}

// A section that failed: the last box the error (or "the operation failed"
// when none came), those before it warnings; path the file the call named,
// for a failure to open it.
[[noreturn]] void Fail(std::vector<Box> said, const py::object& path = py::none())
{
    Box last{"ordwell", "the operation failed"};
    if (!said.empty()) {
        last = said.back();
        said.pop_back();
    }
    Finish(said);
    RaiseError(last, path);
}

// A status's notices as boxes, after those said before.
void AddNotices(std::vector<Box>& said, const Status& status)
{
    for (const Notice& n : status.notices)
        said.push_back(Box{n.caption, n.text, n.warning ? StatusCode::OK : status.code});
}

// Texts of the files may hold any bytes: they cross as surrogate escapes.
py::str Text(const char* s)
{
    // The length comes from strlen, so the text must end in a NUL byte. A byte that isn't valid
    // UTF-8, such as a lone 0xE9, becomes the surrogate U+DCE9 instead of raising.
    PyObject* o = PyUnicode_DecodeUTF8(s, (Py_ssize_t)std::strlen(s), "surrogateescape");
    if (!o) throw py::error_already_set();
    return py::reinterpret_steal<py::str>(o);
}

// The inverse of Text: U+DCE9 turns back into the byte 0xE9, so a text read from a file and
// written again keeps its bytes.
std::string Bytes(const py::str& s)
{
    PyObject* b = PyUnicode_AsEncodedString(s.ptr(), "utf-8", "surrogateescape");
    if (!b) throw py::error_already_set();
    // The size is passed explicitly, so NUL bytes inside the text are kept. The copy has to be
    // made before the reference is dropped, because the characters belong to b.
    std::string out(PyBytes_AsString(b), (size_t)PyBytes_Size(b));
    Py_DECREF(b);
    return out;
}

// os.fspath accepts str, bytes and path objects and raises TypeError for anything else. Bytes pass
// through unchanged, while a str is encoded by Bytes.
std::string PathText(const py::object& path)
{
    py::object p = py::module_::import("os").attr("fspath")(path);
    if (py::isinstance<py::bytes>(p)) return p.cast<std::string>();
    return Bytes(p.cast<py::str>());
}

// ---- Image: owns one kernel image; its arrays are views that keep it alive.

class Image {
public:
    // h is a live image: its record is looked up once (records never move).
    Image(HIMAGE h, IMAGE* record) : h_(h), im_(record) {}
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    ~Image()
    {
        if (h_) InKernel([h = h_] { DestroyImage(h); });
    }
    HIMAGE Handle() const { return h_; }
    IMAGE& Record() const { return *im_; }

private:
    HIMAGE h_;
    IMAGE* im_;
};

// The image a kernel section made (h, or 0 after its boxes): a Python Image,
// the boxes before it warnings; or the failure raised.
std::unique_ptr<Image> Adopt(HIMAGE h, IMAGE* record, std::vector<Box>& said, const py::object& path = py::none())
{
    if (!record) Fail(said, path);
    Finish(said);
    return std::make_unique<Image>(h, record);
}

// Runs make(status) (a new HIMAGE) in a kernel section and adopts what it
// gives, the status's notices after the boxes.
template <class Make>
std::unique_ptr<Image> Made(Make&& make)
{
    std::vector<Box> said;
    IMAGE* record = nullptr;
    HIMAGE h = InKernel([&] {
        Status status;
        HIMAGE made = make(status);
        AddNotices(said, status);
        record = ImageRecord(made);
        return made;
    });
    return Adopt(h, record, said);
}

// A copy of source: record, pixels and tables.
HIMAGE Copy(HIMAGE source, Status& status)
{
    HIMAGE h = DuplicateImage(source, status);
    if (h) CopyImageData(source, h);
    return h;
}

py::array PixelsView(py::object self)
{
    Image& image = self.cast<Image&>();
    const IMAGE& im = image.Record();
    uint8_t* block = InKernel([&] {
        uint8_t* b = LockImagePixels(image.Handle());
        if (b) UnlockImagePixels(image.Handle());  // blocks never move: the view stays good while the image lives
        return b;
    });
    if (!block) throw py::value_error("the image has no pixels");
    // Rows lie bottom-up in the block, `stride` bytes apart: the view walks
    // them top-down with a negative row stride.
    return py::array(py::dtype::of<uint8_t>(), {(py::ssize_t)im.height, (py::ssize_t)im.width},
                     {-(py::ssize_t)im.stride, (py::ssize_t)1}, block + (size_t)(im.height - 1) * (size_t)im.stride,
                     self);
}

// Serves both lut and palette. Rows step by sizeof(PALENTRY) and columns by one byte from red,
// which relies on red, green and blue being adjacent in that order. Passing self as the base makes
// it a live view: writing to the array changes the image's table.
py::array TableView(py::object self, PALENTRY* table)
{
    return py::array(py::dtype::of<uint8_t>(), {(py::ssize_t)IMAGE_COLORS, (py::ssize_t)3},
                     {(py::ssize_t)sizeof(PALENTRY), (py::ssize_t)1}, &table->red, self);
}

// The array type converts other number types to uint8 on the way in, so 300 in an integer array
// arrives as 44. The shape is checked before the first store, so a refused value leaves the table
// as it was.
void SetTable(PALENTRY* table, const py::array_t<uint8_t, py::array::c_style | py::array::forcecast>& values)
{
    if (values.ndim() != 2 || values.shape(0) != IMAGE_COLORS || values.shape(1) != 3)
        throw py::value_error("a table is 256 x 3 (red, green, blue)");
    for (int i = 0; i < IMAGE_COLORS; ++i) {
        table[i].red = values.at(i, 0);
        table[i].green = values.at(i, 1);
        table[i].blue = values.at(i, 2);
    }
}

using Pixels = py::array_t<uint8_t, py::array::c_style | py::array::forcecast>;

void SetPixels(Image& image, const Pixels& values)
{
    const IMAGE& im = image.Record();
    if (values.ndim() != 2 || values.shape(0) != im.height || values.shape(1) != im.width)
        throw py::value_error("pixels must be " + std::to_string(im.height) + " rows x " + std::to_string(im.width) +
                              " columns");
    const uint8_t* rows = values.data();
    InKernel([&] {
        for (int y = 0; y < im.height; ++y)
            PutImageRow(image.Handle(), 0, (int16_t)y, rows + (size_t)y * im.width, im.width);
    });
}

// The range is tested on long values before the narrowing, so 70000 is refused instead of wrapping
// to 4464. Neither the order of the edges nor their position within an image is checked here: (-5,
// -5, 900, 900) passes.
IRECT RectArgument(const py::object& rect)
{
    auto v = rect.cast<std::vector<long>>();
    if (v.size() != 4) throw py::value_error("rect must be (left, top, right, bottom)");
    for (long x : v)
        if (x < INT16_MIN || x > INT16_MAX) throw py::value_error("rect must be four 16-bit numbers");
    return IRECT{(int16_t)v[0], (int16_t)v[1], (int16_t)v[2], (int16_t)v[3]};
}

// The area of interest set from Python: a rectangle inside the image.
void SetRect(Image& image, const py::object& value)
{
    const IRECT r = RectArgument(value);
    const long n[4] = {r.left, r.top, r.right, r.bottom};
    const std::string must = RectMustText(image.Record().width, image.Record().height, n);
    if (!must.empty()) throw py::value_error("rect must be " + must);
    image.Record().rect = r;
}

// ---- Arrays and pictures of an image

// A copy of the pixels. contiguous: rows x columns, C-contiguous, top row
// first (what OpenCV and most C extensions want); else the kernel's layout
// (bottom-up rows `stride` apart) seen top-down, as `pixels` sees it.
py::array PixelsCopy(const Image& image, bool contiguous)
{
    const IMAGE& im = image.Record();
    const py::ssize_t rows = im.height, columns = im.width, stride = im.stride;
    if (contiguous) {
        py::array_t<uint8_t> out({rows, columns});
        uint8_t* p = out.mutable_data();
        Unlocked([&] {
            for (int y = 0; y < im.height; ++y)
                GetImageRow(image.Handle(), 0, (int16_t)y, p + (size_t)y * (size_t)columns, im.width);
        });
        return out;
    }
    py::array_t<uint8_t> block(rows * stride);
    uint8_t* p = block.mutable_data();
    const bool copied = Unlocked([&] {
        const uint8_t* b = LockImagePixels(image.Handle());
        if (!b) return false;
        std::memcpy(p, b, (size_t)rows * (size_t)stride);
        UnlockImagePixels(image.Handle());
        return true;
    });
    if (!copied) throw py::value_error("the image has no pixels");
    return py::array(py::dtype::of<uint8_t>(), {rows, columns}, {-stride, (py::ssize_t)1}, p + (rows - 1) * stride,
                     block);
}

// numpy's protocol: the pixels (the view itself unless a copy or another
// dtype is asked for; copy=False with another dtype cannot be served).
py::object ArrayOf(py::object self, const py::object& dtype, const py::object& copy)
{
    const bool copying = !copy.is_none() && py::bool_(copy);
    py::object pixels = copying ? py::object(PixelsCopy(self.cast<Image&>(), true)) : PixelsView(self);
    if (dtype.is_none()) return pixels;
    const py::dtype wanted = py::dtype::from_args(dtype);
    if (wanted.equal(py::dtype::of<uint8_t>())) return pixels;
    if (!copy.is_none() && !copying)
        throw py::value_error("an image's pixels are uint8: another dtype needs a copy (copy=False was given)");
    return pixels.attr("astype")(wanted);
}

// The largest side a notebook's picture has.
constexpr int REPR_SIDE_MAX = 1024;

// The image as the desktop shows it (each pixel's colour from the display
// table), its sides brought to REPR_SIDE_MAX or less by a whole factor (the
// top-left pixel of each square, as reduce keeps), as PNG bytes.
py::bytes ReprPNG(const Image& image)
{
    const IMAGE& im = image.Record();
    const int side = std::max<int>(im.width, im.height);
    const int f = (side + REPR_SIDE_MAX - 1) / REPR_SIDE_MAX;
    const int width = (im.width + f - 1) / f, height = (im.height + f - 1) / f;
    std::vector<uint8_t> png;
    const bool encoded = Unlocked([&] {
        std::vector<uint8_t> row((size_t)im.width);
        std::vector<uint32_t> rgb((size_t)width * (size_t)height);
        for (int y = 0; y < height; ++y) {
            GetImageRow(image.Handle(), 0, (int16_t)(y * f), row.data(), im.width);
            for (int x = 0; x < width; ++x) {
                const PALENTRY& e = im.lut[row[(size_t)x * f]];
                rgb[(size_t)y * width + x] = (uint32_t)e.red << 16 | (uint32_t)e.green << 8 | e.blue;
            }
        }
        return EncodeRGBPNG(width, height, rgb.data(), png);
    });
    if (!encoded) throw py::value_error("the image could not be encoded as PNG");
    return py::bytes((const char*)png.data(), png.size());
}

// An image made in Python starts with the whole image as its area of
// interest, as the command line's images start.
std::unique_ptr<Image> WholeImage(std::unique_ptr<Image> image)
{
    WholeArea(image->Handle());
    return image;
}

// limits= as the command line's --limits takes it: a mode's text, or a pair
// (LO, HI); ValueError naming limits for anything else.
DisplayLimits LimitsArgument(const py::object& value)
{
    DisplayLimits limits;
    if (value.is_none()) return limits;
    std::string text;
    if (py::isinstance<py::tuple>(value) || py::isinstance<py::list>(value)) {
        py::sequence pair = value.cast<py::sequence>();
        if (pair.size() == 2) text = py::str(pair[0]).cast<std::string>() + "," + py::str(pair[1]).cast<std::string>();
    } else if (py::isinstance<py::str>(value)) {
        text = value.cast<std::string>();
    }
    if (!ParseDisplayLimits(text.c_str(), limits))
        throw py::value_error("bad value for limits: " + py::repr(value).cast<std::string>() + " (" + LIMITS_FORMS +
                              ")");
    return limits;
}

// The one conversion of a numpy array into an Image (Image(array), and
// every operation given an array): uint8 exact, bool as 0 and 255, uint16,
// int16, int32, float32 and float64 through the display limits with their
// warning (kernel SamplesToImage), rows x columns x 3 (or 4, alpha dropped)
// uint8 by the true-colour rule. Any other dtype, or more dimensions without
// a colour axis, is a TypeError naming the dtype; nothing is cast modulo 256.
std::unique_ptr<Image> ImageFromArray(const py::array& given, const DisplayLimits& limits)
{
    const py::dtype dtype = given.dtype();
    const std::string name = py::str(static_cast<const py::handle&>(dtype)).cast<std::string>();
    const char kind = dtype.kind();
    const size_t size = (size_t)dtype.itemsize();
    if (given.ndim() < 2) throw py::value_error("pixels must be a 2-D array (rows x columns)");
    const bool colour = given.ndim() == 3 && (given.shape(2) == 3 || given.shape(2) == 4);
    if (given.ndim() > 3 || (given.ndim() == 3 && !colour))
        throw py::type_error("an image is rows x columns, or rows x columns x 3 of uint8, not a " +
                             std::to_string(given.ndim()) + "-D " + name + " array");
    if (given.shape(0) < 1 || given.shape(1) < 1 || given.shape(0) > IMAGE_SIDE_MAX || given.shape(1) > IMAGE_SIDE_MAX)
        throw py::value_error("an image has 1 to 32767 rows and columns");
    SampleRows rows;
    if (kind == 'b' && !colour) {
        rows.kind = SampleKind::U8;
    } else if (kind == 'u' && size == 1) {
        rows.kind = SampleKind::U8;
    } else if (colour) {
        throw py::type_error("a colour image is rows x columns x 3 of uint8, not of " + name);
    } else if (kind == 'u' && size == 2) {
        rows.kind = SampleKind::U16;
    } else if (kind == 'i' && size == 2) {
        rows.kind = SampleKind::I16;
    } else if (kind == 'i' && size == 4) {
        rows.kind = SampleKind::I32;
    } else if (kind == 'f' && size == 4) {
        rows.kind = SampleKind::F32;
    } else if (kind == 'f' && size == 8) {
        rows.kind = SampleKind::F64;
    } else {
        throw py::type_error("pixels are uint8, uint16, int16, int32, float32, float64 or bool, not " + name);
    }
    // Strided and reversed views are copied to rows first; the samples keep
    // their byte order.
    py::array a = py::module_::import("numpy").attr("ascontiguousarray")(given);
    if (kind == 'b') a = a.attr("view")("uint8").attr("__mul__")(255);
    const int64_t height = a.shape(0), width = a.shape(1);
    rows.data = (const uint8_t*)a.data();
    rows.width = width;
    rows.height = height;
    rows.rowBytes = (size_t)a.strides(0);
    rows.bigEndian = dtype.byteorder() == '>';
    if (colour) {
        const int64_t channels = a.shape(2);
        std::vector<uint8_t> rgb((size_t)width * (size_t)height * 3);
        for (size_t i = 0; i < (size_t)width * (size_t)height; ++i)
            std::memcpy(rgb.data() + 3 * i, rows.data + i * (size_t)channels, 3);
        return WholeImage(Made([&](Status& status) {
            return TrueColourToImage(rgb.data(), (int)width, (int)height, (size_t)width * 3, status);
        }));
    }
    return WholeImage(Made([&](Status& status) { return SamplesToImage(rows, limits, status); }));
}

std::unique_ptr<Image> NewImage(const py::array& pixels, const py::object& limits)
{
    return ImageFromArray(pixels, LimitsArgument(limits));
}

// ---- Reading and writing: the command line's own routines

std::unique_ptr<Image> Read(const py::object& path, const py::kwargs& userType)
{
    CliCall call;
    call.command = "read";
    std::string p = PathText(path);
    struct Given {
        const CliReadOption* option;
        std::string keyword, value;
    };
    std::vector<Given> options;
    for (auto item : userType) {
        if (item.second.is_none()) continue;  // as not given
        const std::string keyword = item.first.cast<std::string>();
        std::string name = "--" + keyword;
        std::replace(name.begin(), name.end(), '_', '-');  // max_side is --max-side
        const CliReadOption* option = nullptr;
        for (size_t i = 0; i < cliReadOptionCount; ++i)
            if (name == cliReadOptions[i].name) option = &cliReadOptions[i];
        if (!option || keyword.find('-') != std::string::npos)
            throw py::type_error("read() takes ext, header, width, height, bits, shift, limits and max_side, not " +
                                 keyword);
        std::string value = py::str(item.second).cast<std::string>();
        // limits=(LO, HI) is the command line's LO,HI.
        if (keyword == "limits" && (py::isinstance<py::tuple>(item.second) || py::isinstance<py::list>(item.second))) {
            py::sequence pair = item.second.cast<py::sequence>();
            value = pair.size() == 2 ? py::str(pair[0]).cast<std::string>() + "," + py::str(pair[1]).cast<std::string>()
                                     : value;
        }
        options.push_back(Given{option, keyword, value});
    }
    // The readers keep nothing between calls and say everything in their
    // Status: reads run side by side.
    std::vector<Box> said;
    const Given* bad = nullptr;
    IMAGE* record = nullptr;
    HIMAGE h = Unlocked([&]() -> HIMAGE {
        LoadUserSettings(call.settings);
        for (const Given& g : options)
            if (!g.option->apply(call.settings, g.value.c_str())) {
                bad = &g;
                return 0;
            }
        Status status;
        HIMAGE read = CliReadStatus(call, p, status);
        AddNotices(said, status);
        record = ImageRecord(read);
        return read;
    });
    if (bad) throw py::value_error(CliBadValue(*bad->option, bad->keyword, bad->value));
    return Adopt(h, record, said, path);
}

// Runs before the kernel is called, so an unknown extension is a ValueError that lists the known
// ones, not an ordwell.Error.
const WriterRow& WriterFor(const std::string& path)
{
    const WriterRow* row = FindWriter(path.c_str());
    if (!row) {
        std::string known;
        for (size_t i = 0; i < writerCount; ++i) known += std::string(i ? " " : "") + g_writers[i].ext;
        throw py::value_error(path + ": no format writes this extension (" + known + ")");
    }
    return *row;
}

void WriteRGB(const py::array_t<uint8_t, py::array::c_style | py::array::forcecast>& rgb, const std::string& path,
              const py::object& given)
{
    if (strcasecmp(FileExtension(path.c_str()), ".png") != 0)
        throw py::value_error(path + ": a colour picture is written as .png");
    if (rgb.ndim() != 3 || rgb.shape(2) != 3 || rgb.shape(0) < 1 || rgb.shape(1) < 1)
        throw py::value_error("a colour picture is rows x columns x 3 (red, green, blue)");
    const int height = (int)rgb.shape(0), width = (int)rgb.shape(1);
    std::vector<uint32_t> pixels((size_t)width * (size_t)height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[(size_t)y * width + x] =
                (uint32_t)rgb.at(y, x, 0) << 16 | (uint32_t)rgb.at(y, x, 1) << 8 | rgb.at(y, x, 2);
    std::vector<Box> said;
    const int16_t written = Unlocked([&] {
        Status status;
        const int16_t w = SaveRGBPNG(width, height, pixels.data(), path.c_str(), status);
        AddNotices(said, status);
        return w;
    });
    if (written != 0) Fail(said, given);
    Finish(said);
}

void Write(const py::object& what, const py::object& path)
{
    std::string p = PathText(path);
    if (!py::isinstance<Image>(what)) return WriteRGB(what, p, path);
    const WriterRow& row = WriterFor(p);
    HIMAGE h = what.cast<Image&>().Handle();
    std::vector<Box> said;
    const int16_t written = Unlocked([&] {
        Status status;
        WarnIfNotReadBack(row, h, p.c_str(), status);
        const int16_t w = row.write(h, p.c_str(), status);
        AddNotices(said, status);
        return w;
    });
    if (written != 0) Fail(said, path);
    Finish(said);
}

// ---- The operations: every row of the kernel's table through one entry

// An image argument: an Image, a 2-D array (made an Image as by Image()), or
// a path read as by read().
struct Source {
    std::unique_ptr<Image> owned;
    Image* image;
    explicit Source(const py::object& o)
    {
        if (py::isinstance<Image>(o)) {
            image = &o.cast<Image&>();
            return;
        }
        if (py::isinstance<py::array>(o))
            owned = ImageFromArray(o.cast<py::array>(), DisplayLimits{});
        else
            owned = Read(o, py::kwargs());
        image = owned.get();
    }
};

const char* GivesName(OpGives gives)
{
    switch (gives) {
    case OpGives::IMAGE:
        return "image";
    case OpGives::HISTOGRAM:
        return "histogram";
    case OpGives::PROFILE:
        return "profile";
    case OpGives::PICTURE:
        return "picture";
    }
    return "";
}

// A whole number from Python (int, numpy integers, anything with __index__).
long WholeValue(const OpArg& a, const py::handle& value)
{
    if (py::isinstance<py::float_>(value) || py::isinstance<py::str>(value))
        throw py::type_error(std::string(a.name) + " must be a whole number");
    PyObject* index = PyNumber_Index(value.ptr());
    if (!index) {
        PyErr_Clear();
        throw py::type_error(std::string(a.name) + " must be a whole number");
    }
    int overflow = 0;
    long v = PyLong_AsLongAndOverflow(index, &overflow);
    Py_DECREF(index);
    if (overflow) throw py::value_error(OpMust(a, a.name));
    return v;
}

// Exactly n whole numbers.
void Numbers(const OpArg& a, const py::object& value, size_t n, long* out)
{
    if (py::isinstance<py::str>(value) || !py::isinstance<py::sequence>(value))
        throw py::value_error(OpMust(a, a.name));
    py::sequence items = value.cast<py::sequence>();
    if (items.size() != n) throw py::value_error(OpMust(a, a.name));
    for (size_t i = 0; i < n; ++i) out[i] = WholeValue(a, items[i]);
}

// A Python value into the row's form, then checked by the kernel's table
// (the range checks every front end shares): TypeError for the wrong kind,
// ValueError naming the keyword for a value out of range.
void ReadValue(const OpArg& a, const py::object& value, OpValue& v)
{
    if (value.is_none()) return;  // as not given
    v.given = true;
    switch (a.type) {
    case OpType::INT:
        v.n[0] = WholeValue(a, value);
        break;
    case OpType::POINT:
        Numbers(a, value, 2, v.n);
        break;
    case OpType::RECT:
        Numbers(a, value, 4, v.n);
        break;
    case OpType::FLOAT:
        if (py::isinstance<py::str>(value)) throw py::type_error(std::string(a.name) + " must be a number");
        try {
            v.real = value.cast<double>();
        } catch (const py::cast_error&) {
            throw py::type_error(std::string(a.name) + " must be a number");
        }
        break;
    case OpType::FLAG:
        v.given = py::bool_(value);
        break;
    case OpType::STRING:
        if (!py::isinstance<py::str>(value)) throw py::type_error(std::string(a.name) + " must be a string");
        v.text = Bytes(value.cast<py::str>());
        break;
    case OpType::CHOICE:
        if (py::isinstance<py::str>(value))
            v.text = Bytes(value.cast<py::str>());
        else
            v.n[0] = WholeValue(a, value);
        if (std::isdigit((unsigned char)a.choices[0]) && py::isinstance<py::str>(value))
            throw py::type_error(std::string(a.name) + " must be a whole number");
        break;
    case OpType::PATH:
        v.text = PathText(value);
        break;
    case OpType::IMAGE:
    case OpType::OUTPUT:
        return;
    }
    if (!CheckOpValue(a, v)) throw py::value_error(OpMust(a, a.name));
}

py::object Result(const Operation& op, OpResult& result)
{
    switch (op.gives) {
    case OpGives::IMAGE:
        return py::cast(std::make_unique<Image>(result.image, ImageRecord(result.image)));
    case OpGives::HISTOGRAM: {
        py::array_t<int64_t> out(HISTO_BINS);
        for (int i = 0; i < HISTO_BINS; ++i) out.mutable_at(i) = result.counts[i];
        return out;
    }
    case OpGives::PROFILE: {
        // One array a column, filled in place: (x, y, value, brightness,
        // gradient), the gradient one shorter (a forward difference).
        const py::ssize_t n = (py::ssize_t)result.samples.size();
        py::array_t<int32_t> x(n), y(n);
        py::array_t<uint8_t> value(n);
        py::array_t<int16_t> brightness(n), gradient(n > 0 ? n - 1 : 0);
        int32_t *px = x.mutable_data(), *py_ = y.mutable_data();
        uint8_t* pv = value.mutable_data();
        int16_t *pb = brightness.mutable_data(), *pg = gradient.mutable_data();
        for (py::ssize_t i = 0; i < n; ++i) {
            const ProfileSample& s = result.samples[(size_t)i];
            px[i] = s.x;
            py_[i] = s.y;
            pv[i] = (uint8_t)s.value;
            pb[i] = s.brightness;
            if (s.hasGradient) pg[i] = s.gradient;
        }
        return py::make_tuple(x, y, value, brightness, gradient);
    }
    case OpGives::PICTURE: {
        py::array_t<uint8_t> rgb({(py::ssize_t)result.height, (py::ssize_t)result.width, (py::ssize_t)3});
        uint8_t* out = rgb.mutable_data();
        for (size_t i = 0; i < result.rgb.size(); ++i) {
            out[3 * i] = (uint8_t)(result.rgb[i] >> 16);
            out[3 * i + 1] = (uint8_t)(result.rgb[i] >> 8);
            out[3 * i + 2] = (uint8_t)result.rgb[i];
        }
        return rgb;
    }
    }
    return py::none();
}

// ordwell._kernel.run(name, args): the row's arguments in its order, the
// command line's OUT left out, None for one not given. check: the arguments
// only, by the rules no image's size can mend (no image read, nothing run;
// None).
py::object RunOperation(const std::string& name, const py::tuple& args, int threads, bool check)
{
    const Operation* op = FindOperation(name.c_str());
    if (!op || !(op->fronts & OP_PYTHON)) throw py::value_error("no operation " + name);
    const OpRun run = BoundOperation(*op);
    if (!run) throw py::value_error(name + " is not available in this build");
    OpCall call;
    call.op = op;
    call.values.resize(op->argCount);
    call.wholeArea = true;
    if (threads < 0 || threads > OP_THREADS_MAX)
        throw py::value_error("threads must be 0 to " + std::to_string(OP_THREADS_MAX));
    call.threads = threads;
    std::vector<py::object> images;
    py::object path = py::none();  // the file a PATH argument names (map's lut)
    size_t k = 0;
    for (size_t i = 0; i < op->argCount; ++i) {
        const OpArg& a = op->args[i];
        if (a.type == OpType::OUTPUT) continue;
        if (k >= args.size()) throw py::type_error(name + "() is missing " + a.name);
        py::object value = args[k++];
        if (a.type == OpType::IMAGE)
            images.push_back(value);
        else
            ReadValue(a, value, call.values[i]);
        if (a.type == OpType::PATH && !value.is_none()) path = value;
    }
    if (auto [i, j] = ExcludedOptions(*op, call.values); i >= 0)
        throw py::value_error(std::string(op->args[i].name) + " and " + op->args[j].name + " exclude each other");
    std::string must;
    if (check) {
        if (int bad = CheckOpArea(call, 0, 0, must); bad >= 0)
            throw py::value_error(std::string(op->args[bad].name) + " must be " + must);
        return py::none();
    }
    std::vector<Source> sources;
    sources.reserve(images.size());
    for (const py::object& image : images) {
        sources.emplace_back(image);
        call.images.push_back(sources.back().image->Handle());
    }
    if (int bad = CheckOpImages(call, must); bad >= 0)
        throw py::value_error(std::string(op->args[bad].name) + " must be " + must);
    std::vector<Box> said;
    OpResult result;
    auto work = [&] {
        Status status;
        bool ok = RunOperationCall(run, call, result, status);
        AddNotices(said, status);
        return ok;
    };
    // The kernel's own rows side by side; a row bound outside the kernel
    // draws with the window system, whose state is process-wide.
    const bool done = op->run ? Unlocked(work) : InKernel(work);
    if (!done) {
        if (result.image) InKernel([&] { DestroyImage(result.image); });
        Fail(said, path);
    }
    Finish(said);
    return Result(*op, result);
}

// The table for the package (ordwell/_operations.py makes the functions).
py::list OperationList()
{
    py::list list;
    for (size_t i = 0; i < operationCount; ++i) {
        const Operation& op = *operations[i];
        py::list args;
        for (size_t j = 0; j < op.argCount; ++j) {
            const OpArg& a = op.args[j];
            py::dict arg;
            arg["name"] = a.name;
            arg["word"] = a.word;
            arg["type"] = OpTypeName(a.type);
            arg["option"] = a.option;
            arg["default"] = a.def ? py::object(py::str(a.def)) : py::object(py::none());
            arg["help"] = a.help;
            arg["choices"] = a.choices;
            args.append(arg);
        }
        py::dict row;
        row["name"] = PythonName(op);
        row["command"] = op.name;
        row["gives"] = GivesName(op.gives);
        row["python"] = (op.fronts & OP_PYTHON) != 0;
        row["batch"] = (op.fronts & OP_BATCH) != 0;
        row["threads"] = Threaded(op);
        row["args"] = args;
        row["doc"] = OperationDocstring(op);
        row["signature"] = PythonSignature(op);
        list.append(row);
    }
    return list;
}

// ---- Header cards: the FITS cards an image keeps (ordwell/_header.py makes
// image.header from them)

// The cards as strings of 80 characters, in order; a byte that is not
// UTF-8 crosses as a surrogate escape, as the image's texts do.
py::tuple CardsOf(const Image& image)
{
    const IMAGE& im = image.Record();
    py::tuple cards((size_t)std::max<int32_t>(im.cardCount, 0));
    for (int32_t i = 0; i < im.cardCount; ++i) {
        PyObject* o = PyUnicode_DecodeUTF8(im.cards + (size_t)i * IMAGE_CARD, IMAGE_CARD, "surrogateescape");
        if (!o) throw py::error_already_set();
        cards[(size_t)i] = py::reinterpret_steal<py::str>(o);
    }
    return cards;
}

py::bytes CardBytes(const Image& image)
{
    const IMAGE& im = image.Record();
    return py::bytes(im.cards ? im.cards : "", (size_t)std::max<int32_t>(im.cardCount, 0) * IMAGE_CARD);
}

void SetCardBytes(Image& image, const std::string& cards)
{
    if (cards.size() % IMAGE_CARD != 0 || cards.size() / IMAGE_CARD > (size_t)INT32_MAX)
        throw py::value_error("not an ordwell image's state");
    std::vector<Box> said;
    const bool kept = InKernel([&] {
        Status status;
        const bool set = SetImageCards(image.Handle(), cards.data(), (int32_t)(cards.size() / IMAGE_CARD), status);
        AddNotices(said, status);
        return set;
    });
    if (!kept) Fail(said);
}

// ---- Pickling

// Pickling (Dask moves images between processes): the whole record, then the
// rows top first.
py::tuple ImageState(const Image& image)
{
    const IMAGE& im = image.Record();
    std::string rows;
    rows.resize((size_t)im.width * im.height);
    InKernel([&] {
        for (int y = 0; y < im.height; ++y)
            GetImageRow(image.Handle(), 0, (int16_t)y, (uint8_t*)rows.data() + (size_t)y * im.width, im.width);
    });
    return py::make_tuple(py::bytes((const char*)&im, sizeof(IMAGE)), py::bytes(rows), CardBytes(image));
}

std::unique_ptr<Image> ImageFromState(const py::tuple& state)
{
    std::string record = state[0].cast<std::string>(), rows = state[1].cast<std::string>();
    IMAGE saved;
    if (record.size() != sizeof(IMAGE)) throw py::value_error("not an ordwell image's state");
    std::memcpy(&saved, record.data(), sizeof(IMAGE));
    if (saved.width < 1 || saved.height < 1 || saved.width > IMAGE_SIDE_MAX || saved.height > IMAGE_SIDE_MAX ||
        rows.size() != (size_t)saved.width * saved.height)
        throw py::value_error("not an ordwell image's state");
    auto image = Made([&](Status& status) { return CreateImage(saved.width, saved.height, status, IMAGE_SIDE_MAX); });
    IMAGE& im = image->Record();
    saved.stride = im.stride;
    saved.hPixels = im.hPixels;
    // The block's address is the other process's: the cards come as bytes.
    saved.cards = im.cards;
    saved.cardCount = im.cardCount;
    saved.name[IMAGE_NAME_MAX - 1] = saved.text[IMAGE_TEXT_MAX - 1] = '\0';
    im = saved;
    InKernel([&] {
        for (int y = 0; y < im.height; ++y)
            PutImageRow(image->Handle(), 0, (int16_t)y, (const uint8_t*)rows.data() + (size_t)y * im.width, im.width);
    });
    if (state.size() > 2) SetCardBytes(*image, state[2].cast<std::string>());
    return image;
}

// Cuts the text to size - 1 bytes and ends it with a NUL: a field of 4 keeps "abc" of "abcdef". A
// cut may split a UTF-8 character, and Text then returns the leftover bytes as surrogates. A NUL
// inside the value ends the text there.
void SetText(char* field, size_t size, const py::str& value)
{
    std::string s = Bytes(value);
    std::snprintf(field, size, "%s", s.c_str());
}

}  // namespace

// ---- The module

PYBIND11_MODULE(_kernel, m)
{
    m.doc() = "The Ordwell image kernel and the command line's operations.";
    m.attr("__version__") = ORDWELL_VERSION;

    py::class_<Image>(m, "Image", "An 8-bit image: pixel values with a 256-entry display table.")
        .def(py::init(&NewImage), py::arg("pixels"), py::arg("limits") = py::none())
        .def_property(
            "pixels", &PixelsView, [](Image& i, py::object v) { SetPixels(i, v); },
            "uint8 rows x columns, a view of the image's own pixels")
        .def_property(
            "lut", [](py::object self) { return TableView(self, self.cast<Image&>().Record().lut); },
            [](Image& i, py::object v) { SetTable(i.Record().lut, v); }, "display colours, 256 x 3")
        .def_property(
            "palette", [](py::object self) { return TableView(self, self.cast<Image&>().Record().palette); },
            [](Image& i, py::object v) { SetTable(i.Record().palette, v); }, "the file's palette, 256 x 3")
        .def_property(
            "rect",
            [](const Image& i) {
                const IRECT& r = i.Record().rect;
                return py::make_tuple(r.left, r.top, r.right, r.bottom);
            },
            &SetRect,
            "the area of interest (left, top, right, bottom), right and bottom exclusive; the whole image unless "
            "set")
        .def_property(
            "text", [](const Image& i) { return Text(i.Record().text); },
            [](Image& i, py::str v) { SetText(i.Record().text, IMAGE_TEXT_MAX, v); })
        .def_property(
            "name", [](const Image& i) { return Text(i.Record().name); },
            [](Image& i, py::str v) { SetText(i.Record().name, IMAGE_NAME_MAX, v); })
        .def_property(
            "color", [](const Image& i) { return i.Record().color != 0; },
            [](Image& i, bool v) { i.Record().color = v ? 1 : 0; })
        .def_property(
            "gamma", [](const Image& i) { return i.Record().gamma; }, [](Image& i, float v) { i.Record().gamma = v; })
        .def_property_readonly("width", [](const Image& i) { return i.Record().width; })
        .def_property_readonly("height", [](const Image& i) { return i.Record().height; })
        .def_property_readonly("bits", [](const Image& i) { return i.Record().bits; })
        .def_property_readonly("cards", &CardsOf, "the FITS header's cards, 80 characters each, in order")
        .def("copy", [](const Image& i) { return Made([h = i.Handle()](Status& status) { return Copy(h, status); }); })
        .def("to_numpy", &PixelsCopy, py::arg("contiguous") = true,
             "A copy of the pixels, uint8 rows x columns, top row first: C-contiguous (contiguous=True), or in the "
             "kernel's layout as `pixels` sees it (contiguous=False).")
        .def("__array__", &ArrayOf, py::arg("dtype") = py::none(), py::arg("copy") = py::none(),
             "numpy's protocol: np.asarray(image) is `pixels`, np.array(image) a copy.")
        .def("_repr_png_", &ReprPNG,
             "The image as the desktop shows it, at most 1024 pixels a side, as PNG bytes (notebooks show it).")
        .def(py::pickle(&ImageState, &ImageFromState))
        .def("__repr__", [](const Image& i) {
            const IMAGE& im = i.Record();
            return "<ordwell.Image " + std::to_string(im.width) + " x " + std::to_string(im.height) +
                   (im.color ? " color" : " gray") + ">";
        });

    m.def("read", &Read, py::arg("path"),
          "Reads a file as the command line does, whole frames up to 32767 a side; keywords: the user raw type's "
          "ext, header, width, height, bits, shift, max_side (sides past it cut, as the desktop cuts to 1024) and "
          "limits (what 16-bit and float samples show: auto, minmax, zscale, 'P%' or (LO, HI)).");
    m.def(
        "parse_limits", [](const py::object& limits) { return DisplayLimitsText(LimitsArgument(limits)); },
        py::arg("limits"), "The display limits' text as --limits takes it; ValueError naming limits when bad.");
    m.def("write", &Write, py::arg("image"), py::arg("path"),
          "Writes by the path's extension; a rows x columns x 3 array (render's result) as an RGB .png.");
    m.def("run", &RunOperation, py::arg("name"), py::arg("args"), py::arg("threads") = 0, py::arg("check") = false,
          "Runs the table's operation NAME with its arguments in the row's order (None: not given); check=True "
          "checks them only, by the rules that hold for any image.");
    m.def("operations", &OperationList, "The operation table: one dict a row.");
    m.def("writer_extensions", [] {
        std::vector<std::string> e;
        for (size_t i = 0; i < writerCount; ++i) e.push_back(g_writers[i].ext);
        return e;
    });
}
