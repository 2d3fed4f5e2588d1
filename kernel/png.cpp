// PNG reader and writer.
//
// libpng reports errors by longjmp: everything a decode needs lives in one
// context made before setjmp, so no object with a destructor is skipped.
#include "kernel/png.h"

#include "kernel/bread.h"
#include "kernel/refuse.h"
#include "kernel/report.h"
#include "kernel/safesave.h"

#include <png.h>

#include <sys/stat.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr uint32_t PNG_MAX_SIDE = 32767;   // beyond any 16-bit image size: refused as unsound

// The bytes come from memory (data, size) or, when file is set, straight
// from the file, so a huge file is read only as far as the kept rows need.
struct ReadContext {
    const uint8_t* data;
    size_t size, pos;
    FILE* file;
    char error[160];
    HIMAGE image;
    std::vector<uint8_t> rows;   // the kept rows at full file width
};

void ReadData(png_structp png, png_bytep out, png_size_t n)
{
    auto* c = (ReadContext*)png_get_io_ptr(png);
    if (c->file) {
        if (std::fread(out, 1, n, c->file) != n) png_error(png, "file is truncated");
        return;
    }
    if (n > c->size - c->pos) png_error(png, "file is truncated");
    std::memcpy(out, c->data + c->pos, n);
    c->pos += n;
}

void OnError(png_structp png, png_const_charp message)
{
    auto* c = (ReadContext*)png_get_error_ptr(png);
    std::snprintf(c->error, sizeof c->error, "%s", message ? message : "damaged data");
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

}  // namespace

namespace {

HIMAGE Decode(ReadContext& ctx)
{
    ReadContext* volatile c = &ctx;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, c, OnError, OnWarning);
    if (!png) return Refuse("Unable to read PNG file!");
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return Refuse("Unable to read PNG file!");
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        if (c->image) DestroyImage(c->image);
        std::string text = std::string("Damaged PNG file: ") + c->error;
        return Refuse(text.c_str());
    }
    png_set_read_fn(png, c, ReadData);
    png_set_user_limits(png, PNG_MAX_SIDE, PNG_MAX_SIDE);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, type = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &type, &interlace, nullptr, nullptr);
    if (depth != 8 || (type != PNG_COLOR_TYPE_PALETTE && type != PNG_COLOR_TYPE_GRAY)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return Refuse("Only 8-bit palette and 8-bit gray PNG files can be read!");
    }
    if (width < 1 || height < 1 || width > PNG_MAX_SIDE || height > PNG_MAX_SIDE) {
        png_destroy_read_struct(&png, &info, nullptr);
        return Refuse("Invalid image size in PNG file!");
    }
    HIMAGE h = CreateImage((int16_t)width, (int16_t)height);
    if (!h) {
        png_destroy_read_struct(&png, &info, nullptr);
        return 0;
    }
    c->image = h;
    IMAGE* im = ImageRecord(h);
    if (type == PNG_COLOR_TYPE_PALETTE) {
        png_colorp colours = nullptr;
        int count = 0;
        png_get_PLTE(png, info, &colours, &count);
        // Entries the file does not define are black, as in a short PCX palette.
        for (int i = 0; i < IMAGE_COLORS; ++i) {
            PALENTRY e{0, 0, 0, 0};
            if (i < count) e = PALENTRY{colours[i].red, colours[i].green, colours[i].blue, 0};
            im->palette[i] = im->lut[i] = e;
        }
        im->color = 1;
    }
    // Rows past the image's clamped height are decoded into a scratch row;
    // each kept row is read at the file's width and cut to the image's.
    const int passes = interlace != PNG_INTERLACE_NONE ? png_set_interlace_handling(png) : 1;
    png_read_update_info(png, info);
    const size_t kept = (size_t)im->height;
    c->rows.assign((kept + 1) * (size_t)width, 0);
    // Without interlacing the rows past the kept ones are not needed at all.
    const png_uint_32 rows = passes == 1 ? (png_uint_32)kept : height;
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < rows; ++y) {
            uint8_t* row = c->rows.data() + (y < kept ? y : kept) * (size_t)width;
            png_read_row(png, row, nullptr);
        }
    png_destroy_read_struct(&png, &info, nullptr);
    uint8_t* block = LockImagePixels(h);
    if (block) {
        for (int y = 0; y < im->height; ++y)
            std::memcpy(block + PixelOffset(*im, 0, y), c->rows.data() + (size_t)y * width, (size_t)im->width);
        UnlockImagePixels(h);
    }
    return h;
}

}  // namespace

HIMAGE DecodePNG(const uint8_t* data, size_t size)
{
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0) return Refuse("Not a valid PNG file!");
    ReadContext ctx{data, size, 0, nullptr, {}, 0, {}};
    return Decode(ctx);
}

HIMAGE LoadPNG(const char* path)
{
    FILE* f = OpenRegularStream(path);
    if (!f) {
        return Refuse("Unable to open input file!");
    }
    uint8_t signature[8];
    if (std::fread(signature, 1, 8, f) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
        std::fclose(f);
        return Refuse("Not a valid PNG file!");
    }
    std::rewind(f);
    ReadContext ctx{nullptr, 0, 0, f, {}, 0, {}};
    HIMAGE h = Decode(ctx);
    std::fclose(f);
    return h;
}

// ---- Writer

namespace {

struct WriteContext {
    std::vector<uint8_t>* out;
    char error[160];
};

void WriteData(png_structp png, png_bytep data, png_size_t n)
{
    auto* c = (WriteContext*)png_get_io_ptr(png);
    c->out->insert(c->out->end(), data, data + n);
}

void FlushData(png_structp) {}

void OnWriteError(png_structp png, png_const_charp message)
{
    auto* c = (WriteContext*)png_get_error_ptr(png);
    std::snprintf(c->error, sizeof c->error, "%s", message ? message : "");
    png_longjmp(png, 1);
}

}  // namespace

namespace {

// One libpng write of 8-bit rows, top first: palette (with its table) or RGB.
bool EncodeRows(int width, int height, int colorType, const png_color* palette, const uint8_t* rows,
                size_t rowBytes, std::vector<uint8_t>& out)
{
    WriteContext ctx{&out, {}};
    WriteContext* volatile c = &ctx;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, c, OnWriteError, OnWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        c->out->clear();
        return false;
    }
    png_set_write_fn(png, c, WriteData, FlushData);
    png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8, colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (palette) png_set_PLTE(png, info, palette, IMAGE_COLORS);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, (png_bytep)(rows + (size_t)y * rowBytes));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Encoded bytes to path through the safe save, with the writers' boxes.
int16_t SaveEncoded(const std::vector<uint8_t>& bytes, const char* path)
{
    SafeFile out;
    if (!out.Open(path)) {
        if (!out.Refused()) KernelError("ERROR", "Unable to open output file!");
        return -1;
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), out.Stream()) != bytes.size()) out.Fail();
    if (!out.Commit()) {
        ReportWriteFailure();
        return -1;
    }
    return 0;
}

}  // namespace

bool EncodePNG(HIMAGE image, std::vector<uint8_t>& out)
{
    out.clear();
    IMAGE* im = ImageRecord(image);
    if (!im) return false;
    // The rows top first, copied out so no pointer into the block outlives this call.
    std::vector<uint8_t> pixels((size_t)im->width * (size_t)im->height);
    uint8_t* block = LockImagePixels(image);
    if (!block) return false;
    for (int y = 0; y < im->height; ++y)
        std::memcpy(pixels.data() + (size_t)y * im->width, block + PixelOffset(*im, 0, y), (size_t)im->width);
    UnlockImagePixels(image);
    png_color palette[IMAGE_COLORS];
    for (int i = 0; i < IMAGE_COLORS; ++i) palette[i] = png_color{im->lut[i].red, im->lut[i].green, im->lut[i].blue};
    return EncodeRows(im->width, im->height, PNG_COLOR_TYPE_PALETTE, palette, pixels.data(), (size_t)im->width, out);
}

int16_t SavePNG(HIMAGE image, const char* path)
{
    std::vector<uint8_t> bytes;
    if (!EncodePNG(image, bytes)) return -1;
    return SaveEncoded(bytes, path);
}

bool EncodeRGBPNG(int width, int height, const uint32_t* pixels, std::vector<uint8_t>& out)
{
    out.clear();
    if (width <= 0 || height <= 0 || !pixels) return false;
    std::vector<uint8_t> rgb((size_t)width * (size_t)height * 3);
    for (size_t i = 0; i < (size_t)width * (size_t)height; ++i) {
        rgb[3 * i] = (uint8_t)(pixels[i] >> 16);
        rgb[3 * i + 1] = (uint8_t)(pixels[i] >> 8);
        rgb[3 * i + 2] = (uint8_t)pixels[i];
    }
    return EncodeRows(width, height, PNG_COLOR_TYPE_RGB, nullptr, rgb.data(), (size_t)width * 3, out);
}

int16_t SaveRGBPNG(int width, int height, const uint32_t* pixels, const char* path)
{
    std::vector<uint8_t> bytes;
    if (!EncodeRGBPNG(width, height, pixels, bytes)) {
        KernelError("ERROR", "Unable to encode the PNG image!");
        return -1;
    }
    return SaveEncoded(bytes, path);
}
