// ordwell._kernel: the image record and the command line's operations for
// Python. Reading and writing go through the command line's own CliRead and
// CliWrite, and each operation through the routine the command line calls,
// so a result here is the command line's result.
//
// The operations keep no state between calls (each makes its own gray
// tables); the image handle table is shared, and every call holds the GIL,
// so Python threads take turns.
//
// Sections:
//   Message boxes
//   Image
//   Reading and writing
//   The operations
//   Pickling
//   The module
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "app/cli.h"
#include "app/cli_gray.h"
#include "app/cli_render.h"
#include "kernel/formats.h"
#include "kernel/frameop.h"
#include "kernel/geo.h"
#include "kernel/imageops.h"
#include "kernel/png.h"
#include "kernel/report.h"
#include "modules/render.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace py = pybind11;

namespace {

// ---- Message boxes: collected during a call, then a warning each, or the
// last one an ordwell.Error when the call failed.

struct Box {
    std::string caption, text;
};
std::vector<Box> g_boxes;

int CollectBox(const char* caption, const char* text, unsigned style)
{
    g_boxes.push_back(Box{caption ? caption : "", text ? text : ""});
    // As on the command line: without a person to ask, a question takes its first button.
    return (style & 0x000F) == KB_YESNO ? KB_IDYES : KB_IDOK;
}

py::object ErrorsModule() { return py::module_::import("ordwell._errors"); }

[[noreturn]] void RaiseError(const std::string& caption, const std::string& text)
{
    py::object error = ErrorsModule().attr("Error")(caption, text);
    PyErr_SetObject(error.get_type().ptr(), error.ptr());
    throw py::error_already_set();
}

void Warn(const Box& box)
{
    py::object warning = ErrorsModule().attr("OrdwellWarning")(box.caption, box.text);
    py::module_::import("warnings").attr("warn")(warning, py::arg("stacklevel") = 1);
}

// One kernel call's messages: the boxes it raised, then the notices of the
// Status it returned (Add). Finish() turns them into warnings; Fail() makes
// the last one the error, or (caption, text) when none came.
class Messages {
public:
    Messages() : start_(g_boxes.size())
    {
        old_ = SetReportHooks(ReportHooks{[](unsigned) {}, CollectBox});
    }
    ~Messages() { SetReportHooks(old_); }
    void Add(const Status& status)
    {
        for (const Notice& n : status.notices) notices_.push_back(Box{n.caption, n.text});
    }
    void Finish()
    {
        Restore();
        for (const Box& b : boxes_) Warn(b);
    }
    [[noreturn]] void Fail(const std::string& caption = "ordwell", const std::string& text = "the operation failed")
    {
        Restore();
        Box last{caption, text};
        if (!boxes_.empty()) {
            last = boxes_.back();
            boxes_.pop_back();
        }
        for (const Box& b : boxes_) Warn(b);
        RaiseError(last.caption, last.text);
    }

private:
    void Restore()
    {
        SetReportHooks(old_);
        boxes_.assign(g_boxes.begin() + (std::ptrdiff_t)std::min(start_, g_boxes.size()), g_boxes.end());
        g_boxes.resize(std::min(start_, g_boxes.size()));
        boxes_.insert(boxes_.end(), notices_.begin(), notices_.end());
        notices_.clear();
    }
    size_t start_;
    ReportHooks old_;
    std::vector<Box> boxes_, notices_;
};

// Texts of the files may hold any bytes: they cross as surrogate escapes.
py::str Text(const char* s)
{
    PyObject* o = PyUnicode_DecodeUTF8(s, (Py_ssize_t)std::strlen(s), "surrogateescape");
    if (!o) throw py::error_already_set();
    return py::reinterpret_steal<py::str>(o);
}

std::string Bytes(const py::str& s)
{
    PyObject* b = PyUnicode_AsEncodedString(s.ptr(), "utf-8", "surrogateescape");
    if (!b) throw py::error_already_set();
    std::string out(PyBytes_AsString(b), (size_t)PyBytes_Size(b));
    Py_DECREF(b);
    return out;
}

std::string PathText(const py::object& path)
{
    py::object p = py::module_::import("os").attr("fspath")(path);
    if (py::isinstance<py::bytes>(p)) return p.cast<std::string>();
    return Bytes(p.cast<py::str>());
}

// ---- Image: owns one kernel image; its arrays are views that keep it alive.

class Image {
public:
    explicit Image(HIMAGE h) : h_(h) {}
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    ~Image()
    {
        if (h_) {
            ReportHooks old = SetReportHooks(
                ReportHooks{[](unsigned) {}, [](const char*, const char*, unsigned) { return KB_IDOK; }});
            DestroyImage(h_);
            SetReportHooks(old);
        }
    }
    HIMAGE Handle() const { return h_; }
    IMAGE& Record() const { return *ImageRecord(h_); }

private:
    HIMAGE h_;
};

std::unique_ptr<Image> Adopt(HIMAGE h, Messages& messages)
{
    if (!ImageRecord(h)) messages.Fail();
    messages.Finish();
    return std::make_unique<Image>(h);
}

// A copy of source: record, pixels and tables.
HIMAGE Copy(HIMAGE source)
{
    Status status;
    HIMAGE h = ReportedImage(DuplicateImage(source, status), status);
    if (h) CopyImageData(source, h);
    return h;
}

py::array PixelsView(py::object self)
{
    Image& image = self.cast<Image&>();
    const IMAGE& im = image.Record();
    uint8_t* block = LockImagePixels(image.Handle());
    if (!block) throw py::value_error("the image has no pixels");
    UnlockImagePixels(image.Handle());  // blocks never move: the view stays good while the image lives
    // Rows lie bottom-up in the block, `stride` bytes apart: the view walks
    // them top-down with a negative row stride.
    return py::array(py::dtype::of<uint8_t>(), {(py::ssize_t)im.height, (py::ssize_t)im.width},
                     {-(py::ssize_t)im.stride, (py::ssize_t)1}, block + (size_t)(im.height - 1) * (size_t)im.stride,
                     self);
}

py::array TableView(py::object self, PALENTRY* table)
{
    return py::array(py::dtype::of<uint8_t>(), {(py::ssize_t)IMAGE_COLORS, (py::ssize_t)3},
                     {(py::ssize_t)sizeof(PALENTRY), (py::ssize_t)1}, &table->red, self);
}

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

void SetPixels(Image& image, const py::array_t<uint8_t, py::array::c_style | py::array::forcecast>& values)
{
    const IMAGE& im = image.Record();
    if (values.ndim() != 2 || values.shape(0) != im.height || values.shape(1) != im.width)
        throw py::value_error("pixels must be " + std::to_string(im.height) + " rows x " + std::to_string(im.width) +
                              " columns");
    for (int y = 0; y < im.height; ++y) PutImageRow(image.Handle(), 0, (int16_t)y, values.data(y, 0), im.width);
}

IRECT RectArgument(const py::object& rect)
{
    auto v = rect.cast<std::vector<long>>();
    if (v.size() != 4) throw py::value_error("rect must be (left, top, right, bottom)");
    for (long x : v)
        if (x < INT16_MIN || x > INT16_MAX) throw py::value_error("rect must be four 16-bit numbers");
    return IRECT{(int16_t)v[0], (int16_t)v[1], (int16_t)v[2], (int16_t)v[3]};
}

std::unique_ptr<Image> NewImage(py::array_t<uint8_t, py::array::c_style | py::array::forcecast> pixels)
{
    if (pixels.ndim() != 2) throw py::value_error("pixels must be a 2-D array (rows x columns)");
    if (pixels.shape(0) < 1 || pixels.shape(1) < 1 || pixels.shape(0) > IMAGE_SIDE_MAX ||
        pixels.shape(1) > IMAGE_SIDE_MAX)
        throw py::value_error("an image has 1 to 32767 rows and columns");
    Messages messages;
    Status status;
    auto image = Adopt(
        ReportedImage(CreateImage((int16_t)pixels.shape(1), (int16_t)pixels.shape(0), status, IMAGE_SIDE_MAX), status),
        messages);
    SetPixels(*image, pixels);
    return image;
}

// ---- Reading and writing: the command line's own routines

std::unique_ptr<Image> Read(const py::object& path, const py::kwargs& userType)
{
    CliCall call;
    call.command = "read";
    LoadUserSettings(call.settings);
    for (auto item : userType) {
        if (item.second.is_none()) continue;  // as not given
        std::string name = "--" + item.first.cast<std::string>();
        const CliReadOption* option = nullptr;
        for (size_t i = 0; i < cliReadOptionCount; ++i)
            if (name == cliReadOptions[i].name) option = &cliReadOptions[i];
        if (!option)
            throw py::type_error("read() takes ext, header, width, height, bits and shift, not " + name.substr(2));
        std::string value = py::str(item.second).cast<std::string>();
        if (!option->apply(call.settings, value.c_str()))
            throw py::value_error("bad value for " + name.substr(2) + ": " + value);
    }
    std::string p = PathText(path);
    Messages messages;
    return Adopt(CliRead(call, p), messages);
}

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

void WriteRGB(const py::array_t<uint8_t, py::array::c_style | py::array::forcecast>& rgb, const std::string& path)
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
    Messages messages;
    if (SaveRGBPNG(width, height, pixels.data(), path.c_str()) != 0) messages.Fail();
    messages.Finish();
}

void Write(const py::object& what, const py::object& path)
{
    std::string p = PathText(path);
    if (!py::isinstance<Image>(what)) return WriteRGB(what, p);
    const WriterRow& row = WriterFor(p);
    Messages messages;
    if (row.write(what.cast<Image&>().Handle(), p.c_str()) != 0) messages.Fail();
    messages.Finish();
}

// ---- The operations

// An image argument: an Image, or a path read as by read().
struct Source {
    std::unique_ptr<Image> owned;
    Image* image;
    explicit Source(const py::object& o)
    {
        if (py::isinstance<Image>(o)) {
            image = &o.cast<Image&>();
        } else {
            owned = Read(o, py::kwargs());
            image = owned.get();
        }
    }
    HIMAGE Handle() const { return image->Handle(); }
};

template <class Make>  // HIMAGE make(HIMAGE source, Status& status)
std::unique_ptr<Image> Transform(const py::object& image, Make make)
{
    Source source(image);
    Messages messages;
    Status status;
    const HIMAGE result = make(source.Handle(), status);
    messages.Add(status);
    return Adopt(result, messages);
}

long Whole(const py::object& value, long lo, long hi, const char* what)
{
    long v = 0;
    try {
        v = value.cast<long>();
    } catch (const py::cast_error&) {
        throw py::type_error(std::string(what) + " must be a whole number");
    }
    if (v < lo || v > hi)
        throw py::value_error(std::string(what) + " must be " + std::to_string(lo) + " to " + std::to_string(hi));
    return v;
}

std::pair<long, long> PairArgument(const py::object& value, long lo, long hi, const char* what)
{
    auto v = value.cast<std::vector<py::object>>();
    if (v.size() != 2) throw py::value_error(std::string(what) + " must be a pair of numbers");
    return {Whole(v[0], lo, hi, what), Whole(v[1], lo, hi, what)};
}

std::unique_ptr<Image> Map(const py::object& image, const py::object& stretch, bool equalize, const py::object& gamma,
                           const py::object& usage, bool invert, const py::object& lut, bool apply)
{
    if (!stretch.is_none() && equalize) throw py::value_error("stretch and equalize exclude each other");
    if (!usage.is_none() && invert) throw py::value_error("usage and invert exclude each other");
    MapRequest request;
    request.equalize = equalize;
    if (!stretch.is_none()) {
        auto [lo, hi] = PairArgument(stretch, 0, 255, "stretch");
        request.low = (int16_t)lo;
        request.high = (int16_t)hi;
    }
    if (!usage.is_none()) {
        auto [b, w] = PairArgument(usage, INT16_MIN, INT16_MAX, "usage");
        request.black = (int16_t)b;
        request.white = (int16_t)w;
    }
    if (invert) {
        request.black = 255;
        request.white = 0;
    }
    if (!gamma.is_none()) {
        request.gamma = true;
        request.gammaValue = (float)gamma.cast<double>();
    }
    request.apply = apply;
    if (Status bad; !CheckMapRequest(request, bad)) throw py::value_error(bad.Failure()->text);
    std::string lutPath = lut.is_none() ? "" : PathText(lut);
    if (!lut.is_none()) request.lutFile = lutPath.c_str();
    Source source(image);
    Messages messages;
    HIMAGE h = Copy(source.Handle());
    if (!h) messages.Fail();
    if (Status failure; !MapImage(h, request, failure)) {
        DestroyImage(h);
        messages.Add(failure);
        messages.Fail();
    }
    return Adopt(h, messages);
}

py::array_t<int64_t> Histogram(const py::object& image, const py::object& rect, bool smooth)
{
    std::optional<IRECT> r;
    if (!rect.is_none()) r = RectArgument(rect);
    Source source(image);
    Messages messages;
    int32_t counts[HISTO_BINS];
    ImageHistogram(source.Handle(), r ? &*r : nullptr, smooth, counts);
    messages.Finish();
    py::array_t<int64_t> out(HISTO_BINS);
    for (int i = 0; i < HISTO_BINS; ++i) out.mutable_at(i) = counts[i];
    return out;
}

py::list Profile(const py::object& image, const py::object& start, const py::object& end)
{
    auto [x0, y0] = PairArgument(start, INT16_MIN, INT16_MAX, "start");
    auto [x1, y1] = PairArgument(end, INT16_MIN, INT16_MAX, "end");
    Source source(image);
    Messages messages;
    std::vector<ProfileSample> samples;
    if (Status failure; !ImageProfile(source.Handle(), x0, y0, x1, y1, samples, failure)) {
        messages.Add(failure);
        messages.Fail();
    }
    messages.Finish();
    py::list rows;
    for (const ProfileSample& s : samples)
        rows.append(py::make_tuple(s.x, s.y, s.value, s.brightness,
                                   s.hasGradient ? py::object(py::int_(s.gradient)) : py::object(py::none())));
    return rows;
}

py::array RenderPicture(const py::object& image, const py::object& cellArgument)
{
    int16_t cell = RenderCellSize();
    if (!cellArgument.is_none()) {
        long n = Whole(cellArgument, 1, 10, "cell");
        if (!RenderCellAllowed(n)) throw py::value_error("cell must be 1, 2, 5 or 10");
        cell = (int16_t)n;
    }
    Source source(image);
    Messages messages;
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    if (!RenderImagePixels(source.Handle(), cell, width, height, pixels)) messages.Fail();
    messages.Finish();
    py::array_t<uint8_t> rgb({(py::ssize_t)height, (py::ssize_t)width, (py::ssize_t)3});
    uint8_t* out = rgb.mutable_data();
    for (size_t i = 0; i < pixels.size(); ++i) {
        out[3 * i] = (uint8_t)(pixels[i] >> 16);
        out[3 * i + 1] = (uint8_t)(pixels[i] >> 8);
        out[3 * i + 2] = (uint8_t)pixels[i];
    }
    return rgb;
}

// ---- Pickling

// Pickling (Dask moves images between processes): the whole record, then the
// rows top first.
py::tuple ImageState(const Image& image)
{
    const IMAGE& im = image.Record();
    std::string rows;
    rows.resize((size_t)im.width * im.height);
    for (int y = 0; y < im.height; ++y)
        GetImageRow(image.Handle(), 0, (int16_t)y, (uint8_t*)rows.data() + (size_t)y * im.width, im.width);
    return py::make_tuple(py::bytes((const char*)&im, sizeof(IMAGE)), py::bytes(rows));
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
    Messages messages;
    Status status;
    auto image = Adopt(ReportedImage(CreateImage(saved.width, saved.height, status, IMAGE_SIDE_MAX), status), messages);
    IMAGE& im = image->Record();
    saved.stride = im.stride;
    saved.hPixels = im.hPixels;
    saved.name[IMAGE_NAME_MAX - 1] = saved.text[IMAGE_TEXT_MAX - 1] = '\0';
    im = saved;
    for (int y = 0; y < im.height; ++y)
        PutImageRow(image->Handle(), 0, (int16_t)y, (const uint8_t*)rows.data() + (size_t)y * im.width, im.width);
    return image;
}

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

    py::class_<Image>(m, "Image", "An 8-bit image: pixel values with a 256-entry display table.")
        .def(py::init(&NewImage), py::arg("pixels"))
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
            [](Image& i, py::object v) { i.Record().rect = RectArgument(v); },
            "the area of interest (left, top, right, bottom), right and bottom exclusive")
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
        .def("copy",
             [](const Image& i) {
                 Messages messages;
                 return Adopt(Copy(i.Handle()), messages);
             })
        .def(py::pickle(&ImageState, &ImageFromState))
        .def("__repr__", [](const Image& i) {
            const IMAGE& im = i.Record();
            return "<ordwell.Image " + std::to_string(im.width) + " x " + std::to_string(im.height) +
                   (im.color ? " color" : " gray") + ">";
        });

    m.def("read", &Read, py::arg("path"),
          "Reads a file as the command line does; user raw type keywords: ext, header, width, height, bits, shift.");
    m.def("write", &Write, py::arg("image"), py::arg("path"),
          "Writes by the path's extension; a rows x columns x 3 array (render's result) as an RGB .png.");
    m.def(
        "mirror", [](py::object i) { return Transform(i, MirrorImage); }, py::arg("image"));
    m.def(
        "flip", [](py::object i) { return Transform(i, FlipImage); }, py::arg("image"));
    m.def(
        "rotate_left",
        [](py::object i) { return Transform(i, [](HIMAGE s, Status& st) { return RotateImage(s, ROTATE_LEFT, st); }); },
        py::arg("image"));
    m.def(
        "rotate_right",
        [](py::object i) {
            return Transform(i, [](HIMAGE s, Status& st) { return RotateImage(s, ROTATE_RIGHT, st); });
        },
        py::arg("image"));
    m.def(
        "scale",
        [](py::object i, py::object width, py::object height, bool keepAspect) {
            long w = Whole(width, 0, 65535, "width"), h = Whole(height, 0, 65535, "height");
            return Transform(i, [&](HIMAGE s, Status& st) { return ScaleImageTo(s, w, h, keepAspect, st); });
        },
        py::arg("image"), py::arg("width"), py::arg("height"), py::arg("keep_aspect") = false);
    m.def(
        "reduce",
        [](py::object i, py::object level) {
            long l = Whole(level, 0, REDUCE_MAX_LEVEL, "level");
            return Transform(i, [&](HIMAGE s, Status& st) { return ReduceImage(s, (int16_t)l, st); });
        },
        py::arg("image"), py::arg("level"));
    m.def(
        "filter",
        [](py::object i, const std::string& op, py::object rect) {
            ImageFilter filter;
            if (!ParseImageFilter(op, filter)) throw py::value_error(FilterOperatorHelp());
            std::optional<IRECT> r;
            if (!rect.is_none()) r = RectArgument(rect);
            return Transform(i, [&](HIMAGE s, Status& st) { return FilterImage(s, filter, r ? &*r : nullptr, st); });
        },
        py::arg("image"), py::arg("operator"), py::arg("rect") = py::none());
    m.def(
        "combine",
        [](const std::string& op, py::object src, py::object dst) {
            int16_t operation = FrameOpFromWord(op.c_str());
            if (!operation) throw py::value_error("op must be add, sub, min, max, and, or or xor");
            Source a(src), b(dst);
            Messages messages;
            Status status;
            const HIMAGE result = FrameOpImage(a.Handle(), b.Handle(), operation, status);
            messages.Add(status);
            return Adopt(result, messages);
        },
        py::arg("op"), py::arg("src"), py::arg("dst"));
    m.def("histogram", &Histogram, py::arg("image"), py::arg("rect") = py::none(), py::arg("smooth") = false);
    m.def("map", &Map, py::arg("image"), py::kw_only(), py::arg("stretch") = py::none(), py::arg("equalize") = false,
          py::arg("gamma") = py::none(), py::arg("usage") = py::none(), py::arg("invert") = false,
          py::arg("lut") = py::none(), py::arg("apply") = false);
    m.def("profile", &Profile, py::arg("image"), py::arg("start"), py::arg("end"));
    m.def("render", &RenderPicture, py::arg("image"), py::arg("cell") = py::none());
    m.def("writer_extensions", [] {
        std::vector<std::string> e;
        for (size_t i = 0; i < writerCount; ++i) e.push_back(g_writers[i].ext);
        return e;
    });
}
